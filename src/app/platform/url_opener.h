// Opens an address in the default browser. Tests replace the opener to capture the
// address instead of starting a browser.
#pragma once

#include <QUrl>

#include <functional>

namespace ardo {

using UrlOpener = std::function<void(const QUrl &)>;

// A valid http or https address with a host: the only kind handed to the browser
// when it comes from downloaded data (a file:, custom-scheme or script address
// there could start a local program).
bool isWebAddress(const QUrl &address);

// QDesktopServices::openUrl unless replaced; does not wait for the browser.
void openInBrowser(const QUrl &address);
// An empty opener restores the default.
void setUrlOpener(UrlOpener opener);

} // namespace ardo

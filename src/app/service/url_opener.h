// Opens an address in the default browser. Tests replace the opener to capture the
// address instead of starting a browser.
#pragma once

#include <QUrl>

#include <functional>

namespace ardo {

using UrlOpener = std::function<void(const QUrl &)>;

// QDesktopServices::openUrl unless replaced; does not wait for the browser.
void openInBrowser(const QUrl &address);
// An empty opener restores the default.
void setUrlOpener(UrlOpener opener);

} // namespace ardo

/*
 * Passes addresses to one shared, replaceable handler; openInBrowser does not filter them, so
 * checking with isWebAddress is the caller's part.
 */
#include "platform/url_opener.h"

#include <QDesktopServices>

namespace ardo {

namespace {
UrlOpener &opener() {
    // Starts empty, which openInBrowser tests as false and takes as the default.
    static UrlOpener o;
    return o;
}
} // namespace

bool isWebAddress(const QUrl &address) {
    const QString scheme = address.scheme().toLower();
    return address.isValid() && !address.host().isEmpty() &&
           (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

void openInBrowser(const QUrl &address) {
    if (opener())
        opener()(address);
    else
        QDesktopServices::openUrl(address);
}

void setUrlOpener(UrlOpener o) {
    opener() = std::move(o);
}

} // namespace ardo

/*
 * Hands an address to a replaceable opener kept in one static, or to the desktop's handler while
 * that is empty.
 */
#include "service/url_opener.h"

#include <QDesktopServices>

namespace ardo {

namespace {
UrlOpener &opener() {
    static UrlOpener o;
    return o;
}
} // namespace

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

#include "ui/editor/subscription_link.h"

#include "state/global_provider.h"
#include "state/notice_service.h"
#include "ui/editor/profile_editor.h"

#include <QUrl>
#include <QUrlQuery>

namespace ardo {

bool looksLikeSubscriptionLink(const QString &text) {
    return text.startsWith(QLatin1String("sing-box:"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("clash:"), Qt::CaseInsensitive);
}

std::optional<SubscriptionLink> parseSubscriptionLink(const QString &text) {
    // Strict: a stray blank or a broken percent escape makes the link unreadable
    // instead of being guessed at.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    SubscriptionLink link;
    // '+' stays '+': subscription addresses carry base64 tokens.
    link.address = QUrlQuery(url).queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded);
    const QString scheme = url.scheme().toLower();
    const QString host = url.host();
    if ((scheme == QLatin1String("sing-box") && host == QLatin1String("import-remote-profile")) ||
        (scheme == QLatin1String("clash") && host == QLatin1String("install-config")))
        link.name = url.fragment(QUrl::FullyDecoded);
    return link;
}

void importSubscriptionLink(const QString &text) {
    const auto link = parseSubscriptionLink(text);
    if (!link) {
        // The link may carry a subscription token: shown to the user, never logged.
        NoticeService::instance()->showUnlogged(QStringLiteral("can not parse: ") + text, true);
        return;
    }
    GlobalProvider::instance()->setScreenIndex(int(ScreenId::profiles));
    ProfileEditor::instance()->openQuickAdd(link->address, link->name);
}

} // namespace ardo

/*
 * Turns a profile's figures into the strings, flags and shares its card draws. profileCardText
 * settles the payment state first, then expiry: these decide what stands left and right and
 * whether the usage row is filled. It takes the age text from timeAgoText and the quota left from
 * remainingPercent. Nothing is kept between calls, and the current time comes in as an argument.
 */
#include "ui/profiles/profile_card.h"

#include "l10n/app_localizations.h"
#include "ui/format/display_rules.h"

#include <algorithm>

namespace ardo::display {

TimeAgo timeAgo(std::int64_t seconds) {
    if (seconds < 60)
        return {TimeAgo::justNow, 0};
    const std::int64_t minutes = seconds / 60;
    if (minutes <= 59)
        return {TimeAgo::minutes, minutes};
    const std::int64_t hours = minutes / 60;
    if (hours <= 23)
        return {TimeAgo::hours, hours};
    const std::int64_t days = hours / 24;
    if (days <= 29)
        return {TimeAgo::days, days};
    // Years are tested before months, so the last return covers 30 to 364 days: 364 days give 364
    // / 30 = 12 months, 365 give 1 year.
    if (days > 364)
        return {TimeAgo::years, days / 365};
    return {TimeAgo::months, days / 30};
}

QString timeAgoText(std::int64_t seconds, const AppLocalizations &l) {
    const TimeAgo t = timeAgo(seconds);
    QString unit;
    switch (t.unit) {
    case TimeAgo::justNow:
        return l.justNow();
    case TimeAgo::minutes:
        unit = l.minutes();
        break;
    case TimeAgo::hours:
        unit = l.hours();
        break;
    case TimeAgo::days:
        unit = l.days();
        break;
    case TimeAgo::months:
        unit = l.months();
        break;
    case TimeAgo::years:
        unit = l.years();
        break;
    }
    return QString::number(t.count) + QLatin1Char(' ') + unit + l.ago();
}

// Not clamped: 250 used of 1000 gives 75, 1250 used of 1000 gives -25. The cast to double comes
// before the division, which would otherwise drop the fraction.
double remainingPercent(std::int64_t total, std::int64_t used) {
    if (total < 1)
        return 0;
    return static_cast<double>(total - used) / static_cast<double>(total) * 100.0;
}

ProfileCardText profileCardText(const ProfileFacts &p, const QDateTime &now, const AppLocalizations &l) {
    ProfileCardText card;
    if (!p.paid) {
        card.left = p.payment + QLatin1Char(' ') + l.unpaidTag();
    } else {
        if (p.total != 0)
            card.left =
                p.expiredDate == 0
                    ? l.longTerm()
                    : QDateTime::fromSecsSinceEpoch(p.expiredDate).toString(QStringLiteral("yyyy-MM-dd"));
        if (p.timedOut)
            card.left = formatBytes(p.used) + QStringLiteral(" / ") + card.left;
    }
    if (p.paid && p.timedOut) {
        card.right = l.expired();
        card.rightIsError = true;
    } else {
        const std::int64_t age = p.lastUpdate.isValid() ? p.lastUpdate.secsTo(now) : 0;
        card.right = timeAgoText(age, l);
    }
    card.showUsage = p.paid && !p.timedOut;
    if (card.showUsage) {
        card.usage = formatBytes(p.used) + QStringLiteral(" / ") + formatBytes(p.total);
        const double percent = remainingPercent(p.total, p.used);
        // The bar needs 0..1, so an overdrawn quota is held at 0 here.
        card.remainingShare = std::clamp(percent / 100.0, 0.0, 1.0);
        if (p.total >= 1)
            card.percent = QString::number(percent, 'f', 2) + QLatin1Char('%');
    }
    return card;
}

} // namespace ardo::display

// What a profile card shows: its relative age, the expiry or payment line, and the
// usage row with the remaining share. Pure functions over the profile's figures, so
// each rule is checked by a table test.
#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace ardo {
class AppLocalizations;
}

namespace ardo::display {

// The relative age of a moment `seconds` ago: under a minute "just now", then whole
// minutes up to 59, hours up to 23, days up to 29, months of 30 days up to 364 days,
// years of 365 days beyond. A moment in the future reads as just now.
struct TimeAgo {
    enum Unit { justNow, minutes, hours, days, months, years };
    Unit unit = justNow;
    std::int64_t count = 0;
    bool operator==(const TimeAgo &) const = default;
};
TimeAgo timeAgo(std::int64_t seconds);
// "3 HoursAgo": the count, a blank, the unit and the suffix run together.
QString timeAgoText(std::int64_t seconds, const AppLocalizations &l);

// The share of the quota left, in percent: (total - used) / total * 100, or 0 when
// there is no quota (total below 1).
double remainingPercent(std::int64_t total, std::int64_t used);

// The figures of one profile a card reads.
struct ProfileFacts {
    bool paid = false;
    bool timedOut = false; // expired by date or quota
    std::int64_t total = 0;
    std::int64_t used = 0;
    std::int64_t expiredDate = 0; // seconds since the epoch; 0 no expiry
    QString payment;
    QDateTime lastUpdate; // invalid: never
};

struct ProfileCardText {
    QString left;              // expiry, or the unpaid order's payment method
    QString right;             // the age of the last update, or "Expired"
    bool rightIsError = false; // "Expired" is drawn in the error colour
    bool showUsage = false;    // the third row: used / total, bar, percentage
    QString usage;             // "250 B / 1000 B"
    double remainingShare = 0; // the bar's filled share, 0..1
    QString percent;           // "75.00%", empty without a quota
};
ProfileCardText profileCardText(const ProfileFacts &p, const QDateTime &now, const AppLocalizations &l);

} // namespace ardo::display

#include "ui/connections/connection_rows.h"

#include <algorithm>
#include <chrono>
#include <string>

namespace ardo::connections {

namespace {

QString text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Digits at [from, from + count) as a number, or -1.
int digits(std::string_view text, std::size_t from, std::size_t count) {
    if (from + count > text.size())
        return -1;
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

QString destinationText(const QString &host, const QString &ip, const QString &port) {
    QString where = host.isEmpty() ? ip : host;
    // A colon means an IPv6 address, bracketed so that its own colons do not run into the port's;
    // the brackets stay even when no port follows.
    if (where.contains(QLatin1Char(':')))
        where = QLatin1Char('[') + where + QLatin1Char(']');
    if (port.isEmpty() || port == QLatin1String("0"))
        return where;
    return where + QLatin1Char(':') + port;
}

std::int64_t parseStartMs(std::string_view t) {
    // 2006-01-02T15:04:05[.fraction](Z|±hh:mm)
    const int year = digits(t, 0, 4), month = digits(t, 5, 2), day = digits(t, 8, 2);
    const int hour = digits(t, 11, 2), minute = digits(t, 14, 2), second = digits(t, 17, 2);
    // The digit checks must come first: a second that was read proves there are at least 19
    // characters, so the separator lookups stay inside the text. Second 60 is let through for leap
    // seconds and counts as the start of the next minute.
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 60 || t[4] != '-' || t[7] != '-' ||
        (t[10] != 'T' && t[10] != ' ') || t[13] != ':' || t[16] != ':')
        return 0;
    std::size_t at = 19;
    int millis = 0;
    if (at < t.size() && t[at] == '.') {
        ++at;
        int taken = 0;
        while (at < t.size() && t[at] >= '0' && t[at] <= '9') {
            // Digits past the third are skipped, not rounded: ".1239" gives 123. Shorter fractions
            // are padded below, so ".5" becomes 5, 50, then 500.
            if (taken < 3) {
                millis = millis * 10 + (t[at] - '0');
                ++taken;
            }
            ++at;
        }
        if (taken == 0)
            return 0;
        while (taken++ < 3)
            millis *= 10;
    }
    int offsetMinutes = 0;
    if (at < t.size() && (t[at] == 'Z' || t[at] == 'z')) {
        ++at;
    } else if (at < t.size() && (t[at] == '+' || t[at] == '-')) {
        const int oh = digits(t, at + 1, 2), om = digits(t, at + 4, 2);
        // Minutes that could be read prove that the colon's place before them exists.
        if (oh < 0 || om < 0 || t[at + 3] != ':')
            return 0;
        offsetMinutes = (oh * 60 + om) * (t[at] == '-' ? -1 : 1);
        at += 6;
    } else {
        return 0;
    }
    if (at != t.size())
        return 0;
    using namespace std::chrono;
    const year_month_day date{std::chrono::year(year), std::chrono::month(unsigned(month)),
                              std::chrono::day(unsigned(day))};
    // The range check above accepts day 31 in any month; this refuses dates such as February 30.
    if (!date.ok())
        return 0;
    const auto days = sys_days(date).time_since_epoch().count();
    // The offset is subtracted to reach UTC: 02:00 at +02:00 has 120 offset minutes, so 7200 -
    // 7200 leaves midnight.
    const std::int64_t seconds = std::int64_t(days) * 86400 + std::int64_t(hour) * 3600 +
                                 std::int64_t(minute) * 60 + second - std::int64_t(offsetMinutes) * 60;
    return seconds * 1000 + millis;
}

bool matches(const ConnectionRow &row, const QStringList &words) {
    // Words may match in different fields, but each must match somewhere. The node needs no test
    // of its own, as rowOf makes it the chain's last hop.
    for (const QString &word : words) {
        const bool found = row.destination.contains(word, Qt::CaseInsensitive) ||
                           row.chain.contains(word, Qt::CaseInsensitive) ||
                           row.rule.contains(word, Qt::CaseInsensitive) ||
                           row.network.contains(word, Qt::CaseInsensitive);
        if (!found)
            return false;
    }
    return true;
}

std::vector<const ConnectionRow *> arranged(const std::vector<ConnectionRow> &all, Order order,
                                            const QString &filter) {
    const QStringList words = filter.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    std::vector<const ConnectionRow *> rows;
    rows.reserve(all.size());
    for (const ConnectionRow &row : all)
        if (words.isEmpty() || matches(row, words))
            rows.push_back(&row);
    // Ties fall back to the id, so that equal rows keep one order from read to read.
    const auto traffic = [](const ConnectionRow *r) { return r->upload + r->download; };
    std::sort(rows.begin(), rows.end(), [&](const ConnectionRow *a, const ConnectionRow *b) {
        // Both lines must choose the same field, or the order would contradict itself. A start
        // that could not be read is 0, which puts its row after those with a later time.
        if (order == Order::newestFirst ? a->startMs != b->startMs : traffic(a) != traffic(b))
            return order == Order::newestFirst ? a->startMs > b->startMs : traffic(a) > traffic(b);
        return a->id < b->id;
    });
    return rows;
}

ConnectionRow rowOf(const ConnectionEntry &c, const ConnectionsAnswer &answer, RepeatedTexts &shared) {
    ConnectionRow row;
    row.id = QByteArray(c.id.data(), qsizetype(c.id.size()));
    row.upload = c.upload;
    row.download = c.download;
    row.destination = destinationText(text(c.host), text(c.destinationIP), text(c.destinationPort));
    row.network = shared.text(c.network);
    row.rule = shared.text(c.rule);
    row.startMs = parseStartMs(c.start);
    // The core lists the chain from the last hop back to the first group.
    if (c.hopCount > 0) {
        row.node = shared.text(answer.hops[c.firstHop]);
        std::string chain;
        for (std::uint32_t h = c.hopCount; h-- > 0;) {
            chain += answer.hops[c.firstHop + h];
            if (h > 0)
                chain += " › ";
        }
        row.chain = shared.text(chain);
    }
    return row;
}

} // namespace ardo::connections

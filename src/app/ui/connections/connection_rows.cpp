#include "ui/connections/connection_rows.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <limits>
#include <simdjson.h>

namespace ardo::connections {

namespace {

using simdjson::dom::element;

std::string_view stringAt(const element &object, const char *key) {
    std::string_view text;
    if (object[key].get(text) != simdjson::SUCCESS)
        return {};
    return text;
}

std::int64_t integerAt(const element &object, const char *key) {
    element v;
    if (object[key].get(v) != simdjson::SUCCESS)
        return 0;
    if (v.is_int64())
        return v.get_int64().value_unsafe();
    if (v.is_uint64())
        return std::numeric_limits<std::int64_t>::max();
    if (v.is_double())
        return std::int64_t(std::clamp(v.get_double().value_unsafe(), 0.0, 9.0e18));
    return 0;
}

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
    if (!date.ok())
        return 0;
    const auto days = sys_days(date).time_since_epoch().count();
    const std::int64_t seconds =
        std::int64_t(days) * 86400 + hour * 3600 + minute * 60 + second - std::int64_t(offsetMinutes) * 60;
    return seconds * 1000 + millis;
}

bool matches(const ConnectionRow &row, const QString &filter) {
    const QStringList words = filter.split(QLatin1Char(' '), Qt::SkipEmptyParts);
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

std::vector<ConnectionRow> arranged(const std::vector<ConnectionRow> &all, Order order,
                                    const QString &filter) {
    std::vector<ConnectionRow> rows;
    rows.reserve(all.size());
    for (const ConnectionRow &row : all)
        if (filter.isEmpty() || matches(row, filter))
            rows.push_back(row);
    // Ties fall back to the id, so that equal rows keep one order from read to read.
    const auto traffic = [](const ConnectionRow &r) { return r.upload + r.download; };
    std::sort(rows.begin(), rows.end(), [&](const ConnectionRow &a, const ConnectionRow &b) {
        if (order == Order::newestFirst ? a.startMs != b.startMs : traffic(a) != traffic(b))
            return order == Order::newestFirst ? a.startMs > b.startMs : traffic(a) > traffic(b);
        return a.id < b.id;
    });
    return rows;
}

std::vector<ConnectionRow> rowsFrom(const QByteArray &answer, const std::vector<ConnectionRow> &previous) {
    // One parser per thread keeps its buffers from read to read.
    thread_local simdjson::dom::parser parser;
    element root;
    if (parser.parse(answer.constData(), std::size_t(answer.size())).get(root) != simdjson::SUCCESS ||
        !root.is_object())
        throw APPException(QStringLiteral("control API answer is not a JSON object"));
    std::vector<ConnectionRow> rows;
    element list;
    if (root["connections"].get(list) != simdjson::SUCCESS || list.is_null())
        return rows;
    if (!list.is_array())
        throw APPException(QStringLiteral("\"connections\" is not a list"));
    QHash<QString, std::size_t> known;
    known.reserve(qsizetype(previous.size()));
    for (std::size_t i = 0; i < previous.size(); ++i)
        known.insert(previous[i].id, i);
    const simdjson::dom::array connections = list.get_array().value_unsafe();
    rows.reserve(connections.size());
    for (const element c : connections) {
        if (!c.is_object())
            continue;
        const QString id = text(stringAt(c, "id"));
        if (id.isEmpty())
            continue;
        const std::int64_t upload = std::max<std::int64_t>(0, integerAt(c, "upload"));
        const std::int64_t download = std::max<std::int64_t>(0, integerAt(c, "download"));
        if (const auto seen = known.constFind(id); seen != known.cend()) {
            rows.push_back(previous[*seen]);
            rows.back().upload = upload;
            rows.back().download = download;
            continue;
        }
        ConnectionRow row;
        row.id = id;
        row.upload = upload;
        row.download = download;
        element m;
        if (c["metadata"].get(m) == simdjson::SUCCESS && m.is_object()) {
            row.destination = destinationText(text(stringAt(m, "host")), text(stringAt(m, "destinationIP")),
                                              text(stringAt(m, "destinationPort")));
            row.network = text(stringAt(m, "network"));
        }
        row.rule = text(stringAt(c, "rule"));
        row.startMs = parseStartMs(stringAt(c, "start"));
        // The core lists the chain from the last hop back to the first group.
        simdjson::dom::array chains;
        if (c["chains"].get(chains) == simdjson::SUCCESS) {
            QStringList hops;
            for (const element hop : chains)
                if (std::string_view name; hop.get(name) == simdjson::SUCCESS)
                    hops.prepend(text(name));
            if (!hops.isEmpty()) {
                row.node = hops.last();
                row.chain = hops.join(QStringLiteral(" › "));
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace ardo::connections

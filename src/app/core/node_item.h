// A node of the core's selector and the core's counters, as the control API reports them.
#pragma once

#include <QMetaType>
#include <QString>

namespace ardo {

struct NodeItem {
    QString name;
    QString type;
    QString now;    // for a latency group: the member it uses
    int delay = -1; // ms; -1 no measurement; -2 a test of all nodes gave no value
    QString id;     // a fresh random id per record
    bool isTesting = false;
    bool selected = false;
};

struct TrafficData {
    qint64 uploadTotal = 0;
    qint64 downloadTotal = 0;
    qint64 memory = 0;
    qint64 connections = 0;
    bool operator==(const TrafficData &) const = default;
};

} // namespace ardo

Q_DECLARE_METATYPE(ardo::NodeItem)
Q_DECLARE_METATYPE(ardo::TrafficData)

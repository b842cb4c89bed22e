// The display rules for QML: the pages bind to these instead of computing text.
#pragma once

#include "base/types.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace ardo {

class Format : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // Mirrors display::NavLayout for QML.
    enum NavLayout { BottomBar, CollapsedRail, ExtendedRail };
    Q_ENUM(NavLayout)
    // Mirrors display::DelayClass for QML.
    enum DelayClass { Slow, Fair, Fast, NoDelay };
    Q_ENUM(DelayClass)

    static Format *instance();
    static Format *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE static QString formatTime(int seconds);
    Q_INVOKABLE static QString formatBytes(double bytes);
    Q_INVOKABLE static QString delayText(int delay);
    Q_INVOKABLE static QString delayName(int delay);
    Q_INVOKABLE static int delayClass(int delay);
    Q_INVOKABLE static QString nodeTitle(const QString &name, const QString &type, const QString &now,
                                         const QString &autoSelectLabel);
    Q_INVOKABLE static QString nodeDetail(const QString &name, const QString &type, const QString &now,
                                          const QString &autoSelectLabel);
    Q_INVOKABLE static bool nodeTitleMuted(const QString &name);
    Q_INVOKABLE static QString remoteNodeText(const QString &name, const QString &now,
                                              const QString &autoSelectLabel);
    Q_INVOKABLE static QString versionText(const QString &version, const QString &currentVersion);
    Q_INVOKABLE static bool updateOffered(const QString &version, const QString &currentVersion);
    Q_INVOKABLE static int widthClass(double width);
    // BreakPoint for QML: the one of five values that fits the width.
    Q_INVOKABLE static QVariant breakPoint(double width, const QVariant &xs, const QVariant &sm,
                                           const QVariant &md, const QVariant &lg, const QVariant &xl);
    Q_INVOKABLE static int navLayout(double width);
    // {railSize, railSlide, barSize, barSlide} for a layout progress.
    Q_INVOKABLE static QVariantMap navMotion(double progress);
    // A QVariantList, not QList<int>: the QML compiler of Qt 6.4 reads a QList<int>
    // result as a single int, and the navigation then gets no destinations.
    // Values of Ardo.ScreenId. A flag, not the status: bound to the flag, the
    // navigation makes its destinations again only when the core starts or stops, not
    // at every step of a connect.
    Q_INVOKABLE static QVariantList destinations(bool coreRunning);
    Q_INVOKABLE static QString destinationSymbol(ardo::ScreenId screen, bool selected);

private:
    Format() = default;
};

} // namespace ardo

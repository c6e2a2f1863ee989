#pragma once
// The stacking order the window manager keeps, read from the root window, for
// the tests that check which window lies above which (needs xprop and a
// window manager on the display).
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QWidget>

// The program's windows as the window manager stacks them, bottom first.
inline QList<WId> Stacking()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    if (!xprop.waitForFinished(5000))
        return {};
    QList<WId> ids;
    static const QRegularExpression id(QStringLiteral("0x[0-9a-f]+"));
    for (const auto &m : id.globalMatch(QString::fromLatin1(xprop.readAllStandardOutput())))
        ids << WId(m.captured().toULongLong(nullptr, 16));
    return ids;
}

// Whether upper lies above lower, both managed by the window manager.
inline bool Above(const QWidget &upper, const QWidget &lower)
{
    const QList<WId> ids = Stacking();
    return ids.indexOf(upper.winId()) > ids.indexOf(lower.winId()) && ids.contains(lower.winId());
}

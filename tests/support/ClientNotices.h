#pragma once
#include "core/Notices.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

// Every notice a logged-in client has received so far, in order. The
// server's stream is closed by a marker so that nothing still on its way is
// missed; received is emptied for the next call.
inline QStringList TakeClientNotices(QString &received)
{
    NotifyClients(QStringLiteral("<End>"));
    EXPECT_TRUE(QTest::qWaitFor([&received] { return received.endsWith("<End>"); }, 5000));
    QStringList notices;
    static const QRegularExpression message("<[^<>]*>");
    for (auto it = message.globalMatch(received); it.hasNext();) {
        const QString m = it.next().captured();
        if (m != "<End>")
            notices << m;
    }
    received.clear();
    return notices;
}

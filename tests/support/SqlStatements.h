#pragma once
// Statements on a test's database with bound values.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QVariantList>
#include <gtest/gtest.h>

// Runs one statement; fails the test when it fails.
inline void ExecSql(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery q(db);
    ASSERT_TRUE(q.prepare(sql)) << sql.toStdString();
    for (const QVariant &b : binds)
        q.addBindValue(b);
    ASSERT_TRUE(q.exec()) << sql.toStdString() << " " << q.lastError().text().toStdString();
}

// The first column of the first row; invalid when there is none.
inline QVariant SqlValue(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &b : binds)
        q.addBindValue(b);
    q.exec();
    return q.next() ? q.value(0) : QVariant();
}

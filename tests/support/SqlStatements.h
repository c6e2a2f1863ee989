#pragma once
// Statements on a test's database with bound values.
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QTemporaryDir>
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

// The first value of a statement on a copy of the database's main file alone,
// without its WAL journal, as a plain file copy taken now would have it.
inline QVariant MainFileValue(const QString &databaseFile, const QString &sql)
{
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.sqlite"));
    if (!QFile::copy(databaseFile, copy))
        return QVariant();
    const QString name = QStringLiteral("MainFileCopy");
    QVariant value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(copy);
        if (db.open())
            value = SqlValue(db, sql);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}

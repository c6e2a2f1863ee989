#pragma once
// A fresh machine database (schema and seed rows) in a temporary folder,
// installed as the program's data module, with the error log captured.
#include "LogCapture.h"
#include "core/Datamod.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class MachineDbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Db = std::make_unique<TXLMTables>();
        ASSERT_TRUE(Db->Open(Dir.filePath("MachineDB.sqlite"))) << Db->OpenError().toStdString();
        XLMTables = Db.get();
    }
    void TearDown() override
    {
        XLMTables = nullptr;
        Db.reset();
    }
    // Runs one statement with bound values; fails the test when it fails.
    void Exec(const QString &sql, const QVariantList &binds = {})
    {
        QSqlQuery q(Db->Mdb());
        ASSERT_TRUE(q.prepare(sql)) << sql.toStdString();
        for (const QVariant &b : binds)
            q.addBindValue(b);
        ASSERT_TRUE(q.exec()) << sql.toStdString();
    }
    QVariant Value(const QString &sql, const QVariantList &binds = {})
    {
        QSqlQuery q(Db->Mdb());
        q.prepare(sql);
        for (const QVariant &b : binds)
            q.addBindValue(b);
        q.exec();
        return q.next() ? q.value(0) : QVariant();
    }

    QTemporaryDir Dir;
    TLogCapture Log;
    std::unique_ptr<TXLMTables> Db;
};

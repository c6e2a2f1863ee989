#pragma once
// A fresh machine database (schema and seed rows) in a temporary folder,
// installed as the program's data module, with the error log captured.
#include "LogCapture.h"
#include "core/Datamod.h"
#include "support/SqlStatements.h"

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
    void Exec(const QString &sql, const QVariantList &binds = {}) { ExecSql(Db->Mdb(), sql, binds); }
    QVariant Value(const QString &sql, const QVariantList &binds = {}) { return SqlValue(Db->Mdb(), sql, binds); }

    QTemporaryDir Dir;
    TLogCapture Log;
    std::unique_ptr<TXLMTables> Db;
};

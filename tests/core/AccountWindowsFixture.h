/*
 * Sets up the globals the account windows work on and takes them down after each test. Values are
 * read and written by plain SQL, past the windows' own models, so a test sees what is really
 * stored.
 */
#pragma once
// A fresh machine database with the settings and the current user in place,
// the clock virtual and every prompt scripted.
#include "core/Clock.h"
#include "core/Datamod.h"
#include "core/PasswordHash.h"
#include "core/Prompt.h"
#include "core/Registryfrm.h"
#include "core/XLUser.h"

#include "LogCapture.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class AccountWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // Built in order of need: the database is opened first, and XLUser is handed the finished
        // Store.
        XLMTables = new TXLMTables;
        ASSERT_TRUE(XLMTables->Open(Dir.filePath("MachineDB.sqlite"))) << XLMTables->OpenError().toStdString();
        Store = new TRegFrm;
        Store->WriteMissingDefaults();
        XLUser = new TXLUser(nullptr, Store);
    }
    void TearDown() override
    {
        delete XLUser;
        delete Store;
        Store = nullptr;
        delete XLMTables;
        XLMTables = nullptr;
    }
    // The column name can't be bound, so it is put into the statement; no row or a failed query
    // gives an invalid QVariant.
    QVariant Field(int userId, const char *field)
    {
        QSqlQuery q(XLMTables->Mdb());
        q.prepare(QStringLiteral("SELECT \"%1\" FROM User WHERE UserID = ?").arg(field));
        q.addBindValue(userId);
        return q.exec() && q.next() ? q.value(0) : QVariant();
    }
    void Exec(const QString &sql, const QVariantList &binds = {})
    {
        QSqlQuery q(XLMTables->Mdb());
        q.prepare(sql);
        for (const QVariant &b : binds)
            q.addBindValue(b);
        ASSERT_TRUE(q.exec()) << sql.toStdString();
    }
    // An account of our own (not a seed row).
    void AddAccount(int userId, const QString &name, int accessId, const QString &password = QString())
    {
        // No password is stored as "!", which is not a hash. The data folder is the test's own, so
        // it exists.
        Exec("INSERT INTO User (UserID, UserName, FirstName, LastName, Password, AccessID, LastDataPath, ReadOnly, "
             "LastLogin) VALUES (?, ?, '', '', ?, ?, ?, 0, '')",
             {userId, name, password.isEmpty() ? QString("!") : PasswordHash::Make(password, 1000), accessId,
              Dir.path()});
    }

    // As members, these scopes hold from before SetUp until after TearDown.
    TVirtualClockScope Clock;
    TScriptedPromptScope Prompt;
    TLogCapture Log;
    QTemporaryDir Dir;
    TRegFrm *Store = nullptr; // the program's settings store, as the services hand it
};

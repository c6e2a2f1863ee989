#pragma once
// The remote-control window on a fresh machine database, listening on an
// ephemeral loopback port, with a fake of run control and the main window
// behind its questions and presses, and in-memory connections that record
// what the server sends them.
#include "../core/LogCapture.h"
#include "core/Datamod.h"
#include "core/Options.h"
#include "core/Prompt.h"
#include "core/Registryfrm.h"
#include "core/XLStatusBar.h"
#include "support/FakeRemote.h"
#include "run/ZEVsocket.h"

#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <memory>
#include <vector>

class RemoteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Db = std::make_unique<TXLMTables>();
        ASSERT_TRUE(Db->Open(Dir.filePath("MachineDB.sqlite"))) << Db->OpenError().toStdString();
        XLMTables = Db.get();
        Store = new TRegFrm;
        Options = new TOptions(nullptr, Store);
        StatusLine.SetStatusBar(&Status);
        Window = std::make_unique<TSimpleZEVSocket>(nullptr, Store);
        Window->SetStatusLine(&StatusLine);
        Window->SetQueries(&Controls);
        Window->SetControls(&Controls);
        Window->ServerAddress->setText(QStringLiteral("127.0.0.1"));
        Window->ServerPort->setText(QStringLiteral("0"));
        Window->StartButtonClick();
        ASSERT_NE(Window->ListeningPort(), 0);
    }
    void TearDown() override
    {
        Window.reset();
        Clients.clear();
        delete Options;
        Options = nullptr;
        delete Store;
        Store = nullptr;
        XLMTables = nullptr;
        Db.reset();
    }

    // A connection that keeps what it is sent.
    QBuffer *Connect(const QString &address = QStringLiteral("127.0.0.1"))
    {
        Clients.push_back(std::make_unique<QBuffer>());
        QBuffer *client = Clients.back().get();
        client->open(QIODevice::WriteOnly);
        Window->ZEVServerClientConnect(client, address);
        return client;
    }
    QBuffer *LoggedIn(const QByteArray &account = "Operator")
    {
        QBuffer *client = Connect();
        Send(client, "UserName=" + account);
        Taken(client);
        return client;
    }
    void Send(QBuffer *client, const QByteArray &text) { Window->ZEVServerClientRead(client, text); }
    // What the connection was sent since the last call.
    QByteArray Taken(QBuffer *client)
    {
        const QByteArray sent = client->data();
        client->buffer().clear();
        client->seek(0);
        return sent;
    }
    // Sends one read and returns what came back (as text, for readable failures).
    std::string Ask(QBuffer *client, const QByteArray &text)
    {
        Send(client, text);
        return Taken(client).toStdString();
    }

    QVariant Value(const QString &sql)
    {
        QSqlQuery q(Db->Mdb());
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    }
    QStringList Column(const QString &sql)
    {
        QStringList values;
        QSqlQuery q(Db->Mdb());
        if (q.exec(sql))
            while (q.next())
                values << q.value(0).toString();
        return values;
    }

    QTemporaryDir Dir;
    TScriptedPromptScope Prompt;
    TLogCapture Log;
    std::unique_ptr<TXLMTables> Db;
    QLabel Status;
    TXLStatusBar StatusLine;
    TRegFrm *Store = nullptr; // the program's settings store, as the services hand it
    TFakeRemote Controls;
    std::unique_ptr<TSimpleZEVSocket> Window;
    std::vector<std::unique_ptr<QBuffer>> Clients;
};

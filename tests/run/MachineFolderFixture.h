#pragma once
// A fresh machine folder in testing mode, under a virtual clock and a
// scripted prompt, with every drive and stepper frame seen: what the main
// window's tests and the run harness's tests start from. The fixture on top
// makes the services and the machine watch and says where they are; the
// timers' handlers are called directly.
#include "core/Clock.h"
#include "core/Datamod.h"
#include "core/Prompt.h"
#include "instrument/baXLComm.h"
#include "instrument/baserialport.h"
#include "run/MachineWatch.h"
#include "run/Services.h"

#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

class MachineFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        OpenDatabase();
        baXLComm::WriteObserver = [this](const QByteArray &frame) { Drive << QString::fromLatin1(frame.mid(1, 2)); };
        baSerialPort::WriteObserver = [this](const QByteArray &frame) {
            if (OnStepperFrame)
                OnStepperFrame(frame);
        };
    }

    // The fixture on top lets go of what it made first.
    void TearDown() override
    {
        baXLComm::WriteObserver = {};
        baSerialPort::WriteObserver = {};
        XLMTables = nullptr;
        Db.reset();
    }

    // The services and the machine watch under test.
    virtual TServices &TestedServices() = 0;
    virtual TMachineWatch &TestedWatch() = 0;

    // The machine database of the test's folder, opened (again).
    void OpenDatabase()
    {
        XLMTables = nullptr;
        Db = std::make_unique<TXLMTables>();
        ASSERT_TRUE(Db->Open(Dir.filePath(QStringLiteral("MachineDB.sqlite")))) << Db->OpenError().toStdString();
        XLMTables = Db.get();
    }

    // The first tick: the deferred start-up and the first poll.
    void StartUp()
    {
        Clock.Clock.Advance(2500);
        TestedWatch().UpdateTimerTimer();
    }

    // Start-up and the machine start (testing mode: the drive counts as answered).
    void StartUpAndHandOver()
    {
        StartUp();
        Clock.Clock.Advance(500);
        TestedServices().MachineStartTimer();
        ASSERT_FALSE(TestedServices().MachineStartPending);
    }

    // The drive requests only (settings frames left out).
    QStringList Polls() const
    {
        QStringList polls;
        for (const QString &code : Drive)
            if (code == QLatin1String("RX") || code == QLatin1String("RS"))
                polls << code;
        return polls;
    }

    int Count(const QString &sql)
    {
        QSqlQuery q(Db->Mdb());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        return q.next() ? q.value(0).toInt() : -1;
    }

    TVirtualClockScope Clock;
    TScriptedPromptScope Prompt;
    QTemporaryDir Dir;
    std::unique_ptr<TXLMTables> Db;
    QStringList Drive; // two-letter code of every drive frame written
    std::function<void(const QByteArray &)> OnStepperFrame;
};

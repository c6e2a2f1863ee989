#pragma once
// Run control, the services and the machine watch as the program makes
// them, without the main window, on a fresh machine folder in testing mode,
// under a virtual clock and a scripted prompt, with every drive and stepper
// frame seen; the timers' handlers are called directly.
#include "core/Clock.h"
#include "core/Datamod.h"
#include "core/Prompt.h"
#include "instrument/baXLComm.h"
#include "instrument/baserialport.h"
#include "support/RunHarness.h"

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

class RunHarnessTest : public ::testing::Test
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
        Harness = std::make_unique<TRunHarness>();
    }

    void TearDown() override
    {
        Harness.reset();
        baXLComm::WriteObserver = {};
        baSerialPort::WriteObserver = {};
        XLMTables = nullptr;
        Db.reset();
    }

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
        Harness->Watch->UpdateTimerTimer();
    }

    // Start-up and the machine start (testing mode: the drive counts as answered).
    void StartUpAndHandOver()
    {
        StartUp();
        Clock.Clock.Advance(500);
        Harness->Services->MachineStartTimer();
        ASSERT_FALSE(Harness->Services->MachineStartPending);
    }

    // Every program status the status line was given, in order.
    QStringList Statuses() const
    {
        QStringList texts;
        const QString name = QStringLiteral("ShowProgramStatus");
        for (const QString &call : Harness->Display.Of(name))
            texts << call.mid(name.size() + 1);
        return texts;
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
    std::unique_ptr<TRunHarness> Harness;
    QStringList Drive; // two-letter code of every drive frame written
    std::function<void(const QByteArray &)> OnStepperFrame;
};

#pragma once
// The whole-run fixture: a fresh machine in testing mode with the two-step
// method of RunFixture, run control made on it without the main window, the
// database's notes and run log read back, and a remote client on the
// loopback address.
#include "RunFixture.h"

#include "acquisition/Fluorescencesystem.h"
#include "instrument/ADSetting.h"
#include "instrument/Fxldata.h"
#include "instrument/Machine.h"
#include "instrument/Rotortiming.h"
#include "instrument/Signalsimulator.h"
#include "run/RunControl.h"
#include "run/ZEVsocket.h"
#include "setup/Celldata.h"
#include "setup/Experiment.h"
#include "setup/Flowavelength.h"
#include "setup/Notes.h"
#include "setup/Rotordata.h"
#include "setup/Runlog.h"
#include "setup/Steps.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QPushButton>
#include <QToolButton>
#include <QTimer>
#include <QFile>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTest>
#include <QTextStream>
#include <algorithm>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

struct TEvent {
    int Code, Step;
    bool operator==(const TEvent &o) const { return Code == o.Code && Step == o.Step; }
};
inline void PrintTo(const TEvent &e, std::ostream *os)
{
    *os << e.Code << "@" << e.Step;
}

class MethodRun : public RunFixture
{
protected:
    void SetUp() override
    {
        OpenDatabase();
        AddSetupAndMethod({{3000, 10, 0, 2}, {3000, 0, 30, 2}});
        ScriptPrompt();
        RecordFrames();
        MakeRun();
    }
    void TearDown() override
    {
        Client.reset();
        TearDownWindow();
    }

    // The notes of an experiment, in order, without the sample descriptions
    // that testing mode writes at every set-up.
    QStringList NoteTexts(int experiment)
    {
        QStringList notes;
        QSqlQuery q(Db->Mdb());
        q.prepare("SELECT Note FROM ExperimentNotes WHERE ExperimentNumber = ? ORDER BY rowid");
        q.addBindValue(experiment);
        q.exec();
        while (q.next())
            if (!q.value(0).toString().startsWith(QLatin1String("Channel ")))
                notes << q.value(0).toString();
        return notes;
    }
    QList<TEvent> Events(int experiment)
    {
        QList<TEvent> events;
        QSqlQuery q(Db->Mdb());
        q.prepare("SELECT NotesType, StepNumber FROM RunLog WHERE ExperimentNumber = ? ORDER BY rowid");
        q.addBindValue(experiment);
        q.exec();
        while (q.next())
            events << TEvent{q.value(0).toInt(), q.value(1).toInt()};
        return events;
    }

    // A client on the loopback address, logged in under an account's name.
    void ConnectClient(const QByteArray &account = "Operator")
    {
        Services->Server->ServerPort->setText(QStringLiteral("0"));
        Services->Server->StartButtonClick();
        ASSERT_NE(Services->Server->ListeningPort(), 0);
        Client = std::make_unique<QTcpSocket>();
        Client->connectToHost(QHostAddress(QHostAddress::LocalHost), Services->Server->ListeningPort());
        ASSERT_TRUE(Client->waitForConnected(5000));
        Client->write("UserName=" + account);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                Received += Client->readAll();
                return Received.contains(account + " has connected.");
            },
            5000));
        Received.clear();
    }
    void ReadClient()
    {
        QCoreApplication::processEvents();
        if (Client)
            Received += Client->readAll();
    }

    // Radius and signal of each point row of a scan data file.
    static QList<QPair<double, double>> Rows(const QString &path)
    {
        QList<QPair<double, double>> rows;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return rows;
        QTextStream in(&f);
        in.readLine();
        in.readLine();
        while (!in.atEnd()) {
            const QStringList fields = in.readLine().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (fields.size() >= 2)
                rows << qMakePair(fields[0].toDouble(), fields[1].toDouble());
        }
        return rows;
    }

    std::unique_ptr<QTcpSocket> Client;
    QByteArray Received;
};

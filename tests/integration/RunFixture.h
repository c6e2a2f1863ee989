#pragma once
// A fresh machine with a rotor set-up of two sample cells and the shipped
// calibration cell and a two-step method of two scans per step, run control,
// the machine watch and the services made on it as the program makes them
// (without the main window: what the operator is shown is recorded in
// Display), their timers driven by the virtual clock, their questions
// answered in code, and the drive and stepper frames written recorded.
// A test of what the main window itself shows makes the window instead.
#include "TimerPump.h"
#include "support/RunHarness.h"
#include "core/Clock.h"
#include "core/Datamod.h"
#include "core/Definitions.h"
#include "core/Prompt.h"
#include "instrument/baXLComm.h"
#include "instrument/baserialport.h"
#include "run/MenuWindows.h"
#include "run/Openingform.h"
#include "setup/Experiment.h"
#include "setup/ZEVUpdateFrm.h"

#include <QDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

class RunFixture : public ::testing::Test
{
protected:
    // Method steps: speed, delay, interval, scans.
    struct TStep {
        int Rpm, Delay, Interval, Scans;
    };

    // The machine folder's database, or the one named.
    void OpenDatabase(const QString &file = QString())
    {
        Db = std::make_unique<TXLMTables>();
        ASSERT_TRUE(Db->Open(file)) << Db->OpenError().toStdString();
        XLMTables = Db.get();
        // The first start applies the shipped update file, as the program does.
        Db->DatabaseUpdate = &TZEVUpdateFrm::StartupUpdate;
    }

    void Exec(const QString &sql, const QVariantList &binds = {})
    {
        QSqlQuery q(Db->Mdb());
        ASSERT_TRUE(q.prepare(sql)) << sql.toStdString();
        for (const QVariant &b : binds)
            q.addBindValue(b);
        ASSERT_TRUE(q.exec()) << sql.toStdString() << " " << q.lastError().text().toStdString();
    }

    // Holes: 1 the calibration cell, 2 and 3 a one-channel sample cell each
    // (channel from 6.0 to 6.4 cm), 4 empty.
    // Without the calibration cell, hole 1 holds a third sample cell; with
    // scan false no cell is scanned.
    void AddSetupAndMethod(const QList<TStep> &steps, bool shutDownAtEnd = true, bool calibration = true,
                           bool scan = true)
    {
        // In place of the fresh machine's own first set-up.
        for (const char *table : {"Detectors", "Cells", "Setup", "RotorTypes"})
            Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        Exec("INSERT INTO RotorTypes (RotorTypeID, Type, NumberOfHoles, TopSpeed, Material, CellCenter, SerialNumber,"
             " MagnetOffset) VALUES (1, '4-Hole', 4, 60000, 'Ti', 6.5, 'R-1', 0)");
        Exec("INSERT INTO Setup (SetupID, Description, CreationDate, LastUsedDate, UserID, RotorTypeID, UseAGC) "
             "VALUES (1, 'Two cells', '2026-01-01 10:00:00', '2026-01-01 10:00:00', 1, 1, 0)");
        Exec("INSERT INTO CellTypes (CellTypeID, CellName, NumberOfChannels, Material, ChannelDepth, Thickness, "
             "MaximumSpeed, SerialNumber) VALUES (20, 'Sample', 1, 'Epon', 12, 12, 60000, 'S-1')");
        Exec("INSERT INTO Channels (CellTypeID, ChannelNumber, Bottom, Top, SectorOffset, SectorWidth, "
             "FluorescenceDataAngle, AbsorbanceDataAngle, TurbidityDataAngle) VALUES (20, 0, 6.4, 6.0, 0, 2.5, 0.75, "
             "0.6, 0.4)");
        const int types[] = {calibration ? 10 : 20, 20, 20, 9};
        for (int hole = 0; hole < 4; ++hole) {
            Exec("INSERT INTO Cells (CellID, SetupID, CellNumber, CellTypeID) VALUES (?, 1, ?, ?)",
                 {hole + 1, hole, types[hole]});
            Exec("INSERT INTO Detectors (CellID, DetectorTypeID, DoScan) VALUES (?, 2, ?)",
                 {hole + 1, scan && (hole == 1 || hole == 2)});
        }
        Exec("INSERT INTO Method (MethodID, MethodName, WaitForTemp, WaitAfterTemp, WaitForVacuum, ShutDownAtEnd, "
             "DateCreated, LastUsed, UserID, UseFluorescence, UseAbsorbance, UseInterference, UseSchlieren, "
             "UseTurbidity, IsSedimentationVelocity) VALUES (1, 'Two steps', 0, 0, 0, ?, '2026-01-01 10:00:00', "
             "'2026-01-01 10:00:00', 1, 1, 0, 0, 0, 0, 0)",
             {shutDownAtEnd});
        for (const TStep &s : steps)
            Exec("INSERT INTO Steps (MethodID, Temperature, RotorSpeed, Delay, Interval, Repetitions) "
                 "VALUES (1, 20, ?, ?, ?, ?)",
                 {s.Rpm, s.Delay, s.Interval, s.Scans});
        Exec("INSERT INTO Experiment (ExperimentNumber, ExperimentName, DataPath, MethodIndex, SetupID, UserID, "
             "ExperimentDate) VALUES (1, 'Run', '', 1, 1, 1, '2026-01-01 10:00:00')");
        Exec("INSERT INTO ExperimentalRadialIncrement (ExperimentIndex, RadialIncrement, DetectorType) "
             "VALUES (1, 100, 2)");
        // The method's own increment, which the run's new experiment takes.
        Exec("INSERT INTO DefaultRadialIncrement (MethodIndex, RadialIncrement, DetectorType) VALUES (1, 100, 2)");
    }

    // The questions of a run answered: Start with both boxes, everything else
    // with its default; a test may answer one dialog itself.
    void ScriptPrompt()
    {
        Prompt.Prompt.OnExec = [this](QDialog *dialog) {
            const QString name = dialog->objectName();
            if (Answers.contains(name))
                return Answers.value(name);
            return int(QDialog::Accepted);
        };
    }

    void RecordFrames()
    {
        baXLComm::WriteObserver = [this](const QByteArray &frame) { DriveFrames << frame; };
        baSerialPort::WriteObserver = [this](const QByteArray &frame) { StepperFrames << frame; };
    }

    // The focus axis (unit 2) at 500 um; the radial positioner is the fresh
    // machine's own (unit 1, a sweep from the outer radius inwards).
    void AddAxes()
    {
        const int focus = Definitions->GetSystemInt(QStringLiteral("FloFocus"));
        Exec("DELETE FROM StepperData WHERE StepperType = ?", {focus});
        Exec("INSERT INTO StepperData (StepperType, Offset, Slope, UnitNumber, CalibrationPoint, StepSize, Maximum, "
             "Minimum) VALUES (?, 0, 1, 2, 500, 10, 3000, 0)",
             {focus});
    }

    // Run control, the watch and the services, polling as the window has them
    // once it is shown; run control asks through questions when given, else
    // through the window's dialogs, which the prompt answers.
    void MakeRun(bool axes = true, TRunQuestions *questions = nullptr)
    {
        Harness = std::make_unique<TRunHarness>(questions);
        if (axes)
            AddAxes();
        Pump.Watch(&Harness->Window);
        Run = Harness->Run;
        Watch = Harness->Watch;
        Services = Harness->Services;
        Display = &Harness->Display;
        Watch->StartPolling();
    }

    // The main window, for a test of what it shows; Run, Watch and Services
    // are then the window's own, and nothing is recorded.
    void MakeWindow(bool axes = true)
    {
        Form = std::make_unique<TMainForm>();
        if (axes)
            AddAxes();
        Pump.Watch(Form.get());
        Run = Form->Run;
        Watch = Form->Watch;
        Services = Form->Services;
        Form->FormActivate();
    }

    // What a window dialog's parent is: the harness's plain widget, or the window.
    QWidget *Parent() { return Harness ? &Harness->Window : static_cast<QWidget *>(Form.get()); }

    // What the main window's handler does: the menu window named, opened over
    // the parent and handed to the set-up change (Run->SetupChanges().SetUpCells,
    // ...). The openers are registered as the window's menu bar has them.
    bool OpenThrough(void (TSetupChanges::*step)(const std::function<void()> &), const char *name)
    {
        RegisterAllMenuWindows();
        const TMenuOpen open = FindMenuWindow(QString::fromLatin1(name));
        if (!open)
            return false;
        (Run->SetupChanges().*step)([&] { open(Parent()); });
        return true;
    }

    // The banner over the run's displays as the operator reads it, empty
    // while none is up.
    QString Banner() { return Form ? Form->RunDisplay.RunBannerText() : Harness->RunBannerText(); }

    // The Start button reads "Resume": the run is paused, and the buttons
    // last shown since the display's call number from say so.
    bool StartButtonResumes(qsizetype from) const
    {
        const QStringList shown = Display->Calls.mid(from).filter(QRegularExpression(QStringLiteral("^ShowRunButtons ")));
        return Run->State.ExperimentPaused && !shown.isEmpty() && shown.last().startsWith(QLatin1String("ShowRunButtons Resume on|"));
    }
    // Whether the Start button is there to press, as the run buttons or the
    // two buttons' enabled states were last handed.
    bool StartButtonOn() const
    {
        for (qsizetype i = Display->Calls.size() - 1; i >= 0; --i) {
            const QString &call = Display->Calls[i];
            if (call.startsWith(QLatin1String("ShowRunButtons ")))
                return call.section(QLatin1Char('|'), 0, 0).endsWith(QLatin1String(" on"));
            if (call.startsWith(QLatin1String("EnableRunButtons ")))
                return call.section(QLatin1Char(' '), 1, 1) == QLatin1String("true");
        }
        return false;
    }
    // The single scan's button as last shown ("Start", "Stop").
    QString SingleScanButton() const
    {
        const QStringList shown = Display->Of("ShowSingleScan");
        return shown.isEmpty() ? QString() : shown.last().section(QLatin1Char(' '), 1).section(QLatin1Char('|'), 0, 0);
    }

    // The last calls of the run display, for a failure's message.
    std::string LastShown(qsizetype count = 8) const
    {
        if (!Display)
            return std::string();
        return Display->Calls.mid(std::max<qsizetype>(0, Display->Calls.size() - count)).join(" | ").toStdString();
    }

    // Up to the end of the machine start: the watch polls.
    bool StartUp()
    {
        return Pump.RunUntil([this] { return !Services->StartUpPending && !Services->MachineStartPending; }, 600000);
    }

    void TearDownWindow()
    {
        Run = nullptr;
        Watch = nullptr;
        Services = nullptr;
        Display = nullptr;
        Harness.reset();
        Form.reset();
        baXLComm::WriteObserver = {};
        baSerialPort::WriteObserver = {};
        XLMTables = nullptr;
        Db.reset();
    }

    TVirtualClockScope Clock;
    TScriptedPromptScope Prompt;
    TTimerPump Pump{Clock.Clock};
    std::unique_ptr<TXLMTables> Db;
    std::unique_ptr<TRunHarness> Harness;
    std::unique_ptr<TMainForm> Form;
    TRunControl *Run = nullptr;
    TMachineWatch *Watch = nullptr;
    TServices *Services = nullptr;
    TRecordingRunDisplay *Display = nullptr; // only with MakeRun
    QMap<QString, int> Answers; // objectName of a dialog -> its result
    QList<QByteArray> DriveFrames;
    QList<QByteArray> StepperFrames;
};

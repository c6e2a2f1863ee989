#pragma once
// Run control as the program makes it, without the main window: the services
// made apart from it and handed a start-up host, run control handed a
// recording run display and the questions (the window's dialogs, which the
// test's prompt answers, unless the test hands questions of its own), and the
// machine watch handed a recording machine display. The program status texts of the services and the watch go to the
// run display's ShowProgramStatus, as they go to the window's status line.
// Its objects are children of one plain widget, which a timer pump can watch
// and over which run control's dialogs open.
#include "RecordingMachineDisplay.h"
#include "RecordingRunDisplay.h"
#include "core/Datamod.h"
#include "run/MachineWatch.h"
#include "run/RemoteControls.h"
#include "run/RunControl.h"
#include "run/RunDialogs.h"
#include "run/Services.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

class TRunHarness : public TStartUpHost, public TRemoteControls
{
public:
    explicit TRunHarness(TRunQuestions *questions = nullptr)
        : Services(new TServices(&Window, this)),
          Run(new TRunControl(Services->Context, &Display, questions ? questions : &Dialogs, &Window)),
          Watch(new TMachineWatch(Run->State, Services->Context, &MachineDisplay, &Window))
    {
        Run->Follow(Watch);
        const auto status = [this](const QString &text) { Display.ShowProgramStatus(text); };
        QObject::connect(Services, &TServices::Status, &Window, status);
        QObject::connect(Watch, &TMachineWatch::Status, &Window, status);
        // The monitor and the graphs go into these areas' layouts.
        new QVBoxLayout(&Monitor);
        new QVBoxLayout(&Graphs);
        Services->CreateServices(&StatusLine);
        Services->ConnectServices(this, Run);
    }
    ~TRunHarness() override
    {
        Watch->StopPolling();
        Run->Sequencer().StopTimers();
        Services->FreeServices();
        Services->DisconnectServices();
        if (XLMTables)
            XLMTables->CloseAllTables();
    }
    TRunHarness(const TRunHarness &) = delete;
    TRunHarness &operator=(const TRunHarness &) = delete;

    QWidget Window;
    QWidget Monitor{&Window};
    QWidget Graphs{&Window};
    QLabel StatusLine{&Window};
    TRecordingRunDisplay Display;
    TRecordingMachineDisplay MachineDisplay;
    TRunDialogs Dialogs{&Window};
    // The start-up host's steps, in order, and the login's answer.
    QStringList StartUpSteps;
    bool LoginAnswer = true;
    TServices *Services;
    TRunControl *Run;
    TMachineWatch *Watch;

    // The start-up host: its steps recorded, nothing shown.
    void StartUpBegins() override { StartUpSteps << QStringLiteral("StartUpBegins"); }
    void ShowVersions(const QString &) override { StartUpSteps << QStringLiteral("ShowVersions"); }
    QWidget *MonitorArea() override { return &Monitor; }
    QWidget *GraphArea() override { return &Graphs; }
    void DockDataGraphs() override { StartUpSteps << QStringLiteral("DockDataGraphs"); }
    void RepaintWindow() override {}
    void StartUpShown() override { StartUpSteps << QStringLiteral("StartUpShown"); }
    void StartUpEnds() override { StartUpSteps << QStringLiteral("StartUpEnds"); }
    bool StartUpLogin() override
    {
        StartUpSteps << QStringLiteral("StartUpLogin");
        return LoginAnswer;
    }
    void MachineStartHandOver() override { StartUpSteps << QStringLiteral("MachineStartHandOver"); }
    void MachineStartDone() override { StartUpSteps << QStringLiteral("MachineStartDone"); }

    // What a remote client reads as the program's status: the banner shown.
    QString RunBannerText() override { return Display.Banner(); }
};

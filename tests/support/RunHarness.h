#pragma once
// Run control as the program makes it, without the main window: the services
// made apart from it and handed a start-up host, run control handed a
// recording run display, and the machine watch handed a display that shows
// nothing. Its objects are children of one plain widget, which a timer pump
// can watch and over which run control's dialogs open.
#include "RecordingRunDisplay.h"
#include "core/Datamod.h"
#include "run/MachineWatch.h"
#include "run/RemoteControls.h"
#include "run/RunControl.h"
#include "run/Services.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

class TRunHarness : public TStartUpHost, public TMachineDisplay, public TRemoteControls
{
public:
    TRunHarness()
        : Services(new TServices(&Window, this)), Run(new TRunControl(Services->Context, &Display, &Window)),
          Watch(new TMachineWatch(Run, Services->Context, this, &Window))
    {
        // The monitor and the graphs go into these areas' layouts.
        new QVBoxLayout(&Monitor);
        new QVBoxLayout(&Graphs);
        Services->CreateServices(&StatusLine);
        Services->ConnectServices(this, Run);
    }
    ~TRunHarness() override
    {
        Watch->StopPolling();
        Run->StopTimers();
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
    TServices *Services;
    TRunControl *Run;
    TMachineWatch *Watch;

    // The start-up host: nothing to show.
    void StartUpBegins() override {}
    void ShowVersions() override {}
    QWidget *MonitorArea() override { return &Monitor; }
    QWidget *GraphArea() override { return &Graphs; }
    void DockDataGraphs() override {}
    void RepaintWindow() override {}
    void StartUpShown() override {}
    void StartUpEnds() override {}
    bool StartUpLogin() override { return true; }
    void MachineStartHandOver() override {}
    void MachineStartDone() override {}

    // The machine display: nothing to show.
    void UpdateStatusLights() override {}
    void UpdateLamps() override {}
    void ShowSpeed() override {}
    void ShowTemperature() override {}
    void ShowVacuumReading() override {}
    void ShowMachineState() override {}
    void ShowOmega2T() override {}
    void ShowRequestedSettings() override {}
    void ShowSettingsAndWaits() override {}
    void ShowRequestedTemperature() override {}
    void UpdateMagnetAngleLamp() override {}
    void ShowStepDisplay(bool) override {}
    void UpdateControlStates() override {}
    void ShowScanProgress() override {}
    void ClearScanDisplay() override {}
    void MachineStartBegun() override {}

    QString RunBannerText() override { return QString(); }
};

#pragma once
#include <QString>

class QWidget;

// What the deferred start-up and the machine start show on the main window,
// in the order the start-up calls them. Display only: the run's set-up and
// the polling are run control's and the machine watch's.
class TStartUpHost
{
public:
    virtual ~TStartUpHost() = default;
    // The start-up look.
    virtual void StartUpBegins() = 0;
    // The caption with the program version and the testing mode.
    virtual void ShowVersions(const QString &programVersion) = 0;
    // Where the system monitor goes, and where the data graphs are docked.
    virtual QWidget *MonitorArea() = 0;
    virtual QWidget *GraphArea() = 0;
    // The data graphs made in the graph area go into their place there, as
    // View > Data graphs > "Docked" puts them.
    virtual void DockDataGraphs() = 0;
    virtual void RepaintWindow() = 0;
    // The first step display.
    virtual void StartUpShown() = 0;
    // The window maximised with its banner, the start-up look gone.
    virtual void StartUpEnds() = 0;
    // The login of a start-up that requires one: true after a login; false
    // when it failed, the program then closing ("Program will close").
    virtual bool StartUpLogin() = 0;
    // The drive has answered: the start-up's clip and banner go.
    virtual void MachineStartHandOver() = 0;
    // The controls as the machine's state allows, now that it is known.
    virtual void MachineStartDone() = 0;
};

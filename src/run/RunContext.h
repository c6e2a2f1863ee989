#pragma once
#include "acquisition/Opticalsystems.h"
#include "core/SystemNumbers.h"

class QWidget;
class RotorData;
class RotorTiming;
class Samples;
class TADBoard;
class TCOMPorts;
class TDataGraphs;
class TErrorLog;
class TExperiment;
class TFlashBox;
class TFloLaser;
class TFluorescenceSystem;
class TMachine;
class TMagnetAngle;
class TMonitorForm;
class TNotes;
class TOptions;
class TRegFrm;
class TRunLog;
class TServices;
class TSignalSimulator;
class TSpeedFactor;
class TSteppingMotors;
class TSteps;
class TXLMTables;
class TXLMethod;
class TXLUser;

// What run control and the machine watch work with: the services, made and
// owned by TServices, which sets each pointer here as it makes the service
// and clears it as it frees it, and the window over which run control's
// dialogs open. A test hands run control a context of its own pieces.
struct TRunContext
{
    QWidget *Window = nullptr;
    TServices *Services = nullptr;

    TXLMTables *XLMTables = nullptr;
    TErrorLog *ErrorLog = nullptr;
    // The settings store (Config.ini): Settings->ReadNumber(Setting::Name).
    TRegFrm *Settings = nullptr;
    TOptions *Options = nullptr;
    TFlashBox *FlashBox = nullptr;
    TXLUser *XLUser = nullptr;

    TMachine *Machine = nullptr;
    TSteppingMotors *SteppingMotors = nullptr;
    TCOMPorts *COMPorts = nullptr;
    TADBoard *ADBoard = nullptr;
    RotorTiming *TheRotorTiming = nullptr;
    TSignalSimulator *SignalSimulator = nullptr;
    TSpeedFactor *SpeedFactor = nullptr;
    TMonitorForm *MonitorForm = nullptr;

    TXLMethod *XLMethod = nullptr;
    TSteps *Steps = nullptr;
    TExperiment *Experiment = nullptr;
    TNotes *Notes = nullptr;
    TRunLog *RunLog = nullptr;
    RotorData *TheRotorData = nullptr;
    Samples *TheSamples = nullptr;

    TOpticalSystems *OpticalSystems = nullptr;
    TMagnetAngle *MagnetAngle = nullptr;
    // Made in the window's graph area; the window docks and undocks them.
    TDataGraphs *DataGraphs = nullptr;

    // The fluorescence system comes and goes with the optical systems.
    TFluorescenceSystem *FluorescenceSystem() const
    {
        return OpticalSystems ? OpticalSystems->GetFluorescenceSystem() : nullptr;
    }
    TFloLaser *Laser() const { return OpticalSystems ? OpticalSystems->FluorescenceLaser() : nullptr; }
    bool LaserStable() const { return OpticalSystems && OpticalSystems->IsLightStable(TSystem::Fluorescence); }
};

#pragma once
#include "core/SystemNumbers.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

// The option values that the board, rotor timing and the simulator read.
struct TTimingOptions {
    bool Testing = true;
    int ADBoard = 0;
    int CTRBoard = 1;
    bool HasADBoard = false;
    bool HasCTRBoard = false;
    int LowChan = 0;
    int HighChan = 3;
    int RTPChan = 0;
    int FloChan = 1;
    int AbsChan = 2;
    int RefChan = 3;
    int PointsInTransform = 32;
    int RtpDiscriminator = 1000;
    int XformDiscriminator = 3000;
    bool UseTTLRtp = false;
    bool UsePlusEdgeRtp = false;
};

// What the simulator needs of one channel of the rotor set-up.
struct TSimChannel {
    double Top = 5.9;          // cm
    double Bottom = 7.2;       // cm
    double SectorWidth = 2.0;  // degrees
    double DataAngle = 0.5;    // fluorescence data angle, degrees
    double AcquisitionAngle = 0.0; // fluorescence acquisition angle, degrees (standalone use)
    bool HasSample = false;
    double SampleSignal = 0.0; // the sample's total signal
};

// What the simulator needs of one cell of the rotor set-up.
struct TSimCell {
    QString TypeName;
    bool HasSettings = false; // the fluorescence system has a current settings item for the cell
    int Voltage = 0;
    int Gain = 0;
    int Range = 4;
    QList<TSimChannel> Channels;
};

// Everything the board, rotor timing and the simulator reach outside
// themselves: options, board definitions and rows, the averaging, the drive's
// actual values, the rotor set-up, the optics, the positioner, the settings
// store and the information box.
//
// This base keeps every value itself, so that the instrument classes run
// alone (tests, benchmarks). Unless another is installed, the current one is
// the program's (ProgramEnvironment, which the running program sets), or else
// the machine's (TMachineTimingEnvironment): each reaches the objects of its
// layers wherever they exist and these values elsewhere.
class TTimingEnvironment
{
public:
    virtual ~TTimingEnvironment() = default;

    // Options.
    virtual TTimingOptions ReadOptions() { return Settings; }
    virtual void StoreBoardScan(bool testing, int adBoard, bool hasAD, int ctrBoard, bool hasCTR);

    // Board definitions and tables (the board scan and the input range).
    virtual QString BoardTypeName(int type) { return BoardNames.value(type); }
    virtual int BoardFunction(int type) { return BoardFunctions.value(type, -1); }
    virtual int FunctionId(const QString &name) { return FunctionIds.value(name, -1); }
    virtual QString SystemName() { return QStringLiteral("Fluorescence"); }
    // Writes the Testing field of the Options row.
    virtual void StoreTestingRow(bool testing) { TestingRow = testing ? 1 : 0; }
    // The fluorescence system's intensity input range; false on a database failure.
    virtual bool ReadIntensityRange(int &range);

    // Revolutions to average.
    virtual int Averages() { return Revolutions; }

    // The drive's actual values.
    virtual int DriveActualRpm() { return ActualRpm; }
    // Kept to the nearest 100 rpm, as the drive values keep it.
    virtual void SetDriveActualRpm(int rpm);
    virtual bool RotorSpinning() { return Spinning; }
    virtual void SetRotorSpinning(bool spinning) { Spinning = spinning; }
    virtual void SetRunStartNow() { ++RunStarts; }

    // The rotor set-up as the simulator sees it.
    virtual QList<TSimCell> SimulatorCells() { return Cells; }
    virtual double AcquisitionAngle(int cell, int channel);
    // The fluorescence positioner (or the absorbance one for system 1), cm.
    virtual double PositionerRadius(int system) { return system == TSystem::Absorbance ? AbsPositioner : FloPositioner; }

    // Optics.
    virtual bool IsPMTOn(int system) { return system == TSystem::Fluorescence && PMTOn; }
    virtual bool IsLightStable(int system) { return system == TSystem::Fluorescence && LightStable; }

    // Settings store.
    virtual double GetSimDataOffset() { return SimDataOffset; }
    virtual void SetSimDataOffset(double offset) { SimDataOffset = offset; }
    virtual bool GetUseFullSimulation() { return UseFullSimulation; }
    virtual void SetUseFullSimulation(bool full) { UseFullSimulation = full; }

    // The information box: a short notice with a caption, never blocking.
    virtual void Notice(const QString &caption, const QString &text);
    // The error log (the text is stored as it stands).
    virtual void AddError(const QString &text);

    // The installed environment: the program's unless another is installed,
    // the machine's while the program has set none.
    static TTimingEnvironment &Current();
    // Installs an environment; nullptr restores the program's. The caller keeps ownership.
    static void Install(TTimingEnvironment *environment);
    // The running program's environment, set by the program's services while
    // they exist: a way up to the run's settings and board.
    static inline std::function<TTimingEnvironment &()> ProgramEnvironment;

    // Values of the standalone environment.
    TTimingOptions Settings;
    QMap<int, QString> BoardNames;
    QMap<int, int> BoardFunctions;
    QMap<QString, int> FunctionIds;
    int TestingRow = -1; // -1: never written
    int IntensityRange = 4;
    bool IntensityRangeFails = false;
    int Revolutions = 5;
    int ActualRpm = 0;
    bool Spinning = false;
    int RunStarts = 0;
    QList<TSimCell> Cells;
    double FloPositioner = 0.0;
    double AbsPositioner = 0.0;
    bool PMTOn = false;
    bool LightStable = false;
    double SimDataOffset = 0.0;
    bool UseFullSimulation = true;
    QStringList Notices; // caption + ": " + text
    QStringList Errors;  // every text given to AddError
};

// Installs an environment for the life of a scope.
class TTimingEnvironmentScope
{
public:
    TTimingEnvironmentScope() { TTimingEnvironment::Install(&Environment); }
    ~TTimingEnvironmentScope() { TTimingEnvironment::Install(nullptr); }
    TTimingEnvironment Environment;
};

#pragma once
#include "acquisition/Scanner.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class ADSetting;
class CellData;
class Stepper;
class TExperiment;
class TFluorescenceHardware;
class TMachine;
class TXLStatusBar;

// The radial fluorescence scans of a run. One scan is one or more passes:
// the cells whose detector settings (photomultiplier voltage, amplifier gain,
// input range) are equal are swept together in one pass, with those settings
// applied and the photomultiplier on; at the end of each pass every channel
// of the swept cells writes its scan data file. The cell named "Calibration"
// is swept and written in every pass. Run control starts the passes and reads
// the state flags directly; the files a pass wrote go out by PassWritten.
class TFluorescenceSystem : public TScanner
{
    Q_OBJECT
public:
    // Why the last BeginScan started no pass.
    enum class TPassFailure {
        None,
        NoCellLeft,   // no cell needs a pass, yet the scan is not complete
        NoRange,      // no cell of the pass has a radial range
        NoPositioner, // the radial positioner is not installed
    };

    // The hardware tells its set-up on the status line, where there is one.
    explicit TFluorescenceSystem(QObject *owner = nullptr, TXLStatusBar *status = nullptr);
    ~TFluorescenceSystem() override;

    // The drive and the experiment the passes write for: each file's
    // temperature, speed and drive texts are the drive's at the pass's end,
    // its folder the experiment's. Without them the files carry zeros and
    // go to the root folder.
    void SetRunRecords(TMachine *drive, TExperiment *experiment);
    // Prepares the per-cell state, the radial range and the channels' buffers
    // for the current rotor set-up and method.
    void SetupCells();
    // A new scan: ResetCells, then BeginScan.
    bool StartScan();
    // Starts the next pass of the scan; false when none could start (see
    // PassFailure, which also says so when the scan is simply complete).
    bool BeginScan();
    void ResetCells();
    bool Pause();
    bool Resume();
    bool Stop();

    bool ComputeRadialRange();
    bool SelectNextCell();
    void SelectCellsToScan();
    bool CheckCells();
    bool MoreToScan();
    void Finished();
    bool WriteDataFile(const QString &header, const QString &temperature, const QString &speed,
                       const QString &driveText1, const QString &driveText2, const QString &fixedText,
                       const QString &folder);

    // What run control asks between its ticks.
    bool IsPassRunning() const { return bScanning; }
    bool IsScanComplete() const { return bAllGainsDone; }
    // The pass under way takes the cell's points: its settings are the
    // pass's and it still needs a scan, or it is the calibration cell, or
    // every cell to scan is taken.
    bool InPass(int index) const;
    // The last BeginScan failed with the scan still incomplete: starting the
    // pass again would fail the same way, so the run has to end.
    bool PassFailed() const { return PassFailure != TPassFailure::None; }
    // A line for the notes naming the failure; empty when there is none.
    QString PassFailureText() const;
    // Writes again every scan data file that could not be written (under its
    // own name, or in folder when one is given); true when none is left. Run
    // before each pass, at the end of a step and at the close.
    bool WriteUnsavedFiles(const QString &folder = QString());
    // The names of the scan data files still unsaved.
    QStringList UnsavedFiles() const;
    // The system's reason the first of them could not be written.
    QString UnsavedReason() const;
    // The scan timer's interval for the positioner's step: its step size in
    // ms, or 20 ms when that is 10 or less.
    int ScanTimerInterval() const;

    // The radial positioner, or none when it is not installed.
    Stepper *Positioner() const;
    TFluorescenceHardware *GetHardware() const { return Hardware; }

    int32_t SystemNumber = 2;
    int32_t PositionerID = -1;
    double RadialMin = 1000.0;
    double RadialMax = -1.0;
    int32_t PassNumber = 1;
    // One entry per rotor cell plus one, indexed by the cell number.
    std::vector<uint8_t> bSameGain;
    std::vector<uint8_t> bScanNeeded;
    std::vector<uint8_t> bCellScanned;
    bool bAllGainsDone = false;
    bool bScanning = false;
    bool bPauseScan = false;
    bool bAllCells = false;
    int32_t CurrentCell = 0;
    ADSetting *CurrentSetting = nullptr; // not owned
    int32_t CurrentVoltage = 0;
    int32_t CurrentGain = 0;
    int32_t CurrentRange = 0;
    int32_t ScanNumber = 1;
    uint32_t StartTick = 0;
    uint32_t ElapsedTime = 0;
    TPassFailure PassFailure = TPassFailure::None;

Q_SIGNALS:
    // At the end of every pass, with the scan data files it wrote (none when
    // no channel held a point), and when files a pass could not write are
    // written later, with those.
    void PassWritten(const QStringList &files);

protected:
    void AcquireAtPosition() override;
    void OnStartReached() override {}
    void ScanFinished() override;
    void OnPositionFailure() override;

private:
    int CellCount() const;
    CellData *Cell(int index) const;
    // Keeps the per-cell arrays at one entry per cell plus one, so that a
    // set-up changed without SetupCells is never indexed past their end.
    void FitArrays();
    bool IsCalibration(int index) const;
    bool DoScan(int index) const;
    bool Flag(const std::vector<uint8_t> &flags, int index) const;
    bool Qualifies(int index) const;
    bool AttachPositioner();
    int RadialIncrement() const;
    void EmptyChannelBuffers();
    // Tells the error log and the run's notes when the pass's photomultiplier
    // is off: its files would hold the dark signal only.
    void CheckPhotomultiplier();
    // Applies the pass's item and switches the photomultiplier on.
    void ApplyPassSettings(const ADSetting *item);
    int PresentPMTCount() const;

    TFluorescenceHardware *Hardware = nullptr; // owned
    QPointer<TMachine> FDrive;
    QPointer<TExperiment> FExperiment;
    // The files the last WriteDataFile wrote.
    QStringList FPassFiles;
    // A file of the present scan number has been written: a scan started
    // again (resume) then takes the next number.
    bool FFilesWritten = false;
};

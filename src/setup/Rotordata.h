#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class CellData;
class Samples;
class TDetectorAngles;
class TXLStatusBar;
class TSpeedFactor;

// The rotor set-up: the rotor type in the centrifuge (holes, top speed,
// material, cell-centre radius, serial number, magnet offset) and the cell in
// each hole. Joins one row of Setup with one row of RotorTypes and owns one
// CellData per hole, in hole order. Every read replaces all cells.
class RotorData : public QObject
{
    Q_OBJECT
public:
    explicit RotorData(QObject *owner = nullptr);
    ~RotorData() override;

    // The status line that the cells' reads and writes are told on (the
    // program's set-up, by its services); handed to every cell, present and to come.
    void SetStatusLine(TXLStatusBar *line);

    // The factors by which every channel's window moves with the rotor's
    // speed: handed by whoever makes the set-up (the services); none, 0.
    TSpeedFactor *GetSpeedFactors() const { return FSpeedFactors; }
    void SetSpeedFactors(TSpeedFactor *factors) { FSpeedFactors = factors; }
    double GetSpeedFactor(int detectorType) const;

    // nullptr for an index outside the holes.
    CellData *GetCell(int index) const;
    int GetNumberOfCells() const { return NumberOfHoles; }
    QString GetTopSpeed() const { return TopSpeed; }
    double GetMagnetOffset() const { return MagnetOffset; }
    double GetCalibrationOffset() const { return CalibrationOffset; }
    void SetMagnetAngle(double degrees) { MagnetOffset = degrees; }
    void SetCalibrationOffset(double degrees) { CalibrationOffset = degrees; }
    // The detectors' offsets, which every channel's acquisition angle takes
    // in: handed by whoever makes the set-up (the services); none, 0 degrees.
    TDetectorAngles *GetDetectorAngles() const { return DetectorAngles; }
    void SetDetectorAngles(TDetectorAngles *angles) { DetectorAngles = angles; }
    double GetDetectorOffset(int detectorType) const;
    // The samples in the set-up's channels, handed by whoever makes both
    // (the services); nullptr when none.
    Samples *GetSamples() const;
    void SetSamples(Samples *samples);
    int GetSetupID() const { return SetupID; }
    void SetSetupID(int id) { SetupID = id; }
    int GetRotorTypeID() const { return RotorTypeID; }
    const QList<CellData *> &GetCells() const { return Cells; }
    // Every channel's list of written scan files emptied, as at a new run.
    void ClearScanFiles();

    // Reads a set-up for an export: the cells' gains are neither loaded from
    // the method nor written for the current experiment.
    bool ReadSetup(int setupID);
    // Reads the set-up named by SetupID with its cells.
    bool ReadDB();
    bool FindCalibrationCell();
    // Called when the current set-up's calibration cell is found; the
    // magnet-angle engine, which sits above the records, installs it to move
    // its search centre to the cell and hands back the new magnet offset.
    static inline std::function<void(RotorData &)> CalibrationCellFound;
    bool WriteCells();
    // Every cell's gains under an experiment's number, as its record needs them.
    bool WriteGains(int experiment);
    void SetNumberOfHoles(int n);
    int AddCell();
    void SetCellAngles();
    int TotalChannels() const;
    int MaxChannels() const;
    bool UpdateLastUsed();
    void WriteXML(QStringList &lines) const;

    // The rotor angle of hole i of n holes.
    static double CellAngleOf(int hole, int holes);
    // Whether the holes are balanced: every hole and the hole across from it
    // agree on being empty (cell types 4 and 8 are empty holes). With an odd
    // hole count no hole is across from another, so all must agree.
    static bool CellsBalanced(const QList<int> &holeCellTypes);
    // The first hole that breaks the balance and the hole it disagrees with
    // (across from it; hole 0 with an odd hole count); -1 when balanced.
    static int UnbalancedHole(const QList<int> &holeCellTypes, int *other = nullptr);
    // Cell types 4 and 8 stand for a hole without a cell.
    static bool IsEmptyHole(int cellTypeID);

    QString RotorType = QStringLiteral("4-Hole");
    QString CellCenter = QStringLiteral("6.50");
    QString Material = QStringLiteral("Ti");
    QString TopSpeed = QStringLiteral("60000");
    QString SerialNumber;
    QString CreationDate;
    QString LastUsedDate;
    QString CreatedBy;
    int NumberOfHoles = 0;
    int SetupID = 1;
    int RotorTypeID = 1;
    double MagnetOffset = 0.0;
    bool UseAGC = false;
    double CalibrationOffset = 0.0;
    QString Description;
    bool GainsSetByUser = false;
    bool HasCalibrationCell = false;
    // A set-up has been read for the program (ReadDB succeeded).
    bool Loaded = false;

private:
    bool ReadRecords(bool forExport);

    QList<CellData *> Cells; // owned
    TDetectorAngles *DetectorAngles = nullptr;
    QPointer<Samples> ChannelSamples;
    QPointer<TXLStatusBar> FStatusLine;
    TSpeedFactor *FSpeedFactors = nullptr;
};

extern RotorData *TheRotorData;

// The samples in the current set-up's channels; nullptr without them.
inline Samples *SetupSamples()
{
    return TheRotorData ? TheRotorData->GetSamples() : nullptr;
}

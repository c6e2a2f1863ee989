#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class ADSetting;
class ChannelData;
class DetectorData;
class QDomNode;
class TFloWavelength;
class TXLStatusBar;

// One cell of a rotor set-up: the cell type (centerpiece) in one rotor hole
// with its channels, its scan flag per optical system and its fluorescence
// gain settings. Tables: Cells (the hole), CellTypes and Channels (the cell
// type), Detectors (scan flags) and FloGains (gains per experiment).
class CellData : public QObject
{
    Q_OBJECT
public:
    // The widest cell type the cell-type editor makes; a count outside
    // 0..MaxChannelCount read from a file or row is refused.
    static constexpr int MaxChannelCount = 100;

    explicit CellData(QObject *owner = nullptr);
    ~CellData() override;

    // The status line that reading and writing the cell's rows is told on
    // (handed on by the rotor set-up); none: nothing is told.
    void SetStatusLine(TXLStatusBar *line);

    int GetNumberOfChannels() const { return static_cast<int>(Channels.size()); }
    // nullptr for an index outside the list.
    ChannelData *GetChannel(int index) const;
    const QList<ChannelData *> &GetChannelList() const { return Channels; }
    const QList<DetectorData *> &GetDetectors() const { return Detectors; }
    int GetCellTypeID() const { return CellTypeID; }
    void SetCellTypeID(int id) { CellTypeID = id; }
    int GetCellID() const { return CellID; }
    int GetCellNumber() const { return CellNumber; }
    void SetCellNumber(int n) { CellNumber = n; }
    double GetCellAngle() const { return CellAngle; }
    void SetCellAngle(double degrees) { CellAngle = degrees; }
    ADSetting *GetGainResult() const { return GainResult; }
    // The fluorescence system measures the cell: ticked to scan, or the
    // calibration cell, which every pass measures.
    bool FluorescenceScanned() const;
    TFloWavelength *GetWavelengths() const { return Wavelengths; }

    // The hole's row of Cells with the cell type, channels and scan flags.
    bool ReadDB(int setupID, int cellNumber);
    // Stores the hole's row and the scan flags.
    bool WriteDB(int setupID);

    // Cell types.
    bool ReadCellType(int cellTypeID);
    // Replaces the stored type (its row and channel rows) by this cell, all
    // or nothing; false when it was not stored.
    bool WriteCellType(int cellTypeID);
    // Stores this cell under the next free cell type id.
    void NewCellType();
    bool CellTypeExists(int cellTypeID);
    // Removes the type with its channel and automatic-gain rows.
    void DeleteCellType(int cellTypeID);

    // Gains.
    bool ReadDefaultGains(int methodID);
    bool WriteGains(int experimentNumber);
    ADSetting *GetGainSettings(int system) const;
    void SetGainSettings(int system, const ADSetting *settings);
    bool SameGainSettings(const ADSetting *settings, int system);

    // Whether the cell's channels take a run's points for that optical
    // system: its scan flag (the calibration cell always takes fluorescence
    // points; system 1 takes none).
    bool TakesPoints(int system) const;
    // The five scan flags into the detectors of their systems.
    void StoreScanFlags();

    int AddChannel();
    bool DeleteChannel(int index);
    void RenumberChannels(int flag);
    void SetNumberOfChannels(int n);
    void ClearChannels();

    bool CopyFrom(const CellData *source);
    bool CopyChannel(const ChannelData *source, ChannelData *target);
    QString Description() const;
    void AddDetector(int system);
    DetectorData *FindDetector(int system) const;

    void WriteXML(QStringList &lines) const;
    // Reads a <Cell> element with its channels. A channel count outside
    // 0..MaxChannelCount is logged and refused: the cell is left unchanged
    // and the result is false.
    bool ReadXML(const QDomNode &node);

    int CellID = 0;
    int CellNumber = 0;
    int CellTypeID = 1;
    int NumberOfChannels = 2;
    double CellAngle = 0.0;
    ADSetting *CurrentGain = nullptr; // not owned
    ADSetting *GainResult = nullptr;  // not owned
    bool DoScanFluorescence = true;
    bool DoScanAbsorbance = false;
    bool DoScanRayleigh = false;
    bool DoScanSchlieren = false;
    bool DoScanTurbidity = false;
    QString CellName;
    int MaximumSpeed = 0;
    double ChannelDepth = 0.0;
    double Thickness = 0.0;
    QString Material;
    QString SerialNumber;

private:
    void LoadScanFlags();
    void ShowStatus(const QString &text);
    // Status line and error log.
    void Report(const QString &text);

    QList<ChannelData *> Channels;   // owned
    QList<DetectorData *> Detectors; // owned
    TFloWavelength *Wavelengths = nullptr; // owned
    QPointer<TXLStatusBar> FStatusLine;
};

#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

class ScanData;
class TScanRange;
class QDomNode;

// One channel (sector) of a cell: where it lies in the cell, the angle at
// which each optical system samples it, the points of the scan being taken,
// and the scan data files it has written.
class ChannelData : public QObject
{
    Q_OBJECT
public:
    explicit ChannelData(QObject *owner = nullptr);
    ~ChannelData() override;

    double GetTop() const { return Top; }
    void SetTop(double v) { Top = v; }
    double GetBottom() const { return Bottom; }
    void SetBottom(double v) { Bottom = v; }
    QString GetChannelName() const { return ChannelName; }
    void SetChannelName(const QString &v) { ChannelName = v; }
    int GetChannelID() const { return ChannelID; }
    void SetChannelID(int v) { ChannelID = v; }
    int GetChannelNumber() const { return ChannelNumber; }
    void SetChannelNumber(int v) { ChannelNumber = v; }
    double GetCellAngle() const { return CellAngle; }
    void SetCellAngle(double v) { CellAngle = v; }
    double GetSectorOffset() const { return SectorOffset; }
    void SetSectorOffset(double v) { SectorOffset = v; }
    double GetSectorWidth() const { return SectorWidth; }
    void SetSectorWidth(double v) { SectorWidth = v; }
    double GetFluorescenceDataAngle() const { return FluorescenceDataAngle; }
    void SetFluorescenceDataAngle(double v) { FluorescenceDataAngle = v; }
    double GetAbsorbanceDataAngle() const { return AbsorbanceDataAngle; }
    void SetAbsorbanceDataAngle(double v) { AbsorbanceDataAngle = v; }
    double GetTurbidityDataAngle() const { return TurbidityDataAngle; }
    void SetTurbidityDataAngle(double v) { TurbidityDataAngle = v; }
    ScanData *GetScanData() const { return FScanData; }
    TScanRange *GetScanRange() const { return ScanRange; }
    int GetSampleCount() const { return SampleCount; }
    const QStringList &GetScanFiles() const { return ScanFiles; }
    // A new run's folder: the files listed are that run's from now on.
    void ClearScanFiles() { ScanFiles.clear(); }
    int GetPointCount() const { return PointCount; }
    int GetCapacity() const { return static_cast<int>(Radii.size()); }
    double GetRadius(int i) const { return Radii.at(i); }
    double GetSignal(int i) const { return Signals.at(i); }
    double GetNoise(int i) const { return Noises.at(i); }
    bool GetFocusScan() const { return FocusScan; }
    void SetFocusScan(bool on) { FocusScan = on; }

    // Half-width of the sampling window of an optical system (1 and 7
    // absorbance, 2 fluorescence, 5 turbidity).
    double GetDataAngle(int system) const;
    // Sets it for 1, 2 or 5; any other number changes nothing.
    void SetDataAngle(int system, double degrees);
    // The rotor angle after the timing pulse at which the sampling window of
    // this channel begins, in (0, 360].
    double GetAcquisitionAngle(int system) const;

    // Whether a run's point at radius r (cm) lies in the channel, ends included.
    bool Contains(double radius) const { return radius >= Top && radius <= Bottom; }
    // Keeps a measured point (and the samples behind it), making room when
    // the sweep has more points than foreseen.
    bool StorePoint(double radius, double signal, double noise, int sampleCount);
    // Room for one sweep over the channel with the axis' step, no points held.
    void SizeBuffers(int axisNumber);
    // A new, empty scan-data object.
    void NewScanData();

    // The channel's row of table Channels (cell type, channel number).
    bool ReadDB(int cellTypeID, int channelNumber);
    bool WriteDB(int cellTypeID, int channelNumber);
    void AppendDB(int cellTypeID);

    // Writes the points measured since the last file, in ascending radius, as
    // a scan data file named prefix + ".FI" + cell number text (made unique),
    // and empties the point set for the next sweep. A file that can't be
    // written is logged, kept whole (name, header, rows) for
    // WriteUnsavedFiles and gives false. The first argument is not used.
    bool WriteScanFile(int unused, const QString &header, const QString &cellNumberText,
                       const QString &temperatureText, const QString &speedText, const QString &elapsedText,
                       const QString &omega2tText, const QString &wavelengthText, const QString &pathPrefix);

    // Tries again every file that could not be written, under its own name
    // and with its own lines, or in folder under its own file name when one
    // is given; true when none is left unsaved.
    bool WriteUnsavedFiles(const QString &folder = QString());
    // The names of the files still unsaved, in the order they were made.
    QStringList GetUnsavedFiles() const;
    // The system's reason the last file could not be written ("No space left
    // on device"); empty once every file is saved.
    QString GetUnsavedReason() const { return UnsavedFiles.isEmpty() ? QString() : UnsavedReason; }

    void WriteXML(QStringList &lines) const;
    void ReadXML(const QDomNode &node);

    // Texts of the scan data file.
    static QString FormatRadius(double cm);           // "0.0000"
    static QString FormatSignal(double value);        // "0.00000E+0000"
    static QString FormatTemperature(double degrees); // "00.0"
    static QString FormatSpeed(int rpm);              // "00000"

private:
    TScanRange *ScanRange = nullptr; // owned
    double Top = 5.8;
    double Bottom = 7.2;
    QString ChannelName = QStringLiteral("A");
    int ChannelID = -1;
    int ChannelNumber = 0;
    double CellAngle = 0.0;
    double SectorOffset = 2.0;
    double SectorWidth = 2.0;
    double FluorescenceDataAngle = 0.5;
    double AbsorbanceDataAngle = 0.5;
    double TurbidityDataAngle = 0.5;
    ScanData *FScanData = nullptr; // owned
    int SampleCount = 0;
    QStringList ScanFiles;
    struct TUnsavedFile {
        QString Name; // before it is made unique
        QStringList Lines;
    };
    QList<TUnsavedFile> UnsavedFiles;
    QString UnsavedReason;
    // Saves lines under name made unique; the final name, or empty (logged).
    QString SaveScanFile(const QString &name, const QStringList &lines);
    std::vector<double> Radii;
    std::vector<double> Signals;
    std::vector<double> Noises;
    int PointCount = 0;
    bool FocusScan = false;
};

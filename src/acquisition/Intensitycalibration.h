#pragma once
#include "acquisition/DetectorRestore.h"
#include "acquisition/IntensitySurface.h"

#include <QDialog>
#include <cstdint>
#include <QList>
#include <QString>
#include <vector>

class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineSeries;
class QPushButton;
class QSlider;
class QStatusBar;
class QTimer;
class Stepper;
class TDataAtPosition;

// "Intensity Calibration": how the signal of each channel of the calibration
// cell grows with the photomultiplier control voltage. For every channel the
// radial positioner goes to the channel centre, then the voltage steps from
// 0.10 V to 0.90 V in 0.05 V steps, one reading 100 ms after each step; the
// readings are drawn as a surface (channel against voltage against
// intensity), or as one curve per channel where no OpenGL context can be
// made for the surface. The sweep runs on timers, so the window stays live
// and "Stop" takes effect at the next step; while a run's scan pass runs the
// sweep waits and then sweeps the channel again. It starts only while the
// rotor spins and the magnet angle is known, as the gains window measures. The voltage and gain can also be set by hand; the detector goes
// back as the window found it when the window closes.
class TIntensityCalForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int OpticalSystem = 2;
    static constexpr float MaxVolts = 0.9f;

    explicit TIntensityCalForm(QWidget *parent = nullptr);
    ~TIntensityCalForm() override;

    // The 17 control voltages of a sweep, 0.10 V to 0.90 V.
    static std::vector<float> SweepVoltages();
    // A channel none of whose readings reaches this gave no signal: the
    // detector's dark noise is about 15 counts.
    static constexpr double NoSignalCounts = 50;
    // The channels read whose readings all stay below NoSignalCounts.
    static QList<int> NoSignalChannels(const QList<TCalPoint> &points);
    // The readings as comma-separated text: a title row, then one row per
    // reading (channel letter, per cent, intensity, "no signal" for the rows
    // of such a channel), numbers with ".".
    static QString CsvText(const QList<TCalPoint> &points);
    // The index of the last cell named "Calibration"; -1 when there is none.
    static int FindCalibrationCell();

    QLabel *Label1 = nullptr;
    QChart *Chart1 = nullptr;
    QChartView *ChartView = nullptr;
    TIntensitySurface *Surface = nullptr;
    QLabel *SurfaceNote = nullptr; // says why curves stand in for the surface
    QPushButton *ScanCAL = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *CalCellLocation = nullptr;
    QLabel *CurrentChannelTxt = nullptr;
    QLabel *CellBottom = nullptr;
    QLabel *CellTop = nullptr;
    QComboBox *PGABox = nullptr;
    QSlider *PMTVoltage = nullptr;
    QLabel *VTxt = nullptr;
    QCheckBox *DetectorCntl = nullptr;
    QCheckBox *LogAxisSelect = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *PrintBtn = nullptr;
    QPushButton *Button2 = nullptr;
    QTimer *ScanTimer = nullptr;
    QTimer *SweepTimer = nullptr; // the 100 ms between a voltage step and its reading

    int CalCell = 0;
    int CurrentChannel = 0;
    QString ChannelLetter = QStringLiteral("A");
    int NumberOfChannels = 0;
    float PMTVolts = 0;
    int PMTCount = 0;
    int PGAGain = 1;
    double ChannelTop = 0;
    double ChannelBottom = 0;
    bool Scanning = false;
    TDataAtPosition *Reader = nullptr;
    Stepper *Positioner = nullptr;
    int SweepStep = 0; // index into SweepVoltages of the step being read
    QList<TCalPoint> Points;

    void LoadChannel(const QString &letter);
    void ScanNextChannel();
    void SetPMTVolts(float volts);

    void DetectorCntlClick();
    void PMTVoltageChange();
    void PGABoxChange();
    void ScanCALClick();
    void ScanTimerTimer();
    void SweepTimerTimer();
    void LogAxisSelectClick();
    void Button1Click();
    void PrintBtnClick();
    void Button2Click();
    // Writes the readings to a file; false (with a message) when it could not.
    bool SaveData(const QString &fileName);

    void done(int result) override;

private:
    void WritePMTVoltage();
    void ShowVolts();
    // The channel centre in the status line, and that the detector is off.
    void ShowPosition();
    void ClearChart();
    QLineSeries *Curve(int channel);
    void SetIntensityAxis();
    void ShowReadings();
    // The rotor spins and the magnet angle is known; otherwise says why not.
    bool CanScan();
    void EndSweep();
    // "Scan" or "Stop", as the button reads.
    void ToggleSweep();

    TDetectorRestore FDetector; // as found at opening
    bool FRestored = false;
    bool FRecentre = false; // a scan pass moved the positioner meanwhile
    bool FScanClicked = false;
    uint32_t FLastScanClick = 0; // tick count (ms) of the last click on "Scan" that was taken
};

#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QTimer;
class Stepper;
class TRegFrm;
class TXLStatusBar;

// Finds the angle of the rotor's timing magnet relative to the cells: the
// calibration cell (named "Calibration") carries a strip of known angular
// width; with the radial positioner at the middle of that cell's first
// channel, the mean detector intensity over a window around the strip's
// nominal angle gives its rising and falling edges, and the strip's centre,
// once width and brightness pass the limits kept in the settings store,
// becomes the set-up's magnet angle. Runs on two timers of its own.
class TMagnetAngle : public QObject
{
    Q_OBJECT
public:
    // The limits are kept in the settings store handed (the program's, by
    // its services), or else in a store of the file of its own.
    explicit TMagnetAngle(QObject *owner = nullptr, TRegFrm *settings = nullptr);
    ~TMagnetAngle() override;

    // The status line that a search tells its steps on (the program's, by
    // its services); none: nothing is told.
    void SetStatusLine(TXLStatusBar *line);

    void DetermineMagnetAngle();
    void SetupDetector();
    // By the calibration cell's hole: the window centre, and the hole's
    // offset stored in the rotor set-up.
    void SetSearchCenter();
    void SetCalibrationOffset();
    double GetSearchCenter() const { return SearchCenter; }

    double GetDiscriminator();
    void SetDiscriminator(double value);
    double GetAngleVoltage();
    void SetAngleVoltage(double value);
    double GetCalibrationRadius() const;
    double GetExpectedStripWidth();
    // The hole of the calibration cell; -1 when the set-up has none. With two
    // such cells the last one counts, as for the set-up's own offset.
    int FindCalibrationCell() const;

    // Told of a failed determination. A way up to run control, which installs
    // it (the optics sit below the run).
    static inline std::function<void()> DeterminationFailed;

    const QString CalibrationName = QStringLiteral("Calibration");
    Stepper *Axis = nullptr;
    int Unit = -1;
    QTimer *PositionTimer = nullptr;
    QTimer *SearchTimer = nullptr;
    double SearchRadius = 5.6;
    double MagnetAngleFound = 0.0;
    int RetryCount = 0;
    int RiseIndex = 0;
    int FallIndex = 0;
    int RiseWidth = 0;
    int FallWidth = 0;
    std::vector<double> DerivativeData;
    int WindowPoints = 0;
    std::vector<double> Intensity;
    double MoveStartTime = 0.0;
    double HalfWindow = 12.5;
    double SearchCenter = 0.0;
    int StartRpm = 0;
    bool bMoveIssued = false;
    bool bAngleChecked = false;
    bool bAngleChanged = false;
    bool bAngleFailed = false;
    bool bRadialScan = false;
    bool bBusy = false;

public Q_SLOTS:
    void PositionTimerTimer();
    void SearchTimerTimer();

private:
    void MoveStepper();
    bool AcquireWindow();
    void AngleFound();
    void AngleFailed();
    void Done();
    TRegFrm &Registry();
    void ShowStatus(const QString &text);

    // The radius of the present attempt in hundredths of a centimetre from
    // the calibration radius, counted whole so the last radius is exact.
    int RadialStep = 0;
    TRegFrm *FSettings = nullptr;
    std::unique_ptr<TRegFrm> FRegFrm; // made when none was handed
    QPointer<TXLStatusBar> FStatusLine;
};

// The engine as a window of its own ("Magnet angle"); it adds nothing.
class TSynchroFrm : public TMagnetAngle
{
    Q_OBJECT
public:
    explicit TSynchroFrm(QObject *owner = nullptr, TRegFrm *settings = nullptr);
    const QString Caption = QStringLiteral("Magnet angle");
};

#pragma once
#include <QDialog>

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QPushButton;
class QStatusBar;
class QTimer;
class QToolButton;
class QValueAxis;
QT_END_NAMESPACE
class TFloLaser;

// "Fluorescence laser status": the laser's power and temperature against the
// elapsed time, the present values, its status message and a ready light.
// While open it runs the laser's status update every second, so the laser is
// supervised even when no run is under way.
class TFloLaserStatusFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TFloLaserStatusFrm(QWidget *owner = nullptr);

    QChartView *Chart1View = nullptr;
    QChart *Chart1 = nullptr;
    QLineSeries *PowerSeries = nullptr;
    QLineSeries *TemperatureSeries = nullptr;
    QLabel *CurPwrTxt = nullptr;
    QLabel *CurTempTxt = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *FloReadyLight = nullptr;
    QLabel *Xpos = nullptr;
    QLabel *PwrPos = nullptr;
    QLabel *TempPos = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QToolButton *SpeedButton2 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QTimer *Timer1 = nullptr;

    // Whole seconds of the seconds clock when the plot began.
    double StartTime = 0.0;

    void Refresh();
    void SpeedButton1Click();
    void SpeedButton2Click();
    // The pointer over the chart at a widget position; outside the plot the
    // three labels show a blank.
    void ShowPosition(const QPointF &position);
    // The ready light's colour name for the laser's state.
    static QString ReadyColor(const TFloLaser *laser, bool hasFluorescence);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QValueAxis *FTime = nullptr;
    QValueAxis *FPower = nullptr;
    QValueAxis *FTemperature = nullptr;
};

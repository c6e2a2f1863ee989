#pragma once
#include <QDialog>
#include <array>

class QLabel;
class QTimer;

// "Signal monitor": the rotor-timing pulses of the newest block, the samples
// per revolution, the speed, and the jitter of the pulse spacing over the
// last ten readings. It only reads; the acquisition is not changed.
class TSigMonFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TSigMonFrm(QWidget *owner = nullptr);

    QLabel *PeakTxt = nullptr;
    QLabel *PPRTxt = nullptr;
    QLabel *RpmTxt = nullptr;
    QLabel *XTimeTxt = nullptr;
    QLabel *JitTxt = nullptr;
    QLabel *FJitTxt = nullptr;
    QLabel *SpeedLight = nullptr;
    QLabel *StableLight = nullptr;
    QTimer *Timer1 = nullptr;

    static constexpr int Readings = 10;
    std::array<double, Readings> Spacings{};
    std::array<double, Readings> Deviations{};
    int RingIndex = 0;
    int ReadingCount = 0;
    double Jitter = 0.0;

    void Timer1Timer();
    // One reading of the pulse positions (sample indices) of a block with its
    // samples per revolution: the jitter displays when there are more than 2.
    void AddReading(const int *pulses, int count, int samplesPerRevolution);
    // A number as "m.mmE-ee" with the mantissa digits given ("00.0E-00" and "0.00E-00").
    static QString ScientificText(double value, int integerDigits, int decimals);

protected:
    void showEvent(QShowEvent *event) override;
};

/*
 * Shows the state of the rotor timing in a dialog that refreshes itself while it is open. Showing
 * it takes a reading at once and starts Timer1; each tick asks the rotor timing for its pulses,
 * fills the labels and lamps, and passes the pulses to AddReading. That method keeps the spread of
 * the pulse spacings in a ring of ten readings, from which the displayed jitter is averaged.
 */
#include "acquisition/SigMonFrm.h"

#include "core/Utility.h"
#include "instrument/Machine.h"
#include "instrument/Rotortiming.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <vector>

namespace {
QLabel *Value(const char *name, QWidget *parent)
{
    // The dash stands until a first value arrives; the jitter labels keep it until a block has
    // more than two pulses.
    auto *label = new QLabel(QStringLiteral("-"), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setMinimumWidth(90);
    return label;
}

QLabel *Lamp(const char *name, QWidget *parent)
{
    auto *lamp = new QLabel(parent);
    lamp->setObjectName(QString::fromLatin1(name));
    lamp->setFixedSize(20, 20);
    lamp->setStyleSheet(QStringLiteral("background: silver; border: 1px solid gray; border-radius: 10px;"));
    return lamp;
}

void SetLamp(QLabel *lamp, bool green)
{
    const QString color = green ? QStringLiteral("lime") : QStringLiteral("red");
    // The colour is kept as a property too, where it can be read without taking the style sheet
    // apart.
    lamp->setProperty("lampColor", color);
    lamp->setStyleSheet(QStringLiteral("background: %1; border: 1px solid gray; border-radius: 10px;").arg(color));
}
} // namespace

TSigMonFrm::TSigMonFrm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("SigMonFrm"));
    setWindowTitle(QStringLiteral("Signal monitor"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    PeakTxt = Value("PeakTxt", this);
    PPRTxt = Value("PPRTxt", this);
    RpmTxt = Value("RpmTxt", this);
    XTimeTxt = Value("XTimeTxt", this);
    JitTxt = Value("JitTxt", this);
    FJitTxt = Value("FJitTxt", this);
    form->addRow(QStringLiteral("Number of peaks in RTP:"), PeakTxt);
    form->addRow(QStringLiteral("Data points per revolution:"), PPRTxt);
    form->addRow(QStringLiteral("Rpm:"), RpmTxt);
    form->addRow(QStringLiteral("Transform time (ms):"), XTimeTxt);
    form->addRow(QStringLiteral("Jitter (counts):"), JitTxt);
    form->addRow(QStringLiteral("Fractional jitter:"), FJitTxt);
    layout->addLayout(form);
    auto *lamps = new QHBoxLayout;
    SpeedLight = Lamp("SpeedLight", this);
    StableLight = Lamp("StableLight", this);
    lamps->addWidget(SpeedLight);
    lamps->addWidget(new QLabel(QStringLiteral("Speed"), this));
    lamps->addSpacing(16);
    lamps->addWidget(StableLight);
    lamps->addWidget(new QLabel(QStringLiteral("Stable"), this));
    lamps->addStretch(1);
    layout->addLayout(lamps);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("BitBtn1"));
    layout->addWidget(close, 0, Qt::AlignHCenter);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(330);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    // Accepting and rejecting both emit finished, so polling ends however the dialog is closed,
    // and showEvent starts it again.
    connect(this, &QDialog::finished, Timer1, &QTimer::stop);
}

void TSigMonFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Timer1Timer();
    Timer1->start();
}

QString TSigMonFrm::ScientificText(double value, int integerDigits, int decimals)
{
    // Zero has no logarithm, and an infinite or undefined value has no digits to show, so both
    // appear as zero.
    if (value == 0.0 || !std::isfinite(value))
        return QString::number(0.0, 'f', decimals) + QStringLiteral("E00");
    // The exponent is lowered so that integerDigits digits stand before the point: 0.0456 gives
    // 4.56E-02 with one digit and two decimals, and 45.6E-03 with two digits and one decimal.
    int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value)))) - (integerDigits - 1);
    double mantissa = value / std::pow(10.0, exponent);
    // Rounding can carry the mantissa into one more digit.
    if (std::fabs(std::round(mantissa * std::pow(10.0, decimals))) >= std::pow(10.0, integerDigits + decimals)) {
        // With one digit and two decimals, 9.996 would print as 10.00; the step up makes it
        // 1.00E01.
        ++exponent;
        mantissa /= 10.0;
    }
    const QString digits = QString::number(std::fabs(exponent)).rightJustified(2, QLatin1Char('0'));
    return QString::number(mantissa, 'f', decimals) + QLatin1Char('E') + (exponent < 0 ? QStringLiteral("-") : QString())
           + digits;
}

void TSigMonFrm::AddReading(const int *pulses, int count, int samplesPerRevolution)
{
    // Two pulses give a single spacing, which has no spread; the ring and the displays then stay
    // as they were.
    if (!pulses || count <= 2)
        return;
    std::vector<int32_t> spacings;
    spacings.reserve(static_cast<size_t>(count - 1));
    for (int i = 1; i < count; ++i)
        spacings.push_back(pulses[i] - pulses[i - 1]);
    double mean = 0.0, deviation = 0.0;
    Utility::MeanAndStdDevInt(spacings, static_cast<int32_t>(spacings.size()), mean, deviation);
    Spacings[RingIndex] = mean;
    Deviations[RingIndex] = deviation;
    if (ReadingCount < Readings)
        ++ReadingCount;
    // The first two readings show their own deviation; from the third on, the mean over the
    // readings held is shown.
    if (ReadingCount < 3) {
        Jitter = deviation;
    } else {
        double sum = 0.0;
        // The filled slots are the first ReadingCount ones, both while the ring fills and after it
        // has wrapped, so their order doesn't matter to the sum.
        for (int i = 0; i < ReadingCount; ++i)
            sum += Deviations[i];
        Jitter = sum / ReadingCount;
    }
    JitTxt->setText(ScientificText(Jitter, 1, 2));
    // The jitter as a part of one revolution: 2 counts in 1000 samples give 2.00E-03. Without
    // samples per revolution it shows zero instead of dividing.
    FJitTxt->setText(ScientificText(samplesPerRevolution > 0 ? Jitter / samplesPerRevolution : 0.0, 1, 2));
    // Moves on after the slot is used; from the eleventh reading on, the oldest one is
    // overwritten.
    RingIndex = (RingIndex + 1) % Readings;
}

void TSigMonFrm::Timer1Timer()
{
    // Without rotor timing the displays keep their last contents, and the timer goes on trying.
    if (!TheRotorTiming)
        return;
    const int *pulses = TheRotorTiming->CheckTiming();
    // A null result counts as no pulses: the peak display shows 0 and AddReading leaves the jitter
    // unchanged.
    const int count = pulses ? TheRotorTiming->GetPulseCount() : 0;
    PeakTxt->setText(QString::number(count));
    PPRTxt->setText(QString::number(TheRotorTiming->GetSamplesPerRevolution()));
    RpmTxt->setText(QString::number(TheRotorTiming->Rpm));
    XTimeTxt->setText(ScientificText(TheRotorTiming->SearchTime, 2, 1));
    // Without a machine, or with a requested speed that isn't a number, the speed lamp is judged
    // against 0 rpm.
    const int requested = Machine ? Machine->RequestedSpeed.toInt() : 0;
    SetLamp(SpeedLight, TheRotorTiming->NearRpm(requested, 100));
    SetLamp(StableLight, TheRotorTiming->AtSpeed());
    AddReading(pulses, count, TheRotorTiming->GetSamplesPerRevolution());
}

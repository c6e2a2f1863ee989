/*
 * Shows a laser's readings in a dialog and plots them against time. Showing the dialog calls
 * Refresh at once and starts a one-second timer that repeats it; each Refresh reads the laser,
 * adds a point to both series, widens the axes where needed and then runs the laser's own
 * UpdateStatus. Mouse moves over the chart take a separate path, through eventFilter to
 * ShowPosition, which turns the pointer's place into time, power and temperature. StartTime is the
 * zero of the time axis for both series, so clearing the plot resets it as well.
 */
#include "acquisition/Flolaserstatus.h"

#include "acquisition/Flolaser.h"
#include "acquisition/Opticalsystems.h"
#include "core/ChartEditor.h"
#include "core/Options.h"
#include "core/Prompt.h"
#include "core/Utility.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>

namespace {
// Looked up afresh at each Refresh instead of being stored, so the dialog also works while there
// are no optical systems; the result may be null.
TFloLaser *Laser()
{
    return OpticalSystems ? OpticalSystems->FluorescenceLaser() : nullptr;
}

QLabel *Label(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Only widens an axis. Past the top it leaves a margin of a tenth, at least 1: with a maximum of
// 60, a value of 61 moves it to 61 + 6.1 = 67.1. The lower end moves to the value itself, without
// a margin.
void GrowToFit(QValueAxis *axis, double value)
{
    if (value > axis->max())
        axis->setMax(value + std::max(1.0, value * 0.1));
    if (value < axis->min())
        axis->setMin(value);
}
} // namespace

TFloLaserStatusFrm::TFloLaserStatusFrm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FloLaserStatusFrm"));
    setWindowTitle(QStringLiteral("Fluorescence laser status"));
    auto *layout = new QVBoxLayout(this);

    auto *values = new QGridLayout;
    values->addWidget(new QLabel(QStringLiteral("Power (mW):"), this), 0, 0);
    CurPwrTxt = Label(QStringLiteral("0.00"), "CurPwrTxt", this);
    values->addWidget(CurPwrTxt, 0, 1);
    values->addWidget(new QLabel(QStringLiteral("Temperature (C):"), this), 0, 2);
    CurTempTxt = Label(QStringLiteral("0.0"), "CurTempTxt", this);
    values->addWidget(CurTempTxt, 0, 3);
    FloReadyLight = Label(QString(), "FloReadyLight", this);
    FloReadyLight->setFixedSize(22, 22);
    values->addWidget(new QLabel(QStringLiteral("Ready:"), this), 0, 4);
    values->addWidget(FloReadyLight, 0, 5);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("Chart..."));
    SpeedButton1->setToolTip(QStringLiteral("Edit chart characteristics..."));
    SpeedButton2 = new QToolButton(this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setText(QStringLiteral("Clear"));
    values->addWidget(SpeedButton1, 0, 6);
    values->addWidget(SpeedButton2, 0, 7);
    // The empty ninth column takes up the spare width, so the values and buttons stay together on
    // the left.
    values->setColumnStretch(8, 1);
    layout->addLayout(values);

    Chart1 = new QChart;
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->legend()->setAlignment(Qt::AlignBottom);
    PowerSeries = new QLineSeries(Chart1);
    PowerSeries->setName(QStringLiteral("Power (mW)"));
    TemperatureSeries = new QLineSeries(Chart1);
    TemperatureSeries->setName(QStringLiteral("Temperature (C)"));
    // A series must belong to the chart before attachAxis can link it to one of the chart's axes,
    // so both series and the three axes are added first.
    Chart1->addSeries(PowerSeries);
    Chart1->addSeries(TemperatureSeries);
    FTime = new QValueAxis(Chart1);
    FTime->setTitleText(QStringLiteral("Elapsed time (s)"));
    FTime->setRange(0, 60);
    FPower = new QValueAxis(Chart1);
    FPower->setTitleText(QStringLiteral("Power (mW)"));
    FPower->setRange(0, 12);
    FTemperature = new QValueAxis(Chart1);
    FTemperature->setTitleText(QStringLiteral("Temperature (C)"));
    FTemperature->setRange(20, 35);
    Chart1->addAxis(FTime, Qt::AlignBottom);
    Chart1->addAxis(FPower, Qt::AlignLeft);
    Chart1->addAxis(FTemperature, Qt::AlignRight);
    // Both series share the time axis but have a vertical axis each, which is why ShowPosition has
    // to map the pointer once per series.
    PowerSeries->attachAxis(FTime);
    PowerSeries->attachAxis(FPower);
    TemperatureSeries->attachAxis(FTime);
    TemperatureSeries->attachAxis(FTemperature);
    Chart1View = new QChartView(Chart1, this);
    Chart1View->setObjectName(QStringLiteral("Chart1View"));
    Chart1View->setMinimumSize(560, 300);
    // Without tracking, mouse moves would arrive only while a button is held down.
    Chart1View->setMouseTracking(true);
    // A graphics view receives its mouse events on its viewport, so the filter goes there and not
    // on the view.
    Chart1View->viewport()->installEventFilter(this);
    layout->addWidget(Chart1View, 1);

    auto *pointer = new QHBoxLayout;
    pointer->addWidget(new QLabel(QStringLiteral("Time:"), this));
    Xpos = Label(QStringLiteral(" "), "Xpos", this);
    Xpos->setMinimumWidth(70);
    pointer->addWidget(Xpos);
    pointer->addWidget(new QLabel(QStringLiteral("Power:"), this));
    PwrPos = Label(QStringLiteral(" "), "PwrPos", this);
    PwrPos->setMinimumWidth(50);
    pointer->addWidget(PwrPos);
    pointer->addWidget(new QLabel(QStringLiteral("Temperature:"), this));
    TempPos = Label(QStringLiteral(" "), "TempPos", this);
    TempPos->setMinimumWidth(50);
    pointer->addWidget(TempPos);
    pointer->addStretch(1);
    layout->addLayout(pointer);

    // The close button stays centred in its panel.
    auto *panel = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("Close"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    panel->addStretch(1);
    panel->addWidget(BitBtn1);
    panel->addStretch(1);
    layout->addLayout(panel);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Refresh(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    // Any way of finishing the dialog stops the timer, and with it the status updates made from
    // here; showEvent starts it again.
    connect(this, &QDialog::finished, Timer1, &QTimer::stop);

    StartTime = Utility::GetSeconds();
}

// StartTime is left alone, so a dialog that is closed and shown again continues its old plot on
// the same time axis.
void TFloLaserStatusFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Refresh();
    Timer1->start();
}

// A lit laser without an error is judged first: lime when locked, cyan when not yet locked.
// Otherwise white means that there is no fluorescence option, red an error, and yellow a laser
// that is off or absent.
QString TFloLaserStatusFrm::ReadyColor(const TFloLaser *laser, bool hasFluorescence)
{
    if (laser && laser->bOn && !laser->ErrorInput)
        return laser->LockedInput ? QStringLiteral("lime") : QStringLiteral("cyan");
    if (!hasFluorescence)
        return QStringLiteral("white");
    return laser && laser->ErrorInput ? QStringLiteral("red") : QStringLiteral("yellow");
}

// Without a laser it plots zeros and shows an empty message, so the dialog keeps running.
void TFloLaserStatusFrm::Refresh()
{
    TFloLaser *laser = Laser();
    const double power = laser ? laser->GetPower() : 0.0;
    const double temperature = laser ? laser->GetTemperature() : 0.0;
    CurPwrTxt->setText(QString::number(power, 'f', 2));
    CurTempTxt->setText(QString::number(temperature, 'f', 1));
    // This text and the values above date from before the UpdateStatus call below, so a change
    // made by that call appears in the message one tick later.
    StatusBar1->showMessage(laser ? laser->GetStatusText() : QString());
    const double elapsed = Utility::GetSeconds() - StartTime;
    PowerSeries->append(elapsed, power);
    TemperatureSeries->append(elapsed, temperature);
    GrowToFit(FTime, elapsed);
    GrowToFit(FPower, power);
    GrowToFit(FTemperature, temperature);
    // This comes before the light is coloured, so the colour shows the state after the update.
    if (laser)
        laser->UpdateStatus(Utility::GetSeconds());
    // The radius of 11 is half the label's fixed 22 pixels, which makes the light round.
    FloReadyLight->setStyleSheet(QStringLiteral("background: %1; border: 1px solid gray; border-radius: 11px;")
                                     .arg(ReadyColor(laser, Options && Options->HasFluorescence)));
    // Holds the bare colour name, so it can be read without taking the style sheet apart.
    FloReadyLight->setProperty("lampColor", ReadyColor(laser, Options && Options->HasFluorescence));
}

void TFloLaserStatusFrm::SpeedButton1Click()
{
    TChartEditor editor(Chart1, this);
    TPrompt::Current().Exec(&editor);
}

// The axes keep the ranges they have grown to; only the points and the time origin start again.
void TFloLaserStatusFrm::SpeedButton2Click()
{
    PowerSeries->clear();
    TemperatureSeries->clear();
    StartTime = Utility::GetSeconds();
}

void TFloLaserStatusFrm::ShowPosition(const QPointF &position)
{
    if (!Chart1->plotArea().contains(position)) {
        Xpos->setText(QStringLiteral(" "));
        PwrPos->setText(QStringLiteral(" "));
        TempPos->setText(QStringLiteral(" "));
        return;
    }
    // The same height means a different value on each axis: halfway up the initial ranges it is
    // 6.00 for power and 27.5 for temperature. The time is the same in both, so it is taken from
    // the first.
    const QPointF power = Chart1->mapToValue(position, PowerSeries);
    const QPointF temperature = Chart1->mapToValue(position, TemperatureSeries);
    Xpos->setText(Utility::SecondsToHMS(std::max(0.0, power.x())));
    PwrPos->setText(QString::number(power.y(), 'f', 2));
    TempPos->setText(QString::number(temperature.y(), 'f', 1));
}

bool TFloLaserStatusFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Chart1View->viewport()) {
        // Leaving the viewport is passed on as (-1, -1), a point outside the plot area, which
        // blanks the three labels. The event then goes on to the base class, so the chart view
        // still gets its own mouse handling.
        if (event->type() == QEvent::MouseMove)
            ShowPosition(Chart1View->mapToScene(static_cast<QMouseEvent *>(event)->position().toPoint()));
        else if (event->type() == QEvent::Leave)
            ShowPosition(QPointF(-1, -1));
    }
    return QDialog::eventFilter(watched, event);
}

/*
 * Passes ready-made texts and colour names from the machine watch straight to the window's labels,
 * so no number is formatted and no reading is kept here. The speed and temperature calls each fill
 * a large label, its twin in the status line and a lamp in one go, so the three stay in step. The
 * widgets and the run display are held by reference and must outlive this object.
 */
#include "run/MainMachineDisplay.h"

#include "run/MachineView.h"
#include "run/MainLayout.h"
#include "run/RunDisplay.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>

namespace {
// The status bar's values with a unit: the unit follows a number only
// ("Pumps off", "Unavailable" have none).
void ShowWithUnit(QLabel *value, const QString &text)
{
    value->setText(text);
    // The property holds the unit's label as a QObject pointer; where it is unset the cast gives
    // null and only the text changes. "20.0" shows the unit, "Unavailable" hides it.
    if (auto *unit = qobject_cast<QLabel *>(value->property(TMainLayout::UnitProperty).value<QObject *>()))
        unit->setVisible(text.contains(QRegularExpression(QStringLiteral("\\d"))));
}

}

TMainMachineDisplay::TMainMachineDisplay(TMainLayout &widgets, TRunDisplay &run) : FWidgets(widgets), FRun(run)
{
}

void TMainMachineDisplay::UpdateLamps(const QString &fluorescence, const QString &centrifuge, const QString &system)
{
    TMainLayout::SetLamp(FWidgets.FloLight, fluorescence);
    TMainLayout::SetLamp(FWidgets.CentrifugeLight, centrifuge);
    TMainLayout::SetLamp(FWidgets.SystemLight, system);
}

void TMainMachineDisplay::UpdateStatusLights(const TLaserLamps &lamps)
{
    TMainLayout::SetLamp(FWidgets.FloReadyLight, lamps.Ready);
    TMainLayout::SetLamp(FWidgets.LaserStatLight, lamps.Status);
}

void TMainMachineDisplay::ShowSpeed(const QString &speed, const QString &lamp)
{
    FWidgets.RpmTxt->setText(speed);
    ShowWithUnit(FWidgets.BarRpmTxt, speed);
    TMainLayout::SetLamp(FWidgets.RpmLight, lamp);
}

void TMainMachineDisplay::ShowTemperature(const QString &temperature, const QString &lamp)
{
    FWidgets.TempTxt->setText(temperature);
    ShowWithUnit(FWidgets.BarTempTxt, temperature);
    TMainLayout::SetLamp(FWidgets.TempLight, lamp);
}

void TMainMachineDisplay::ShowVacuumReading(const QString &vacuum)
{
    ShowWithUnit(FWidgets.VacTxt, vacuum);
}

void TMainMachineDisplay::ShowMachineState(const QString &state)
{
    FWidgets.StatusTxt->setText(state);
}

void TMainMachineDisplay::ShowOmega2T(const QString &omega2t, const QString &runTimeLabel, const QString &runTime)
{
    FWidgets.W2Txt->setText(omega2t);
    FWidgets.RunTimeTxt->setText(runTimeLabel);
    FWidgets.TimeElapsedTxt->setText(runTime);
}

void TMainMachineDisplay::ShowRequestedSettings(const QString &speed)
{
    FWidgets.RpmSetTxt->setText(speed);
}

void TMainMachineDisplay::ClearScanDisplay()
{
    FRun.ClearScanDisplay();
}

void TMainMachineDisplay::MachineStartBegun()
{
    // The menu's own action stands for the whole File menu in the bar, so enabling it leaves each
    // item's own enabled state as it was.
    FWidgets.File1->menuAction()->setEnabled(true);
}

/*
 * Builds the dialog that asks what a stop is to stop, and fits its two boxes to the state of the
 * run. The constructor makes the widgets with both boxes ticked; FormShow then narrows that to the
 * experiment or the machine, so it has to run before the dialog does. The choice stays in the
 * boxes' checked state, which is still there to be read after the dialog has closed.
 */
#include "run/StopForm.h"

#include "core/RunState.h"
#include "setup/Experiment.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

TStopForm::TStopForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StopForm"));
    setWindowTitle(QStringLiteral("Stop which?"));
    StopScanChk = new QCheckBox(QStringLiteral("Stop Experiment"), this);
    StopScanChk->setObjectName(QStringLiteral("StopScanChk"));
    StopScanChk->setChecked(true);
    StopRotorChk = new QCheckBox(QStringLiteral("Stop Machine"), this);
    StopRotorChk->setObjectName(QStringLiteral("StopRotorChk"));
    StopRotorChk->setChecked(true);
    ExpImage = new QLabel(QStringLiteral("\u25A0"), this);
    RotorImage = new QLabel(QStringLiteral("\u27F3"), this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // A hurried Return stops nothing.
    buttons->button(QDialogButtonBox::Ok)->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Cancel)->setDefault(true);
    auto *grid = new QGridLayout(this);
    grid->addWidget(ExpImage, 0, 0);
    grid->addWidget(StopScanChk, 0, 1);
    grid->addWidget(RotorImage, 1, 0);
    grid->addWidget(StopRotorChk, 1, 1);
    grid->addWidget(buttons, 2, 0, 1, 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // clicked comes from the user alone, unlike toggled, so the setChecked calls in FormShow do
    // not set off the coupling.
    connect(StopRotorChk, &QCheckBox::clicked, this, &TStopForm::StopRotorChkClick);
}

void TStopForm::FormShow()
{
    // Experiment is tested first, so the run is not asked about when no experiment is there; that
    // case takes the machine branch.
    const bool running = Experiment && CurrentRun().IsActive();
    if (running) {
        StopScanChk->setEnabled(true);
        StopScanChk->setChecked(true);
        StopScanChk->setText(QStringLiteral("Stop/Pause experiment"));
        ExpImage->show();
        StopRotorChk->setEnabled(false);
        StopRotorChk->setChecked(false);
        RotorImage->hide();
    } else {
        StopScanChk->setEnabled(false);
        StopScanChk->setChecked(false);
        ExpImage->hide();
        StopRotorChk->setEnabled(true);
        StopRotorChk->setChecked(true);
        RotorImage->show();
    }
    // Comes after both branches because it overrides either one: a paused run always has its box
    // enabled and ticked, and the caption offers stopping alone.
    if (Experiment && CurrentRun().ExperimentPaused) {
        StopScanChk->setEnabled(true);
        StopScanChk->setChecked(true);
        StopScanChk->show();
        StopScanChk->setText(QStringLiteral("Stop experiment"));
    }
}

void TStopForm::StopRotorChkClick(bool checked)
{
    if (checked)
        StopScanChk->setChecked(true);
}

/*
 * Builds the dialog that chooses what to start and takes the experiment's title. The constructor
 * sets the state for a fresh start, with both boxes ticked, and FormShow changes it where a run or
 * the machine is already under way. The click handlers keep the boxes coupled, and each ends in
 * ShowTitleState, which ties the title field to the experiment box. Closing goes through done,
 * where an empty title keeps the dialog open.
 */
#include "run/StrtFrm.h"

#include "core/FieldMessage.h"
#include "core/RunState.h"
#include "instrument/Machine.h"
#include "setup/Experiment.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

TStrtFrm::TStrtFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StrtFrm"));
    setWindowTitle(QStringLiteral("Start"));
    StartScanChk = new QCheckBox(QStringLiteral("Start experiment"), this);
    StartScanChk->setObjectName(QStringLiteral("StartScanChk"));
    StartScanChk->setChecked(true);
    StartRotorChk = new QCheckBox(QStringLiteral("Start machine"), this);
    StartRotorChk->setObjectName(QStringLiteral("StartRotorChk"));
    StartRotorChk->setChecked(true);
    ExpImage = new QLabel(QStringLiteral("\u25B6"), this);
    RotorImage = new QLabel(QStringLiteral("\u27F3"), this);
    TitleEd = new QLineEdit(this);
    TitleEd->setObjectName(QStringLiteral("TitleEd"));
    TitleEd->setMaxLength(50);
    // Wide enough for about 40 letters, while 50 may be typed.
    TitleEd->setMinimumWidth(TitleEd->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 40);
    auto *titleLbl = new QLabel(QStringLiteral("Experiment &title:"), this);
    titleLbl->setBuddy(TitleEd);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *grid = new QGridLayout(this);
    grid->addWidget(titleLbl, 0, 0, 1, 2);
    grid->addWidget(TitleEd, 1, 0, 1, 2);
    grid->addWidget(ExpImage, 2, 0);
    grid->addWidget(StartScanChk, 2, 1);
    grid->addWidget(RotorImage, 3, 0);
    grid->addWidget(StartRotorChk, 3, 1);
    grid->addWidget(buttons, 4, 0, 1, 2);
    if (Experiment)
        TitleEd->setText(Experiment->GetName());
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Setting a box from code does not emit clicked, so the two handlers cannot call each other in
    // a loop.
    connect(StartRotorChk, &QCheckBox::clicked, this, &TStrtFrm::StartRotorChkClick);
    connect(StartScanChk, &QCheckBox::clicked, this, &TStrtFrm::StartScanChkClick);
}

void TStrtFrm::FormShow()
{
    // With a run neither started nor paused, both branches below are passed over and the
    // experiment box stays as the constructor made it.
    const bool started = Experiment && CurrentRun().ExperimentStarted;
    const bool paused = Experiment && CurrentRun().ExperimentPaused;
    if (started && !paused) {
        StartScanChk->setEnabled(false);
        StartScanChk->setChecked(false);
        ExpImage->hide();
    } else if (paused) {
        StartScanChk->setEnabled(true);
        StartScanChk->setChecked(true);
        StartScanChk->show();
        ExpImage->show();
        StartScanChk->setText(QStringLiteral("Resume experiment"));
    }
    // The box is hidden yet ticked: the machine counts as chosen, and the user cannot untick it
    // and so lose the experiment tick.
    if (Machine && (Machine->bRotorSpinning || Machine->bMachineStarted)) {
        StartRotorChk->hide();
        StartRotorChk->setChecked(true);
        RotorImage->hide();
    }
    // Has to follow the test above, since a machine that is stopping may still have one of those
    // flags set; the box then comes back into view.
    if (Machine && Machine->bStopping) {
        StartRotorChk->show();
        StartRotorChk->setChecked(true);
    }
    if (Experiment)
        TitleEd->setText(Experiment->GetName());
    ShowTitleState();
}

QString TStrtFrm::Title() const
{
    return TitleEd->text().trimmed();
}

void TStrtFrm::ShowTitleState()
{
    // The title is the experiment's: it goes with the experiment box.
    TitleEd->setEnabled(StartScanChk->isEnabled() && StartScanChk->isChecked());
    if (TitleEd->isEnabled()) {
        TitleEd->selectAll();
        TitleEd->setFocus();
    }
}

// accept and reject both end here. Only an accept with the title field enabled is checked, so
// Cancel and a start of the machine alone need no title. A title of blanks counts as empty, as
// Title trims it.
void TStrtFrm::done(int result)
{
    if (result == QDialog::Accepted && TitleEd->isEnabled() && Title().isEmpty()) {
        TFieldMessage::Show(TitleEd, QStringLiteral("Give the experiment a title"));
        TitleEd->setFocus();
        return;
    }
    QDialog::done(result);
}

void TStrtFrm::StartRotorChkClick(bool checked)
{
    if (!checked)
        StartScanChk->setChecked(false);
    ShowTitleState();
}

void TStrtFrm::StartScanChkClick(bool checked)
{
    if (checked)
        StartRotorChk->setChecked(true);
    ShowTitleState();
}

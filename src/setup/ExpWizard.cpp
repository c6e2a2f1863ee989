/*
 * Leads the user through the steps that prepare a run, each a modal window opened from RunStep.
 * The step buttons, Next, Previous and the Wizard button all go through RunStep, which records the
 * step in Step, runs its window, ticks it in Done if it was confirmed and tells StepDone. The
 * steps change the shared objects as they go, so closing the wizard does not take them back.
 * RunExperimentWizard brings the samples and the experiment's row into line once the window has
 * closed.
 */
#include "setup/ExpWizard.h"

#include "core/Login.h"
#include "core/Options.h"
#include "core/Prompt.h"
#include "core/XLUser.h"
#include "setup/ExpEdFrm.h"
#include "setup/Experiment.h"
#include "setup/MethodCatalog.h"
#include "setup/Methoddb2.h"
#include "setup/Cellselect.h"
#include "setup/Rotordata.h"
#include "setup/Rotordatafrm.h"
#include "setup/Samples.h"
#include "setup/Xlmethod.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// This table and the four below are indexed by TStep, as are StepBtns, StepCBs and Done: a step
// added or moved has to be added or moved in all of them, and the size 5 used by the arrays and
// loops goes with it.
const char *const KButtons[] = {"LoginBtn", "ExperimentBtn", "RotorBtn", "MethodBtn", "CellsBtn"};
const char *const KChecks[] = {"LoginCB", "ExperimentCB", "RotorCB", "MethodCB", "CellsCB"};
const char *const KCaptions[] = {"Log in", "Experiment information", "Set up the rotor", "Edit an experimental method",
                                 "Select cells"};
const char *const KCheckTexts[] = {"User has logged in", "Experiment information has been entered",
                                   "Rotor setup has been selected", "Experimental method has been selected",
                                   "Cells have been selected and notes entered"};
const char *const KInstructions[] = {"Select the user name and enter the password",
                                     "Enter the title of this experiment and file output path",
                                     "Select the rotor setup(rotor type, cell types)you wish to use",
                                     "Select the method (experimental protocol) you wish to use",
                                     "Select which cells will be scanned and add notes"};

} // namespace

QString TExpWizard::IdleText()
{
    return QStringLiteral("Select function to perform or use Wizard... to perform all functions");
}

TExpWizard::TExpWizard(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ExpWizard"));
    setWindowTitle(QStringLiteral("Experiment wizard"));
    InstructionsTxt = new QLabel(IdleText(), this);
    InstructionsTxt->setObjectName(QStringLiteral("InstructionsTxt"));
    InstructionsTxt->setAlignment(Qt::AlignCenter);
    InstructionsTxt->setWordWrap(true);
    InstructionsTxt->setMinimumHeight(40);
    InstructionsTxt->setAutoFillBackground(true);
    QPalette p = InstructionsTxt->palette();
    p.setColor(QPalette::Window, QColor(0, 255, 0));
    p.setColor(QPalette::WindowText, Qt::black);
    InstructionsTxt->setPalette(p);

    auto *functions = new QGroupBox(QStringLiteral("Functions"), this);
    auto *grid = new QGridLayout(functions);
    for (int i = 0; i < 5; ++i) {
        StepBtns[i] = new QPushButton(QString::fromLatin1(KCaptions[i]), functions);
        StepBtns[i]->setObjectName(QString::fromLatin1(KButtons[i]));
        // Buttons in a QDialog are auto-default unless told otherwise, and Enter could press one
        // of them. OKBtn alone keeps the setting, so Enter means OK.
        StepBtns[i]->setAutoDefault(false);
        StepCBs[i] = new QCheckBox(QString::fromLatin1(KCheckTexts[i]), functions);
        StepCBs[i]->setObjectName(QString::fromLatin1(KChecks[i]));
        grid->addWidget(StepBtns[i], i, 0);
        grid->addWidget(StepCBs[i], i, 1);
        connect(StepBtns[i], &QPushButton::clicked, this, [this, i] { RunStep(i); });
        // The boxes only show what has been done.
        connect(StepCBs[i], &QCheckBox::clicked, this, &TExpWizard::UpdateChecks);
    }
    grid->setColumnStretch(1, 1);

    WizardBtn = new QPushButton(QStringLiteral("Wizard...."), this);
    WizardBtn->setObjectName(QStringLiteral("WizardBtn"));
    WizardBtn->setAutoDefault(false);
    PrevBtn = new QPushButton(QStringLiteral("Previous"), this);
    PrevBtn->setObjectName(QStringLiteral("PrevBtn"));
    PrevBtn->setAutoDefault(false);
    PrevBtn->setEnabled(false);
    NextBtn = new QPushButton(QStringLiteral("Next"), this);
    NextBtn->setObjectName(QStringLiteral("NextBtn"));
    NextBtn->setAutoDefault(false);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(WizardBtn);
    buttons->addStretch();
    buttons->addWidget(PrevBtn);
    buttons->addWidget(NextBtn);
    buttons->addWidget(OKBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(InstructionsTxt);
    layout->addWidget(functions);
    layout->addLayout(buttons);

    connect(WizardBtn, &QPushButton::clicked, this, &TExpWizard::WizardBtnClick);
    connect(PrevBtn, &QPushButton::clicked, this, &TExpWizard::PrevBtnClick);
    connect(NextBtn, &QPushButton::clicked, this, &TExpWizard::NextBtnClick);
    // OK closes the wizard whatever is ticked; Done is not a condition.
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    UpdateChecks();
}

// A click by the user toggles a box first and then lands here, which sets it back to what Done
// says. setChecked does not emit clicked, so this starts no loop; FUpdating turns away a nested
// call.
void TExpWizard::UpdateChecks()
{
    if (FUpdating)
        return;
    FUpdating = true;
    for (int i = 0; i < 5; ++i)
        StepCBs[i]->setChecked(Done[i]);
    FUpdating = false;
}

TExpWizard::TStepResult TExpWizard::Login()
{
    int userId = -1;
    bool cancelled = false;
    const bool required = Options && Options->LoginRequired;
    if (TLogin::Execute(required, this, &userId, &cancelled) == TLogin::ResultOK) {
        if (Experiment)
            Experiment->SetUserID(userId);
        return StepConfirmed;
    }
    // With a required login, anything but ResultOK, a Cancel included, closes the wizard, and
    // WizardClosed tells RunStep to stop there.
    if (required) {
        reject();
        return WizardClosed;
    }
    // A Cancel keeps the current user without a warning.
    if (!cancelled)
        TPrompt::Current().Message(TPrompt::Warning, QStringLiteral("Login failure"),
                                   QStringLiteral("Program will use last user settings"), QMessageBox::Ok);
    // SetUserID ran only on success, so the experiment still names the user it had; XLUser is read
    // again to match.
    if (XLUser && Experiment)
        XLUser->ReadDB(Experiment->GetUserID());
    return StepLeft;
}

bool TExpWizard::ExperimentInformation()
{
    TExpEdFrm editor(this);
    if (TPrompt::Current().Exec(&editor) != QDialog::Accepted)
        return false;
    if (!XLMethod)
        return true;
    InstructionsTxt->setText(QStringLiteral("Get data from method: %1").arg(XLMethod->MethodID));
    TMethodCatalog::LoadMethod(XLMethod->MethodID);
    // The method counts as selected only when one was chosen in the window.
    if (editor.MethodChosen())
        Done[MethodStep] = true;
    return true;
}

bool TExpWizard::Method()
{
    TMetDB2Frm editor(this);
    if (TPrompt::Current().Exec(&editor) != QDialog::Accepted || !XLMethod)
        return false;
    InstructionsTxt->setText(QStringLiteral("Get data from method: %1").arg(XLMethod->MethodID));
    TMethodCatalog::LoadMethod(XLMethod->MethodID);
    // The experiment information window writes the method number with its row at OK. This step
    // does not pass through that OK, so the number is stored here.
    TMethodCatalog::StoreMethodInLastExperiment(XLMethod->MethodID);
    return true;
}

bool TExpWizard::RunStep(int step)
{
    // A step outside the range becomes the login: both -1 and 5 give 0. Step is kept for Next and
    // Previous, so after the rotor button (2) Next runs the method (3).
    Step = step < LoginStep || step > CellsStep ? int(LoginStep) : step;
    InstructionsTxt->setText(QString::fromLatin1(KInstructions[Step]));
    // A step is ticked when its window was confirmed; a step cancelled
    // leaves its tick as it was.
    bool confirmed = false;
    switch (Step) {
    case LoginStep:
    {
        const TStepResult login = Login();
        // The wizard has already been rejected, so the ticks, the text and StepDone are left
        // alone.
        if (login == WizardClosed)
            return false;
        confirmed = login == StepConfirmed;
        break;
    }
    case ExperimentStep:
        confirmed = ExperimentInformation();
        break;
    case RotorStep:
    {
        // Puts the wizard behind other windows while the rotor window is up; raise brings it back
        // after OK and Cancel alike.
        lower();
        TRotorFrm rotor(this);
        rotor.ViewOnly = true;
        confirmed = TPrompt::Current().Exec(&rotor) == QDialog::Accepted;
        // The cells step describes the channels of the set-up chosen here.
        if (Samples *samples = SetupSamples())
            samples->FollowSetup();
        raise();
        break;
    }
    case MethodStep:
        confirmed = Method();
        break;
    case CellsStep:
    {
        TSelectCells cells(this);
        cells.setWindowTitle(QStringLiteral("Select which cells are to be scanned"));
        if (Options && Options->HasFluorescence)
            cells.OpticalSystem = 2;
        // Comes second so that absorbance wins when both options are set: 2 is assigned first and
        // 1 replaces it. With neither, the window keeps its own default.
        if (Options && Options->HasAbsorbance)
            cells.OpticalSystem = 1;
        confirmed = TPrompt::Current().Exec(&cells) == QDialog::Accepted;
        break;
    }
    }
    if (confirmed)
        Done[Step] = true;
    UpdateChecks();
    InstructionsTxt->setText(IdleText());
    if (StepDone)
        StepDone();
    return true;
}

void TExpWizard::NextBtnClick()
{
    // Step is the step last run, so 1 leads to 2, while 4 + 1 = 5 is out of range and becomes the
    // login. The buttons are set before RunStep, which returns only when the step's window has
    // closed.
    int step = Step + 1;
    if (step < ExperimentStep || step > CellsStep)
        step = LoginStep;
    NextBtn->setEnabled(step < CellsStep);
    if (step == CellsStep)
        PrevBtn->setEnabled(true);
    RunStep(step);
}

void TExpWizard::PrevBtnClick()
{
    // From the rotor, 2 - 1 = 1 gives the experiment information; from there, 0 is below
    // ExperimentStep and becomes the login, as -1 does.
    int step = Step - 1;
    if (step < ExperimentStep || step > CellsStep)
        step = LoginStep;
    PrevBtn->setEnabled(step > LoginStep);
    if (step == LoginStep)
        NextBtn->setEnabled(true);
    RunStep(step);
}

void TExpWizard::WizardBtnClick()
{
    for (int step = LoginStep; step <= CellsStep; ++step) {
        // Only a closed wizard ends the round. A cancelled step returns true, and the next one
        // still opens.
        if (!RunStep(step))
            return;
    }
    Step = LoginStep;
}

bool RunExperimentWizard(QWidget *parent)
{
    TExpWizard wizard(parent);
    // The result is only passed on: the samples and the row are brought up to date after a Cancel
    // too, since the steps have already changed the shared objects.
    const bool ok = TPrompt::Current().Exec(&wizard) == QDialog::Accepted;
    // The set-up may have changed: one sample per channel of the new one.
    if (Samples *samples = SetupSamples())
        samples->FollowSetup();
    if (Experiment)
        Experiment->UpdateRecord(Experiment->GetExperimentID());
    return ok;
}

#pragma once
#include <QDialog>
#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

// "Experiment wizard": the five things an experiment needs, in order: the
// login, the experiment information, the rotor set-up, the method and the
// cells to scan. Each can be run on its own, stepped through with Next and
// Previous, or all in turn with "Wizard....".
class TExpWizard : public QDialog
{
    Q_OBJECT
public:
    enum TStep { LoginStep, ExperimentStep, RotorStep, MethodStep, CellsStep };

    explicit TExpWizard(QWidget *parent = nullptr);

    int Step = LoginStep;
    // Logged in, experiment information entered, rotor set-up selected,
    // method selected, cells selected: by step.
    std::array<bool, 5> Done{};

    QLabel *InstructionsTxt = nullptr;
    std::array<QPushButton *, 5> StepBtns{};
    std::array<QCheckBox *, 5> StepCBs{};
    QPushButton *WizardBtn = nullptr;
    QPushButton *PrevBtn = nullptr;
    QPushButton *NextBtn = nullptr;
    QPushButton *OKBtn = nullptr;

    // Runs one step and marks it done when its window was confirmed; false
    // when the wizard closed instead.
    bool RunStep(int step);
    void NextBtnClick();
    void PrevBtnClick();
    void WizardBtnClick();
    void UpdateChecks();

    static QString IdleText();
    // Called after each step, while the wizard stays open (the main window
    // shows the names as they are entered): a way up, installed by run control.
    static inline std::function<void()> StepDone;

private:
    enum TStepResult { StepConfirmed, StepLeft, WizardClosed };
    // WizardClosed when a login it requires failed; StepLeft when the last
    // user's settings are kept instead.
    TStepResult Login();
    // True when the window closed with OK.
    bool ExperimentInformation();
    bool Method();
    bool FUpdating = false;
};

// Runs the wizard modally; afterwards the experiment's row is rewritten from
// the record and the samples follow the rotor set-up.
bool RunExperimentWizard(QWidget *parent);

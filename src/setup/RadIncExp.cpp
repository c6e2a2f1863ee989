/*
 * Lets the user choose an optical system and set its radial increment with a slider. Each show
 * event runs FormShow, which rebuilds the system buttons from Options and loads the increment of
 * DetectorType from the experiment, so DetectorType has to be set before the dialog is shown.
 * Moving the slider changes only Increment and Changed; Save carries the value into the
 * experiment's RadialIncrements object and from there into storage. Busy keeps the handlers quiet
 * while FormShow sets the controls.
 */
#include "setup/RadIncExp.h"

#include "core/Options.h"
#include "core/Prompt.h"
#include "core/WindowFit.h"
#include "setup/Experiment.h"
#include "setup/RadialIncrements.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

TRadIncExp::TRadIncExp(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RadIncExp"));
    setWindowTitle(QStringLiteral("Set the radial increment"));
    auto *layout = new QVBoxLayout(this);

    SystemGroup = new QGroupBox(QStringLiteral("Select which optical system"), this);
    SystemGroup->setObjectName(QStringLiteral("SystemGroup"));
    FSystemLayout = new QVBoxLayout(SystemGroup);
    SystemButtons = new QButtonGroup(this);
    layout->addWidget(SystemGroup);

    auto *barGroup = new QGroupBox(QStringLiteral("Set radial increment (microns)"), this);
    auto *barLayout = new QVBoxLayout(barGroup);
    auto *barRow = new QHBoxLayout;
    IncrementBar = new QSlider(Qt::Horizontal, barGroup);
    IncrementBar->setObjectName(QStringLiteral("IncrementBar"));
    IncrementBar->setRange(5, 100);
    IncrementBar->setTickInterval(5);
    IncrementBar->setTickPosition(QSlider::TicksBelow);
    barRow->addWidget(new QLabel(QStringLiteral("5"), barGroup));
    barRow->addWidget(IncrementBar, 1);
    barRow->addWidget(new QLabel(QStringLiteral("100"), barGroup));
    barLayout->addLayout(barRow);
    CurrentLabel = new QLabel(QStringLiteral("Currently: "), barGroup);
    CurrentLabel->setObjectName(QStringLiteral("CurrentLabel"));
    barLayout->addWidget(CurrentLabel);
    barLayout->addWidget(new QLabel(QStringLiteral("Value applies to all cells"), barGroup));
    layout->addWidget(barGroup);

    auto *buttons = new QHBoxLayout;
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);

    // Connected only after the range is set: a new slider stands at 0, so setRange(5, 100) moves
    // it to 5 and sends valueChanged, which would otherwise mark the increment as changed before
    // the user did anything.
    connect(IncrementBar, &QSlider::valueChanged, this, &TRadIncExp::IncrementBarChange);
    connect(SystemButtons, &QButtonGroup::idClicked, this, &TRadIncExp::SystemGroupClick);
    connect(OKBtn, &QPushButton::clicked, this, &TRadIncExp::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Any type other than the absorbance detector gets the fluorescence caption.
QString TRadIncExp::CaptionFor(int32_t detectorType)
{
    return detectorType == RadialIncrements::AbsorbanceDetector ? QStringLiteral("Absorbance: set radial increment")
                                                                : QStringLiteral("Fluorescence: set radial increment");
}

void TRadIncExp::showEvent(QShowEvent *event)
{
    // The caption is the caller's, set after the window was made.
    TWindowFit::FitTitle(this);
    QDialog::showEvent(event);
    FormShow();
}

void TRadIncExp::FormShow()
{
    // setValue below sends valueChanged when the position differs; without this flag
    // IncrementBarChange would take the loaded value for a change by the user and set Changed.
    Busy = true;
    // The buttons of an earlier show are deleted first, or each new show would add a second set.
    // buttons() returns a list of its own, so removing from the group inside the loop does not
    // disturb the iteration.
    for (QAbstractButton *b : SystemButtons->buttons()) {
        SystemButtons->removeButton(b);
        delete b;
    }
    auto add = [this](const QString &text, int32_t type) {
        auto *b = new QRadioButton(text, SystemGroup);
        b->setObjectName(text);
        FSystemLayout->addWidget(b);
        // The detector type serves as the button's id, so idClicked hands SystemGroupClick the
        // type itself and no lookup is needed.
        SystemButtons->addButton(b, type);
        b->setChecked(type == DetectorType);
    };
    if (Options && Options->HasFluorescence)
        add(QStringLiteral("Fluorescence"), RadialIncrements::FluorescenceDetector);
    if (Options && Options->HasAbsorbance)
        add(QStringLiteral("Absorbance"), RadialIncrements::AbsorbanceDetector);
    // Without an experiment, or without an entry for this detector, the slider starts at the
    // default increment.
    const RadialIncrements *r = Experiment ? Experiment->GetRadialIncrement(DetectorType) : nullptr;
    Increment = r ? r->GetIncrement() : RadialIncrements::DefaultIncrement;
    IncrementBar->setValue(Increment);
    // Set here because IncrementBarChange, which normally updates the label, returns at once while
    // Busy is true.
    CurrentLabel->setText(QStringLiteral("Currently: %1").arg(Increment));
    Busy = false;
}

void TRadIncExp::IncrementBarChange(int position)
{
    if (Busy)
        return;
    Increment = position;
    CurrentLabel->setText(QStringLiteral("Currently: %1").arg(Increment));
    Changed = true;
}

void TRadIncExp::Save()
{
    if (!Experiment)
        return;
    // Storage is written only when SetIncrement accepts the value.
    if (RadialIncrements *r = Experiment->GetRadialIncrement(DetectorType); r && r->SetIncrement(Increment))
        r->WriteExperiment(Experiment->GetExperimentID());
    Changed = false;
}

void TRadIncExp::SystemGroupClick(int detectorType)
{
    if (Busy)
        return;
    // The question comes before DetectorType is switched, because Save writes to whatever
    // DetectorType names: a Yes stores the slider value for the system being left, not for the one
    // just clicked.
    if (Changed && TPrompt::Current().Message(TPrompt::Question, QStringLiteral("Current radial increment"),
                                              QStringLiteral("Save these settings?"), QMessageBox::Yes | QMessageBox::No)
                       == QMessageBox::Yes)
        Save();
    DetectorType = detectorType;
}

void TRadIncExp::OKBtnClick()
{
    // OK stores the increment without asking and whether or not the slider was moved.
    Save();
    accept();
}

/*
 * Shows the live state of the stepper axes and of the last command sent to their controller. The
 * constructor builds one numbered panel for each entry of Panels and gives the value labels object
 * names such as "PosTxt3". Timer1Timer walks the same table, reads each axis through its stored
 * getter and finds the labels again by those names. Table order, panel number and label suffix
 * must therefore stay in step.
 */
#include "acquisition/StepperStatFrm.h"

#include "core/Clock.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// Axis is a pointer to a const getter of TSteppingMotors, so the table holds no motor object and
// can be built before one exists; the getter is called afresh at each reading.
struct TAxisPanel {
    const char *Caption;
    Stepper *(TSteppingMotors::*Axis)() const;
};

// The axes in their order, each with its panel's caption (as the panels are captioned).
const TAxisPanel Panels[] = {
    {"Fluorescence stepper", &TSteppingMotors::FloPositioner},
    {"Focus stepper", &TSteppingMotors::FloFocus},
    {"Absorbance stepper", &TSteppingMotors::AbsPositioner},
    {"Absorbance stepper", &TSteppingMotors::AbsWavelength},
    {"Interfereence stepper", &TSteppingMotors::RayleighPositioner},
    {"Schlieren bar stepper", &TSteppingMotors::SchlierenBar},
};

// Makes a value label that reads "-" until a first reading arrives; the minimum width leaves room
// for the figures to change.
QLabel *Value(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(QStringLiteral("-"), parent);
    label->setObjectName(name);
    label->setMinimumWidth(70);
    return label;
}

QString Flag(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

TStepperStatFrm::TStepperStatFrm(QWidget *owner)
    : TWatchDialog(owner, "StepperStatFrm", QStringLiteral("Monitor stepper status"), 100)
{
    QVBoxLayout *layout = Contents();
    auto *grid = new QGridLayout;
    int index = 0;
    for (const TAxisPanel &panel : Panels) {
        // Suffixes count from 1, so the first panel holds UnitTxt1, PosTxt1, Busy1 and HasCh1, the
        // names that Timer1Timer searches for.
        const QString suffix = QString::number(index + 1);
        auto *box = new QGroupBox(QString::fromLatin1(panel.Caption), this);
        auto *rows = new QGridLayout(box);
        const QStringList captions{QStringLiteral("Unit:"), QStringLiteral("Position (um):"), QStringLiteral("Busy:"),
                                   QStringLiteral("Changed:")};
        const QStringList names{QStringLiteral("UnitTxt"), QStringLiteral("PosTxt"), QStringLiteral("Busy"),
                                QStringLiteral("HasCh")};
        for (int r = 0; r < 4; ++r) {
            rows->addWidget(new QLabel(captions[r], box), r, 0);
            rows->addWidget(Value(names[r] + suffix, box), r, 1);
        }
        // Three panels stand in a row: index 4, the fifth axis, goes to row 1, column 1.
        grid->addWidget(box, index / 3, index % 3);
        ++index;
    }
    layout->addLayout(grid);

    auto *last = new QGroupBox(QStringLiteral("Last command issued:"), this);
    auto *lastRow = new QHBoxLayout(last);
    lastRow->addWidget(new QLabel(QStringLiteral("Unit:"), last));
    LastUnit = Value(QStringLiteral("LastUnit"), last);
    lastRow->addWidget(LastUnit);
    lastRow->addWidget(new QLabel(QStringLiteral("Command:"), last));
    LastCommand = Value(QStringLiteral("LastCommand"), last);
    lastRow->addWidget(LastCommand);
    lastRow->addWidget(new QLabel(QStringLiteral("Time since last command"), last));
    DTime = Value(QStringLiteral("DTime"), last);
    lastRow->addWidget(DTime);
    lastRow->addWidget(new QLabel(QStringLiteral("ms"), last));
    lastRow->addStretch(1);
    layout->addWidget(last);
    AddCloseButton();
}

// Refreshes the labels from the motors. Without a motor object, or for an axis whose getter gives
// null, the labels keep their last text.
void TStepperStatFrm::Timer1Timer()
{
    if (!SteppingMotors)
        return;
    int index = 0;
    for (const TAxisPanel &panel : Panels) {
        // The number is raised before the null test below, so a skipped axis does not shift the
        // later ones onto the wrong panels.
        const QString suffix = QString::number(++index);
        Stepper *axis = (SteppingMotors->*panel.Axis)();
        if (!axis)
            continue;
        // A missing control skips the rest of its axis.
        auto *unit = findChild<QLabel *>(QStringLiteral("UnitTxt") + suffix);
        // Each search depends on the one before, so the first label not found leaves this pointer
        // and the following ones null.
        auto *position = unit ? findChild<QLabel *>(QStringLiteral("PosTxt") + suffix) : nullptr;
        auto *busy = position ? findChild<QLabel *>(QStringLiteral("Busy") + suffix) : nullptr;
        auto *changed = busy ? findChild<QLabel *>(QStringLiteral("HasCh") + suffix) : nullptr;
        if (unit)
            unit->setText(QString::number(axis->GetUnitNumber()));
        if (position)
            position->setText(QString::number(axis->GetPosition(), 'f', 1));
        if (busy)
            busy->setText(Flag(axis->IsBusy()));
        if (changed)
            changed->setText(Flag(axis->IsChanged()));
    }
    const QByteArray &frame = SteppingMotors->LastFrame;
    // The unit is taken from byte 0 and the command from byte 1, so a shorter frame leaves the
    // last shown command in place.
    if (frame.size() >= 2) {
        // The cast keeps bytes above 127 positive: where char is signed, a byte of 200 would
        // otherwise show as -56.
        LastUnit->setText(QString::number(static_cast<uint8_t>(frame[0])));
        LastCommand->setText(QString::number(static_cast<uint8_t>(frame[1])));
        DTime->setText(QString::number(TClock::Current().TickCount() - SteppingMotors->LastWriteTick));
    }
}

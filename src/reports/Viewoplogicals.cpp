/*
 * Mirrors run-state flags as check boxes in a list that is polled, not notified. Three tables are
 * tied together by row number: Rows has the text, HeaderRows the rows without a box, and FFlags a
 * function that fetches the row's flag. A timer calls RefreshFlags(), which runs those functions
 * anew, so a flag that rises and falls between two ticks goes unseen. The interval comes from the
 * edit field, whose focus events reach Edit1Enter() and Edit1Exit() through the event filter.
 */
#include "acquisition/Opticalsystems.h"
#include "reports/Viewoplogicals.h"

#include "acquisition/Magnetangle.h"
#include "core/Numberedit.h"
#include "core/RunState.h"
#include "instrument/Machine.h"
#include "setup/Experiment.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The position in this table is the row number in the list. A line added or removed here shifts
// the rows after it, so HeaderRows and FFlags have to change with it. The leading blanks are the
// indentation seen on the screen.
const char *const Rows[] = {
    "Machine",
    "  XL power on",
    "  System interface power on",
    "  Rotor spinning",
    "  Machine started",
    "  Machine stopping ",
    "  Temperature OK",
    "  Pumping down",
    "  Vacuum OK",
    "",
    "Magnet angle",
    "  Busy",
    "  Move command issued",
    "  Scanning for magnet angle",
    "  Angle checked",
    "  Angle changed",
    "  Angle failed",
    "",
    "Main",
    "  Experiment started",
    "  Experiment paused",
    "  Experiment done",
    "  Experiment resuming (always false)",
    "  Zeroing speed before method start",
    "",
    "Scanning",
    "  Fluorescence scan required",
    "    Method step complete",
    "    Set of scans at a gain done",
    "    Start step delay period",
    "       Update the delay info",
    "    Interval between scan period",
    "       Update the interval information",
    "",
    "Method",
    "  Forced user wait",
    "  Wait for temperature",
    "  Waiting for temperature",
    "  Waited after temperature reached",
    "  Wait for vacuum required",
    "  Protocol started",
};

// Holds the section titles and also the blank spacer rows: 9 is the empty line after "Vacuum OK"
// and 10 is "Magnet angle".
constexpr int HeaderRows[] = {0, 9, 10, 17, 18, 24, 25, 33, 34};

}

QStringList TViewOpLogicalsFrm::RowTexts()
{
    QStringList texts;
    for (const char *r : Rows)
        texts << QString::fromLatin1(r);
    return texts;
}

bool TViewOpLogicalsFrm::IsHeaderRow(int row)
{
    for (int h : HeaderRows)
        if (h == row)
            return true;
    return false;
}

TViewOpLogicalsFrm::TViewOpLogicalsFrm(const TRunState *state, QWidget *parent) : QDialog(parent), FState(state)
{
    setObjectName(QStringLiteral("ViewOpLogicalsFrm"));
    setWindowTitle(QStringLiteral("Machine operating logicals"));
    // Closing deletes the window, so it has to be made with new, and a pointer kept to it is
    // dangling after the close.
    setAttribute(Qt::WA_DeleteOnClose);

    StaticText1 = new QLabel(QStringLiteral("Operating Logicals"), this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setAlignment(Qt::AlignCenter);
    QFont big = StaticText1->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 2);
    StaticText1->setFont(big);
    CLB = new QListWidget(this);
    CLB->setObjectName(QStringLiteral("CLB"));
    CLB->setFlow(QListView::TopToBottom);
    // Together with the top-to-bottom flow this breaks the rows into further columns when the
    // window is too low for them, and Adjust lays them out again on a resize.
    CLB->setWrapping(true);
    CLB->setResizeMode(QListView::Adjust);
    CLB->setSelectionMode(QAbstractItemView::NoSelection);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaximumWidth(90);
    StaticText2 = new QLabel(QStringLiteral("Update interval (ms)"), this);
    StaticText2->setObjectName(QStringLiteral("StaticText2"));
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(StaticText2);
    bottom->addWidget(Edit1);
    bottom->addStretch();
    bottom->addWidget(BitBtn1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(StaticText1);
    layout->addWidget(CLB, 1);
    layout->addLayout(bottom);
    resize(620, 560);

    QFont bold = CLB->font();
    bold.setBold(true);
    const QStringList texts = RowTexts();
    for (int row = 0; row < texts.size(); ++row) {
        auto *item = new QListWidgetItem(texts[row], CLB);
        if (IsHeaderRow(row)) {
            // A header gets no check state, and without one the list draws no box beside it.
            item->setFlags(Qt::NoItemFlags);
            item->setForeground(QColor(Qt::green).darker(110));
            item->setFont(bold);
        } else {
            // Shown only: a click changes nothing.
            item->setFlags(Qt::ItemIsEnabled);
            item->setCheckState(Qt::Unchecked);
        }
    }

    // The functions below copy this pointer and use it at each refresh, so the run state must live
    // as long as the window. Null is allowed and reads as false.
    const TRunState *s = FState;
    // Each of these helpers takes a pointer to a bool member and returns a function that reads it
    // later. The value is fetched at the moment of the call, not when the table is built.
    auto run = [s](bool TRunState::*flag) { return std::function<bool()>([s, flag] { return s && s->*flag; }); };
    // Machine is tested inside the function, so the row reads false while there is no machine and
    // follows one that is set up after the window opened.
    auto machine = [](bool TMachine::*flag) { return std::function<bool()>([flag] { return Machine && Machine->*flag; }); };
    auto magnet = [](bool TMagnetAngle::*flag) {
        return std::function<bool()>([flag] {
            // The engine is asked for at each call and not kept, so a replaced engine is followed.
            const TMagnetAngle *engine = ProgramMagnetAngle();
            return engine && engine->*flag;
        });
    };
    // The run's flags, shown while there is an experiment.
    auto experiment = [s](bool TRunFlags::*flag) {
        return std::function<bool()>([s, flag] { return s && Experiment && s->*flag; });
    };
    // Fills the places of titles and spacers to keep the numbering in step, and serves row 22, the
    // one whose text says it is always false.
    const std::function<bool()> none = [] { return false; };
    // One entry for each of the 41 lines in Rows, in the same order. For example, entry 11 reads
    // bBusy and row 11 is "  Busy"; an entry left out would put the flags after it beside the
    // wrong texts.
    FFlags = {
        none,
        machine(&TMachine::bPowerOn),
        machine(&TMachine::bSystemBoxOn),
        machine(&TMachine::bRotorSpinning),
        machine(&TMachine::bMachineStarted),
        machine(&TMachine::bStopping),
        [] { return Machine && Machine->TemperatureSystem && Machine->TemperatureSystem->bTemperatureOK; },
        [] { return Machine && Machine->VacuumSystem && Machine->VacuumSystem->bPumpDown; },
        [] { return Machine && Machine->VacuumSystem && Machine->VacuumSystem->bVacuumOK; },
        none,
        none,
        magnet(&TMagnetAngle::bBusy),
        magnet(&TMagnetAngle::bMoveIssued),
        magnet(&TMagnetAngle::bRadialScan),
        magnet(&TMagnetAngle::bAngleChecked),
        magnet(&TMagnetAngle::bAngleChanged),
        magnet(&TMagnetAngle::bAngleFailed),
        none,
        none,
        experiment(&TRunFlags::ExperimentStarted),
        experiment(&TRunFlags::ExperimentPaused),
        experiment(&TRunFlags::ExperimentDone),
        none,
        run(&TRunState::WaitingForZeroRpm),
        none,
        none,
        run(&TRunState::TakeScans),
        run(&TRunState::StepFinished),
        run(&TRunState::ScanDone),
        run(&TRunState::StepDelayPending),
        run(&TRunState::DelayShown),
        run(&TRunState::WaitingBetweenScans),
        run(&TRunState::WaitShown),
        none,
        none,
        run(&TRunState::ForcedWaitActive),
        run(&TRunState::WaitForTemp),
        run(&TRunState::TempEquilibrating),
        run(&TRunState::TempEquilibrated),
        [] { return Machine && Machine->VacuumSystem && Machine->VacuumSystem->bWaitVacuum; },
        experiment(&TRunFlags::ProtocolStarted),
    };

    FNumberEdit = new TNumberEdit(this);
    // The filter catches the focus changes of the field without a subclass of QLineEdit.
    Edit1->installEventFilter(this);
    // Return moves the focus on, and the focus-out event that follows takes over the interval
    // through Edit1Exit().
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
    connect(BitBtn1, &QPushButton::clicked, this, &QWidget::close);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The same 1000 ms that showEvent() writes into the field.
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TViewOpLogicalsFrm::Timer1Timer);
    Timer1->start();
}

TViewOpLogicalsFrm::~TViewOpLogicalsFrm() = default;

void TViewOpLogicalsFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Edit1->setText(QStringLiteral("1000"));
    // FSetting starts as true, so focus events that arrive before the first show neither attach
    // the number editor nor touch the timer.
    FSetting = false;
    RefreshFlags();
}

void TViewOpLogicalsFrm::RefreshFlags()
{
    // Bounded by both the list and the flag table, so a difference in length cannot index past
    // either. Headers are skipped because setting a check state would give them a box.
    for (int row = 0; row < CLB->count() && row < int(FFlags.size()); ++row)
        if (!IsHeaderRow(row))
            CLB->item(row)->setCheckState(FFlags[row]() ? Qt::Checked : Qt::Unchecked);
}

void TViewOpLogicalsFrm::Timer1Timer()
{
    RefreshFlags();
}

void TViewOpLogicalsFrm::Edit1Enter()
{
    if (FSetting)
        return;
    FNumberEdit->Attach(Edit1, 10, 10000, true);
}

void TViewOpLogicalsFrm::Edit1Exit()
{
    if (FSetting)
        return;
    // The shared number editor may not be attached to this field yet, for instance when the focus
    // came in while FSetting was still true. Exit() works on the attached field, so that is
    // settled first.
    if (FNumberEdit->Edit != Edit1)
        FNumberEdit->Attach(Edit1, 10, 10000, true);
    FNumberEdit->Exit();
    bool ok = false;
    // The text is read after Exit() and checked again here: 250 sets the timer to 250 ms, while an
    // empty text or 5 leaves the interval as it was. The lower bound also keeps 0 away, which
    // would make the timer fire without pause.
    const int ms = Edit1->text().toInt(&ok);
    if (ok && ms >= 10 && ms <= 10000)
        Timer1->setInterval(ms);
}

bool TViewOpLogicalsFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit1) {
        if (event->type() == QEvent::FocusIn)
            Edit1Enter();
        else if (event->type() == QEvent::FocusOut)
            Edit1Exit();
    }
    // The event is passed on, not swallowed; the line edit still needs it for its cursor and
    // selection.
    return QDialog::eventFilter(watched, event);
}

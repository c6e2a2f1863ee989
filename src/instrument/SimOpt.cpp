/*
 * Keeps the number edits and the signal simulator in step for the channel picked in the spin box.
 * Update copies values from FSimulator into the edits; EditDone goes the other way, checking the
 * text through the one FNumber that the five edits share and writing the result at once. Only the
 * full-simulation switch waits for the OK button, so closing the dialog another way does not undo
 * numbers already entered. FUpdating marks the times when a call to EditDone must be ignored.
 */
#include "instrument/SimOpt.h"

#include "core/Numberedit.h"
#include "instrument/Signalsimulator.h"
#include "instrument/TimingEnvironment.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
QLineEdit *NumberEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}
}

TSimOpt::TSimOpt(QWidget *owner, TSignalSimulator *simulator, TTimingEnvironment *environment)
    : QDialog(owner), FSimulator(simulator), FEnvironment(environment), FNumber(new TNumberEdit(this))
{
    setObjectName(QStringLiteral("SimOpt"));
    setWindowTitle(QStringLiteral("Simulation options"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    const TTimingOptions opt = FEnvironment->ReadOptions();

    ChannelUpDown = new QSpinBox(this);
    ChannelUpDown->setObjectName(QStringLiteral("ChannelUpDown"));
    // Range and value are set before valueChanged is connected further down; a signal at this
    // point would run Update while the edits do not exist yet.
    ChannelUpDown->setRange(opt.LowChan, opt.HighChan);
    ChannelUpDown->setValue(opt.RTPChan);
    SignalLabel = new QLabel(QStringLiteral("Signal: "), this);
    SignalLabel->setObjectName(QStringLiteral("SignalLabel"));
    NoiseEd = NumberEdit(this, "NoiseEd");
    OffsetEd = NumberEdit(this, "OffsetEd");
    AmplitudeEd = NumberEdit(this, "AmplitudeEd");
    SlewEd = NumberEdit(this, "SlewEd");
    DataOffsetEd = NumberEdit(this, "DataOffsetEd");
    FullSimulationCB = new QCheckBox(QStringLiteral("Use full simulation"), this);
    FullSimulationCB->setObjectName(QStringLiteral("FullSimulationCB"));
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Channel number:"), ChannelUpDown);
    form->addRow(SignalLabel);
    form->addRow(QStringLiteral("Noise:"), NoiseEd);
    form->addRow(QStringLiteral("Signal offset:"), OffsetEd);
    form->addRow(QStringLiteral("Amplitude:"), AmplitudeEd);
    form->addRow(QStringLiteral("Slew:"), SlewEd);
    form->addRow(QStringLiteral("Data offset -15 to 15 degrees: "), DataOffsetEd);
    form->addRow(new QLabel(QStringLiteral("3 degrees for TTL and 7 for Hall sensor"), this));
    form->addRow(FullSimulationCB);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(OKBtn);

    // Each edit reports by two routes: the event filter sees focus changes and the Enter key,
    // editingFinished the line edit's own end of editing. EditDone can therefore run twice for one
    // entry; the second run writes the same value again.
    for (QLineEdit *edit : {NoiseEd, OffsetEd, AmplitudeEd, SlewEd, DataOffsetEd}) {
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] { EditDone(edit); });
    }
    connect(ChannelUpDown, &QSpinBox::valueChanged, this, [this] { Update(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    FullSimulationCB->setChecked(FSimulator->UseFullSimulation);
    Update();
}

// Values are read again at every show, since the options or the simulator may have changed while
// the dialog was hidden.
void TSimOpt::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Update();
}

// The constructor installs this filter on the five number edits only, which is what makes the
// casts of watched to QLineEdit valid.
bool TSimOpt::eventFilter(QObject *watched, QEvent *event)
{
    // Enter moves on to the next control; an invalid text goes back to the last valid one on leaving.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EditDone(static_cast<QLineEdit *>(watched));
            focusNextChild();
            // The key is consumed here. Passed on, it would reach QDialog, where Enter presses the
            // default button and could close the dialog through OK.
            return true;
        }
    } else if (event->type() == QEvent::FocusIn) {
        EditEntered(static_cast<QLineEdit *>(watched));
    } else if (event->type() == QEvent::FocusOut) {
        EditDone(static_cast<QLineEdit *>(watched));
    }
    return QDialog::eventFilter(watched, event);
}

void TSimOpt::Update()
{
    FUpdating = true;
    const TTimingOptions opt = FEnvironment->ReadOptions();
    const int ch = ChannelUpDown->value();
    QString role = QStringLiteral("Signal: ");
    // The tests are independent rather than else-if: a channel with two roles shows both texts
    // joined, and a channel with none shows just "Signal: ".
    if (ch == opt.RTPChan)
        role += QStringLiteral("Rotor timing channel");
    if (ch == opt.FloChan)
        role += QStringLiteral("Fluorescence channel");
    if (ch == opt.AbsChan)
        role += QStringLiteral("Absorbance channel");
    if (ch == opt.RefChan)
        role += QStringLiteral("Reference channel");
    SignalLabel->setText(role);
    NoiseEd->setText(QString::number(FSimulator->GetNoise(ch)));
    OffsetEd->setText(QString::number(FSimulator->GetSignalOffset(ch)));
    AmplitudeEd->setText(QString::number(FSimulator->GetAmplitude(ch)));
    SlewEd->setText(QString::number(FSimulator->GetSlew(ch)));
    DataOffsetEd->setText(QString::number(FSimulator->GetDataOffset()));
    FUpdating = false;
}

// Gives the range for an edit and whether it takes whole numbers only. The data offset is the one
// value that may be negative or fractional; an edit not tested here falls through to 0 to 4000.
TSimOpt::Limits TSimOpt::LimitsOf(QLineEdit *edit) const
{
    if (edit == NoiseEd)
        return {0, 1000, true};
    if (edit == SlewEd)
        return {0, 10, true};
    if (edit == DataOffsetEd)
        return {-15, 15, false};
    return {0, 4000, true}; // signal offset, amplitude
}

// Has to format each value as Update does, because this text replaces a rejected entry.
QString TSimOpt::ValueText(QLineEdit *edit) const
{
    const int ch = ChannelUpDown->value();
    if (edit == NoiseEd)
        return QString::number(FSimulator->GetNoise(ch));
    if (edit == OffsetEd)
        return QString::number(FSimulator->GetSignalOffset(ch));
    if (edit == AmplitudeEd)
        return QString::number(FSimulator->GetAmplitude(ch));
    if (edit == SlewEd)
        return QString::number(FSimulator->GetSlew(ch));
    return QString::number(FSimulator->GetDataOffset());
}

void TSimOpt::EditEntered(QLineEdit *edit)
{
    const Limits l = LimitsOf(edit);
    FNumber->Attach(edit, l.Min, l.Max, l.Integer);
}

void TSimOpt::EditDone(QLineEdit *edit)
{
    // FUpdating is set while Update fills the edits and while Exit runs below, so a nested call in
    // either phase stores nothing.
    if (FUpdating || !edit)
        return;
    // FNumber serves one edit at a time. When it is still attached to another one, it must first
    // be given this edit and its limits, or the check would apply to the wrong text.
    if (FNumber->Edit != edit)
        EditEntered(edit);
    // An invalid text goes back to the value the simulator holds.
    FNumber->SavedText = ValueText(edit);
    FUpdating = true;
    const bool valid = FNumber->Exit();
    FUpdating = false;
    if (!valid)
        return;
    const int ch = ChannelUpDown->value();
    // The data offset belongs to no channel and goes to the environment as well; the other four
    // values are set for the selected channel in the simulator alone. It uses Value rather than
    // IntValue, so that 2.5 keeps its fraction.
    if (edit == DataOffsetEd) {
        FSimulator->SetDataOffset(FNumber->Value);
        FEnvironment->SetSimDataOffset(FNumber->Value);
    } else if (edit == NoiseEd) {
        FSimulator->SetNoise(ch, FNumber->IntValue);
    } else if (edit == OffsetEd) {
        FSimulator->SetSignalOffset(ch, FNumber->IntValue);
    } else if (edit == AmplitudeEd) {
        FSimulator->SetAmplitude(ch, FNumber->IntValue);
    } else if (edit == SlewEd) {
        FSimulator->SetSlew(ch, FNumber->IntValue);
    }
}

void TSimOpt::OKBtnClick()
{
    FSimulator->UseFullSimulation = FullSimulationCB->isChecked();
    FEnvironment->SetUseFullSimulation(FSimulator->UseFullSimulation);
    accept();
}

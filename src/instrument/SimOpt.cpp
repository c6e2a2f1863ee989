#include "instrument/SimOpt.h"

#include "instrument/Signalsimulator.h"
#include "instrument/TimingEnvironment.h"

#include <QCheckBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
QLineEdit *NumberEdit(QWidget *parent, const char *name, QValidator *validator)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setValidator(validator);
    return edit;
}
}

TSimOpt::TSimOpt(QWidget *owner, TSignalSimulator *simulator, TTimingEnvironment *environment)
    : QDialog(owner), FSimulator(simulator), FEnvironment(environment)
{
    setObjectName(QStringLiteral("SimOpt"));
    setWindowTitle(QStringLiteral("Simulation options"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    const TTimingOptions opt = FEnvironment->ReadOptions();

    ChannelUpDown = new QSpinBox(this);
    ChannelUpDown->setObjectName(QStringLiteral("ChannelUpDown"));
    ChannelUpDown->setRange(opt.LowChan, opt.HighChan);
    ChannelUpDown->setValue(opt.RTPChan);
    SignalLabel = new QLabel(QStringLiteral("Signal: "), this);
    SignalLabel->setObjectName(QStringLiteral("SignalLabel"));
    NoiseEd = NumberEdit(this, "NoiseEd", new QIntValidator(0, 1000, this));
    OffsetEd = NumberEdit(this, "OffsetEd", new QIntValidator(0, 4000, this));
    AmplitudeEd = NumberEdit(this, "AmplitudeEd", new QIntValidator(0, 4000, this));
    SlewEd = NumberEdit(this, "SlewEd", new QIntValidator(0, 10, this));
    auto *offsetValidator = new QDoubleValidator(-15.0, 15.0, 3, this);
    offsetValidator->setNotation(QDoubleValidator::StandardNotation);
    offsetValidator->setLocale(QLocale::c());
    DataOffsetEd = NumberEdit(this, "DataOffsetEd", offsetValidator);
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

    for (QLineEdit *edit : {NoiseEd, OffsetEd, AmplitudeEd, SlewEd, DataOffsetEd}) {
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] { EditDone(edit); });
    }
    connect(ChannelUpDown, &QSpinBox::valueChanged, this, [this] { Update(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    FullSimulationCB->setChecked(FSimulator->UseFullSimulation);
    Update();
}

void TSimOpt::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Update();
}

bool TSimOpt::eventFilter(QObject *watched, QEvent *event)
{
    // Enter moves on to the next control; an invalid text goes back to the last valid one on leaving.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EditDone(static_cast<QLineEdit *>(watched));
            focusNextChild();
            return true;
        }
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

void TSimOpt::EditDone(QLineEdit *edit)
{
    if (FUpdating || !edit)
        return;
    const int ch = ChannelUpDown->value();
    QString text = edit->text();
    int pos = 0;
    const bool valid = edit->validator()->validate(text, pos) == QValidator::Acceptable;
    if (!valid) {
        Update(); // the last valid values
        return;
    }
    if (edit == DataOffsetEd) {
        const double offset = QLocale::c().toDouble(text);
        FSimulator->SetDataOffset(offset);
        FEnvironment->SetSimDataOffset(offset);
        return;
    }
    const int value = text.toInt();
    if (edit == NoiseEd)
        FSimulator->SetNoise(ch, value);
    else if (edit == OffsetEd)
        FSimulator->SetSignalOffset(ch, value);
    else if (edit == AmplitudeEd)
        FSimulator->SetAmplitude(ch, value);
    else if (edit == SlewEd)
        FSimulator->SetSlew(ch, value);
}

void TSimOpt::OKBtnClick()
{
    FSimulator->UseFullSimulation = FullSimulationCB->isChecked();
    FEnvironment->SetUseFullSimulation(FSimulator->UseFullSimulation);
    accept();
}

/*
 * Lets the user choose a whole temperature by bar or by typing, and sets the tolerance. Each show
 * loads the fields anew through FormShow. The bar and the edit mirror each other: a moved bar
 * writes the edit in TrackBar1Change, and leaving the edit moves the bar in Edit1Exit. FFields
 * runs the checks of both edits, and FNumber is the one number checker they share, attached to one
 * edit at a time. OK writes the tolerance to the machine itself, while the temperature is only
 * kept here for the opener to fetch.
 */
#include "run/TempSetFrm.h"

#include "core/DialogFields.h"
#include "core/Numberedit.h"
#include "instrument/Machine.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <algorithm>
#include <cmath>

namespace {

// "##.0": one decimal, no leading zero.
QString OneDecimal(double value)
{
    // The zero goes but a sign stays: 0.5 gives ".5", -0.5 gives "-.5" and 0 gives ".0". 10.5 is
    // left alone, as the test is on the start of the text.
    QString text = QString::number(value, 'f', 1);
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    return text;
}
}

TTempSetFrm::TTempSetFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TempSetFrm"));
    setWindowTitle(QStringLiteral("Set temperature"));
    // Cut toward zero, so 24.9 counts as 24. Without a machine it stays 0 unless the opener sets
    // it.
    if (Machine)
        CurrentTemperature = int32_t(std::trunc(Machine->GetActualTemperature()));

    TrackBar1 = new QSlider(Qt::Vertical, this);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setRange(0, MaxTemperature);
    TrackBar1->setPageStep(1);
    TrackBar1->setTickPosition(QSlider::TicksBothSides);
    TrackBar1->setTickInterval(5);
    TrackBar1->setMinimumHeight(160);
    // Whole degrees, shown as they are taken.
    Edit1 = new QLineEdit(QStringLiteral("40"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    TNumberEdit::ShowRange(Edit1, 0, MaxTemperature, true);
    CurrentTxt = new QLabel(this);
    CurrentTxt->setObjectName(QStringLiteral("CurrentTxt"));
    StatusTxt = new QLabel(QStringLiteral("Status:"), this);
    StatusTxt->setObjectName(QStringLiteral("StatusTxt"));
    HeatCoolTxt = new QLabel(this);
    HeatCoolTxt->setObjectName(QStringLiteral("HeatCoolTxt"));
    HeatCoolTxt->setAlignment(Qt::AlignCenter);
    HeatCoolTxt->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    HeatCoolTxt->setMinimumWidth(80);
    HeatCoolTxt->hide();
    TempTolTxt = new QLabel(QStringLiteral("Temperature tolerance (0 - 2 C):"), this);
    TempTolTxt->setObjectName(QStringLiteral("TempTolTxt"));
    TempTolEd = new QLineEdit(QStringLiteral("0.1"), this);
    TempTolEd->setObjectName(QStringLiteral("TempTolEd"));
    TNumberEdit::ShowRange(TempTolEd, 0, 2, false);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAutoDefault(false);

    auto *bar = new QGridLayout;
    bar->addWidget(new QLabel(QStringLiteral("40"), this), 0, 1);
    bar->addWidget(TrackBar1, 0, 0, 3, 1);
    bar->addWidget(new QLabel(QStringLiteral("0"), this), 2, 1, Qt::AlignBottom);
    auto *values = new QGridLayout;
    values->addWidget(new QLabel(QStringLiteral("Desired"), this), 0, 0);
    values->addWidget(Edit1, 0, 1);
    values->addWidget(new QLabel(QStringLiteral("C (whole degrees, 0 to 40)"), this), 0, 2);
    values->addWidget(CurrentTxt, 1, 0, 1, 3);
    values->addWidget(StatusTxt, 2, 0);
    values->addWidget(HeatCoolTxt, 2, 1, 1, 2);
    values->addWidget(TempTolTxt, 3, 0, 1, 3);
    values->addWidget(TempTolEd, 4, 1);
    values->setRowStretch(5, 1);
    auto *top = new QHBoxLayout;
    top->addLayout(bar);
    top->addLayout(values, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    FFields = new TDialogFields(this, OKBtn);
    FNumber = FFields->Numbers;
    // The first function attaches the shared checker to this edit, the second checks the edit and
    // says whether its value was taken.
    FFields->Add(Edit1, [this] { FNumber->Attach(Edit1, 0, MaxTemperature, true); }, [this] { return Edit1Exit(); });
    FFields->Add(TempTolEd, [this] { FNumber->Attach(TempTolEd, 0, 2, false); }, [this] { return TempTolEdExit(); });
    connect(TrackBar1, &QSlider::valueChanged, this, &TTempSetFrm::TrackBar1Change);
    connect(OKBtn, &QPushButton::clicked, this, &TTempSetFrm::OKBtnClick);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

QString TTempSetFrm::TemperatureText(int32_t degrees)
{
    return OneDecimal(degrees);
}

void TTempSetFrm::HideTolerance()
{
    TempTolTxt->hide();
    TempTolEd->hide();
}

void TTempSetFrm::HideStatus()
{
    StatusTxt->hide();
    HeatCoolTxt->hide();
}

QString TTempSetFrm::GetTemperatureText() const
{
    return TemperatureText(Temperature);
}

// The fields are filled on the show event, so CurrentTemperature and Proposed have to be set
// before the window is shown.
void TTempSetFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TTempSetFrm::FormShow()
{
    CurrentTxt->setText(QStringLiteral("Current ") + QString::number(CurrentTemperature));
    Temperature = CurrentTemperature;
    // A proposed value wins over the machine's requested one, and the current temperature serves
    // when there is neither. The result is cut and then limited: 41.7 becomes 41 and then 40, and
    // -3 becomes 0.
    const double requested = Proposed ? *Proposed
                             : Machine ? TMachine::TextToDouble(Machine->RequestedTemperature)
                                       : CurrentTemperature;
    const int whole = std::clamp(int(std::trunc(requested)), 0, MaxTemperature);
    TrackBar1->setValue(MaxTemperature - whole);
    // Written here as well, because the bar signals only a change: a value it already has would
    // leave an old text in the edit.
    Edit1->setText(QString::number(whole));
    if (Machine)
        TempTolEd->setText(QString::number(Machine->TemperatureSystem->Tolerance));
    // The temperature is typed at once, over the one shown.
    FFields->Open();
}

void TTempSetFrm::TrackBar1Change()
{
    // The bar holds 40 minus the temperature, so bar value 15 is 25 C. The places that set the bar
    // use the same subtraction and have to change together with this one.
    Temperature = MaxTemperature - TrackBar1->value();
    Edit1->setText(QString::number(Temperature));
    // The bar's temperature is the one a refusal keeps.
    if (FNumber->Edit == Edit1)
        FNumber->SavedText = Edit1->text();
    ShowHeatCool();
}

// Compares whole degrees: with 20 current, 25 shows "Heating", 15 "Cooling" and 20 nothing.
void TTempSetFrm::ShowHeatCool()
{
    // True after HideStatus; a label whose window is merely not shown yet does not count as
    // hidden.
    if (StatusTxt->isHidden())
        return;
    if (CurrentTemperature < Temperature) {
        HeatCoolTxt->setText(QStringLiteral("Heating"));
        HeatCoolTxt->setStyleSheet(QStringLiteral("background-color: red; color: white;"));
        HeatCoolTxt->show();
    } else if (CurrentTemperature > Temperature) {
        HeatCoolTxt->setText(QStringLiteral("Cooling"));
        HeatCoolTxt->setStyleSheet(QStringLiteral("background-color: blue; color: white;"));
        HeatCoolTxt->show();
    } else {
        HeatCoolTxt->hide();
    }
}

int32_t TTempSetFrm::EditTemperature() const
{
    return std::clamp(int(std::trunc(TMachine::TextToDouble(Edit1->text()))), 0, MaxTemperature);
}

bool TTempSetFrm::Edit1Exit()
{
    // Rejected: the text it had when entered, and why.
    if (FNumber->Edit != Edit1)
        FNumber->Attach(Edit1, 0, MaxTemperature, true);
    const bool taken = FNumber->Exit();
    // Read after Exit, because a refusal puts the earlier text back and the temperature has to
    // follow what the edit then shows. Moving the bar runs TrackBar1Change when its value changes,
    // which also renews the heating or cooling label.
    Temperature = EditTemperature();
    TrackBar1->setValue(MaxTemperature - Temperature);
    return taken;
}

bool TTempSetFrm::TempTolEdExit()
{
    if (FNumber->Edit != TempTolEd)
        FNumber->Attach(TempTolEd, 0, 2, false);
    return FNumber->Exit();
}

void TTempSetFrm::OKBtnClick()
{
    // A value still being typed is checked as leaving its edit would; one
    // refused keeps the window open with the reason under its field.
    if (!FFields->Take())
        return;
    // Read from the edit once more, since Take may have put another text there.
    Temperature = EditTemperature();
    TrackBar1->setValue(MaxTemperature - Temperature);
    // With the tolerance hidden by HideTolerance, the machine's own value is left as it is. This
    // is the one place that writes it, so Cancel changes nothing.
    if (Machine && !TempTolEd->isHidden())
        Machine->TemperatureSystem->Tolerance = std::clamp(TMachine::TextToDouble(TempTolEd->text()), 0.0, 2.0);
    accept();
}

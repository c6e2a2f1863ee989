#include "acquisition/AlignMirror.h"

#include "acquisition/Flolaser.h"
#include "acquisition/Lightdetector.h"
#include "acquisition/Opticalsystems.h"
#include "acquisition/Pmt.h"
#include "core/ChartEditor.h"
#include "core/ErrorLog.h"
#include "core/FlashBox.h"
#include "core/Options.h"
#include "core/Prompt.h"
#include "core/Registryfrm.h"
#include "core/Utility.h"
#include "instrument/Adboard.h"
#include "instrument/COMPorts.h"
#include "instrument/Machine.h"
#include "instrument/Signalsimulator.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"
#include "platform/BoardLibrary.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <cstdlib>

TAlignMirrorFrm *AlignMirrorFrm = nullptr;

// ------------------------------------------------------------------ access code

TAlignPswd::TAlignPswd(QWidget *parent)
    : TPasswordDlg(parent, QStringLiteral("AlignPswd"), QStringLiteral("Login to align mirror"),
                   QStringLiteral("Enter password:"))
{
}

// ------------------------------------------------------------------ helpers

namespace {
const QString Blank = QStringLiteral(" ");
const QString LaserWarning = QStringLiteral("DO NOT LOOK AT THE LASER BEAM DIRECTLY");

TFloLaser *Laser()
{
    return OpticalSystems ? OpticalSystems->FluorescenceLaser() : nullptr;
}

void ResetLaserIdle()
{
    if (TFloLaser *laser = Laser())
        laser->ResetIdleTime();
}

// The physical value of a position in µm, without recording it as the axis's target.
double UnitsOf(const Stepper &axis, double position)
{
    return (position - axis.GetCalibrationPoint()) * axis.GetSlope() + axis.GetOffset();
}

// The position in whole µm of a physical value, rounded: a limit like 7.3 cm
// must not truncate to a step beyond itself.
int StepsOf(const Stepper &axis, double value)
{
    return static_cast<int>(std::lround(axis.ToSteps(value)));
}

// The positions in µm between the axis's two limits; false when the axis has
// no limits set (both equal).
bool StepRange(const Stepper &axis, double &low, double &high)
{
    if (axis.GetMinimum() == axis.GetMaximum())
        return false;
    const double a = StepsOf(axis, axis.GetMinimum());
    const double b = StepsOf(axis, axis.GetMaximum());
    low = std::min(a, b);
    high = std::max(a, b);
    return true;
}

// The three numbered screws of the mirror adjustment on top of the unit.
class TScrewPicture : public QWidget
{
public:
    explicit TScrewPicture(QWidget *parent) : QWidget(parent) { setFixedSize(150, 110); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(10, 10, 130, 90);
        const QPoint screws[] = {{40, 35}, {110, 35}, {75, 78}};
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        for (int i = 0; i < 3; ++i) {
            p.setBrush(QColor(90, 90, 90));
            p.drawEllipse(screws[i], 11, 11);
            p.setPen(Qt::white);
            p.drawText(QRect(screws[i] - QPoint(11, 11), QSize(22, 22)), Qt::AlignCenter, QString::number(i + 1));
            p.setPen(QPen(Qt::black, 2));
        }
    }
};

QLabel *WarningLabel(QWidget *parent)
{
    auto *label = new QLabel(LaserWarning, parent);
    label->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    return label;
}
} // namespace

// ------------------------------------------------------------------ the wizard

TAlignMirrorFrm::TAlignMirrorFrm(QWidget *owner) : QDialog(owner)
{
    AlignMirrorFrm = this;
    setObjectName(QStringLiteral("AlignMirrorFrm"));
    setWindowTitle(QStringLiteral("Align dichroic mirror"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(300);
    connect(Timer1, &QTimer::timeout, this, &TAlignMirrorFrm::Timer1Timer);
    Update = new QTimer(this);
    Update->setObjectName(QStringLiteral("Update"));
    Update->setInterval(1000);
    connect(Update, &QTimer::timeout, this, &TAlignMirrorFrm::UpdateTimer);

    BuildPages();

    if (OpticalSystems)
        OpticalSystems->PMTOffFor(OpticalSystem);
    if (TestingMode() && SignalSimulator)
        SignalSimulator->SetVoltage(SimCell, OpticalSystem, 0);
    if (SteppingMotors) {
        RadialAxis = SteppingMotors->FloPositioner();
        FocusAxis = SteppingMotors->FloFocus();
    }
    if (ADBoard) {
        FRate = ADBoard->GetRate();
        FPeriod = ADBoard->GetPeriod();
        FRange = ADBoard->GetRange();
        FCount = ADBoard->GetCount();
        FBoardSaved = true;
    }
    bAccessGranted = CheckAccessCode();
    if (bAccessGranted) {
        // The information box stays silent while the wizard is open.
        if (FlashBox && FlashBox->NoShow) {
            FlashBox->NoShow->setChecked(true);
            FInfoBoxSilenced = true;
        }
        Timer1->start();
        Update->start();
    }
}

TAlignMirrorFrm::~TAlignMirrorFrm()
{
    // The guard of every way out the dialog's own close does not see: the
    // override must never outlive the wizard.
    if (!FClosed && bAccessGranted)
        FormClose();
    if (AlignMirrorFrm == this)
        AlignMirrorFrm = nullptr;
}

bool TAlignMirrorFrm::CheckAccessCode()
{
    bool ok = false;
    {
        TAlignPswd dialog(this);
        if (TPrompt::Current().Exec(&dialog) == QDialog::Accepted)
            ok = TRegFrm().CheckAlignAccessCode(dialog.Password->text());
        dialog.Password->clear();
    }
    if (!ok) {
        // Without a service contact the refusal says why instead of "Contact ".
        TRegFrm reg;
        const QString contact = reg.GetServiceContact().trimmed();
        if (!contact.isEmpty())
            TPrompt::Info(QStringLiteral("Contact ") + contact);
        else if (!reg.HasAlignAccessCode())
            TPrompt::Info(QStringLiteral("No mirror alignment access code is set: an administrator sets it in "
                                         "Administration > Options..."));
        else
            TPrompt::Info(QStringLiteral("The alignment access code was not accepted."));
    }
    return ok;
}

// ------------------------------------------------------------------ layout

void TAlignMirrorFrm::BuildPages()
{
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);
    PageControl1->tabBar()->installEventFilter(this);

    for (int i = 1; i <= 17; ++i) {
        CheckBox[i] = new QCheckBox(this);
        CheckBox[i]->setObjectName(QStringLiteral("CheckBox%1").arg(i));
    }
    // The boxes the program ticks from the instrument's state.
    for (int i : {1, 2, 7, 8, 12, 13, 16}) {
        CheckBox[i]->setAttribute(Qt::WA_TransparentForMouseEvents);
        CheckBox[i]->setFocusPolicy(Qt::NoFocus);
    }
    const char *boxTexts[18] = {nullptr,
                                "System box power is off",
                                "Vacuum pumps are off",
                                "LMX unit removed from the chamber",
                                "Alignment screw cover removed",
                                "Rotor is in the chamber",
                                "Chamber is open",
                                "System box is on",
                                "Laser is on",
                                "LMX unit replaced in the chamber",
                                "LMX unit is in the chamber",
                                "Sample sector is under the LMX unit",
                                "System box power is off",
                                "Vacuum pumps are off",
                                "LMX unit removed from the chamber",
                                "Alignment screw cover replaced",
                                "System box is on",
                                "XLI is on"};
    for (int i = 1; i <= 17; ++i)
        CheckBox[i]->setText(QString::fromUtf8(boxTexts[i]));

    const char *nextNames[PageCount] = {"Next0", "Next1", "Next2", "Next3", "BitBtn1", "Next6", "Next7"};
    for (int i = 0; i < PageCount; ++i) {
        NextBtn[i] = new QPushButton(QStringLiteral("Next"), this);
        NextBtn[i]->setObjectName(QLatin1String(nextNames[i]));
        NextBtn[i]->setAutoDefault(false);
    }
    for (int i : {0, 1, 2, 5, 6})
        NextBtn[i]->setEnabled(false);
    for (int i = 0; i < 5; ++i)
        connect(NextBtn[i], &QPushButton::clicked, this, &TAlignMirrorFrm::Next0Click);
    connect(NextBtn[5], &QPushButton::clicked, this, &TAlignMirrorFrm::Next6Click);
    connect(NextBtn[6], &QPushButton::clicked, this, &TAlignMirrorFrm::Next7Click);

    LaserStartBtn = new QPushButton(QStringLiteral("Start Laser"), this);
    LaserStartBtn->setObjectName(QStringLiteral("LaserStartBtn"));
    LaserStartBtn->setAutoDefault(false);
    LaserStartBtn->setEnabled(false);
    connect(LaserStartBtn, &QPushButton::clicked, this, &TAlignMirrorFrm::LaserStartBtnClick);

    struct TPageText {
        const char *Title;
        const char *Instructions;
        std::initializer_list<int> Boxes;
        bool Warning;
    };
    const TPageText texts[PageCount] = {
        {"Preparation",
         "1. Turn the system box power OFF.\n"
         "2. Switch the XLI off and open the chamber.\n"
         "3. Remove the optics box (the LMX unit) from the chamber.\n"
         "4. Remove the cover of the dichroic mirror adjustment. Do not bump the adjustment screws.\n"
         "5. Click \"Next\".",
         {1, 2, 3, 4}, true},
        {"Preparation",
         "1. Prepare 1 mL of a strongly fluorescent, degassed sample (for example 100 \u00b5M fluorescein at pH 8).\n"
         "2. Load a double-sector cell with it.\n"
         "3. Put the rotor with the cell in the chamber.\n"
         "4. Install the LMX unit. Do not bump the adjustment screws.\n"
         "5. Turn the rotor until a sample sector is under the LMX unit.",
         {5, 10, 11}, false},
        {"Start the laser",
         "1. Leave the chamber open.\n"
         "2. Turn the system box ON.\n"
         "3. Start the laser with the button below.\n"
         "4. Wait until the laser is ready, then click \"Next\".",
         {6, 7, 8}, true},
        {"Set initial gain",
         "Vacuum OFF, chamber open, system box and XLI ON.\n"
         "Set the gain for a signal of about 500 (500 to 1000): set \"PMT gain\" to 75 %, switch the PMT on, "
         "then raise or lower the gain.\n"
         "Adjust the sample position, the radial position (avoid air bubbles) and the objective lens position "
         "for the strongest signal.",
         {}, true},
        {"Adjust mirror for maximum signal",
         "Keep the settings of the previous page for the strongest signal.\n"
         "Turn the mirror screws 1, 2 and 3 in small steps (1/8 turn) for the strongest signal; be ready to "
         "undo a step.\n"
         "Repeat until the signal no longer rises.",
         {}, true},
        {"Finishing up",
         "1. Turn the system box power OFF.\n"
         "2. Switch the XLI off and open the chamber.\n"
         "3. Remove the optics box (the LMX unit) from the chamber.\n"
         "4. Replace the cover of the dichroic mirror adjustment.",
         {12, 13, 14, 15}, true},
        {"Finishing up",
         "1. Replace the LMX unit in the chamber.\n"
         "2. Turn the system box ON.\n"
         "3. Turn the XLI power ON.",
         {9, 16, 17}, false},
    };

    for (int i = 0; i < PageCount; ++i) {
        const TPageText &t = texts[i];
        QWidget *page = (i == 3 || i == 4) ? BuildSignalPage(i - 3) : new QWidget(PageControl1);
        page->setObjectName(QStringLiteral("Step%1").arg(i + 1));
        Step[i] = page;
        auto *title = new QLabel(QString::fromUtf8(t.Title), page);
        QFont f = title->font();
        f.setPointSizeF(f.pointSizeF() * 1.5);
        f.setBold(true);
        title->setFont(f);
        auto *instructions = new QLabel(QString::fromUtf8(t.Instructions), page);
        instructions->setWordWrap(true);

        auto *top = new QVBoxLayout;
        top->addWidget(title);
        top->addWidget(instructions);
        for (int box : t.Boxes)
            top->addWidget(CheckBox[box]);
        if (i == 2)
            top->addWidget(LaserStartBtn, 0, Qt::AlignLeft);
        if (t.Warning)
            top->addWidget(WarningLabel(page));

        auto *bottom = new QHBoxLayout;
        bottom->addStretch();
        bottom->addWidget(NextBtn[i]);

        if (i == 3 || i == 4) {
            auto *layout = static_cast<QVBoxLayout *>(page->layout());
            layout->insertLayout(0, top);
            layout->addLayout(bottom);
        } else {
            auto *layout = new QVBoxLayout(page);
            layout->addLayout(top);
            layout->addStretch();
            layout->addLayout(bottom);
        }
        PageControl1->addTab(page, QStringLiteral("Step %1").arg(i + 1));
    }
    connect(PageControl1, &QTabWidget::currentChanged, this, &TAlignMirrorFrm::PageChanged);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    SysBoxTxt = new QLabel(panel);
    SysBoxTxt->setObjectName(QStringLiteral("SysBoxTxt"));
    VacTxt = new QLabel(panel);
    VacTxt->setObjectName(QStringLiteral("VacTxt"));
    LaserTxt = new QLabel(panel);
    LaserTxt->setObjectName(QStringLiteral("LaserTxt"));
    StatTxt = new QLabel(Blank, panel);
    StatTxt->setObjectName(QStringLiteral("StatTxt"));
    QFont bold = StatTxt->font();
    bold.setBold(true);
    StatTxt->setFont(bold);
    for (QLabel *value : {SysBoxTxt, VacTxt, LaserTxt})
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("Not present")) + 8);
    auto *strip = new QHBoxLayout(panel);
    strip->addWidget(new QLabel(QStringLiteral("System box power"), panel));
    strip->addWidget(SysBoxTxt);
    strip->addWidget(new QLabel(QStringLiteral("Vacuum pumps"), panel));
    strip->addWidget(VacTxt);
    strip->addWidget(new QLabel(QStringLiteral("Laser status"), panel));
    strip->addWidget(LaserTxt);
    strip->addWidget(StatTxt, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(panel);
    resize(1000, 680);
}

QWidget *TAlignMirrorFrm::BuildSignalPage(int index)
{
    auto *page = new QWidget(PageControl1);
    TSignalPage &s = Signal[index];
    const QString suffix = index == 0 ? QString() : QStringLiteral("2");

    s.Chart = new QChart;
    s.Chart->setObjectName(QStringLiteral("Chart%1").arg(index + 1));
    s.Chart->setTitle(QStringLiteral("Signal strength"));
    s.Chart->legend()->hide();
    s.Chart->setPlotAreaBackgroundBrush(QColor(Qt::darkBlue));
    s.Chart->setPlotAreaBackgroundVisible(true);
    s.Series = new QLineSeries;
    s.Series->setPen(QPen(Qt::white, 1.5));
    s.Chart->addSeries(s.Series);
    auto *bottom = new QValueAxis;
    bottom->setRange(0, 19);
    bottom->setTickType(QValueAxis::TicksDynamic);
    bottom->setTickAnchor(0);
    bottom->setTickInterval(2);
    bottom->setLabelFormat(QStringLiteral("%d"));
    auto *left = new QValueAxis;
    left->setTitleText(QStringLiteral("Intensity"));
    left->setRange(-100, 4150);
    left->setTickType(QValueAxis::TicksDynamic);
    left->setTickAnchor(0);
    left->setTickInterval(500);
    left->setLabelFormat(QStringLiteral("%d"));
    s.Chart->addAxis(bottom, Qt::AlignBottom);
    s.Chart->addAxis(left, Qt::AlignLeft);
    s.Series->attachAxis(bottom);
    s.Series->attachAxis(left);
    s.ChartView = new QChartView(s.Chart, page);
    s.ChartView->setMinimumSize(420, 280);
    s.EditBtn = new QToolButton(page);
    s.EditBtn->setObjectName(index == 0 ? QStringLiteral("SpeedButton1") : QStringLiteral("SpeedButton3"));
    s.EditBtn->setText(QStringLiteral("Edit chart..."));
    connect(s.EditBtn, &QToolButton::clicked, this, [this, index] { EditChart(index); });

    s.PMTVoltage = new QScrollBar(Qt::Horizontal, page);
    s.PMTVoltage->setObjectName(QStringLiteral("PMTVoltage") + suffix);
    s.PMTVoltage->setRange(0, 4095);
    s.PMTVoltage->setPageStep(100);
    s.PMTxt = new QLabel(QStringLiteral("0"), page);
    s.PMTxt->setObjectName(QStringLiteral("PMTxt") + suffix);
    s.PMTCntl = new QCheckBox(QStringLiteral("PMT On/Off"), page);
    s.PMTCntl->setObjectName(index == 0 ? QStringLiteral("PMTCntl") : QStringLiteral("PMTcntl2"));
    s.RadialPositionBar = new QScrollBar(Qt::Horizontal, page);
    s.RadialPositionBar->setObjectName(QStringLiteral("RadialPositionBar") + suffix);
    s.RTxt = new QLabel(page);
    s.RTxt->setObjectName(QStringLiteral("RTxt") + suffix);
    s.FocusPositionBar = new QScrollBar(Qt::Horizontal, page);
    s.FocusPositionBar->setObjectName(QStringLiteral("FocusPositionBar") + suffix);
    s.FocusTxt = new QLabel(page);
    s.FocusTxt->setObjectName(index == 0 ? QStringLiteral("DesiredFocusPositionTxt") : QStringLiteral("DPTxt2"));
    for (QScrollBar *bar : {s.PMTVoltage, s.RadialPositionBar, s.FocusPositionBar})
        bar->setMinimumWidth(220);
    for (QLabel *value : {s.PMTxt, s.RTxt, s.FocusTxt})
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("00.00000")));

    connect(s.PMTCntl, &QCheckBox::toggled, this, [this, index] { PMTCntlClick(index); });
    connect(s.PMTVoltage, &QScrollBar::valueChanged, this, [this, index] { PMTVoltageChange(index); });
    for (QScrollBar *bar : {s.RadialPositionBar, s.FocusPositionBar}) {
        connect(bar, &QScrollBar::sliderPressed, this, [this, bar] { FPressedPosition = bar->value(); });
        connect(bar, &QScrollBar::sliderReleased, this, [this, bar] { PositionBarReleased(bar); });
        connect(bar, &QScrollBar::valueChanged, this, &TAlignMirrorFrm::UpdatePositionDisplays);
    }

    auto *controls = new QGridLayout;
    int row = 0;
    controls->addWidget(new QLabel(QStringLiteral("PMT gain"), page), row, 0);
    controls->addWidget(s.PMTVoltage, row, 1);
    controls->addWidget(s.PMTxt, row, 2);
    controls->addWidget(new QLabel(QStringLiteral("%"), page), row++, 3);
    controls->addWidget(s.PMTCntl, row++, 1);
    controls->addWidget(new QLabel(QStringLiteral("Radial Position:"), page), row, 0);
    controls->addWidget(s.RadialPositionBar, row, 1);
    controls->addWidget(s.RTxt, row, 2);
    controls->addWidget(new QLabel(QStringLiteral("cm"), page), row++, 3);
    controls->addWidget(new QLabel(QStringLiteral("Lens Position:"), page), row, 0);
    controls->addWidget(s.FocusPositionBar, row, 1);
    controls->addWidget(s.FocusTxt, row, 2);
    controls->addWidget(new QLabel(QStringLiteral("um"), page), row++, 3);
    controls->setRowStretch(row, 1);
    if (index == 1)
        controls->addWidget(new TScrewPicture(page), ++row, 1, Qt::AlignLeft);

    auto *chart = new QVBoxLayout;
    chart->addWidget(s.ChartView, 1);
    chart->addWidget(s.EditBtn, 0, Qt::AlignRight);
    auto *middle = new QHBoxLayout;
    middle->addLayout(controls);
    middle->addLayout(chart, 1);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(middle, 1);
    return page;
}

// ------------------------------------------------------------------ pages

int TAlignMirrorFrm::CurrentPage() const
{
    return PageControl1->currentIndex();
}

bool TAlignMirrorFrm::eventFilter(QObject *watched, QEvent *event)
{
    // The tabs show where the operator is; they do not move.
    if (watched == PageControl1->tabBar()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::Wheel:
        case QEvent::KeyPress:
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TAlignMirrorFrm::PageChanged(int index)
{
    if (!bAllowPageChange) {
        if (index != FShownPage) {
            const QSignalBlocker block(PageControl1);
            PageControl1->setCurrentIndex(FShownPage);
        }
        return;
    }
    FShownPage = index;
    // A prompt of the page left behind does not linger on a page without checks.
    SetStatus(Blank);
    if (index == 4)
        Step5Show();
    else if (index == 5)
        Step6Show();
}

void TAlignMirrorFrm::NextPage()
{
    const int page = CurrentPage();
    if (page >= PageCount - 1)
        return;
    bAllowPageChange = true;
    PageControl1->setCurrentIndex(page + 1);
    bAllowPageChange = false;
}

void TAlignMirrorFrm::Next0Click() { NextPage(); }
void TAlignMirrorFrm::Next6Click() { NextPage(); }
void TAlignMirrorFrm::Next7Click() { accept(); }

void TAlignMirrorFrm::SetStatus(const QString &text)
{
    StatTxt->setText(text);
}

void TAlignMirrorFrm::SetProgramBox(int index, bool ticked)
{
    CheckBox[index]->setChecked(ticked);
}

void TAlignMirrorFrm::LightsOff()
{
    if (!OpticalSystems)
        return;
    OpticalSystems->LaserOff();
    OpticalSystems->PMTOffFor(OpticalSystem);
}

bool TAlignMirrorFrm::SystemBoxOn()
{
    if (!Machine)
        return false;
    Machine->CheckSystemBox();
    if (!Machine->bSystemBoxOn)
        bSystemBoxWasOff = true;
    return Machine->bSystemBoxOn;
}

bool TAlignMirrorFrm::PumpsOff()
{
    const QString text = Machine ? Machine->VacuumText : QString();
    const bool off = text == QLatin1String("Pumps off") || text == QLatin1String("Unavailable");
    if (!off)
        LightsOff();
    return off;
}

bool TAlignMirrorFrm::CheckPage(int page)
{
    if (page < 1 || page > PageCount || page == 4 || page == 5)
        return false;
    Step[page - 1]->setEnabled(true);
    const bool testing = TestingMode();
    // Pages 1 and 6: box off, pumps off, unit out, cover off (page 1) or back on (page 6).
    if (page == 1 || page == 6) {
        const int first = page == 1 ? 1 : 12;
        if (!testing && SystemBoxOn()) {
            LightsOff();
            SetStatus(QStringLiteral("Turn off system box"));
            SetProgramBox(first, false);
            return false;
        }
        SetProgramBox(first, true);
        if (!PumpsOff()) {
            SetStatus(QStringLiteral("Turn off the vacuum pump"));
            SetProgramBox(first + 1, false);
            return false;
        }
        SetProgramBox(first + 1, true);
        QCheckBox *unit = CheckBox[first + 2];
        QCheckBox *cover = CheckBox[first + 3];
        if (!unit->isChecked() || !cover->isChecked()) {
            if (!unit->isChecked()) {
                LightsOff();
                SetStatus(QStringLiteral("Remove LMX unit from chamber"));
            }
            if (!cover->isChecked()) {
                LightsOff();
                SetStatus(page == 1 ? QStringLiteral("Remove alignment screw cover")
                                    : QStringLiteral("Replace alignment screw cover"));
            }
            return false;
        }
        SetStatus(Blank);
        return true;
    }
    if (page == 2) {
        if (!testing) {
            const bool boxOff = !SystemBoxOn();
            const bool pumpsOff = PumpsOff();
            if (!boxOff || !pumpsOff) {
                SetStatus(QStringLiteral("Turn System box and Pumps OFF"));
                for (int i : {5, 10, 11})
                    CheckBox[i]->setChecked(false);
                return false;
            }
        }
        const struct {
            int Box;
            const char *Prompt;
        } steps[] = {{5, "Put rotor in the chamber"}, {10, "Put LMX in the chamber"}, {11, "Align sample under LMX"}};
        for (const auto &s : steps) {
            if (!CheckBox[s.Box]->isChecked()) {
                LightsOff();
                SetStatus(QLatin1String(s.Prompt));
                return false;
            }
        }
        SetStatus(Blank);
        return true;
    }
    if (page == 3) {
        if (!CheckBox[6]->isChecked() && !testing) {
            LightsOff();
            LaserStartBtn->setEnabled(false);
            SetStatus(QStringLiteral("Check that chamber is open"));
            return false;
        }
        CheckBox[6]->setChecked(true);
        if (!SystemBoxOn() && !testing) {
            LaserStartBtn->setEnabled(false);
            LightsOff();
            SetStatus(QStringLiteral("Turn the System box ON"));
            SetProgramBox(7, false);
            return false;
        }
        SetProgramBox(7, true);
        if (bSystemBoxWasOff)
            ReopenAfterSystemBox();
        TFloLaser *laser = Laser();
        if (!laser || !laser->bOn) {
            SetStatus(QStringLiteral("Click button to start laser"));
            LaserStartBtn->setEnabled(true);
            SetProgramBox(8, false);
            return false;
        }
        SetProgramBox(8, true);
        LaserStartBtn->setEnabled(false);
        if (Machine)
            Machine->UpdateVacuum();
        if (!laser->bLightStable) {
            SetStatus(QStringLiteral("Waiting for laser to warm up"));
            return false;
        }
        SetStatus(QStringLiteral("Click 'Next'"));
        return true;
    }
    // page 7
    if (!CheckBox[9]->isChecked()) {
        SetStatus(QStringLiteral("Replace the LMX in the chamber"));
        return false;
    }
    if (SystemBoxOn() || testing) {
        SetProgramBox(16, true);
    } else {
        SetStatus(QStringLiteral("Turn the system box ON"));
        SetProgramBox(16, false);
        return false;
    }
    if (!CheckBox[16]->isChecked() || !CheckBox[17]->isChecked()) {
        SetStatus(QStringLiteral("Turn the XLI on and check the box"));
        return false;
    }
    SetStatus(Blank);
    return true;
}

// The ports and motors went with the system box's power: open them again and
// bring the lens back to its focus, once each time the box was seen off.
void TAlignMirrorFrm::ReopenAfterSystemBox()
{
    bSystemBoxWasOff = false;
    if (COMPorts)
        COMPorts->OpenAll();
    if (!FocusAxis || !MoveAxis(FocusAxis, FocusAxis->GetCalibrationPoint()))
        AddError(QStringLiteral("Unable to set fluorescence focus position"));
}

void TAlignMirrorFrm::Timer1Timer()
{
    const int page = CurrentPage();
    switch (page) {
    case 3:
        if (!bControlsReady)
            InitControls();
        PlotSignal(0);
        break;
    case 4:
        PlotSignal(1);
        break;
    default:
        if (CheckPage(page + 1))
            NextBtn[page]->setEnabled(true);
        break;
    }
}

// ------------------------------------------------------------------ status strip

void TAlignMirrorFrm::ShowVacuum()
{
    if (Machine)
        Machine->UpdateVacuum();
    const QString text = Machine ? Machine->VacuumText : QString();
    const bool off = text == QLatin1String("Pumps off") || text == QLatin1String("Unavailable");
    VacTxt->setText(off ? QStringLiteral("Off") : QStringLiteral("On"));
}

void TAlignMirrorFrm::ShowSystemBox()
{
    SysBoxTxt->setText(SystemBoxOn() ? QStringLiteral("On") : QStringLiteral("Off"));
}

void TAlignMirrorFrm::RunLaserStatus()
{
    if (TFloLaser *laser = Laser())
        laser->UpdateStatus(Utility::GetSeconds());
}

void TAlignMirrorFrm::ShowLaser()
{
    RunLaserStatus();
    TFloLaser *laser = Laser();
    QString text;
    if (laser && laser->bOn && !laser->ErrorInput)
        text = laser->bLightStable ? QStringLiteral("Ready") : QStringLiteral("Warm up");
    else if (Options && Options->HasFluorescence)
        text = laser && laser->ErrorInput ? QStringLiteral("Error") : QStringLiteral("Off");
    else
        text = QStringLiteral("Not present");
    LaserTxt->setText(text);
}

void TAlignMirrorFrm::UpdateTimer()
{
    ShowVacuum();
    ShowSystemBox();
    ShowLaser();
    UpdatePositionDisplays();
    RunLaserStatus();
}

// ------------------------------------------------------------------ laser and detector

void TAlignMirrorFrm::LaserStartBtnClick()
{
    // Run control leaves laser and photomultiplier alone from now until the wizard closes.
    if (OpticalSystems)
        OpticalSystems->SetManualOverride(true);
    ResetLaserIdle();
}

void TAlignMirrorFrm::ApplyPMT()
{
    const int count = static_cast<int>(std::trunc(PMTCount));
    if (OpticalSystems)
        OpticalSystems->ApplySettings(OpticalSystem, count, PGAGain, PMTRange);
    if (TestingMode() && SignalSimulator)
        SignalSimulator->SetVoltage(SimCell, OpticalSystem, count);
}

void TAlignMirrorFrm::PMTCntlClick(int page)
{
    if (bSyncing)
        return;
    if (Signal[page].PMTCntl->isChecked()) {
        ApplyPMT();
        if (OpticalSystems)
            OpticalSystems->PMTOnFor(OpticalSystem);
        if (TestingMode() && SignalSimulator)
            SignalSimulator->SetGain(SimCell, OpticalSystem, PGAGain);
    } else if (TLightDetector *detector = OpticalSystems ? OpticalSystems->FluorescenceDetector() : nullptr) {
        detector->PMT->Off();
    }
}

void TAlignMirrorFrm::PMTVoltageChange(int page)
{
    if (bSyncing)
        return;
    const int position = Signal[page].PMTVoltage->value();
    PMTCount = position;
    Signal[page].PMTxt->setText(QString::number(std::lround(position / 4095.0 * 100.0)));
    ApplyPMT();
}

// ------------------------------------------------------------------ signal

bool TAlignMirrorFrm::ReadSignal(double &value)
{
    if (TestingMode()) {
        value = 0.0;
        if (!SignalSimulator || !Options)
            return true;
        const int noise = SignalSimulator->GetNoise(Options->FloChan);
        const int offset = SignalSimulator->GetSignalOffset(Options->FloChan);
        const int r = SignalSimulator->Random(noise);
        value = std::abs(noise / 2 - r) + SignalSimulator->GetReading(SimCell, SimChannel, OpticalSystem) + offset;
        return true;
    }
    uint16_t count = 0;
    const int board = Options ? Options->ADBoard : 0;
    const int channel = Options ? Options->FloChan : 1;
    TBoardLibrary &library = TBoardLibrary::Current();
    const int e = library.AnalogIn(board, channel, PMTRange, count);
    if (e != 0) {
        if (!bBoardErrorReported) {
            QString message;
            library.ErrorText(e, message);
            AddError(message + QStringLiteral(" AlignMirror, cbAIn"));
            bBoardErrorReported = true;
        }
        return false;
    }
    value = count;
    return true;
}

void TAlignMirrorFrm::PlotSignal(int page)
{
    // A failed read leaves a gap in the strip rather than a false zero.
    QList<QPointF> points;
    points.reserve(20);
    for (int i = 0; i < 20; ++i) {
        double value = 0.0;
        if (ReadSignal(value))
            points.append(QPointF(i, value));
    }
    Signal[page].Series->replace(points);
}

// ------------------------------------------------------------------ positions

void TAlignMirrorFrm::InitControls()
{
    bSyncing = true;
    if (RadialAxis) {
        const int a = StepsOf(*RadialAxis, RadialAxis->GetMinimum());
        const int b = StepsOf(*RadialAxis, RadialAxis->GetMaximum());
        const int position = StepsOf(*RadialAxis, 6.5);
        for (TSignalPage &s : Signal) {
            s.RadialPositionBar->setRange(std::min(a, b), std::max(a, b));
            s.RadialPositionBar->setSingleStep(100);
            s.RadialPositionBar->setPageStep(1000);
            s.RadialPositionBar->setValue(position);
        }
        MoveAxis(RadialAxis, position);
    }
    if (FocusAxis) {
        const int offset = static_cast<int>(std::trunc(FocusAxis->GetOffset()));
        MoveAxis(FocusAxis, offset);
        for (TSignalPage &s : Signal) {
            s.FocusPositionBar->setRange(static_cast<int>(std::trunc(FocusAxis->GetMinimum())),
                                         static_cast<int>(std::trunc(FocusAxis->GetMaximum())));
            s.FocusPositionBar->setSingleStep(100);
            s.FocusPositionBar->setPageStep(1000);
            s.FocusPositionBar->setValue(offset);
        }
    }
    const int count = static_cast<int>(std::trunc(PMTCount));
    Signal[0].PMTVoltage->setValue(count);
    Signal[0].PMTxt->setText(QString::number(std::lround(count / 4095.0 * 100.0)));
    if (TestingMode() && SignalSimulator) {
        SignalSimulator->SetVoltage(SimCell, OpticalSystem, count);
        SignalSimulator->SetGain(SimCell, OpticalSystem, 1);
    }
    bControlsReady = true;
    bSyncing = false;
    UpdatePositionDisplays();
}

bool TAlignMirrorFrm::MoveAxis(Stepper *axis, double position, const QString &failure)
{
    if (!axis)
        return false;
    const int32_t counts = Stepper::ToMicrosteps(position);
    const QString unit = QString::number(axis->GetUnitNumber());
    double low = 0.0, high = 0.0;
    if (StepRange(*axis, low, high) && (position < low || position > high)) {
        AddError(QStringLiteral("Moving stepper unit: ") + unit + QStringLiteral(" to position: ") +
                 QString::number(position) + QStringLiteral(" refused: outside the limits ") +
                 QString::number(low) + QStringLiteral(" to ") + QString::number(high));
        return false;
    }
    if (TestingMode()) {
        // No controller answers in testing mode: the axis is where it was sent.
        axis->ToUnits(static_cast<int>(position));
        axis->SetPosition(position);
        return true;
    }
    if (!SteppingMotors || !SteppingMotors->MoveAbsolute(axis->GetUnitNumber(), counts)) {
        AddError((failure.isEmpty() ? QStringLiteral("Moving stepper unit: ") + unit + QStringLiteral(" to position: ")
                                    : failure) +
                 QString::number(counts));
        return false;
    }
    return true;
}

void TAlignMirrorFrm::PositionBarReleased(QScrollBar *bar)
{
    if (TestingMode() || bSyncing || bar->value() == FPressedPosition)
        return;
    const bool focus = bar == Signal[0].FocusPositionBar || bar == Signal[1].FocusPositionBar;
    if (focus)
        MoveAxis(FocusAxis, bar->value(), QStringLiteral("Moving focus stepper to position: "));
    else
        MoveAxis(RadialAxis, bar->value());
}

void TAlignMirrorFrm::UpdatePositionDisplays()
{
    const int page = CurrentPage();
    if (page != 3 && page != 4)
        return;
    const TSignalPage &s = Signal[page - 3];
    const int focus = s.FocusPositionBar->value();
    const int radial = s.RadialPositionBar->value();
    const QString focusText = QString::number(focus);
    const double radius = RadialAxis ? UnitsOf(*RadialAxis, radial) : 0.0;
    const QString radialText = QString::number(radius, 'f', 4);
    for (TSignalPage &each : Signal) {
        each.FocusTxt->setText(focusText);
        each.RTxt->setText(radialText);
    }
    if (TestingMode()) {
        if (FocusAxis) {
            FocusAxis->ToUnits(focus);
            FocusAxis->SetPosition(focus);
        }
        if (RadialAxis) {
            RadialAxis->SetPositionInUnits(radius);
            RadialAxis->SetPosition(RadialAxis->ToSteps(radius));
        }
    }
}

void TAlignMirrorFrm::Step5Show()
{
    bSyncing = true;
    const TSignalPage &from = Signal[0];
    TSignalPage &to = Signal[1];
    for (auto [a, b] : {std::pair{from.PMTVoltage, to.PMTVoltage}, std::pair{from.RadialPositionBar, to.RadialPositionBar},
                        std::pair{from.FocusPositionBar, to.FocusPositionBar}}) {
        b->setRange(a->minimum(), a->maximum());
        b->setSingleStep(a->singleStep());
        b->setPageStep(a->pageStep());
        b->setValue(a->value());
    }
    to.PMTCntl->setChecked(from.PMTCntl->isChecked());
    to.PMTxt->setText(from.PMTxt->text());
    to.RTxt->setText(from.RTxt->text());
    to.FocusTxt->setText(from.FocusTxt->text());
    bSyncing = false;
}

void TAlignMirrorFrm::Step6Show()
{
    // The adjustment is done: from here the optics' interlocks hold again, so
    // that laser and photomultiplier go off before the unit comes out.
    if (OpticalSystems) {
        OpticalSystems->SetManualOverride(false);
        OpticalSystems->PMTOff();
        OpticalSystems->LaserOff();
    }
    // Home the axes as near position 0 as their limits allow.
    for (Stepper *axis : {RadialAxis, FocusAxis}) {
        if (!axis)
            continue;
        double low = 0.0, high = 0.0;
        const double target = StepRange(*axis, low, high) ? std::clamp(0.0, low, high) : 0.0;
        MoveAxis(axis, target);
    }
}

void TAlignMirrorFrm::EditChart(int page)
{
    ResetLaserIdle();
    {
        TChartEditor editor(Signal[page].Chart, this);
        editor.setObjectName(QStringLiteral("ChartEditor1"));
        TPrompt::Current().Exec(&editor);
    }
    ResetLaserIdle();
}

// ------------------------------------------------------------------ closing

void TAlignMirrorFrm::FormClose()
{
    if (FClosed)
        return;
    FClosed = true;
    Timer1->stop();
    Update->stop();
    if (OpticalSystems)
        OpticalSystems->SetManualOverride(false);
    LightsOff();
    if (FBoardSaved && ADBoard) {
        ADBoard->SetPeriod(FPeriod);
        ADBoard->SetRate(FRate);
        ADBoard->SetRange(FRange);
        ADBoard->SetCurrentCount(FCount);
    }
    if (FInfoBoxSilenced && FlashBox && FlashBox->NoShow)
        FlashBox->NoShow->setChecked(false);
}

void TAlignMirrorFrm::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TAlignMirrorFrm::closeEvent(QCloseEvent *event)
{
    FormClose();
    QDialog::closeEvent(event);
}

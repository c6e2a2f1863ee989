/*
 * Leads an operator through a mirror alignment in seven tab pages, with a status strip below them
 * that a timer refreshes. The constructor builds the pages, notes the board and simulator
 * settings, and then asks for the access code; the timers start only if it is accepted. The two
 * signal pages share one builder and the same handlers, told apart by an index into Signal. Every
 * way of closing leads to FormClose, which acts once and puts the noted settings back.
 */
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

// Looked up afresh at each call and null when there are no optical systems, so callers test the
// result before using it.
TFloLaser *Laser()
{
    return OpticalSystems ? OpticalSystems->FluorescenceLaser() : nullptr;
}

// The three numbered screws of the mirror adjustment on top of the unit.
class TScrewPicture : public QWidget
{
public:
    // The size is fixed because the painting uses fixed coordinates: the plate spans 10 to 140
    // across and 10 to 100 down, which leaves a margin of 10 on each side.
    explicit TScrewPicture(QWidget *parent) : QWidget(parent) { setFixedSize(150, 110); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(10, 10, 130, 90);
        // Centres of the screws in the order of their numbers: entry 0 is drawn as screw 1 at the
        // upper left, entry 1 as screw 2 at the upper right, entry 2 as screw 3 below.
        const QPoint screws[] = {{40, 35}, {110, 35}, {75, 78}};
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        for (int i = 0; i < 3; ++i) {
            p.setBrush(QColor(90, 90, 90));
            p.drawEllipse(screws[i], 11, 11);
            p.setPen(Qt::white);
            // The text box is the square around the circle of radius 11, so the digit is centred
            // in it: for screw 1 it starts at (29, 24) and is 22 wide and high.
            p.drawText(QRect(screws[i] - QPoint(11, 11), QSize(22, 22)), Qt::AlignCenter, QString::number(i + 1));
            // Back to black, or the outline of the next circle would be drawn with the white pen
            // of the digit.
            p.setPen(QPen(Qt::black, 2));
        }
    }
};

// Makes a new label at each call, since a widget can sit in one page only and several pages carry
// the warning.
QLabel *WarningLabel(QWidget *parent)
{
    auto *label = new QLabel(LaserWarning, parent);
    label->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    return label;
}
} // namespace

// ------------------------------------------------------------------ the wizard

TAlignMirrorFrm::TAlignMirrorFrm(QWidget *owner, TFlashBox *notices, TRegFrm *settings, TCOMPorts *ports)
    : QDialog(owner), FNotices(notices), FSettings(settings), FPorts(ports)
{
    setObjectName(QStringLiteral("AlignMirrorFrm"));
    setWindowTitle(QStringLiteral("Align dichroic mirror"));

    // Both timers are only prepared here. They are started at the end of the constructor once
    // access is granted, so no tick runs while the password is being asked.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(300);
    connect(Timer1, &QTimer::timeout, this, &TAlignMirrorFrm::Timer1Timer);
    Update = new QTimer(this);
    Update->setObjectName(QStringLiteral("Update"));
    Update->setInterval(1000);
    connect(Update, &QTimer::timeout, this, &TAlignMirrorFrm::UpdateTimer);

    // The pages come first: the slots and the later steps of the constructor work on the widgets
    // made here.
    BuildPages();
    MarkUncheckedBoxes();

    if (OpticalSystems)
        OpticalSystems->PMTOffFor(OpticalSystem);
    if (TSignalSimulator *simulator = ProgramSignalSimulator(); TestingMode() && simulator) {
        // The voltages and gains are copied before the voltage is set to 0, so that FormClose can
        // put the earlier values back. FSimSaved records that the copies hold real values.
        FSimVoltage = simulator->Voltage;
        FSimGain = simulator->Gain;
        FSimSaved = true;
        simulator->SetVoltage(SimCell, OpticalSystem, 0);
    }
    if (SteppingMotors) {
        RadialAxis = SteppingMotors->FloPositioner();
        FocusAxis = SteppingMotors->FloFocus();
    }
    if (ADBoard) {
        // The board's settings are read before the wizard is used. FBoardSaved tells FormClose
        // that these four values were really read; without a board nothing is written back.
        FRate = ADBoard->GetRate();
        FPeriod = ADBoard->GetPeriod();
        FRange = ADBoard->GetRange();
        FCount = ADBoard->GetCount();
        FBoardSaved = true;
    }
    // A constructor cannot return a refusal, so the result is kept in bAccessGranted. After a
    // refusal the object still exists, but its timers stay stopped and its destructor skips
    // FormClose.
    bAccessGranted = CheckAccessCode();
    if (bAccessGranted) {
        // The information box stays silent while the wizard is open.
        if (FNotices && FNotices->NoShow) {
            FNotices->NoShow->setChecked(true);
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
}

// Returns true only if a code is set, the password dialog was accepted and the settings confirm
// what was typed. Each refusal shows its own message before returning, so the caller has nothing
// to report.
bool TAlignMirrorFrm::CheckAccessCode()
{
    const TSettingsAccess reg(FSettings);
    const QString contact = reg->ReadText(Setting::ServiceContact).trimmed();
    // With no code set there is nothing to type: that is said before any password is asked.
    if (!reg->HasAlignAccessCode()) {
        TPrompt::Info(QStringLiteral("No mirror alignment access code is set: an administrator sets it in "
                                     "Administration > Options...")
                      + (contact.isEmpty() ? QString() : QStringLiteral("\nContact ") + contact));
        return false;
    }
    bool ok = false;
    {
        // The inner block ends the dialog before any refusal is shown. The field is cleared
        // whether the dialog was accepted or cancelled.
        TAlignPswd dialog(this);
        if (TPrompt::Current().Exec(&dialog) == QDialog::Accepted)
            ok = reg->CheckAlignAccessCode(dialog.Password->text());
        dialog.Password->clear();
    }
    // Cancelling the dialog also ends here, with the same message as a wrong code.
    if (!ok) {
        // Without a service contact the refusal says why instead of "Contact ".
        if (!contact.isEmpty())
            TPrompt::Info(QStringLiteral("Contact ") + contact);
        else
            TPrompt::Info(QStringLiteral("The alignment access code was not accepted."));
    }
    return ok;
}

// ------------------------------------------------------------------ layout

void TAlignMirrorFrm::BuildPages()
{
    // The pages are built in two passes: first the widgets that handlers reach through member
    // arrays, then the pages that take them into their layouts. The temporary parent is this
    // dialog; adding a widget to a page's layout moves it to that page.
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);
    PageControl1->tabBar()->installEventFilter(this);

    // The boxes are numbered 1 to 17 and entry 0 is not created, so a loop over CheckBox has to
    // start at 1.
    for (int i = 1; i <= 17; ++i) {
        CheckBox[i] = new QCheckBox(this);
        CheckBox[i]->setObjectName(QStringLiteral("CheckBox%1").arg(i));
    }
    // The boxes the program ticks from the instrument's state.
    for (int i : {1, 2, 7, 8, 12, 13, 16}) {
        // Ignoring the mouse and the keyboard focus keeps the operator from ticking these boxes,
        // yet they are drawn as normal; disabling them would grey them out.
        CheckBox[i]->setAttribute(Qt::WA_TransparentForMouseEvents);
        CheckBox[i]->setFocusPolicy(Qt::NoFocus);
    }
    // The index is the box number, hence the null at entry 0. Some texts occur twice, as for boxes
    // 1 and 12, because both the preparation and the finishing pages need the line and one box
    // cannot stand on two pages.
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
    // The drive takes no command that switches its vacuum pumps off.
    for (int i = 0; i < 2; ++i) {
        // The "step 2" in this text means the second instruction on the pages that show it, the
        // first and the sixth. Renumbering those instructions means changing this text too.
        PumpsTxt[i] = new QLabel(QStringLiteral("The vacuum pumps are on. The program cannot switch them off (the drive "
                                                "takes no such command): once the rotor has stopped, switch the vacuum "
                                                "off at the centrifuge, or switch the XLI off (step 2)."),
                                 this);
        PumpsTxt[i]->setObjectName(QStringLiteral("PumpsTxt%1").arg(i + 1));
        PumpsTxt[i]->setWordWrap(true);
        PumpsTxt[i]->setStyleSheet(QStringLiteral("color: #a00000;"));
        PumpsTxt[i]->hide();
    }
    ResultTxt = new QLabel(this);
    ResultTxt->setObjectName(QStringLiteral("ResultTxt"));
    ResultTxt->setWordWrap(true);

    // The object names do not follow the index: the fifth button is BitBtn1 and there is no Next4
    // or Next5. Look a button up by its place in NextBtn rather than by a name built from the
    // number.
    const char *nextNames[PageCount] = {"Next0", "Next1", "Next2", "Next3", "BitBtn1", "Next6", "Next7"};
    for (int i = 0; i < PageCount; ++i) {
        NextBtn[i] = new QPushButton(QStringLiteral("Next"), this);
        NextBtn[i]->setObjectName(QLatin1String(nextNames[i]));
        // Push buttons in a dialog are auto-default, so Enter could press one; switching this off
        // keeps a stray Enter from turning the page.
        NextBtn[i]->setAutoDefault(false);
    }
    for (int i = 0; i < PageCount; ++i) {
        HoldTxt[i] = new QLabel(this);
        HoldTxt[i]->setObjectName(QStringLiteral("HoldTxt%1").arg(i + 1));
        HoldTxt[i]->setStyleSheet(QStringLiteral("color: #a00000;"));
        // A long reason wraps rather than widening the window past the screen.
        HoldTxt[i]->setWordWrap(true);
        HoldTxt[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // These are the pages with check boxes, so their Next starts locked. The two signal pages, 3
    // and 4, have no boxes and start with Next enabled.
    for (int i : {0, 1, 2, 5, 6})
        NextBtn[i]->setEnabled(false);
    // The first five pages share one handler; the two finishing pages have their own.
    for (int i = 0; i < 5; ++i)
        connect(NextBtn[i], &QPushButton::clicked, this, &TAlignMirrorFrm::Next0Click);
    connect(NextBtn[5], &QPushButton::clicked, this, &TAlignMirrorFrm::Next6Click);
    connect(NextBtn[6], &QPushButton::clicked, this, &TAlignMirrorFrm::Next7Click);

    LaserStartBtn = new QPushButton(QStringLiteral("Start Laser"), this);
    LaserStartBtn->setObjectName(QStringLiteral("LaserStartBtn"));
    LaserStartBtn->setAutoDefault(false);
    LaserStartBtn->setEnabled(false);
    connect(LaserStartBtn, &QPushButton::clicked, this, &TAlignMirrorFrm::LaserStartBtnClick);

    // Boxes holds box numbers in the order shown on the page. An initializer_list does not own its
    // elements: they live as long as the local array below, so a copy of an entry must not be kept
    // beyond this function.
    struct TPageText {
        const char *Title;
        const char *Instructions;
        std::initializer_list<int> Boxes;
        bool Warning;
    };
    // The index is the page, counted from 0, while the tab says "Step" and the index plus 1. Each
    // of the 17 boxes is listed on exactly one page; a box listed twice would end up on the later
    // page only.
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
        // Pages 3 and 4 (tabs "Step 4" and "Step 5") become signal pages 0 and 1; the others start
        // empty.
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
        for (int box : t.Boxes) {
            top->addWidget(CheckBox[box]);
            // The pump notice goes directly under the pump box it explains: PumpsTxt[0] under box
            // 2, PumpsTxt[1] under box 13.
            if (box == 2 || box == 13)
                top->addWidget(PumpsTxt[box == 2 ? 0 : 1]);
        }
        if (i == 6)
            top->addWidget(ResultTxt);
        if (i == 2)
            top->addWidget(LaserStartBtn, 0, Qt::AlignLeft);
        if (t.Warning)
            top->addWidget(WarningLabel(page));

        auto *bottom = new QHBoxLayout;
        bottom->addStretch();
        bottom->addWidget(HoldTxt[i]);
        bottom->addWidget(NextBtn[i]);

        if (i == 3 || i == 4) {
            // A signal page already has its layout, which BuildSignalPage makes as a QVBoxLayout;
            // the cast depends on that. The title and instructions go in at position 0, above the
            // controls, and the Next row goes below them.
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
    // Connected after the last addTab: the tab widget reports a change of page when its first tab
    // goes in, and PageChanged would then run before the status labels below exist.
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
    StatTxt->setWordWrap(true);
    // Room for "Not present", the longest of the laser texts, plus 8 pixels, so the strip does not
    // shift when a value changes.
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

// Builds the chart and the controls of one signal page and stores them in Signal[index], where
// index is 0 or 1. The caller adds the title, the instructions and the Next button to the layout
// made here.
QWidget *TAlignMirrorFrm::BuildSignalPage(int index)
{
    auto *page = new QWidget(PageControl1);
    TSignalPage &s = Signal[index];
    // The second page's names mostly end in "2", but not all follow this: the edit buttons are
    // SpeedButton1 and SpeedButton3, the switches PMTCntl and PMTcntl2, and the lens labels have
    // two unrelated names.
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
    // With the anchor at 0 and an interval of 2, the labels read 0, 2, 4 and so on up to 18.
    bottom->setRange(0, 19);
    bottom->setTickType(QValueAxis::TicksDynamic);
    bottom->setTickAnchor(0);
    bottom->setTickInterval(2);
    bottom->setLabelFormat(QStringLiteral("%d"));
    auto *left = new QValueAxis;
    left->setTitleText(QStringLiteral("Intensity"));
    // The range is a little wider than the labelled values, so a line at 0 or near the top stays
    // clear of the frame. Ticks are counted from 0, not from the lower end, which gives 0, 500,
    // 1000 up to 4000 instead of -100, 400, 900.
    left->setRange(-100, 4150);
    left->setTickType(QValueAxis::TicksDynamic);
    left->setTickAnchor(0);
    left->setTickInterval(500);
    left->setLabelFormat(QStringLiteral("%d"));
    // The series and both axes must belong to the chart before attachAxis can join them. The chart
    // then owns all three, and the view made below owns the chart.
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
    // The bar works in whole steps from 0 to 4095, while the label beside it is in percent. A page
    // step of 100 is therefore about 2.4 % of the range.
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
    // Reserves the width of a long number, so the layout stays still while a value is changing.
    for (QLabel *value : {s.PMTxt, s.RTxt, s.FocusTxt})
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("00.00000")));

    // Each lambda carries the page index, so one handler serves the same control on both pages.
    connect(s.PMTCntl, &QCheckBox::toggled, this, [this, index] { PMTCntlClick(index); });
    connect(s.PMTVoltage, &QScrollBar::valueChanged, this, [this, index] { PMTVoltageChange(index); });
    for (QScrollBar *bar : {s.RadialPositionBar, s.FocusPositionBar}) {
        // Notes where a drag starts, before the release handler runs. One field is enough for all
        // four bars, as only one slider is dragged at a time. While the value changes, only
        // UpdatePositionDisplays is called.
        connect(bar, &QScrollBar::sliderPressed, this, [this, bar] { FPressedPosition = bar->value(); });
        connect(bar, &QScrollBar::sliderReleased, this, [this, bar] { PositionBarReleased(bar); });
        connect(bar, &QScrollBar::valueChanged, this, &TAlignMirrorFrm::UpdatePositionDisplays);
    }

    auto *controls = new QGridLayout;
    // The last widget of each line moves the counter on: gain is row 0, the PMT switch 1, radial
    // position 2 and lens position 3. That leaves row 4 as the stretch that pushes the controls
    // up, and the screw picture goes into row 5.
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
    // Must stay a QVBoxLayout, since BuildPages casts it to one.
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(middle, 1);
    return page;
}

// ------------------------------------------------------------------ status strip

void TAlignMirrorFrm::ShowVacuum()
{
    if (Machine)
        Machine->UpdateVacuum();
    const QString text = Machine ? Machine->VacuumText : QString();
    // These two texts count as off and any other text from the machine shows as on. The comparison
    // is exact, so a change of wording in VacuumText would turn the display to "On".
    const bool off = text == QLatin1String("Pumps off") || text == QLatin1String("Unavailable");
    VacTxt->setText(off ? QStringLiteral("Off") : QStringLiteral("On"));
}

void TAlignMirrorFrm::ShowSystemBox()
{
    SysBoxTxt->setText(SystemBoxOn() ? QStringLiteral("On") : QStringLiteral("Off"));
}

// Gives the laser object the current time in seconds so that it can bring its state up to date;
// does nothing without a laser.
void TAlignMirrorFrm::RunLaserStatus()
{
    if (TFloLaser *laser = Laser())
        laser->UpdateStatus(Utility::GetSeconds());
}

void TAlignMirrorFrm::ShowLaser()
{
    // The status is updated first, so the flags read below are current.
    RunLaserStatus();
    TFloLaser *laser = Laser();
    QString text;
    // An error outranks "on": a laser that is on with ErrorInput set falls through and shows
    // "Error" if the options include fluorescence. A working laser shows "Ready" or "Warm up"
    // whatever the options say.
    if (laser && laser->bOn && !laser->ErrorInput)
        text = laser->bLightStable ? QStringLiteral("Ready") : QStringLiteral("Warm up");
    else if (Options && Options->HasFluorescence)
        text = laser && laser->ErrorInput ? QStringLiteral("Error") : QStringLiteral("Off");
    else
        text = QStringLiteral("Not present");
    LaserTxt->setText(text);
}

// Polls rather than waits for events, so a change at the instrument can take up to about a second
// to appear in the strip.
void TAlignMirrorFrm::UpdateTimer()
{
    ShowVacuum();
    ShowSystemBox();
    ShowLaser();
    UpdatePositionDisplays();
    RunLaserStatus();
}

// ------------------------------------------------------------------ closing

void TAlignMirrorFrm::FormClose()
{
    if (FClosed)
        return;
    // Set before anything else, because one closing can arrive here more than once and a second
    // run would write the settings again.
    FClosed = true;
    // The timers stop first, so that no further tick works on the instrument after its settings
    // have been put back.
    Timer1->stop();
    Update->stop();
    if (OpticalSystems)
        OpticalSystems->SetManualOverride(false);
    LightsOff();
    // Written back only if the constructor read them and the board is still there.
    if (FBoardSaved && ADBoard) {
        ADBoard->SetPeriod(FPeriod);
        ADBoard->SetRate(FRate);
        ADBoard->SetRange(FRange);
        ADBoard->SetCurrentCount(FCount);
    }
    TSignalSimulator *const simulator = ProgramSignalSimulator();
    // The copies go back only if both tables still have the size they had when saved; otherwise
    // they would no longer fit the simulator's present layout and its current values stay.
    if (FSimSaved && simulator && simulator->Voltage.size() == FSimVoltage.size()
        && simulator->Gain.size() == FSimGain.size()) {
        simulator->Voltage = FSimVoltage;
        simulator->Gain = FSimGain;
    }
    // Touches the box only if this wizard ticked it, so a refused login leaves it as it was.
    if (FInfoBoxSilenced && FNotices && FNotices->NoShow)
        FNotices->NoShow->setChecked(false);
}

// Accepting and rejecting, the Escape key included, both pass through here. The settings go back
// before QDialog::done hides the window and reports the result, so whoever waits for that finds
// them restored.
void TAlignMirrorFrm::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TAlignMirrorFrm::closeEvent(QCloseEvent *event)
{
    // For a visible dialog, QDialog::closeEvent goes on to reject and so to done, which calls
    // FormClose again; FClosed makes that second call return at once.
    FormClose();
    QDialog::closeEvent(event);
}

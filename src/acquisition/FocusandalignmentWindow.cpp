// The focusing tool's window: its controls, the chart with the draggable
// discriminator and scan-limit bars, the help, and which controls a running
// scan leaves enabled.
#include "acquisition/Focusandalignment.h"

#include "acquisition/AlignHelp.h"
#include "core/ChartEditor.h"
#include "core/Prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A bar is grabbed within this many pixels of its line.
constexpr double GrabDistance = 6.0;

// Creates a label that the parent owns, so callers may drop the pointer, as many do for fixed
// captions. The object name is optional and is set only when one is given.
QLabel *Text(const QString &text, QWidget *parent, const char *name = nullptr)
{
    auto *label = new QLabel(text, parent);
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace

// Creates the widgets first and connects the signals last. The starting values, ranges and
// selections set along the way therefore reach no handler, which could otherwise act on a
// half-built window or drive a move. Keep new connections in the block at the end, after the
// members their handlers touch exist.
void TFocusSys::BuildControls()
{
    auto *layout = new QVBoxLayout(this);
    Label1 = Text(QStringLiteral("LMX Focusing And Calibration Tool"), this, "Label1");
    QFont big = Label1->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.4);
    Label1->setFont(big);
    Label1->setAlignment(Qt::AlignCenter);
    layout->addWidget(Label1);

    // The chart with its read-out and tools, the focus bar beside it.
    Chart1 = new QChart;
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->legend()->hide();
    Chart1->setPlotAreaBackgroundVisible(true);
    Chart1->setPlotAreaBackgroundBrush(Qt::black);
    BottomAxis = new QValueAxis(Chart1);
    LeftAxis = new QValueAxis(Chart1);
    for (QValueAxis *axis : {BottomAxis, LeftAxis}) {
        axis->setGridLineColor(QColor(64, 64, 64));
        axis->setMinorGridLineColor(QColor(40, 40, 40));
    }
    BottomAxis->setLabelFormat(QStringLiteral("%.2f"));
    LeftAxis->setLabelFormat(QStringLiteral("%.0f"));
    // Both axes must belong to the chart before a series can be attached to them, which is why
    // this comes before the loop.
    Chart1->addAxis(BottomAxis, Qt::AlignBottom);
    Chart1->addAxis(LeftAxis, Qt::AlignLeft);
    // Starting ranges only, so that the empty chart has a usable scale. FitAxes and the other code
    // that scales the axes replace them.
    BottomAxis->setRange(0, 12);
    LeftAxis->setRange(0, 4095);
    // The loop runs one pass beyond the array: indexes below Series.size() fill the curves, and
    // the extra pass makes Series11, the draggable bar. Object names count from 1, so index 0
    // becomes "Series1". Each series has to be added to the chart before its axes are attached,
    // and without the axes its points would not follow the chart's scale.
    for (size_t s = 0; s <= Series.size(); ++s) {
        auto *series = new QLineSeries(Chart1);
        series->setObjectName(QStringLiteral("Series") + QString::number(s + 1));
        Chart1->addSeries(series);
        series->attachAxis(BottomAxis);
        series->attachAxis(LeftAxis);
        if (s < Series.size())
            Series[s] = series;
        else
            Series11 = series;
    }
    Series11->setPen(QPen(QColor(255, 0, 255), 3));
    ChartView = new QChartView(Chart1, this);
    ChartView->setObjectName(QStringLiteral("ChartView"));
    ChartView->setMinimumSize(560, 340);
    // With tracking on, moves are reported even when no button is down, which keeps the X and Y
    // read-out following the pointer.
    ChartView->setMouseTracking(true);
    // A graphics view gets its mouse events through its viewport, so the filter sits there and not
    // on the view. It is installed after ChartView is assigned because eventFilter dereferences
    // that pointer.
    ChartView->viewport()->installEventFilter(this);

    auto *tools = new QHBoxLayout;
    Xpos = Text(QStringLiteral("X:"), this, "Xpos");
    Ypos = Text(QStringLiteral("Y:"), this, "Ypos");
    Xpos->setMinimumWidth(90);
    Ypos->setMinimumWidth(90);
    AutoScaleCB = new QCheckBox(QStringLiteral("Autoscale"), this);
    AutoScaleCB->setObjectName(QStringLiteral("AutoScaleCB"));
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("Chart..."));
    SpeedButton1->setToolTip(QStringLiteral("Edit chart characteristics..."));
    tools->addWidget(Xpos);
    tools->addWidget(Ypos);
    tools->addStretch(1);
    tools->addWidget(AutoScaleCB);
    tools->addWidget(SpeedButton1);

    auto *chartColumn = new QVBoxLayout;
    chartColumn->addLayout(tools);
    chartColumn->addWidget(ChartView, 1);

    auto *focusColumn = new QVBoxLayout;
    focusColumn->addWidget(Text(QStringLiteral("Focus Height:"), this, "Label3"), 0, Qt::AlignHCenter);
    FocusPositionBar = new QScrollBar(Qt::Vertical, this);
    FocusPositionBar->setObjectName(QStringLiteral("FocusPositionBar"));
    FocusPositionBar->setSingleStep(100);
    FocusPositionBar->setPageStep(1000);
    // An empty range pins the bar at 0 until a real travel range is set.
    FocusPositionBar->setRange(0, 0);
    focusColumn->addWidget(FocusPositionBar, 1, Qt::AlignHCenter);
    DesiredFocusPositionTxt = Text(QStringLiteral("0000 um"), this, "DesiredFocusPositionTxt");
    DesiredFocusPositionTxt->setMinimumWidth(70);
    DesiredFocusPositionTxt->setAlignment(Qt::AlignCenter);
    focusColumn->addWidget(DesiredFocusPositionTxt, 0, Qt::AlignHCenter);

    // The panel on the right: read-out, PMT, discriminator, cell, scan limits, steps.
    auto *panel = new QGridLayout;
    // Counts the grid rows. Items that share a row pass plain row, and the last one on it uses
    // row++, so a control inserted in the middle must keep that pattern or two rows will overlap.
    int row = 0;
    Label2 = Text(QString(), this, "Label2");
    panel->addWidget(Label2, row++, 0, 1, 3);
    DVMTxt = Text(QString(), this, "DVMTxt");
    DVMTxt->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    DVMTxt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    DVMTxt->setStyleSheet(QStringLiteral("background: black; color: lime;"));
    QFont dvm = DVMTxt->font();
    dvm.setPointSizeF(dvm.pointSizeF() * 2.2);
    dvm.setBold(true);
    DVMTxt->setFont(dvm);
    DVMTxt->setMinimumWidth(180);
    panel->addWidget(DVMTxt, row++, 0, 1, 3);

    PMTCntl = new QCheckBox(QStringLiteral("PMT On/Off"), this);
    PMTCntl->setObjectName(QStringLiteral("PMTCntl"));
    panel->addWidget(PMTCntl, row++, 0, 1, 3);
    panel->addWidget(Text(QStringLiteral("PMT Voltage:"), this, "Label4"), row, 0);
    VTxt = Text(QStringLiteral("0"), this, "VTxt");
    VTxt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    panel->addWidget(VTxt, row, 1);
    panel->addWidget(Text(QStringLiteral("%"), this, "Label5"), row++, 2);
    PMTVoltage = new QSlider(Qt::Horizontal, this);
    PMTVoltage->setObjectName(QStringLiteral("PMTVoltage"));
    // The slider runs from 0 to 4095 while VTxt beside it is labelled in percent, so the slider
    // value needs converting before it is shown there.
    PMTVoltage->setRange(0, 4095);
    PMTVoltage->setTickInterval(100);
    PMTVoltage->setTickPosition(QSlider::TicksBelow);
    PMTVoltage->setValue(0);
    panel->addWidget(PMTVoltage, row++, 0, 1, 3);
    panel->addWidget(Text(QStringLiteral("Intensity discriminator"), this, "Label6"), row, 0, 1, 2);
    DiscTxt = Text(QString(), this, "DiscTxt");
    DiscTxt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    panel->addWidget(DiscTxt, row++, 2);

    auto *cellBox = new QGroupBox(QStringLiteral("Calibration Cell Location"), this);
    cellBox->setObjectName(QStringLiteral("CellBox"));
    auto *cellGrid = new QGridLayout(cellBox);
    CellSelector = new QComboBox(cellBox);
    CellSelector->setObjectName(QStringLiteral("CellSelector"));
    ChannelSelector = new QComboBox(cellBox);
    ChannelSelector->setObjectName(QStringLiteral("ChannelSelector"));
    // The filter is what limits both selectors to picking from the list; see the first branch of
    // eventFilter.
    for (QComboBox *box : {CellSelector, ChannelSelector}) {
        box->installEventFilter(this);
        box->setMinimumWidth(60);
    }
    cellGrid->addWidget(Text(QStringLiteral("Cell:"), cellBox, "Label7"), 0, 0);
    cellGrid->addWidget(CellSelector, 0, 1);
    cellGrid->addWidget(Text(QStringLiteral("Channel:"), cellBox, "Label8"), 0, 2);
    cellGrid->addWidget(ChannelSelector, 0, 3);
    panel->addWidget(cellBox, row++, 0, 1, 3);

    // The names run from the outside in: EndScanEdit holds the inner radius and StartScanEdit the
    // outer one. Swapping them by label would reverse the scan limits.
    EndScanEdit = new QLineEdit(this);
    EndScanEdit->setObjectName(QStringLiteral("EndScanEdit"));
    StartScanEdit = new QLineEdit(this);
    StartScanEdit->setObjectName(QStringLiteral("StartScanEdit"));
    panel->addWidget(Text(QStringLiteral("Inner Radius (cm)"), this, "Label9"), row, 0, 1, 2);
    panel->addWidget(EndScanEdit, row++, 2);
    panel->addWidget(Text(QStringLiteral("Outer Radius (cm)"), this, "Label10"), row, 0, 1, 2);
    panel->addWidget(StartScanEdit, row++, 2);

    RadialStepSize = new QComboBox(this);
    RadialStepSize->setObjectName(QStringLiteral("RadialStepSize"));
    RadialStepSize->addItems({QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("20")});
    // For a list that can't be edited, setCurrentText selects the matching entry and does nothing
    // if there is none, so the default must be one of the items added above.
    RadialStepSize->setCurrentText(QStringLiteral("20"));
    FocusStepSize = new QComboBox(this);
    FocusStepSize->setObjectName(QStringLiteral("FocusStepSize"));
    for (const char *s : {"1", "5", "10", "20", "50", "100", "250", "500", "1000"})
        FocusStepSize->addItem(QLatin1String(s));
    FocusStepSize->setCurrentText(QStringLiteral("100"));
    panel->addWidget(Text(QStringLiteral("Radial Step Size (um)"), this, "Label11"), row, 0, 1, 2);
    panel->addWidget(RadialStepSize, row++, 2);
    panel->addWidget(Text(QStringLiteral("Focus Step Size (um)"), this, "Label12"), row, 0, 1, 2);
    panel->addWidget(FocusStepSize, row++, 2);
    // By now row is one past the last control. Letting this empty row take the spare height keeps
    // the controls packed at the top.
    panel->setRowStretch(row, 1);
    panel->setColumnStretch(1, 1);

    auto *middle = new QHBoxLayout;
    middle->addLayout(chartColumn, 1);
    middle->addLayout(focusColumn);
    middle->addLayout(panel);
    layout->addLayout(middle, 1);

    // The radial bar under the chart.
    auto *radial = new QHBoxLayout;
    radial->addWidget(Text(QStringLiteral("Radial Position:"), this, "Label13"));
    RadialPositionBar = new QScrollBar(Qt::Horizontal, this);
    RadialPositionBar->setObjectName(QStringLiteral("RadialPositionBar"));
    RadialPositionBar->setSingleStep(50);
    RadialPositionBar->setPageStep(1000);
    RadialPositionBar->setRange(0, 0);
    radial->addWidget(RadialPositionBar, 1);
    DesiredRadialPositionTxt = Text(QStringLiteral("0.000 cm"), this, "DesiredRadialPositionTxt");
    DesiredRadialPositionTxt->setMinimumWidth(80);
    radial->addWidget(DesiredRadialPositionTxt);
    layout->addLayout(radial);

    // Buttons and messages.
    auto *bottom = new QHBoxLayout;
    auto *buttons = new QGridLayout;
    // Takes the member pointer by reference so that the new button lands in the member itself. The
    // object name matters as well, because DisableControlsExcept picks out the control to keep by
    // comparing names.
    auto button = [this](QPushButton *&b, const char *name, const QString &caption) {
        b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
    };
    button(RealTime, "RealTime", QStringLiteral("Intensity display"));
    button(VertScan, "VertScan", QStringLiteral("Focus Scan"));
    button(RadialScan, "RadialScan", QStringLiteral("Radial Scan"));
    button(AutoFocus, "AutoFocus", QStringLiteral("Auto Focus"));
    button(SaveFocus, "SaveFocus", QStringLiteral("Save Focus "));
    button(RadialCalBtn, "RadialCalBtn", QStringLiteral("Save Radial Cal"));
    RadialCalBtn->setToolTip(QStringLiteral("Save the calibration point based on the radial scan"));
    button(Button1, "Button1", QStringLiteral("Manual Radial Cal "));
    Button1->setToolTip(QStringLiteral("Move radial  position to center of strip, then press this button"));
    button(CurrentSettings, "CurrentSettings", QStringLiteral("Current Settings"));
    button(HelpBtn, "HelpBtn", QStringLiteral("Help"));
    DisplayDerivative = new QCheckBox(QStringLiteral("Radial Scan Derivative"), this);
    DisplayDerivative->setObjectName(QStringLiteral("DisplayDerivative"));
    buttons->addWidget(RealTime, 0, 0);
    buttons->addWidget(VertScan, 0, 1);
    buttons->addWidget(RadialScan, 0, 2);
    buttons->addWidget(AutoFocus, 0, 3);
    buttons->addWidget(SaveFocus, 1, 0);
    buttons->addWidget(RadialCalBtn, 1, 1);
    buttons->addWidget(Button1, 1, 2);
    buttons->addWidget(CurrentSettings, 1, 3);
    buttons->addWidget(DisplayDerivative, 2, 0, 1, 2);
    buttons->addWidget(HelpBtn, 2, 3);
    bottom->addLayout(buttons);
    FocusMessages = new QPlainTextEdit(this);
    FocusMessages->setObjectName(QStringLiteral("FocusMessages"));
    FocusMessages->setReadOnly(true);
    FocusMessages->setLineWrapMode(QPlainTextEdit::NoWrap);
    FocusMessages->setMinimumWidth(300);
    FocusMessages->setMaximumHeight(110);
    bottom->addWidget(FocusMessages, 1);
    layout->addLayout(bottom);

    DVMTimer = new QTimer(this);
    DVMTimer->setObjectName(QStringLiteral("DVMTimer"));
    // Ten ticks a second once running. The timer is only configured here, not started.
    DVMTimer->setInterval(100);

    connect(DVMTimer, &QTimer::timeout, this, &TFocusSys::DVMTimerTimer);
    connect(RealTime, &QPushButton::clicked, this, &TFocusSys::RealTimeClick);
    // The clicked signal comes from the user, not from setChecked, so code can set the box without
    // running the handler. The slider and the two bars below use valueChanged, which also fires
    // when code changes the value.
    connect(PMTCntl, &QCheckBox::clicked, this, &TFocusSys::PMTCntlClick);
    connect(PMTVoltage, &QSlider::valueChanged, this, &TFocusSys::PMTVoltageChange);
    connect(FocusPositionBar, &QScrollBar::valueChanged, this, &TFocusSys::FocusPositionBarChange);
    connect(RadialPositionBar, &QScrollBar::valueChanged, this, &TFocusSys::RadialPositionBarChange);
    // A step or page of a bar moves once its value is set; a drag moves when the thumb is let go.
    connect(FocusPositionBar, &QScrollBar::actionTriggered, this, [this](int action) {
        if (action == QAbstractSlider::SliderMove)
            return;
        QMetaObject::invokeMethod(
            this, [this] { MoveToFocusPosition(ScrollEnd, FocusPositionBar->value()); }, Qt::QueuedConnection);
    });
    // The slider moves skipped above end up here, giving one move at the final value instead of
    // one for each position passed during a drag.
    connect(FocusPositionBar, &QScrollBar::sliderReleased, this,
            [this] { MoveToFocusPosition(ScrollEnd, FocusPositionBar->value()); });
    // Same scheme as the focus bar: queue the move for steps and pages, skip slider moves, and let
    // the release below finish a drag.
    connect(RadialPositionBar, &QScrollBar::actionTriggered, this, [this](int action) {
        if (action == QAbstractSlider::SliderMove)
            return;
        QMetaObject::invokeMethod(
            this, [this] { MoveToRadialPosition(ScrollEnd, RadialPositionBar->value()); }, Qt::QueuedConnection);
    });
    connect(RadialPositionBar, &QScrollBar::sliderReleased, this,
            [this] { MoveToRadialPosition(ScrollEnd, RadialPositionBar->value()); });
    // The activated signal fires only on a user's choice, including choosing the current entry
    // again, so filling or setting these lists from code does not run the handlers.
    connect(RadialStepSize, &QComboBox::activated, this, &TFocusSys::RadialStepSizeChange);
    connect(FocusStepSize, &QComboBox::activated, this, &TFocusSys::FocusStepSizeChange);
    connect(CellSelector, &QComboBox::activated, this, &TFocusSys::CellSelectorSelect);
    connect(ChannelSelector, &QComboBox::activated, this, &TFocusSys::ChannelSelectorSelect);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFocusSys::SpeedButton1Click);
    connect(HelpBtn, &QPushButton::clicked, this, &TFocusSys::HelpBtnClick);
    connect(VertScan, &QPushButton::clicked, this, &TFocusSys::VertScanClick);
    connect(RadialScan, &QPushButton::clicked, this, &TFocusSys::RadialScanClick);
    connect(SaveFocus, &QPushButton::clicked, this, &TFocusSys::SaveFocusClick);
    connect(RadialCalBtn, &QPushButton::clicked, this, &TFocusSys::RadialCalBtnClick);
    connect(Button1, &QPushButton::clicked, this, &TFocusSys::Button1Click);
    connect(CurrentSettings, &QPushButton::clicked, this, &TFocusSys::CurrentSettingsClick);
    connect(DisplayDerivative, &QCheckBox::clicked, this, &TFocusSys::DisplayDerivativeClick);
    // Fires on Return and also when the field loses focus, so a limit is taken over even if the
    // user simply clicks elsewhere.
    connect(EndScanEdit, &QLineEdit::editingFinished, this, &TFocusSys::EndScanEditExit);
    connect(StartScanEdit, &QLineEdit::editingFinished, this, &TFocusSys::StartScanEditExit);
    connect(AutoFocus, &QPushButton::clicked, this, &TFocusSys::AutoFocusClick);
    resize(1180, 720);
}

// --- Discriminator and chart ---

void TFocusSys::ShowDiscriminator()
{
    // Reads the stored level back rather than taking it from the bar, so a new level has to be
    // stored before this is called.
    DiscTxt->setText(Fixed(RegistryDiscriminator(), 0, 1));
}

void TFocusSys::PlaceDiscriminator(double level, double right)
{
    const double left = std::min(BottomAxis->min(), right);
    Series11->replace(QList<QPointF>{QPointF(left, level), QPointF(right, level)});
}

// Converts axis values to viewport pixels through chart and scene coordinates, the reverse of the
// path in Chart1MouseMove. It lets a press be compared with the bar in pixels.
QPointF TFocusSys::ViewPoint(QPointF value) const
{
    const QPointF scene = Chart1->mapToScene(Chart1->mapToPosition(value, Series11));
    return ChartView->mapFromScene(scene);
}

// Starts a drag by remembering the bar in HeldSeries. Other buttons and other series leave the
// state as it was.
void TFocusSys::Chart1ClickSeries(QLineSeries *series, Qt::MouseButton button)
{
    if (series == Series11 && button == Qt::LeftButton)
        HeldSeries = series;
}

// Maps the viewport point back to axis values and updates the read-out on every move, whether or
// not the bar is held.
void TFocusSys::Chart1MouseMove(Qt::MouseButtons buttons, QPointF at)
{
    const QPointF value = Chart1->mapToValue(Chart1->mapFromScene(ChartView->mapToScene(at.toPoint())), Series11);
    Xpos->setText(QStringLiteral("X: ") + Fixed(value.x(), 1, 3));
    Ypos->setText(QStringLiteral("Y: ") + Whole(value.y()));
    // Needs both a held bar and the left button still down, so a HeldSeries left over from a
    // release that never arrived can't make the bar follow a hovering pointer.
    if (HeldSeries == Series11 && (buttons & Qt::LeftButton)) {
        bDiscriminatorChanged = true;
        const double level = value.y();
        // Only the pointer's height counts; the bar is redrawn across the full width of the axis.
        PlaceDiscriminator(level, BottomAxis->max());
        // Store before show: ShowDiscriminator displays the stored level and would otherwise print
        // the previous one.
        StoreDiscriminator(level);
        ShowDiscriminator();
    }
}

void TFocusSys::Chart1MouseUp()
{
    HeldSeries = nullptr;
}

// Returning true swallows an event and false lets it through to its widget. The two selectors are
// handled first, then mouse events on the chart's viewport, and whatever is left goes to QDialog.
bool TFocusSys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == CellSelector || watched == ChannelSelector) {
        // The selectors change only by picking from their lists; Tab still moves on.
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // A swallowed key reaches neither the selector nor the dialog, so arrows and typed
            // letters can't change the cell or channel.
            return key != Qt::Key_Tab && key != Qt::Key_Backtab;
        }
        // The wheel would change a closed combo box when the pointer merely passes over it. Other
        // events, mouse presses among them, go through so the list can open.
        return event->type() == QEvent::Wheel;
    }
    if (watched != ChartView->viewport())
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        // After ClearSeries the bar has no points, so there is nothing to grab until
        // PlaceDiscriminator has drawn it again.
        if (Series11->count() >= 2) {
            const QPointF a = ViewPoint(Series11->at(0)), b = ViewPoint(Series11->at(1));
            const QPointF p = e->position();
            // Tested in pixels, so the grip is equally wide at any axis scale. One end's height is
            // enough because the bar is level. For a bar at y 200 from x 60 to 500, a press counts
            // from y 194 to 206 and x 54 to 506.
            if (std::abs(p.y() - a.y()) <= GrabDistance && p.x() >= std::min(a.x(), b.x()) - GrabDistance &&
                p.x() <= std::max(a.x(), b.x()) + GrabDistance)
                Chart1ClickSeries(Series11, e->button());
        }
        // While the bar is held the press is kept from the chart view, which therefore does not
        // act on the same drag. A press that missed goes on to it as usual.
        return HeldSeries != nullptr;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        Chart1MouseMove(e->buttons(), e->position());
        return HeldSeries != nullptr;
    }
    case QEvent::MouseButtonRelease:
        // The release of any button ends the drag. Without a held bar the event falls through to
        // the default handling.
        if (HeldSeries) {
            Chart1MouseUp();
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TFocusSys::SpeedButton1Click()
{
    // The timer is paused while the editor is open, so DVMTimerTimer doesn't run while the chart
    // is being edited. Its earlier state is remembered because the editor can also be opened with
    // the timer stopped.
    const bool running = DVMTimer->isActive();
    DVMTimer->stop();
    TChartEditor editor(Chart1, this);
    TPrompt::Current().Exec(&editor);
    // Restarts only what was running before, and not if FClosed is set by the time the editor
    // returns.
    if (running && !FClosed)
        DVMTimer->start();
}

// Keeps a single help window: a second click brings the existing one to the front instead of
// opening another. The window has this dialog as its parent and goes with it unless DeleteHelp
// removes it sooner.
void TFocusSys::HelpBtnClick()
{
    if (AlignHelp) {
        AlignHelp->show();
        AlignHelp->raise();
        AlignHelp->activateWindow();
        return;
    }
    AlignHelp = new TAlignHelp(this);
    TPrompt::Current().Show(AlignHelp);
}

void TFocusSys::DeleteHelp()
{
    // Deleting a null pointer does nothing, so this may be called when help was never opened. The
    // reset below makes the next HelpBtnClick build a new window.
    delete AlignHelp;
    AlignHelp = nullptr;
}

// Removes the points but keeps the series objects, their pens and their axes. The discriminator
// bar is emptied too and stays invisible until PlaceDiscriminator is called again.
void TFocusSys::ClearSeries()
{
    for (QLineSeries *s : Series)
        s->clear();
    Series11->clear();
}

// Both axes "automatic": the range of what the curves hold.
void TFocusSys::FitAxes(bool fitBottom, bool fitLeft)
{
    // The limits start inverted, so the first point sets both ends. If they are still inverted
    // after the loop there were no points, and the axes keep their present ranges.
    double xMin = std::numeric_limits<double>::max(), xMax = std::numeric_limits<double>::lowest();
    double yMin = xMin, yMax = xMax;
    for (QLineSeries *s : Series) {
        for (const QPointF &p : s->points()) {
            xMin = std::min(xMin, p.x());
            xMax = std::max(xMax, p.x());
            yMin = std::min(yMin, p.y());
            yMax = std::max(yMax, p.y());
        }
    }
    if (xMin > xMax)
        return;
    // A single x value would give an axis of zero width, so it is widened by 1: points all at 6.5
    // give 6.5 to 7.5.
    if (fitBottom)
        BottomAxis->setRange(xMin, xMax > xMin ? xMax : xMin + 1);
    if (fitLeft) {
        // The bar counts towards the height, so it stays in view even when it lies above or below
        // the curves. Its ends are left out of the width because they come from an earlier axis
        // range and would keep the axis from shrinking.
        for (const QPointF &p : Series11->points()) {
            yMin = std::min(yMin, p.y());
            yMax = std::max(yMax, p.y());
        }
        // Adds 5 percent of the span at each end, and at least 1. Values from 100 to 900 get a
        // margin of 40 and the range 60 to 940; a flat curve at 500 gets 499 to 501 rather than an
        // empty range. The axis then adjusts this to round tick values.
        const double margin = std::max(1.0, (yMax - yMin) * 0.05);
        LeftAxis->setRange(yMin - margin, yMax + margin);
        LeftAxis->applyNiceNumbers();
    }
}

void TFocusSys::SetCaption(QPushButton *button, const QString &text)
{
    button->setText(text);
}

void TFocusSys::AddMessage(const QString &line)
{
    FocusMessages->appendPlainText(line);
}

// Undoes DisableControlsExcept and must list the same twelve controls, or one disabled there would
// stay disabled. Controls outside the list, such as the PMT controls, the step sizes, Button1 and
// HelpBtn, are touched by neither method.
void TFocusSys::EnableControls()
{
    for (QWidget *w : std::initializer_list<QWidget *>{FocusPositionBar, RadialPositionBar, CellSelector,
                                                        ChannelSelector, EndScanEdit, StartScanEdit, RealTime,
                                                        VertScan, RadialScan, AutoFocus, SaveFocus, RadialCalBtn})
        w->setEnabled(true);
}

// Leaves just the control with this object name enabled, for example "VertScan" for the focus scan
// button. The comparison is exact and case-sensitive, so a name that matches none of the twelve
// disables them all. The control named is switched on even if it was off before.
void TFocusSys::DisableControlsExcept(const QString &name)
{
    for (QWidget *w : std::initializer_list<QWidget *>{FocusPositionBar, RadialPositionBar, CellSelector,
                                                        ChannelSelector, EndScanEdit, StartScanEdit, RealTime,
                                                        VertScan, RadialScan, AutoFocus, SaveFocus, RadialCalBtn})
        w->setEnabled(w->objectName() == name);
}

/*
 * Sets each cell's photomultiplier voltage and gain, and shows the resulting signal live. Rows
 * hold percent and gain as text; ApplyRow turns a row into detector settings, while a timer visits
 * the checked channels in turn, waits for the carriage to reach each centre and stores the signal
 * as a bar. A changed row, channel choice or chart mode restarts the measurement with empty bars.
 * The cells' stored settings change only when OK writes the filled rows. Initialising silences
 * handlers while code fills the controls, and rows must exist before gains are loaded into them.
 */
#include "acquisition/Cellgainform.h"

#include "acquisition/Dataatposition.h"
#include "acquisition/Fluorescencesystem.h"
#include "acquisition/Magnetangle.h"
#include "acquisition/Opticalsystems.h"
#include "core/ChartEditor.h"
#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/Numberedit.h"
#include "core/Options.h"
#include "core/Prompt.h"
#include "core/SystemNumbers.h"
#include "core/Utility.h"
#include "instrument/ADSetting.h"
#include "instrument/Adboard.h"
#include "instrument/Machine.h"
#include "instrument/Signalsimulator.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"
#include "setup/Celldata.h"
#include "setup/Channeldata.h"
#include "setup/Experiment.h"
#include "setup/Rotordata.h"
#include "setup/Samplesform.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStackedBarSeries>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace {
// The one optical system this window sets and measures; settings, readings and simulator calls
// below all pass it.
constexpr int System = TSystem::Fluorescence;
// The board library's +-1 V bipolar input range, which the stored settings carry.
constexpr int BipolarOneVolt = 4;
// Both styles name palette roles rather than fixed colours, so the rows keep to the desktop's
// theme.
const QString GreyRow = QStringLiteral("background-color: palette(button);");
const QString LitRow = QStringLiteral("background-color: palette(base);");
} // namespace

// The bar chart with the error bars drawn over it: per bar a whisker of the
// bar's error each way from its top.
class TBarChartView : public QChartView
{
public:
    using QChartView::QChartView;
    // Replaced by Plot with each redraw; a bar's place in the list is also its position on the
    // category axis.
    QList<TGainBar> Bars;

protected:
    // Runs at each repaint and maps the values anew, so the whiskers stay on their bars after a
    // resize or a change of the axis range.
    void drawForeground(QPainter *painter, const QRectF &rect) override
    {
        QChartView::drawForeground(painter, rect);
        const QList<QAbstractSeries *> series = chart()->series();
        // The mapping from values to pixels needs a series to take the axes from.
        if (series.isEmpty())
            return;
        painter->save();
        painter->setPen(QPen(Qt::white, 1.5));
        for (qsizetype i = 0; i < Bars.size(); ++i) {
            const TGainBar &bar = Bars[i];
            // Bars not yet measured and bars in the signal-to-noise view have an error of 0 and
            // get no whisker.
            if (bar.Error <= 0)
                continue;
            const double x = double(i);
            // A bar of 2000 with an error of 50 gets a whisker from 2050 down to 1950, with a
            // short cross line at each end.
            const QPointF top = chart()->mapToScene(chart()->mapToPosition({x, bar.Value + bar.Error}, series[0]));
            const QPointF low = chart()->mapToScene(chart()->mapToPosition({x, bar.Value - bar.Error}, series[0]));
            painter->drawLine(top, low);
            painter->drawLine(top - QPointF(4, 0), top + QPointF(4, 0));
            painter->drawLine(low - QPointF(4, 0), low + QPointF(4, 0));
        }
        painter->restore();
    }
};

// ---------------------------------------------------------------- tables

int TSetCellGainFrm::CountOfPercent(int percent)
{
    // Integer arithmetic, rounded down: 50 gives 204750 / 100 = 2047, and 100 gives the full scale
    // of 4095.
    return percent * 4095 / 100;
}

QString TSetCellGainFrm::PercentText(int count)
{
    // Rounding undoes the truncation of CountOfPercent: 2047 is 49.99 % and reads as 50, so a
    // stored percentage comes back unchanged.
    return QString::number(std::lround(count * 100.0 / 4095.0));
}

int TSetCellGainFrm::BarPosition(int count)
{
    // Rounding up also brings back the percentage a count was made from, 2047 giving 50. Any other
    // count moves to the next whole percent: 2060 is 50.3 % and gives 51.
    return static_cast<int>(std::ceil(count * 100.0 / 4095.0));
}

// Compares text, not numbers, so "01" or a padded "1 " does not pass; callers trim the text first.
bool TSetCellGainFrm::IsValidGain(const QString &text)
{
    return text == QLatin1String("1") || text == QLatin1String("2") || text == QLatin1String("4") ||
           text == QLatin1String("8");
}

// Above 4000 a signal is close to full scale, below 200 it is weak; 4000 and 200 themselves are
// still green. The colours must equal those of the chart's three bar sets, because Plot finds a
// bar's set by comparing colours.
QColor TSetCellGainFrm::BarColour(double value, bool signalToNoise)
{
    if (!signalToNoise && value > 4000)
        return Qt::red;
    if (!signalToNoise && value < 200)
        return Qt::blue;
    return QColor(0, 255, 0); // lime
}

// Lays the channels out cell after cell, the same order BarIndex counts in. With channel counts 2
// and 3, bars 0 and 1 belong to cell 1 and bars 2 to 4 to cell 2.
QList<TGainBar> TSetCellGainFrm::Bars(const QList<int> &channelCounts, const std::vector<double> &values,
                                      const std::vector<double> &errors, bool signalToNoise)
{
    QList<TGainBar> bars;
    for (qsizetype c = 0; c < channelCounts.size(); ++c)
        for (int h = 0; h < channelCounts[c]; ++h) {
            const size_t index = static_cast<size_t>(bars.size());
            TGainBar bar;
            bar.Label = QString::number(c + 1) + Utility::CellIndexToLetter(h);
            bar.X = double(index + 1);
            // A set-up with more channels than values measured shows the extra bars as zero.
            bar.Value = index < values.size() ? values[index] : 0.0;
            bar.Error = index < errors.size() ? errors[index] : 0.0;
            bar.Colour = BarColour(bar.Value, signalToNoise);
            bars << bar;
        }
    return bars;
}

bool TSetCellGainFrm::CanMeasure()
{
    // The main window's "angle known": the rotor spins and the determination
    // holds (its taking note of the result leaves that set); not while the
    // engine is using the positioner.
    const TMagnetAngle *engine = ProgramMagnetAngle();
    return Machine && Machine->bRotorSpinning && engine && engine->bAngleChecked && !engine->bBusy;
}

// ---------------------------------------------------------------- the window

TSetCellGainFrm::TSetCellGainFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SetCellGainFrm"));
    setWindowTitle(QStringLiteral("Set cell gains"));
    // The window deletes itself once closed, so it has to be created with new, and the handlers
    // that close it do so as their last step.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags((windowFlags() | Qt::Dialog) & ~Qt::WindowContextHelpButtonHint);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TSetCellGainFrm::Timer1Timer);

    // The rows: cells 1 to 4 in the first column, 5 to 8 in the second, and
    // so on for a rotor of more holes. Past three columns the rows scroll
    // sideways, so that the chart keeps its room.
    auto *columns = new QWidget;
    FRows = new QHBoxLayout(columns);
    FRows->setContentsMargins(0, 0, 0, 0);
    FRows->setSpacing(16);
    // The stretch stays last: MakeRows inserts each new column in front of it, which keeps the
    // columns to the left.
    FRows->addStretch();
    RowsArea = new QScrollArea(this);
    RowsArea->setObjectName(QStringLiteral("RowsArea"));
    RowsArea->setFrameShape(QFrame::NoFrame);
    RowsArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RowsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    RowsArea->setWidgetResizable(true);
    RowsArea->setWidget(columns);
    // Makes at least MinRows rows, with or without a rotor. InitRows adds more at the first
    // showing if the set-up has grown by then.
    MakeRows(std::max(int(MinRows), TheRotorData ? TheRotorData->GetNumberOfCells() : 0));

    // The selected row's voltage and gain.
    VBar = new QSlider(Qt::Vertical, this);
    VBar->setObjectName(QStringLiteral("VBar"));
    VBar->setRange(0, 100);
    VBar->setTickInterval(10);
    VBar->setTickPosition(QSlider::TicksRight);
    // Set before the signal is connected, so that the starting value does not reach VBarChange.
    VBar->setValue(100);
    VBar->setMinimumHeight(130);
    connect(VBar, &QSlider::valueChanged, this, &TSetCellGainFrm::VBarChange);
    PGABox = new QComboBox(this);
    PGABox->setObjectName(QStringLiteral("PGABox"));
    // Filling an empty box selects its first entry, which is why the handler is connected only
    // afterwards.
    PGABox->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("8")});
    connect(PGABox, &QComboBox::currentIndexChanged, this, &TSetCellGainFrm::PGABoxChange);
    BitBtn3 = new QPushButton(QStringLiteral("All gains same"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    connect(BitBtn3, &QPushButton::clicked, this, &TSetCellGainFrm::BitBtn3Click);
    auto *voltageLabel = new QLabel(QStringLiteral("Voltage"), this);
    voltageLabel->setObjectName(QStringLiteral("StaticText3"));
    auto *gainLabel = new QLabel(QStringLiteral("Gain"), this);
    gainLabel->setObjectName(QStringLiteral("StaticText1"));
    auto *controls = new QGridLayout;
    controls->addWidget(voltageLabel, 0, 0, Qt::AlignHCenter);
    controls->addWidget(VBar, 1, 0, 3, 1, Qt::AlignHCenter);
    controls->addWidget(gainLabel, 0, 1);
    controls->addWidget(PGABox, 1, 1);
    controls->addWidget(BitBtn3, 2, 1);
    controls->setRowStretch(3, 1);

    auto *top = new QHBoxLayout;
    top->addWidget(RowsArea, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(controls);
    top->addStretch();

    // Gains of an earlier experiment.
    auto *previous = new QLabel(QStringLiteral("From previous experiment\nSelect experiment to load gains"), this);
    auto *listTitle = new QLabel(QStringLiteral("Experiment Date          Experiment name"), this);
    listTitle->setObjectName(QStringLiteral("StaticText4"));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setMinimumHeight(90);
    connect(ListBox1, &QListWidget::itemClicked, this, &TSetCellGainFrm::ListBox1Click);

    AllCB = new QCheckBox(QStringLiteral("Scan all cells at all gains"), this);
    AllCB->setObjectName(QStringLiteral("AllCB"));
    // The click signal is used and not the toggle, so setting the box in code does not write the
    // option back.
    connect(AllCB, &QCheckBox::clicked, this, &TSetCellGainFrm::AllCBClick);

    // Which channels the chart measures.
    ViewNum = new QSpinBox(this);
    ViewNum->setObjectName(QStringLiteral("ViewNum"));
    ViewNum->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    // Only the arrows are meant to be seen: the box is narrow and its own number transparent,
    // because ViewNumTxt beside it can also say "All".
    ViewNum->setFixedWidth(20);
    ViewNum->setStyleSheet(QStringLiteral("QSpinBox { color: transparent; }"));
    connect(ViewNum, &QSpinBox::valueChanged, this, &TSetCellGainFrm::ViewNumClick);
    ViewNumTxt = new QLabel(QStringLiteral("1"), this);
    ViewNumTxt->setObjectName(QStringLiteral("ViewNumTxt"));
    ViewNumTxt->setMinimumWidth(28);
    ViewNumTxt->setFrameShape(QFrame::StyledPanel);
    BitBtn2 = new QPushButton(QStringLiteral("Select"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    connect(BitBtn2, &QPushButton::clicked, this, &TSetCellGainFrm::BitBtn2Click);
    auto *view = new QHBoxLayout;
    view->addWidget(new QLabel(QStringLiteral("Signal\nView cell signal for: "), this));
    view->addWidget(ViewNumTxt);
    view->addWidget(ViewNum);
    view->addWidget(BitBtn2);
    view->addStretch();

    CloseBtn = new QPushButton(QStringLiteral("OK"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CloseBtn->setDefault(true);
    connect(CloseBtn, &QPushButton::clicked, this, &TSetCellGainFrm::CloseBtnClick);
    BitBtn1 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    connect(BitBtn1, &QPushButton::clicked, this, &TSetCellGainFrm::BitBtn1Click);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CloseBtn);
    buttons->addWidget(BitBtn1);

    auto *left = new QVBoxLayout;
    left->addLayout(top);
    left->addWidget(previous);
    left->addWidget(listTitle);
    left->addWidget(ListBox1, 1);
    left->addWidget(AllCB);
    left->addLayout(view);
    left->addLayout(buttons);

    // The chart panel.
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Chart1 = new QChart;
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setTitle(QStringLiteral("Intensity at channel center"));
    Chart1->legend()->hide();
    Chart1->setPlotAreaBackgroundBrush(Qt::black);
    Chart1->setPlotAreaBackgroundVisible(true);
    auto *series = new QStackedBarSeries;
    series->setObjectName(QStringLiteral("Series1"));
    series->setBarWidth(0.9);
    // One bar set per colour, since a set has a single colour. Plot gives a bar's value to one set
    // and 0 to the other two, so the stack is as high as the value.
    for (const QColor &c : {QColor(0, 255, 0), QColor(Qt::red), QColor(Qt::blue)}) {
        auto *set = new QBarSet(QString());
        set->setColor(c);
        set->setBorderColor(c);
        series->append(set);
        FSets << set;
    }
    // The series has to be in the chart before the axes can be attached to it.
    Chart1->addSeries(series);
    auto *bottom = new QBarCategoryAxis;
    bottom->setTruncateLabels(false);
    Chart1->addAxis(bottom, Qt::AlignBottom);
    // Kept as the full-size font, from which FitBarLabels starts each time it fits the labels.
    FLabelFont = bottom->labelsFont();
    series->attachAxis(bottom);
    auto *leftAxis = new QValueAxis;
    leftAxis->setRange(0, 4096);
    leftAxis->setTickCount(5);
    leftAxis->setLabelFormat(QStringLiteral("%.0f"));
    Chart1->addAxis(leftAxis, Qt::AlignLeft);
    series->attachAxis(leftAxis);
    ChartView = new TBarChartView(Chart1, Panel1);
    ChartView->setObjectName(QStringLiteral("ChartView1"));
    ChartView->setRenderHint(QPainter::Antialiasing);
    ChartView->setMinimumSize(520, 380);
    ChartEditBtn = new QToolButton(Panel1);
    ChartEditBtn->setObjectName(QStringLiteral("ChartEditBtn"));
    ChartEditBtn->setText(QStringLiteral("..."));
    ChartEditBtn->setToolTip(QStringLiteral("Edit chart characteristics..."));
    connect(ChartEditBtn, &QToolButton::clicked, this, &TSetCellGainFrm::ChartEditBtnClick);
    IntS2NCB = new QCheckBox(QStringLiteral("View S/N"), Panel1);
    IntS2NCB->setObjectName(QStringLiteral("IntS2NCB"));
    connect(IntS2NCB, &QCheckBox::clicked, this, &TSetCellGainFrm::IntS2NCBClick);
    auto *chartTools = new QHBoxLayout;
    chartTools->addWidget(ChartEditBtn);
    chartTools->addStretch();
    chartTools->addWidget(IntS2NCB);
    auto *panel = new QVBoxLayout(Panel1);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addLayout(chartTools);
    panel->addWidget(ChartView, 1);

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(Panel1, 1);

    // The state of the window.
    Reader = new TDataAtPosition(this);
    SelSamp = new TSelSampFrm(this);
    Setting = new ADSetting(this);
    // Stays null without stepping motors; MeasureStep then passes over the channels without
    // measuring.
    Positioner = SteppingMotors ? SteppingMotors->FloPositioner() : nullptr;
    NumberEdit = new TNumberEdit(this);
    SelectReading(0, 0);
    const int bars = TheRotorData ? TheRotorData->TotalChannels() : 0;
    BarValues.assign(static_cast<size_t>(std::max(0, bars)), 0.0);
    BarErrors.assign(BarValues.size(), 0.0);
    ResetMeasurement();
    SelectCellChannels(0);
    ApplyRow(0);
    SelectedRow = 0;
    Timer1->start();
}

TSetCellGainFrm::~TSetCellGainFrm() = default;

// The smaller of holes and rows, so that loops running to this count stay inside the edit lists.
// Without rotor data it is 0.
int TSetCellGainFrm::CellCount() const
{
    // Rows are made at opening and showing; a set-up read in between that
    // has more holes gets its rows at the next showing.
    return TheRotorData ? std::min(TheRotorData->GetNumberOfCells(), int(VoltageEdits.size())) : 0;
}

// Only ever adds rows. Rows already made keep their widgets and texts, and a smaller count changes
// nothing.
void TSetCellGainFrm::MakeRows(int count)
{
    // Whole columns: the rows past the last hole stay disabled.
    count = (count + RowsPerColumn - 1) / RowsPerColumn * RowsPerColumn;
    const int before = int(CellButtons.size());
    for (int r = before; r < count; ++r) {
        if (r % RowsPerColumn == 0) {
            auto *column = new QWidget(RowsArea->widget());
            auto *grid = new QGridLayout(column);
            grid->setContentsMargins(0, 0, 0, 0);
            auto *title = new QLabel(QStringLiteral("Cell"), column);
            if (FColumns.isEmpty())
                title->setObjectName(QStringLiteral("StaticText2"));
            else if (FColumns.size() == 1)
                title->setObjectName(QStringLiteral("StaticText11"));
            grid->addWidget(title, 0, 0);
            grid->addWidget(new QLabel(QStringLiteral("Voltage\n(0 -100%)"), column), 0, 1);
            grid->addWidget(new QLabel(QStringLiteral("Gain\n(x1-8)"), column), 0, 2);
            FRows->insertWidget(int(FColumns.size()), column);
            FColumns << column;
        }
        QWidget *column = FColumns.back();
        auto *grid = static_cast<QGridLayout *>(column->layout());
        auto *button = new QPushButton(QString::number(r + 1), column);
        button->setObjectName(QStringLiteral("C%1").arg(r));
        button->setFixedWidth(32);
        // The row number is captured by value, so each button keeps its own row after the loop has
        // moved on.
        connect(button, &QPushButton::clicked, this, [this, r] { C0Click(r); });
        auto *volts = new QLineEdit(column);
        volts->setObjectName(QStringLiteral("V%1").arg(r));
        auto *gain = new QLineEdit(column);
        gain->setObjectName(QStringLiteral("G%1").arg(r));
        for (QLineEdit *e : {volts, gain}) {
            e->setFixedWidth(56);
            // The window's event filter turns focus and Enter in these edits into V0Enter and
            // V0Exit.
            e->installEventFilter(this);
        }
        TNumberEdit::ShowRange(volts, 0, 100, true);
        gain->setToolTip(QStringLiteral("A gain of 1, 2, 4 or 8"));
        CellButtons << button;
        VoltageEdits << volts;
        GainEdits << gain;
        const int line = 1 + r % RowsPerColumn;
        grid->addWidget(button, line, 0);
        grid->addWidget(volts, line, 1);
        grid->addWidget(gain, line, 2);
    }
    if (int(CellButtons.size()) == before)
        return;
    // All columns take the first one's size, which the width of the area below relies on.
    for (QWidget *column : FColumns)
        column->setFixedSize(FColumns.front()->sizeHint());
    // Wide enough for three columns, high enough for the rows and, when
    // there are more columns, the scroll bar under them.
    const QSize column = FColumns.front()->size();
    const int shown = std::min(int(FColumns.size()), VisibleColumns);
    const int bar = FColumns.size() > VisibleColumns ? RowsArea->horizontalScrollBar()->sizeHint().height() : 0;
    // With five columns and room for three, the area is three column widths and two gaps wide; the
    // scroll bar's height is added so that it does not cover the last row.
    RowsArea->setFixedSize(shown * column.width() + (shown - 1) * FRows->spacing(), column.height() + bar);
}

QList<int> TSetCellGainFrm::ChannelCounts() const
{
    QList<int> counts;
    for (int c = 0; TheRotorData && c < TheRotorData->GetNumberOfCells(); ++c) {
        const CellData *cell = TheRotorData->GetCell(c);
        // A missing cell counts as zero channels but keeps its place, so that the list can be
        // indexed by cell number.
        counts << (cell ? cell->GetNumberOfChannels() : 0);
    }
    return counts;
}

// Adds the channels of the cells before this one: with counts 2, 3 and 2, channel 1 of cell 2 has
// bar 2 + 3 + 1 = 6, all counted from 0.
int TSetCellGainFrm::BarIndex(int cell, int channel) const
{
    const QList<int> counts = ChannelCounts();
    int index = channel;
    for (int c = 0; c < cell && c < counts.size(); ++c)
        index += counts[c];
    return index;
}

// Also tells the event filter whether a widget belongs to the rows at all; -1 means it does not.
int TSetCellGainFrm::RowOf(const QLineEdit *edit) const
{
    for (int r = 0; r < VoltageEdits.size(); ++r)
        if (VoltageEdits[r] == edit || GainEdits[r] == edit)
            return r;
    return -1;
}

bool TSetCellGainFrm::IsVoltageEdit(const QLineEdit *edit) const
{
    // The cast serves only the lookup in a list of non-const pointers; the edit is not changed.
    return VoltageEdits.contains(const_cast<QLineEdit *>(edit));
}

void TSetCellGainFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first showing loads. Hiding and showing the window again must not overwrite what
    // the operator has entered.
    if (FShown)
        return;
    FShown = true;
    // The rows come first, because LoadGains writes into as many rows as exist.
    InitRows();
    FillExperimentList(TheRotorData ? TheRotorData->GetSetupID() : 0);
    LoadGains(Experiment ? Experiment->GetExperimentID() : 0);
    {
        const QSignalBlocker block(AllCB);
        AllCB->setChecked(ProgramFluorescenceSystem() && ProgramFluorescenceSystem()->bAllCells);
    }
    Plot();
    ShowHideChartPanel();
}

void TSetCellGainFrm::InitRows()
{
    Initialising = true;
    MakeRows(TheRotorData ? TheRotorData->GetNumberOfCells() : 0);
    const int cells = CellCount();
    for (int r = 0; r < VoltageEdits.size(); ++r) {
        VoltageEdits[r]->clear();
        GainEdits[r]->clear();
        // Whole columns are made, so the last one may have rows beyond the rotor's holes; these
        // stay visible but disabled.
        const bool used = r < cells;
        for (QWidget *w : {static_cast<QWidget *>(CellButtons[r]), static_cast<QWidget *>(VoltageEdits[r]),
                           static_cast<QWidget *>(GainEdits[r])})
            w->setEnabled(used);
    }
    {
        const QSignalBlocker block(ViewNum);
        // 0 stands for all cells, 1 and up for a single one.
        ViewNum->setRange(0, cells);
        ViewNum->setValue(std::min(1, cells));
    }
    ViewNumTxt->setText(QStringLiteral("1"));
    HighlightRow(0);
    Initialising = false;
}

// Besides the colours this sets SelectedRow, the row that the slider, the gain box and "All gains
// same" work on and from which a new measurement starts.
void TSetCellGainFrm::HighlightRow(int row)
{
    for (int r = 0; r < VoltageEdits.size(); ++r) {
        const bool lit = r == row;
        VoltageEdits[r]->setStyleSheet(lit ? LitRow : GreyRow);
        GainEdits[r]->setStyleSheet(lit ? LitRow : GreyRow);
        CellButtons[r]->setFlat(lit);
    }
    if (row >= 0 && row < CellButtons.size())
        RowsArea->ensureWidgetVisible(CellButtons[row]);
    SelectedRow = row;
}

void TSetCellGainFrm::SelectCellChannels(int row)
{
    if (SelSamp)
        SelSamp->SelectCell(row);
}

void TSetCellGainFrm::FillExperimentList(int setupID)
{
    Initialising = true;
    ListBox1->clear();
    TXLTable *t = XLMTables ? XLMTables->Experiments : nullptr;
    if (t && XLMTables->SetTableFilter(t, QStringLiteral("SetupID = ") + QString::number(setupID))) {
        // No experiment number is expected to be -1, so without an open experiment no entry is
        // preselected.
        const int current = Experiment ? Experiment->GetExperimentID() : -1;
        for (t->First(); !t->Eof(); t->Next()) {
            const int number = t->FieldByName(DBField::Experiment::ExperimentNumber).AsInteger();
            auto *item = new QListWidgetItem(QString::number(number) + QStringLiteral(": ") +
                                                 t->FieldByName(DBField::Experiment::ExperimentDate).AsString() +
                                                 QStringLiteral(" - ") +
                                                 t->FieldByName(DBField::Experiment::ExperimentName).AsString(),
                                             ListBox1);
            // The number travels with the item, so ListBox1Click need not take it out of the
            // displayed text.
            item->setData(Qt::UserRole, number);
            if (number == current)
                ListBox1->setCurrentItem(item);
        }
    }
    // Cleared even when setting it failed: the table is shared, and a filter left behind would
    // hide records from its other users.
    if (t)
        XLMTables->ClearTableFilter(t);
    Initialising = false;
}

void TSetCellGainFrm::LoadGains(int experimentNumber)
{
    // No measuring step may run while the rows are half filled; the timer starts again at the end.
    Timer1->stop();
    Initialising = true;
    struct TRecord {
        int Cell, Wavelength, Voltage, Gain;
    };
    // The records are copied out first, so that the filter can be lifted before the rows are
    // filled.
    QList<TRecord> records;
    TXLTable *t = XLMTables ? XLMTables->FloGains : nullptr;
    if (t && XLMTables->SetTableFilter(t, QStringLiteral("ExperimentID = ") + QString::number(experimentNumber))) {
        for (t->First(); !t->Eof(); t->Next())
            records << TRecord{t->FieldByName(DBField::FloGains::CellNumber).AsInteger(),
                               t->FieldByName(DBField::FloGains::WavelengthIndex).AsInteger(),
                               t->FieldByName(DBField::FloGains::Voltage).AsInteger(),
                               t->FieldByName(DBField::FloGains::Gain).AsInteger()};
    }
    if (t)
        XLMTables->ClearTableFilter(t);
    // The table's key order.
    std::stable_sort(records.begin(), records.end(), [](const TRecord &a, const TRecord &b) {
        return a.Cell != b.Cell ? a.Cell < b.Cell : a.Wavelength < b.Wavelength;
    });
    const int cells = CellCount();
    // An experiment without stored gains shows the settings the set-up's cells hold now.
    if (records.isEmpty()) {
        for (int i = 0; i < cells; ++i) {
            const ADSetting *item = TheRotorData->GetCell(i)->GetGainSettings(System);
            VoltageEdits[i]->setText(item ? PercentText(item->Voltage) : QString());
            GainEdits[i]->setText(item ? QString::number(item->Gain) : QString());
        }
    } else {
        // Rows without a record stay empty rather than keep another experiment's gains.
        for (int i = 0; i < cells; ++i) {
            VoltageEdits[i]->clear();
            GainEdits[i]->clear();
        }
        for (int i = 0; i < cells && i < records.size(); ++i) {
            VoltageEdits[i]->setText(PercentText(records[i].Voltage));
            GainEdits[i]->setText(QString::number(records[i].Gain));
        }
    }
    HighlightRow(0);
    {
        const QSignalBlocker block(ViewNum);
        ViewNum->setValue(std::min(1, cells));
    }
    ViewNumTxt->setText(QStringLiteral("1"));
    Initialising = false;
    // Comes after the flag is lowered and the rows are filled, since it reads the first row's
    // texts.
    ApplyRow(0);
    // Needed besides ApplyRow, which returns before it shows anything when the row is empty.
    ShowRowSettings();
    SelectCellChannels(0);
    ResetMeasurement();
    Timer1->start();
}

// Takes a row from text to detector: percent to counts, then the settings, then the
// photomultiplier if it is still off. It stores nothing in the cell; that is left to
// CloseBtnClick.
void TSetCellGainFrm::ApplyRow(int row)
{
    if (row < 0 || row >= CellCount())
        return;
    // A row the chosen experiment left empty is not applied (nor stored by OK).
    const QString volts = VoltageEdits[row]->text().trimmed();
    const QString gain = GainEdits[row]->text().trimmed();
    if (volts.isEmpty() || gain.isEmpty())
        return;
    Setting->Voltage = CountOfPercent(volts.toInt());
    Setting->Gain = gain.toInt();
    if (OpticalSystems) {
        OpticalSystems->ApplyDetectorSettings(System, Setting);
        // The settings have already been sent at this point, so the photomultiplier comes on with
        // this row's voltage.
        if (!OpticalSystems->IsPMTOn(System))
            OpticalSystems->PMTOnFor(System);
    }
    // The simulator keeps its settings per cell, and a row's number is its cell's index.
    if (TSignalSimulator *simulator = ProgramSignalSimulator(); TestingMode() && simulator) {
        simulator->SetVoltage(row, System, Setting->Voltage);
        simulator->SetGain(row, System, Setting->Gain);
    }
    ShowRowSettings();
    // Bars measured with the old settings no longer apply.
    ResetMeasurement();
}

void TSetCellGainFrm::ShowRowSettings()
{
    // Without the flag, moving the slider would call VBarChange, which writes the row and applies
    // it, ending up here again.
    Initialising = true;
    VBar->setValue(BarPosition(Setting->Voltage));
    const int index = PGABox->findText(QString::number(Setting->Gain));
    // A gain that is not in the list leaves the box on its previous entry.
    if (index >= 0)
        PGABox->setCurrentIndex(index);
    Initialising = false;
}

bool TSetCellGainFrm::SelectReading(int cell, int channel)
{
    return Reader->SetChannel(cell, channel, System, Positioner);
}

// Starts over with empty bars, sized for the current set-up. StoreAndPlot relies on these sizes
// for its bounds check.
void TSetCellGainFrm::ResetMeasurement()
{
    // One bar per channel of the set-up as it stands now.
    const size_t bars = TheRotorData ? static_cast<size_t>(std::max(0, TheRotorData->TotalChannels())) : 0;
    BarValues.assign(bars, 0.0);
    BarErrors.assign(bars, 0.0);
    // Begins with the row the operator is working on, so its bars are the first to be filled.
    MeasureCell = SelectedRow;
    MeasureChannel = 0;
    if (Chart1)
        Plot();
}

// Moves to the next channel, then to the next cell, and after the last cell back to the first.
// With two cells of two channels the order is 0/0, 0/1, 1/0, 1/1, 0/0.
void TSetCellGainFrm::Advance()
{
    const QList<int> counts = ChannelCounts();
    if (counts.isEmpty())
        return;
    ++MeasureChannel;
    // A cell without channels is left at the next call, because channel 1 is already past its
    // count of 0.
    if (MeasureCell < 0 || MeasureCell >= counts.size() || MeasureChannel >= counts[MeasureCell]) {
        MeasureChannel = 0;
        MeasureCell = MeasureCell + 1 >= counts.size() ? 0 : MeasureCell + 1;
    }
}

// Does one small step per timer tick and never waits. It stays on a channel over many ticks until
// the carriage has arrived, then stores the reading and goes on.
void TSetCellGainFrm::MeasureStep()
{
    // Passing over an unchecked channel takes a tick of its own, so the search for the next
    // checked one does not block the window.
    if (!SelSamp || !SelSamp->IsChecked(MeasureCell, MeasureChannel)) {
        Advance();
        return;
    }
    if (!SelectReading(MeasureCell, MeasureChannel) || !Positioner) {
        Advance();
        return;
    }
    const ChannelData *ch = Reader->GetChannel();
    // Half the channel's height below its top: a top of 6.0 and a bottom of 7.0 give a centre of
    // 6.5, which the positioner then converts to steps.
    const double centre = ch->GetTop() + std::fabs(ch->GetBottom() - ch->GetTop()) * 0.5;
    Reader->TargetPosition = Positioner->ToSteps(centre);
    // While the carriage is returning neither branch applies: nothing is read and no new move is
    // sent until it is done.
    if (!Reader->bCarriageReturn && Reader->IsAtTarget()) {
        StoreAndPlot(MeasureCell, MeasureChannel);
        Advance();
    } else if (!Reader->bCarriageReturn) {
        Reader->CenterOnChannel();
    }
}

void TSetCellGainFrm::StoreAndPlot(int cell, int channel)
{
    double signal = 0, noise = 0, ratio = 0;
    // Without a usable reading the bar keeps its earlier value instead of dropping to zero.
    if (!Reader->GetSignalAndNoise(signal, noise, ratio))
        return;
    const size_t index = static_cast<size_t>(BarIndex(cell, channel));
    // The set-up can change between two resets, and the bar computed from it may then lie beyond
    // the arrays.
    if (index >= BarValues.size())
        return;
    if (IntS2NCB->isChecked()) {
        BarValues[index] = ratio;
        // The ratio has no error of its own, and 0 keeps the whisker from being drawn.
        BarErrors[index] = 0;
    } else {
        BarValues[index] = signal;
        BarErrors[index] = noise;
    }
    Plot();
}

// Rebuilds sets, labels and whiskers from the two value arrays. It is cheap enough to run after
// each stored reading, because labels are replaced only when they differ.
void TSetCellGainFrm::Plot()
{
    const QList<TGainBar> bars = Bars(ChannelCounts(), BarValues, BarErrors, IntS2NCB->isChecked());
    QStringList labels;
    QList<QList<qreal>> values(FSets.size());
    for (const TGainBar &bar : bars) {
        labels << bar.Label;
        // Each set gets an entry for every bar to stay aligned with the labels: a signal of 4050
        // goes into the red set, and the green and blue sets get 0 there.
        for (qsizetype s = 0; s < FSets.size(); ++s)
            values[s] << (FSets[s]->color() == bar.Colour ? bar.Value : 0.0);
    }
    for (qsizetype s = 0; s < FSets.size(); ++s) {
        FSets[s]->remove(0, FSets[s]->count());
        FSets[s]->append(values[s]);
    }
    if (auto *axis = qobject_cast<QBarCategoryAxis *>(Chart1->axes(Qt::Horizontal).value(0))) {
        if (axis->categories() != labels) {
            axis->clear();
            axis->append(labels);
            // New labels can need another size at the same width, so the remembered width is made
            // invalid to force a new fit.
            FLabelRoom = -1;
        }
        FitBarLabels(axis);
    }
    ChartView->Bars = bars;
    // The chart does not know of the whiskers, so the view is asked to repaint even if the bars
    // themselves stayed the same.
    ChartView->viewport()->update();
}

void TSetCellGainFrm::FitBarLabels(QBarCategoryAxis *axis)
{
    // Before its first layout the chart has no plot area; its minimum width less 80 serves as an
    // estimate, 520 - 80 = 440.
    const qreal room = Chart1->plotArea().width() > 0 ? Chart1->plotArea().width() : ChartView->minimumWidth() - 80;
    // The fit depends on the width and the labels only, so repeated plots at the same width skip
    // it.
    if (room == FLabelRoom)
        return;
    FLabelRoom = room;
    // The many bars of a large rotor: labels that would run into each other
    // stand upright, in a smaller type where even that is too tight (the
    // chart drops a label wider than its bar's room).
    const QStringList labels = axis->categories();
    const QFontMetrics metrics(FLabelFont);
    int widest = 0;
    for (const QString &label : labels)
        widest = std::max(widest, metrics.horizontalAdvance(label));
    const qreal slot = room / double(std::max<qsizetype>(1, labels.size()));
    // With 440 pixels for 22 labels each has 20; a widest label of 14 needs 14 + 8 = 22 and the
    // labels are turned upright.
    const bool upright = widest + 8 > slot;
    QFont font = FLabelFont;
    // Upright labels need their line height across, so the type shrinks by half points until it
    // fits or has reached 6. A font sized in pixels reports a point size of -1 and is left as it
    // is.
    while (upright && font.pointSizeF() > 6 && QFontMetrics(font).height() + 6 > slot)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    // The fit started from the full-size font, so labels grow back when the chart gets wider.
    axis->setLabelsFont(font);
    axis->setLabelsAngle(upright ? -90 : 0);
}

// Called at each tick, and acts only when the ability to measure and the panel's state disagree.
void TSetCellGainFrm::ShowHideChartPanel()
{
    const bool can = CanMeasure();
    // Asks for the hidden state and not for visibility, since a panel is not visible either while
    // its window has yet to be shown.
    if (!can && !Panel1->isHidden()) {
        Panel1->hide();
        if (isVisible()) {
            // The layout must take in the change first, or the size hint read next would still be
            // that of the old arrangement.
            layout()->activate();
            resize(minimumSizeHint().width(), height());
        }
    } else if (can && Panel1->isHidden()) {
        Panel1->show();
        if (isVisible()) {
            layout()->activate();
            // Only widens: a window the operator has made larger keeps its width.
            resize(std::max(width(), sizeHint().width()), height());
        }
    }
}

void TSetCellGainFrm::Timer1Timer()
{
    ShowHideChartPanel();
    // A run's scan pass owns the positioner and the detector meanwhile.
    if (!CanMeasure() || (ProgramFluorescenceSystem() && ProgramFluorescenceSystem()->IsPassRunning()))
        return;
    // Stopped for the length of the step, so that no second step can start inside it and the
    // interval counts from its end.
    Timer1->stop();
    MeasureStep();
    Timer1->start();
}

// ---------------------------------------------------------------- handlers

void TSetCellGainFrm::C0Click(int row)
{
    if (row < 0 || row >= CellCount())
        return;
    Timer1->stop();
    {
        // Without the blocker ViewNumClick would run too and restart the measurement before the
        // new row is selected.
        const QSignalBlocker block(ViewNum);
        ViewNum->setValue(row + 1);
    }
    ViewNumTxt->setText(QString::number(row + 1));
    // Has to come before ResetMeasurement, which takes its starting cell from the selected row.
    HighlightRow(row);
    ApplyRow(row);
    ShowRowSettings();
    SelectCellChannels(row);
    ResetMeasurement();
    Timer1->start();
}

void TSetCellGainFrm::V0Enter(QLineEdit *edit)
{
    if (Initialising)
        return;
    ActiveEdit = edit;
    // The range check alone lets a gain of 3 or 5 through; V0Exit sorts these out with
    // IsValidGain.
    if (IsVoltageEdit(edit))
        NumberEdit->Attach(edit, 0, 100, true);
    else
        NumberEdit->Attach(edit, 1, 8, true);
}

void TSetCellGainFrm::V0Exit(QLineEdit *edit)
{
    if (Initialising || !edit)
        return;
    // Cleared before anything else happens: the message below takes the focus away, and the event
    // filter calls this handler only for the active edit, so it cannot run twice for one entry.
    if (ActiveEdit == edit)
        ActiveEdit = nullptr;
    // A rejected text goes back to the entry text.
    if (NumberEdit->Edit == edit)
        NumberEdit->Exit();
    const int row = RowOf(edit);
    if (row < 0)
        return;
    if (IsVoltageEdit(edit)) {
        ApplyRow(row);
        return;
    }
    if (IsValidGain(edit->text().trimmed())) {
        ApplyRow(row);
        return;
    }
    edit->setText(QStringLiteral("1"));
    TPrompt::Current().Message(TPrompt::Information, windowTitle(), QStringLiteral("Gain settings must be 1,2,4 or 8"));
}

void TSetCellGainFrm::VBarChange()
{
    if (Initialising)
        return;
    // The slider works through the row's text, which remains the one place settings are applied
    // and stored from.
    VoltageEdits[SelectedRow]->setText(QString::number(VBar->value()));
    ApplyRow(SelectedRow);
}

void TSetCellGainFrm::PGABoxChange()
{
    if (Initialising)
        return;
    GainEdits[SelectedRow]->setText(PGABox->currentText());
    ApplyRow(SelectedRow);
}

void TSetCellGainFrm::BitBtn3Click()
{
    const QString volts = VoltageEdits[SelectedRow]->text();
    const QString gain = GainEdits[SelectedRow]->text();
    // Only the texts are copied. The detector already has the selected row's settings; the others
    // are applied when their row is selected, or stored by OK.
    Initialising = true;
    for (int r = 0; r < CellCount(); ++r) {
        VoltageEdits[r]->setText(volts);
        GainEdits[r]->setText(gain);
    }
    Initialising = false;
}

void TSetCellGainFrm::ViewNumClick()
{
    const int n = ViewNum->value();
    // The box counts cells from 1 and the channel selection from 0, so 3 selects cell index 2,
    // while 0 checks the channels of all cells.
    if (n > 0) {
        ViewNumTxt->setText(QString::number(n));
        SelectCellChannels(n - 1);
    } else {
        ViewNumTxt->setText(QStringLiteral("All"));
        SelSamp->CheckAll();
    }
    ResetMeasurement();
}

void TSetCellGainFrm::BitBtn2Click()
{
    Timer1->stop();
    TPrompt::Current().Show(SelSamp);
    // The choice of channels may have changed, so bars of channels no longer checked must not
    // remain.
    ResetMeasurement();
    Timer1->start();
}

void TSetCellGainFrm::IntS2NCBClick()
{
    Timer1->stop();
    ChartView->setEnabled(false);
    auto *axis = qobject_cast<QValueAxis *>(Chart1->axes(Qt::Vertical).value(0));
    if (IntS2NCB->isChecked()) {
        Chart1->setTitle(QStringLiteral("S/N: 20*log(Signal/Noise)"));
        if (axis) {
            // The ratio is in decibels: six ticks from -20 to 80 are 20 apart. For the intensity,
            // five ticks from 0 to 4096 are 1024 apart.
            axis->setRange(-20, 80);
            axis->setTickCount(6);
        }
    } else {
        Chart1->setTitle(QStringLiteral("Intensity at channel center"));
        if (axis) {
            axis->setRange(0, 4096);
            axis->setTickCount(5);
        }
    }
    // The stored bars are in the other unit and cannot be converted, so they are measured again.
    ResetMeasurement();
    ChartView->setEnabled(true);
    Timer1->start();
}

// Takes effect at the click, independently of OK and Cancel.
void TSetCellGainFrm::AllCBClick()
{
    if (TFluorescenceSystem *scans = ProgramFluorescenceSystem())
        scans->bAllCells = AllCB->isChecked();
}

void TSetCellGainFrm::ListBox1Click()
{
    if (Initialising || !ListBox1->currentItem())
        return;
    // Fills the rows from that experiment and applies the first one; the cells themselves keep
    // their settings until OK.
    LoadGains(ListBox1->currentItem()->data(Qt::UserRole).toInt());
}

void TSetCellGainFrm::ChartEditBtnClick()
{
    // Lives on the stack for the length of the dialog and works on the chart directly.
    TChartEditor editor(Chart1, this);
    editor.setObjectName(QStringLiteral("ChartEditor1"));
    TPrompt::Current().Exec(&editor);
}

void TSetCellGainFrm::CloseBtnClick()
{
    Timer1->stop();
    // Text still being edited is checked and taken over first, so that the loop below reads the
    // corrected row.
    if (ActiveEdit)
        V0Exit(ActiveEdit);
    const int experiment = Experiment ? Experiment->GetExperimentID() : 0;
    for (int i = 0; i < CellCount(); ++i) {
        const QString volts = VoltageEdits[i]->text().trimmed();
        const QString gain = GainEdits[i]->text().trimmed();
        CellData *cell = TheRotorData->GetCell(i);
        ADSetting *item = cell ? cell->GetGainSettings(System) : nullptr;
        // A row left empty, such as one the chosen experiment had no record for, keeps the cell's
        // present settings.
        if (volts.isEmpty() || gain.isEmpty() || !item)
            continue;
        ADSetting stored;
        stored.Voltage = CountOfPercent(volts.toInt());
        stored.Gain = gain.toInt();
        stored.Range = BipolarOneVolt;
        // The cell gets the settings before WriteGains is called, which is handed only the
        // experiment's number.
        cell->SetGainSettings(System, &stored);
        cell->WriteGains(experiment);
        if (TSignalSimulator *simulator = ProgramSignalSimulator(); TestingMode() && simulator) {
            simulator->SetVoltage(i, System, stored.Voltage);
            simulator->SetGain(i, System, stored.Gain);
        }
    }
    // Set on each OK with a rotor present, even when no row was filled.
    if (TheRotorData)
        TheRotorData->GainsSetByUser = true;
    close();
}

// Closes without touching the cells' stored settings; closeEvent does the tidying.
void TSetCellGainFrm::BitBtn1Click()
{
    Timer1->stop();
    close();
}

void TSetCellGainFrm::closeEvent(QCloseEvent *event)
{
    // Finishes an entry when the window is closed from within an edit. After OK there is no active
    // edit left, so the entry is not handled twice.
    if (auto *edit = qobject_cast<QLineEdit *>(focusWidget()); edit && RowOf(edit) >= 0 && ActiveEdit == edit)
        V0Exit(edit);
    Timer1->stop();
    if (Reader)
        Reader->Stop();
    if (SelSamp)
        SelSamp->hide();
    // OK and Cancel both close through this event, so the detector is restored in either case.
    FDetector.Restore();
    QDialog::closeEvent(event);
}

// Gives the row edits their entry and exit handling. Other widgets, for which RowOf finds no row,
// go to the base class unchanged.
bool TSetCellGainFrm::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (edit && RowOf(edit) >= 0) {
        if (event->type() == QEvent::FocusIn) {
            V0Enter(edit);
        } else if (event->type() == QEvent::FocusOut && ActiveEdit == edit) {
            V0Exit(edit);
        } else if (event->type() == QEvent::KeyPress && !Initialising && ActiveEdit == edit) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                V0Exit(edit);
                // The entry was finished just before, so the loss of focus this causes finds no
                // active edit and does not apply the row again.
                focusNextChild();
                // Enter has to end here: passed on, it would press the default button, which is
                // OK, and close the window.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

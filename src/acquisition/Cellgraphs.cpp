/*
 * Shows the scan files of one cell as curves on a chart, one set of curves for each channel,
 * beside files the user picks by hand. A change of cell, channel, spacing or scan number ends in
 * Reload, which rebuilds or reuses the curves, then lets RefreshSeries pick the scans, read their
 * files, fit the axes and fill the curves. The curves lie in one flat list, channel after channel,
 * with hand-picked ones behind them, so the number of scans used to build the list must also be
 * used to load it. GraphsLoaded, LoadedCount and Busy decide whether a call draws again or returns
 * early.
 */
#include "acquisition/Cellgraphs.h"

#include "acquisition/FastSeries.h"
#include "acquisition/ScanFileSource.h"
#include "core/ChartEditor.h"
#include "core/Numberedit.h"
#include "core/Prompt.h"
#include "core/Utility.h"
#include "setup/Celldata.h"
#include "setup/Channeldata.h"
#include "setup/Experiment.h"
#include "setup/Rotordata.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <atomic>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>


namespace {
// Gives null without a rotor or for an index outside its cells, so callers test the result instead
// of checking the index themselves.
CellData *SelectedCell(int index)
{
    if (!TheRotorData)
        return nullptr;
    const QList<CellData *> &cells = TheRotorData->GetCells();
    return index >= 0 && index < cells.size() ? cells.at(index) : nullptr;
}

QLabel *Text(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Reads every file of the loads, each into its own points, on a few threads
// when there are several: a read touches nothing but its file and its load.
void ReadFiles(QList<TDataGraphs::TLoad> &loads)
{
    auto read = [](TDataGraphs::TLoad &load) {
        // The order of the tests matters: a load without a curve, or whose file is gone, is marked
        // unread before any attempt to open the file.
        load.Read = load.Curve && QFileInfo::exists(load.FileName) && TScanFileSource::Read(load.FileName, load.Points);
    };
    // The smallest of the three wins: 3 loads on 16 cores use 3 threads, 40 loads use 8. An empty
    // list gives 0 and falls into the plain loop below.
    const int threads = static_cast<int>(std::min<qsizetype>({loads.size(), QThread::idealThreadCount(), 8}));
    if (threads < 2) {
        for (TDataGraphs::TLoad &load : loads)
            read(load);
        return;
    }
    // Detached here, once: the threads only index into it.
    TDataGraphs::TLoad *const each = loads.data();
    const qsizetype count = loads.size();
    // Hands out the indexes: next++ gives each number to one thread alone, so no two threads touch
    // the same load and a slow file holds up only its own thread. A thread stops at the first
    // number past the end.
    std::atomic<qsizetype> next{0};
    auto work = [&] {
        for (qsizetype i = next++; i < count; i = next++)
            read(each[i]);
    };
    std::vector<std::thread> pool;
    // The calling thread works too, so one fewer is started. Reserving first keeps the vector from
    // growing inside the try below, which catches only a failed thread start.
    pool.reserve(static_cast<size_t>(threads - 1));
    for (int t = 1; t < threads; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error &) {
            break; // fewer threads: this one reads what the others leave
        }
    }
    // The calling thread takes its share, then joins the others. The join must come before the
    // function returns: the threads use its locals, and destroying a joinable std::thread ends the
    // program.
    work();
    for (std::thread &thread : pool)
        thread.join();
}

// The colours the chart's own theme gives its series, in its order.
constexpr QRgb CurveColours[] = {0x209fdf, 0x99ca53, 0xf6a625, 0x6d5fd5, 0xbf593e};

QToolButton *Button(const QString &text, const char *name, const QString &hint, QToolBar *bar)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(hint.isEmpty() ? text : hint);
    bar->addWidget(button);
    return button;
}
} // namespace

void UpdateDataGraphs(TDataGraphs *graphs)
{
    if (graphs)
        graphs->UpdateGraphs();
}

// Dropping GraphsLoaded first is what makes UpdateGraphs draw again; with the flag still set it
// would only bring the scan count up to date.
void ReloadDataGraphs(TDataGraphs *graphs)
{
    if (graphs) {
        graphs->GraphsLoaded = false;
        graphs->UpdateGraphs();
    }
}

void HideDataGraphs(TDataGraphs *graphs)
{
    if (graphs)
        graphs->HideGraphs();
}

bool DataGraphsShown(const TDataGraphs *graphs)
{
    return graphs && graphs->GraphsShown;
}

TDataGraphs::TDataGraphs(QWidget *owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("DataGraphs"));
    setWindowTitle(QStringLiteral("Data graphs"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *top = new QHBoxLayout(Panel2);
    top->setContentsMargins(4, 2, 4, 2);
    ScansAvailTxt = Text(QString(), "ScansAvailTxt", Panel2);
    ScansAvailTxt->setMinimumWidth(150);
    ScansAvailTxt->setAlignment(Qt::AlignCenter);
    top->addWidget(ScansAvailTxt);
    StaticText2 = Text(QStringLiteral("Cell number"), "StaticText2", Panel2);
    top->addWidget(StaticText2);
    CellNum = new QSpinBox(Panel2);
    CellNum->setObjectName(QStringLiteral("CellNum"));
    CellNum->setRange(1, 1);
    top->addWidget(CellNum);
    // The up-down shows its own position; the number display is kept in step for readers.
    CellNumTxt = Text(QStringLiteral("1"), "CellNumTxt", Panel2);
    CellNumTxt->hide();
    TV = new QTreeWidget(Panel2);
    TV->setObjectName(QStringLiteral("TV"));
    TV->setHeaderHidden(true);
    TV->setRootIsDecorated(false);
    // Several channels can be selected at once; SelectedChannels reads this selection when the
    // scans are loaded.
    TV->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TV->setMaximumHeight(64);
    TV->setMinimumWidth(110);
    top->addWidget(TV);

    auto *numbers = new QGridLayout;
    numbers->addWidget(Text(QStringLiteral("Number of "), "StaticText6", Panel2), 0, 0);
    numbers->addWidget(Text(QStringLiteral("scans to show"), "StaticText1", Panel2), 1, 0);
    NumEd = new QLineEdit(Panel2);
    NumEd->setObjectName(QStringLiteral("NumEd"));
    NumEd->setMaximumWidth(50);
    numbers->addWidget(NumEd, 0, 1, 2, 1);
    numbers->addWidget(Text(QStringLiteral("1-50"), "StaticText4", Panel2), 0, 2, 2, 1);
    numbers->addWidget(Text(QStringLiteral("Showing"), "StaticText7", Panel2), 0, 3);
    numbers->addWidget(Text(QStringLiteral("every nth"), "StaticText3", Panel2), 1, 3);
    NthEd = new QLineEdit(Panel2);
    NthEd->setObjectName(QStringLiteral("NthEd"));
    NthEd->setMaximumWidth(50);
    numbers->addWidget(NthEd, 0, 4, 2, 1);
    numbers->addWidget(Text(QStringLiteral("1-10"), "StaticText5", Panel2), 0, 5, 2, 1);
    top->addLayout(numbers);

    ShowHowRB = new QGroupBox(Panel2);
    ShowHowRB->setObjectName(QStringLiteral("ShowHowRB"));
    auto *how = new QHBoxLayout(ShowHowRB);
    MostRecentRB = new QRadioButton(QStringLiteral("Most recent"), ShowHowRB);
    MostRecentRB->setObjectName(QStringLiteral("MostRecentRB"));
    MostRecentRB->setChecked(true);
    EquallySpacedRB = new QRadioButton(QStringLiteral("Equally spaced"), ShowHowRB);
    EquallySpacedRB->setObjectName(QStringLiteral("EquallySpacedRB"));
    how->addWidget(MostRecentRB);
    how->addWidget(EquallySpacedRB);
    top->addWidget(ShowHowRB);
    top->addStretch(1);
    layout->addWidget(Panel2);

    // The tool bar stands at the chart's left, so that the chart keeps the
    // height when the main window's displays leave the docked graphs little.
    GraphPanel = new QWidget(this);
    GraphPanel->setObjectName(QStringLiteral("GraphPanel"));
    auto *graph = new QHBoxLayout(GraphPanel);
    graph->setContentsMargins(0, 0, 0, 0);
    ToolBar1 = new QToolBar(GraphPanel);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setOrientation(Qt::Vertical);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    GrphToolBtn = Button(QStringLiteral("Graph tools"), "GrphToolBtn", QStringLiteral("Edit chart characteristics..."),
                         ToolBar1);
    SpeedButton3 = Button(QStringLiteral("Clear scans"), "SpeedButton3", QString(), ToolBar1);
    ZoomBtn = Button(QStringLiteral("Zoom out"), "ZoomBtn", QString(), ToolBar1);
    HideBtn = Button(QStringLiteral("Hide graphs"), "HideBtn", QString(), ToolBar1);
    SelFileBtn = Button(QStringLiteral("Select files"), "SelFileBtn", QString(), ToolBar1);
    graph->addWidget(ToolBar1, 0, Qt::AlignTop);

    Chart1 = new QChart;
    Chart1->setObjectName(QStringLiteral("Chart1"));
    QFont titleFont = Chart1->titleFont();
    titleFont.setBold(true);
    titleFont.setUnderline(true);
    Chart1->setTitleFont(titleFont);
    Chart1->setTitle(QStringLiteral("Current data"));
    Chart1->legend()->hide();
    Chart1->setBackgroundBrush(Qt::white);
    Chart1->setMargins(QMargins(6, 2, 6, 2));
    FAxisX = new QValueAxis(Chart1);
    FAxisX->setTitleText(QStringLiteral("r (cm)"));
    FAxisY = new QValueAxis(Chart1);
    FAxisY->setTitleText(QStringLiteral("Intensity"));
    Chart1->addAxis(FAxisX, Qt::AlignBottom);
    Chart1->addAxis(FAxisY, Qt::AlignLeft);
    // The curves are drawn as fast lines; the chart holds one series of its
    // own, unseen, over the range they span, which its zoom works on.
    FLines = new TFastSeries(Chart1, FAxisX, FAxisY);
    FFrame = new QLineSeries(this);
    FFrame->setObjectName(QStringLiteral("Frame"));
    // The series and both axes must belong to the chart before attachAxis can link them, hence the
    // order here.
    Chart1->addSeries(FFrame);
    FFrame->setPen(Qt::NoPen);
    FFrame->attachAxis(FAxisX);
    FFrame->attachAxis(FAxisY);
    Chart1View = new QChartView(Chart1, GraphPanel);
    Chart1View->setObjectName(QStringLiteral("Chart1View"));
    Chart1View->setRubberBand(QChartView::RectangleRubberBand);
    Chart1View->setMinimumHeight(160);
    graph->addWidget(Chart1View, 1);
    layout->addWidget(GraphPanel, 1);

    // valueChanged also fires when the program sets the value, which is why FormShow blocks the
    // signals of this box.
    connect(CellNum, &QSpinBox::valueChanged, this, [this] { CellNumClick(); });
    connect(TV, &QTreeWidget::itemClicked, this, [this] { TVDblClick(); });
    connect(TV, &QTreeWidget::itemDoubleClicked, this, [this] { TVDblClick(); });
    connect(MostRecentRB, &QRadioButton::clicked, this, [this] { ShowHowRBClick(); });
    connect(EquallySpacedRB, &QRadioButton::clicked, this, [this] { ShowHowRBClick(); });
    connect(GrphToolBtn, &QToolButton::clicked, this, [this] { GrphToolBtnClick(); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
    connect(ZoomBtn, &QToolButton::clicked, this, [this] { ZoomBtnClick(); });
    connect(HideBtn, &QToolButton::clicked, this, [this] { HideBtnClick(); });
    connect(SelFileBtn, &QToolButton::clicked, this, [this] { SelFileBtnClick(); });
    // The filter catches focus entering and leaving the two fields, while Return commits the
    // number without leaving the field.
    for (QLineEdit *edit : {NumEd, NthEd}) {
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::returnPressed, this, [this, edit] { NumEdExit(edit); });
    }

    CellIndex = 0;
    GraphsShown = true;
    NumberEdit = new TNumberEdit(this);
    // While this is set, NumEdEnter and NumEdExit return at once, so filling in the first numbers
    // cannot start a load. The texts must be in place before BuildSeries, which reads the number
    // of scans from the field.
    Initialising = true;
    NumEd->setText(QStringLiteral("10"));
    NthEd->setText(QStringLiteral("1"));
    Initialising = false;
    CountScans();
    EveryNth = GetEveryNth();
    ScansToShow = GetScansToShow();
    BuildSeries();
    LoadedCount = 0;
    Busy = false;
}

TDataGraphs::~TDataGraphs()
{
    // The curves go with the window, the chart with its view: none is drawn meanwhile.
    FLines->Clear();
}

QSize TDataGraphs::sizeHint() const
{
    // As a window of its own it asks for at least 900 by 500; docked, it asks for no more than its
    // minimum and leaves the room to the main window.
    return isWindow() ? QWidget::sizeHint().expandedTo(QSize(900, 500)) : minimumSizeHint();
}

// Reads the field itself, not the stored ScansToShow. Numbers are held to 1 to 50, so 0 gives 1
// and 80 gives 50; text that is empty, not a whole number or too large for an int gives 1.
int TDataGraphs::GetScansToShow() const
{
    bool ok = false;
    const int n = NumEd->text().trimmed().toInt(&ok);
    return ok ? std::clamp(n, 1, 50) : 1;
}

int TDataGraphs::GetEveryNth() const
{
    bool ok = false;
    const int n = NthEd->text().trimmed().toInt(&ok);
    return ok ? std::clamp(n, 1, 10) : 1;
}

void TDataGraphs::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Shown by the program (docked, undocked, shown again), not restored with
    // the main window from its icon, which keeps the channels chosen.
    if (!event->spontaneous())
        FormShow();
}

void TDataGraphs::closeEvent(QCloseEvent *event)
{
    // Closing only hides the window; it lives as long as the program.
    event->ignore();
    hide();
}

// Ties the shared number editor to the field that has the focus. Losing the focus commits the
// number only while the field is still the active one, so a number already committed with Return
// is not loaded a second time. The events still reach the field afterwards.
bool TDataGraphs::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (edit && (edit == NumEd || edit == NthEd)) {
        if (event->type() == QEvent::FocusIn)
            NumEdEnter(edit);
        else if (event->type() == QEvent::FocusOut && ActiveEdit == edit)
            NumEdExit(edit);
        else if (event->type() == QEvent::MouseButtonPress && ActiveEdit != edit)
            edit->setFocus();
    }
    return QWidget::eventFilter(watched, event);
}

void TDataGraphs::FormShow()
{
    int cells = TheRotorData ? TheRotorData->GetNumberOfCells() : 1;
    // Eight cells offer all 8, other counts at most 4: 3 cells give 3, 6 give 4, and 0 cells or no
    // rotor give 1.
    const int limit = cells == 8 ? 8 : 4;
    const int maximum = std::max(1, std::min(limit, cells));
    // Changing the range or the value would otherwise call CellNumClick and reload before the tree
    // is filled. CellIndex is read back afterwards, because the box may have held it to a smaller
    // rotor.
    const QSignalBlocker block(CellNum);
    CellNum->setRange(1, maximum);
    CellNum->setValue(std::clamp(CellIndex + 1, 1, maximum));
    CellIndex = CellNum->value() - 1;
    CellNumTxt->setText(QString::number(CellNum->value()));
    FillChannelTree();
    GraphPanel->setVisible(true);
    // The channel the tree now highlights is drawn at once.
    CountScans();
    if (ScanCount > 0)
        Reload();
}

void TDataGraphs::CellNumClick()
{
    CellIndex = CellNum->value() - 1;
    CellNumTxt->setText(QString::number(CellNum->value()));
    // The tree is filled before the load, which draws what is selected there. Filling it selects
    // the first channel, so the channels chosen for the previous cell are dropped.
    FillChannelTree();
    Reload();
}

void TDataGraphs::TVDblClick()
{
    Reload();
}

void TDataGraphs::ShowHowRBClick()
{
    // Picks uses the nth number only for the most recent scans; equal spacing works out its own
    // step, so the field is disabled then.
    NthEd->setEnabled(MostRecentRB->isChecked());
    Reload();
}

void TDataGraphs::NumEdEnter(QLineEdit *edit)
{
    if (Initialising)
        return;
    ActiveEdit = edit;
    if (edit == NumEd)
        NumberEdit->Attach(edit, 1, 50, true);
    else
        NumberEdit->Attach(edit, 1, 10, true);
}

void TDataGraphs::NumEdExit(QLineEdit *edit)
{
    if (Initialising)
        return;
    // Return can arrive while the shared editor is attached to the other field or to none; it is
    // attached here first, so that Exit checks this field against its own range.
    if (NumberEdit->Edit != edit)
        NumEdEnter(edit);
    if (NumberEdit->Exit()) {
        if (edit == NumEd)
            ScansToShow = NumberEdit->IntValue;
        else
            EveryNth = NumberEdit->IntValue;
    }
    // Cleared before the reload, so that losing the focus later does not commit the same number
    // again. The reload follows even if Exit refuses the number, and takes its values from the
    // text of the fields.
    ActiveEdit = nullptr;
    Reload();
}

void TDataGraphs::GrphToolBtnClick()
{
    TChartEditor editor(Chart1, this);
    TPrompt::Current().Exec(&editor);
}

void TDataGraphs::ZoomBtnClick()
{
    Chart1->zoomReset();
}

void TDataGraphs::HideBtnClick()
{
    hide();
}

void TDataGraphs::SpeedButton3Click()
{
    // Empties the curves of the run and of the chosen files alike but keeps the series, so the
    // next load can fill them again.
    ClearCurves();
    // Nothing is drawn now: the title and the panel stop naming what was.
    FRunTitle.clear();
    FChosenFiles.clear();
    SetTitle(QStringLiteral("Current data"));
    CountScans();
}

// Brings the panel and the chart into step with the run. Once the graphs are loaded, further calls
// update the count but draw no new scans, until ReloadDataGraphs or HideGraphs clears
// GraphsLoaded.
void TDataGraphs::UpdateGraphs()
{
    CountScans();
    if (ScanCount == 0) {
        // No scan of the run (a new run's folder): none of its curves is left drawn.
        ClearRunCurves();
        GraphsShown = false;
        return;
    }
    Chart1View->setEnabled(true);
    GraphsShown = true;
    if (!GraphsLoaded) {
        // Set before Reload, which ends by calling this method again from RefreshSeries; that
        // inner call must find the graphs loaded and stop there.
        GraphsLoaded = true;
        Reload();
    }
}

// Does not hide the widget or empty the curves: it disables the chart view and marks the graphs as
// not loaded, so that the next UpdateGraphs with scans draws them afresh.
void TDataGraphs::HideGraphs()
{
    Chart1View->setEnabled(false);
    GraphsShown = false;
    GraphsLoaded = false;
}

// The first channel of the cell speaks for them all here; LoadSelectedScans checks the length of
// each channel's own list. With 12 scans and 2 chosen files the panel reads "12 scans available, 2
// files selected".
void TDataGraphs::CountScans()
{
    ScanCount = 0;
    if (CellData *cell = SelectedCell(CellIndex))
        if (ChannelData *channel = cell->GetChannel(0))
            ScanCount = static_cast<int>(channel->GetScanFiles().size());
    // Files chosen by hand are drawn beside the run's scans: the panel counts them too.
    QStringList parts;
    if (ScanCount > 0)
        parts << QString::number(ScanCount)
                     + (ScanCount == 1 ? QStringLiteral(" scan available") : QStringLiteral(" scans available"));
    if (const qsizetype chosen = FChosenFiles.size(); chosen > 0)
        parts << QString::number(chosen)
                     + (chosen == 1 ? QStringLiteral(" file selected") : QStringLiteral(" files selected"));
    if (!parts.isEmpty()) {
        ScansAvailTxt->setText(parts.join(QStringLiteral(", ")));
        ScansAvailTxt->setStyleSheet(QStringLiteral("background: green; color: white; font-weight: bold;"));
    } else {
        ScansAvailTxt->setText(QStringLiteral("No scans"));
        ScansAvailTxt->setStyleSheet(QStringLiteral("background: blue; color: white; font-weight: bold;"));
    }
}

// Groups the names by cell: A00012.FI3, b00013.FI3 and A00014.FI1 give "Files of cell 3 channel A
// B, cell 1 channel A". Names of another form follow as they are, once each, and an empty list
// gives an empty title.
QString TDataGraphs::FilesTitle(const QStringList &files)
{
    // A scan data file is named by its channel, its scan number and, in its
    // extension, its cell ("A00012.FI3", or "1_A00012.FI3" where that name was taken).
    static const QRegularExpression scanName(QStringLiteral("^(?:[0-9]+_)?([A-Za-z])[0-9]+\\.FI([0-9]+)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    QStringList cells;              // in the order first met
    QMap<QString, QStringList> channels;
    QStringList others;
    for (const QString &file : files) {
        const QString name = QFileInfo(file).fileName();
        const QRegularExpressionMatch m = scanName.match(name);
        if (!m.hasMatch()) {
            if (!others.contains(name))
                others << name;
            continue;
        }
        // Going through a number drops leading zeros, so FI03 and FI3 count as the same cell.
        const QString cell = QString::number(m.captured(2).toInt());
        const QString channel = m.captured(1).toUpper();
        if (!cells.contains(cell))
            cells << cell;
        if (!channels[cell].contains(channel))
            channels[cell] << channel;
    }
    QStringList parts;
    for (const QString &cell : std::as_const(cells)) {
        QStringList letters = channels[cell];
        letters.sort();
        parts << QStringLiteral("cell ") + cell + QStringLiteral(" channel ") + letters.join(QLatin1Char(' '));
    }
    parts << others;
    return parts.isEmpty() ? QString() : QStringLiteral("Files of ") + parts.join(QStringLiteral(", "));
}

void TDataGraphs::ShowDrawnTitle()
{
    const QString files = FilesTitle(FChosenFiles);
    if (files.isEmpty() && FRunTitle.isEmpty())
        return; // nothing drawn: the title already says why
    // With both kinds drawn the two titles are joined by a semicolon. The run title is trimmed for
    // that, since RefreshSeries leaves a blank after its last channel.
    if (files.isEmpty())
        SetTitle(FRunTitle);
    else if (FRunTitle.isEmpty())
        SetTitle(files);
    else
        SetTitle(FRunTitle.trimmed() + QStringLiteral("; ") + files);
}

// Gives the indexes of the scans to draw, in rising order. For 100 scans, 10 to show and every
// 3rd, the span is 30 and the picks run 70, 73 to 97. With 20 scans the span does not fit, so they
// start at 0 and end at 18, 7 in all. No scans give an empty list.
QList<int> TDataGraphs::Picks(int scanCount, int scansToShow, int everyNth, bool equallySpaced)
{
    QList<int> picks;
    const int n = std::max(1, scansToShow);
    const int nth = std::max(1, everyNth);
    const int last = scanCount - 1;
    int start = 0;
    int step = nth;
    if (equallySpaced) {
        // Whole division, held to at least 1 so that the loop moves on: 100 scans for 10 give step
        // 10, 5 for 10 give step 1. It can yield more picks than asked for, as 25 for 10 gives
        // step 2 and 13 picks; LoadSelectedScans takes no more than the number asked for.
        step = std::max(1, scanCount / n);
    } else {
        const int span = n * nth;
        start = scanCount >= span ? scanCount - span : 0;
    }
    for (int i = start; i <= last; i += step)
        picks << i;
    // Adds the last scan when the step found just one: 2 scans, 10 to show and every 5th pick scan
    // 0, and scan 1 joins it.
    if (picks.size() == 1 && last > 0)
        picks << last;
    return picks;
}

QList<int> TDataGraphs::PickScans()
{
    CountScans();
    return Picks(ScanCount, GetScansToShow(), GetEveryNth(), EquallySpacedRB->isChecked());
}

QList<int> TDataGraphs::SelectedChannels() const
{
    // The row in the tree is the channel number, because FillChannelTree adds the channels in
    // order.
    QList<int> channels;
    for (int i = 0; i < TV->topLevelItemCount(); ++i)
        if (TV->topLevelItem(i)->isSelected())
            channels << i;
    return channels;
}

// Needs the curves as BuildSeries laid them out for the same number of scans. Curves of channels
// not selected get no load and stay empty.
void TDataGraphs::LoadSelectedScans()
{
    const QList<int> picks = PickScans();
    const int n = GetScansToShow();
    QList<TLoad> loads;
    CellData *cell = SelectedCell(CellIndex);
    if (cell) {
        const int slots = std::min(n, static_cast<int>(picks.size()));
        for (int c : SelectedChannels()) {
            ChannelData *channel = cell->GetChannel(c);
            if (!channel)
                continue;
            const QStringList &files = channel->GetScanFiles();
            for (int j = 0; j < slots; ++j) {
                // The channel's block comes first, then the place in it: with 10 scans per
                // channel, scan 3 of channel 2 goes to curve 23.
                const int index = n * c + j;
                // The picks were made from the first channel's count, so a channel with fewer
                // files skips those it lacks.
                if (picks[j] >= files.size() || index >= FCurves.size())
                    continue;
                loads.append({FCurves[index], files.at(picks[j]), {}, false});
            }
        }
    }
    LoadSeriesFiles(loads);
    LoadedCount = ScanCount;
}

bool TDataGraphs::LoadSeriesFile(QLineSeries *curve, const QString &fileName)
{
    QList<TLoad> loads{{curve, fileName, {}, false}};
    return LoadSeriesFiles(loads) == 1;
}

// Returns how many files were read. A load that failed leaves its curve untouched and takes no
// part in the axes.
int TDataGraphs::LoadSeriesFiles(QList<TLoad> &loads)
{
    // Every file is read first and the axes fitted to what they hold, so
    // that the chart lays out each curve once, in its final scale.
    ReadFiles(loads);
    QList<QList<QPointF>> read;
    for (const TLoad &load : std::as_const(loads))
        if (load.Read)
            read << load.Points;
    FitAxes(read);
    int loaded = 0;
    for (TLoad &load : loads) {
        if (!load.Read)
            continue;
        load.Curve->replace(load.Points);
        // A curve in the background's colour could not be seen, so it is turned black; KeepSeries
        // gives it back its own pen later.
        if (load.Curve->color() == Chart1->backgroundBrush().color())
            load.Curve->setColor(Qt::black);
        load.Curve->setVisible(true);
        ++loaded;
    }
    return loaded;
}

void TDataGraphs::ClearCurves()
{
    for (QLineSeries *curve : std::as_const(FCurves))
        curve->clear();
    FFrame->clear();
}

void TDataGraphs::ClearRunCurves()
{
    // Files chosen by hand keep their curves: they are no run's.
    bool cleared = false;
    // The groups hold the run's curves alone, whereas FCurves also holds those of chosen files.
    for (const QList<QLineSeries *> &group : std::as_const(FGroups))
        for (QLineSeries *curve : group)
            if (curve->count() > 0) {
                curve->clear();
                cleared = true;
            }
    // If nothing was drawn the title is left alone, so an idle call does not replace the one
    // showing.
    if (cleared) {
        FRunTitle.clear();
        if (FChosenFiles.isEmpty())
            SetTitle(QStringLiteral("No data available"));
        else
            ShowDrawnTitle();
    }
}

QLineSeries *TDataGraphs::MakeTextSource()
{
    auto *curve = new QLineSeries(this);
    // The colour follows from the curve's place in the list and starts over after five: the curve
    // at index 7 gets colour 2. FCurves and FPens must grow together, as KeepSeries looks up a
    // curve's pen by the same index.
    curve->setPen(QPen(QColor(CurveColours[FCurves.size() % std::size(CurveColours)]), 1));
    FLines->Add(curve);
    FCurves << curve;
    FPens << curve->pen();
    return curve;
}

bool TDataGraphs::KeepSeries(int channels, int scansToShow)
{
    // Making and dropping a chart series costs more than a curve of a long
    // scan takes to draw: the same channels and number of scans keep their
    // curves, handed back as new ones come (empty, shown, in the chart's
    // colours). Curves of files chosen by hand go with a new set.
    if (FCurves.size() != qsizetype(channels) * scansToShow || FGroups.size() != channels)
        return false;
    for (const QList<QLineSeries *> &group : std::as_const(FGroups))
        if (group.size() != scansToShow)
            return false;
    for (qsizetype i = 0; i < FCurves.size(); ++i) {
        QLineSeries *curve = FCurves[i];
        curve->clear();
        if (curve->pen() != FPens[i])
            curve->setPen(FPens[i]);
        curve->setVisible(true);
    }
    return true;
}

void TDataGraphs::BuildSeries()
{
    CellData *cell = SelectedCell(CellIndex);
    const int n = GetScansToShow();
    if (cell && KeepSeries(cell->GetNumberOfChannels(), n))
        return;
    // The drawing helper lets go of the curves before they are deleted, so that it holds no
    // pointer to a deleted one. The lists are then emptied together, because their indexes and
    // pointers refer to the same curves.
    FLines->Clear();
    qDeleteAll(FCurves);
    FCurves.clear();
    FFrame->clear();
    FPens.clear();
    FGroups.clear();
    FChosenFiles.clear();
    if (!cell)
        return;
    // Building channel by channel gives the flat order that LoadSelectedScans counts on.
    for (int c = 0; c < cell->GetNumberOfChannels(); ++c) {
        QList<QLineSeries *> &group = FGroups[c];
        for (int j = 0; j < n; ++j) {
            QLineSeries *curve = MakeTextSource();
            curve->setName(QString::number(c));
            group << curve;
        }
    }
}

// Draws the current choice from the start. Busy turns away calls that come in while a load is
// running, such as one made through UpdateGraphs.
void TDataGraphs::Reload()
{
    if (Busy)
        return;
    Busy = true;
    ShowHowRB->setEnabled(false);
    // The rotor set-up may have changed since the tree was filled: the tree
    // shows the cell's channels before they are drawn.
    CellData *cell = SelectedCell(CellIndex);
    // Refilled only when the cell or its number of channels differs, because filling the tree
    // resets the user's selection to the first channel.
    if (cell != FTreeCell || (cell ? cell->GetNumberOfChannels() : 0) != TV->topLevelItemCount())
        FillChannelTree();
    BuildSeries();
    CountScans();
    // After a load this equals the scan count, and RefreshSeries skips equal counts. Taking one
    // off makes an unchanged count load again: 12 becomes 11, which differs from the 12 found.
    --LoadedCount;
    RefreshSeries();
    Busy = false;
    ShowHowRB->setEnabled(true);
}

void TDataGraphs::RefreshSeries()
{
    // Marks the graphs as not loaded first, so that the early return below leaves them in that
    // state.
    HideGraphs();
    CountScans();
    // With no files there is nothing to load: the title keeps saying so.
    if (ScanCount == 0) {
        ClearRunCurves();
        FRunTitle.clear();
        SetTitle(QStringLiteral("No data available"));
        LoadedCount = 0;
        return;
    }
    if (ScanCount != LoadedCount) {
        ClearCurves();
        LoadSelectedScans();
        FRunTitle = QStringLiteral("Data for cell ") + QString::number(CellIndex + 1) + QStringLiteral(" channel ");
        for (int c : SelectedChannels())
            FRunTitle += Utility::CellIndexToLetter(c) + QLatin1Char(' ');
        ShowDrawnTitle();
        // Must be set before UpdateGraphs, which then just enables the chart view again instead of
        // asking for another load.
        GraphsLoaded = true;
        UpdateGraphs();
    }
}

void TDataGraphs::SetTitle(const QString &title)
{
    Chart1->setTitle(title);
}

void TDataGraphs::FillChannelTree()
{
    TV->clear();
    // Remembered so that Reload can tell when the selected cell is no longer the one the tree
    // shows.
    FTreeCell = SelectedCell(CellIndex);
    if (CellData *cell = FTreeCell) {
        for (int c = 0; c < cell->GetNumberOfChannels(); ++c)
            new QTreeWidgetItem(TV, {QStringLiteral("Channel ") + Utility::CellIndexToLetter(c)});
    }
    // With no channel selected nothing would be loaded, so the first one is chosen to start with.
    if (TV->topLevelItemCount() > 0)
        TV->topLevelItem(0)->setSelected(true);
}

void TDataGraphs::SelFileBtnClick()
{
    const QString folder = Experiment ? Experiment->GetDataPath() : QString();
    const QStringList files = TPrompt::Current().OpenFileNames(this, QStringLiteral("Select files"), folder,
                                                              QStringLiteral("Fluorescence Data (*.FI*)"));
    QList<TLoad> loads;
    for (const QString &file : files) {
        const QString suffix = QFileInfo(file).suffix().toUpper();
        // The dialog's filter is checked again here, without regard to case: the extension must
        // begin with FI and the file must exist before a curve is made for it.
        if (suffix.mid(0, 2) != QLatin1String("FI") || !QFileInfo::exists(file))
            continue;
        loads.append({MakeTextSource(), file, {}, false});
    }
    LoadSeriesFiles(loads);
    // Files that could not be read are left out of the title and the count.
    for (const TLoad &load : std::as_const(loads))
        if (load.Read)
            FChosenFiles << load.FileName;
    CountScans();
    ShowDrawnTitle();
    // RefreshSeries leaves the view disabled when the run has no scans; chosen files must still be
    // usable then.
    if (!Chart1View->isEnabled())
        Chart1View->setEnabled(true);
}

// Fits both axes to the points already drawn and those about to be, so files added by hand do not
// push the run's curves out of view.
void TDataGraphs::FitAxes(const QList<QList<QPointF>> &coming)
{
    // The limits start crossed, so the first point sets them all. If they are still crossed after
    // the loops there was no point, and the axes keep their range.
    double minX = std::numeric_limits<double>::max(), maxX = std::numeric_limits<double>::lowest();
    double minY = minX, maxY = maxX;
    auto span = [&](const QList<QPointF> &points) {
        for (const QPointF &p : points) {
            minX = std::min(minX, p.x());
            maxX = std::max(maxX, p.x());
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
        }
    };
    for (QLineSeries *curve : FCurves)
        span(curve->points());
    for (const QList<QPointF> &points : coming)
        span(points);
    if (minX > maxX)
        return;
    // A single point or a straight vertical or horizontal line would give an axis no length, so
    // the range is widened: values that are all 5 get an upper limit of 6.
    if (maxX - minX < 1e-9)
        maxX = minX + 0.1;
    if (maxY - minY < 1e-9)
        maxY = minY + 1.0;
    // Leaves 5 percent free above and below: intensities from 0 to 200 give an axis from -10 to
    // 210. The frame gets the same corners, so that the chart's zoom works over the range shown.
    const double margin = (maxY - minY) * 0.05;
    FFrame->replace({QPointF(minX, minY - margin), QPointF(maxX, maxY + margin)});
    FAxisX->setRange(minX, maxX);
    FAxisY->setRange(minY - margin, maxY + margin);
}

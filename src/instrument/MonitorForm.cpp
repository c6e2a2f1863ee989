#include "instrument/MonitorForm.h"

#include "core/Prompt.h"
#include "core/RunState.h"
#include "core/Utility.h"
#include "instrument/Machine.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextStream>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>

const double TMonitorForm::K = std::log(1.2719298245614035) * 1e13;

namespace {
const char *const ChartNames[TMonitorForm::ChartCount] = {"TempChart", "VacChart", "RpmChart", "SChart"};
const char *const ChartTitles[TMonitorForm::ChartCount] = {"Temperature (C)", "Pressure (microns)", "Rpm",
                                                           "Limiting s"};
const char *const ItemTexts[TMonitorForm::ChartCount] = {"Temperature", "Pressure", "Rotor speed", "Limiting s"};
// Pressure, speed and the limiting s are never below 0; a temperature may be.
const bool NonNegative[TMonitorForm::ChartCount] = {false, true, true, true};

// A chart with the monitor's series and axes; the view is made by the caller.
TMonitorChart BuildChart(int index)
{
    TMonitorChart c;
    c.Chart = new QChart;
    c.Chart->setTitle(QLatin1String(ChartTitles[index]));
    c.Chart->legend()->hide();
    c.Chart->setMargins(QMargins(2, 2, 2, 2));
    c.AxisX = new QValueAxis;
    c.AxisX->setVisible(false);
    c.AxisY = new QValueAxis;
    c.AxisY->setLabelFormat(QStringLiteral("%g"));
    c.Chart->addAxis(c.AxisX, Qt::AlignBottom);
    c.Chart->addAxis(c.AxisY, Qt::AlignLeft);
    c.Data = new QLineSeries;
    c.Data->setName(QStringLiteral("Data"));
    c.Chart->addSeries(c.Data);
    c.Data->attachAxis(c.AxisX);
    c.Data->attachAxis(c.AxisY);
    c.Earlier = new TStretchLines(c.Chart, c.Data);
    c.Earlier->setObjectName(QStringLiteral("Earlier"));
    QObject::connect(c.AxisX, &QValueAxis::rangeChanged, c.Earlier, [e = c.Earlier] { e->update(); });
    QObject::connect(c.AxisY, &QValueAxis::rangeChanged, c.Earlier, [e = c.Earlier] { e->update(); });
    QObject::connect(c.Chart, &QChart::plotAreaChanged, c.Earlier, [e = c.Earlier] { e->Relayout(); });
    c.Marker = new TMarkerSeries(c.Chart);
    c.Marker->setObjectName(QStringLiteral("Marker"));
    QObject::connect(c.AxisX, &QValueAxis::rangeChanged, c.Marker, [m = c.Marker] { m->update(); });
    QObject::connect(c.AxisY, &QValueAxis::rangeChanged, c.Marker, [m = c.Marker] { m->update(); });
    QObject::connect(c.Chart, &QChart::plotAreaChanged, c.Marker, [m = c.Marker] { m->Relayout(); });
    return c;
}

QList<QPointF> AllPoints(const TMonitorChart &c)
{
    QList<QPointF> points;
    for (const QList<QPointF> &stretch : c.Earlier->Stretches())
        points += stretch;
    return points + c.Data->points();
}

// The axis' room for ticks: a label's height and a half between ticks, so
// that no label is cut to "..." for want of height.
int TicksThatFit(const QValueAxis *axis, double plotHeight)
{
    const double line = QFontMetricsF(axis->labelsFont()).height() * 1.5;
    if (plotHeight <= 0)
        return 5;
    return std::clamp(int(plotHeight / line) + 1, 2, 6);
}

// The fewest decimals that show a tick step exactly (1, 0.5, 0.25 ...).
int Decimals(double step)
{
    for (int d = 0; d < 6; ++d) {
        const double scaled = step * std::pow(10.0, d);
        if (std::fabs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, scaled))
            return d;
    }
    return 6;
}

// Labels of fixed decimals as the step needs; numbers of seven digits and
// more in the short exponent form, which stays narrow.
QString LabelFormat(double lo, double hi, double step)
{
    if (std::max(std::fabs(lo), std::fabs(hi)) >= 1e6)
        return QStringLiteral("%.3g");
    // A step that is no round number (a zoomed range) gets two figures.
    int decimals = Decimals(step);
    if (decimals > 3)
        decimals = std::clamp(1 - int(std::floor(std::log10(step))), 0, 6);
    return QStringLiteral("%.") + QString::number(decimals) + QLatin1Char('f');
}

// A loose range around [lo, hi] on a nice step (1, 2, 2.5, 3 or 5 times a
// power of ten) with at most `ticks` ticks; a flat line or a single value still gets
// a vertical extent. A quantity that cannot be negative is not padded below 0.
void SetLooseRange(QValueAxis *axis, double lo, double hi, int ticks, bool nonNegative)
{
    if (hi < lo)
        return;
    double pad = hi == lo ? std::max(1.0, std::fabs(lo) * 0.05) : (hi - lo) * 0.05;
    const bool floorAtZero = nonNegative && lo >= 0 && lo - pad < 0;
    lo = floorAtZero ? 0.0 : lo - pad;
    hi += pad;
    const double raw = (hi - lo) / (ticks - 1);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = 0, min = lo, max = hi;
    int intervals = ticks - 1;
    for (double f : {1.0, 2.0, 2.5, 3.0, 5.0, 10.0, 20.0}) {
        step = f * magnitude;
        min = std::floor(lo / step + 1e-9) * step;
        max = std::ceil(hi / step - 1e-9) * step;
        intervals = int(std::lround((max - min) / step));
        if (intervals <= ticks - 1)
            break;
    }
    axis->setRange(min, max);
    axis->setTickCount(intervals + 1);
    axis->setLabelFormat(LabelFormat(min, max, step));
}

// The value axis loosely around the chart's points, with the ticks its
// plot's height holds; false when there is no point.
bool FitValueRange(TMonitorChart &c, int index)
{
    double lo = INFINITY, hi = -INFINITY;
    for (const QPointF &p : AllPoints(c)) {
        lo = std::min(lo, p.y());
        hi = std::max(hi, p.y());
    }
    if (lo > hi)
        return false;
    SetLooseRange(c.AxisY, lo, hi, TicksThatFit(c.AxisY, c.Chart->plotArea().height()), NonNegative[index]);
    return true;
}
}

// --- TMarkerSeries ---

TMarkerSeries::TMarkerSeries(QChart *chart) : QGraphicsObject(chart), FChart(chart)
{
    setZValue(10);
}

void TMarkerSeries::Add(double x, const QString &label)
{
    FMarkers.append({x, label});
    update();
}

void TMarkerSeries::Relayout()
{
    prepareGeometryChange();
    update();
}

void TMarkerSeries::Clear()
{
    FMarkers.clear();
    update();
}

QRectF TMarkerSeries::boundingRect() const
{
    return FChart->rect();
}

QFont TMarkerSeries::LabelFont() const
{
    QFont font = FChart->font();
    font.setPointSizeF(std::max(6.0, font.pointSizeF() * 0.8));
    return font;
}

QList<QRectF> TMarkerSeries::BarRects() const
{
    QList<QRectF> rects;
    if (FChart->series().isEmpty())
        return rects;
    QAbstractSeries *anchor = FChart->series().first();
    const QRectF area = FChart->plotArea();
    const double width = std::max(2.0, area.width() / std::max<qsizetype>(1, FMarkers.size()) * BarWidthPercent / 100.0);
    for (const TMarker &m : FMarkers) {
        // Only the time matters: the bar stands from the plot's foot to its top.
        const double x = FChart->mapToPosition(QPointF(m.X, 0), anchor).x();
        rects.append(x < area.left() - 1 || x > area.right() + 1 ? QRectF()
                                                                 : QRectF(x - width / 2, area.top(), width, area.height()));
    }
    return rects;
}

QList<QRectF> TMarkerSeries::LabelRects() const
{
    QList<QRectF> rects;
    const QRectF area = FChart->plotArea();
    const QFontMetricsF metrics(LabelFont());
    const double line = metrics.height();
    const auto clash = [&rects](const QRectF &r) {
        // A little air between two labels on one line.
        const QRectF wide = r.adjusted(-2, 0, 2, 0);
        return std::any_of(rects.begin(), rects.end(), [&wide](const QRectF &o) { return o.intersects(wide); });
    };
    const QList<QRectF> bars = BarRects();
    for (qsizetype i = 0; i < bars.size(); ++i) {
        if (bars[i].isNull()) {
            rects.append(QRectF());
            continue;
        }
        // At the plot's top over the bar, kept inside the plot; a label that
        // would run into an earlier one goes a line lower, while there is room.
        const double width = metrics.horizontalAdvance(FMarkers[i].Label);
        const double x =
            std::clamp(bars[i].center().x() - width / 2, area.left(), std::max(area.left(), area.right() - width));
        QRectF r(x, area.top() + 1, width, line);
        while (clash(r) && r.bottom() + line <= area.bottom())
            r.translate(0, line);
        rects.append(r);
    }
    return rects;
}

void TMarkerSeries::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QList<QRectF> bars = BarRects();
    const QList<QRectF> labels = LabelRects();
    if (bars.isEmpty())
        return;
    painter->save();
    painter->setClipRect(FChart->plotArea().adjusted(-1, -1, 1, 1));
    const QFont font = LabelFont();
    painter->setFont(font);
    const QFontMetricsF metrics(font);
    // Light enough that the line under a bar still shows.
    for (const QRectF &bar : bars) {
        if (bar.isNull())
            continue;
        painter->fillRect(bar, QColor(200, 40, 40, 70));
        painter->setPen(QColor(160, 20, 20));
        painter->drawRect(bar);
    }
    for (qsizetype i = 0; i < labels.size(); ++i) {
        if (labels[i].isNull())
            continue;
        painter->fillRect(labels[i], QColor(255, 255, 255, 200));
        painter->setPen(Qt::black);
        painter->drawText(QPointF(labels[i].left(), labels[i].top() + metrics.ascent()), FMarkers[i].Label);
    }
    painter->restore();
}

// --- TMonitorForm ---

TMonitorForm::TMonitorForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MonitorForm"));
    setWindowTitle(QStringLiteral("ZEV System Monitor"));
    setMinimumHeight(110);
    resize(800, 160);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QMenu *showHide = PopupMenu1->addMenu(QStringLiteral("Show/Hide"));
    showHide->setObjectName(QStringLiteral("ShowHide1"));

    for (int i = 0; i < ChartCount; ++i) {
        TMonitorChart c = BuildChart(i);
        c.View = new QChartView(c.Chart, this);
        c.View->setObjectName(QLatin1String(ChartNames[i]));
        c.View->setRenderHint(QPainter::Antialiasing);
        c.View->setRubberBand(QChartView::RectangleRubberBand);
        c.View->setMouseTracking(true);
        c.View->viewport()->setMouseTracking(true);
        c.View->viewport()->installEventFilter(this);
        c.View->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(c.View, &QWidget::customContextMenuRequested, this, [this, i](const QPoint &at) {
            CurrentChart = i;
            PopupMenu1->popup(Charts[i].View->mapToGlobal(at));
        });
        Charts[i] = c;
        // The ticks follow the plot's height, once the chart's layout is done.
        connect(
            c.Chart, &QChart::plotAreaChanged, this,
            [this, i](const QRectF &area) {
                if (area.height() != Charts[i].FittedHeight) {
                    Charts[i].FittedHeight = area.height();
                    Rescale(i);
                }
            },
            Qt::QueuedConnection);

        ShowHideItems[i] = showHide->addAction(QLatin1String(ItemTexts[i]));
        ShowHideItems[i]->setCheckable(true);
        ShowHideItems[i]->setChecked(true);
        connect(ShowHideItems[i], &QAction::triggered, this, [this, i] { ShowHideClick(i); });
    }
    TempChart = Charts[Temp].View;
    VacChart = Charts[Vac].View;
    RpmChart = Charts[Rpm].View;
    SChart = Charts[S].View;

    PopupMenu1->addAction(QStringLiteral("Graph tools..."), this, [this] { Graphtools1Click(); });
    PopupMenu1->addAction(QStringLiteral("Print chart..."), this, [this] { Printchart1Click(); });
    PopupMenu1->addAction(QStringLiteral("Export data to a file..."), this, [this] { Exportdata1Click(); });
    PopupMenu1->addAction(QStringLiteral("Copy to clipboard"), this, [this] { Copytoclipboard1Click(); });
    PopupMenu1->addAction(QStringLiteral("Copy all to clipboard"), this, [this] { Copyalltoclipboard1Click(); });
    PopupMenu1->addAction(QStringLiteral("Undo zoom"), this, [this] { Undozoom1Click(); });

    PosTxt = new QLabel(this);
    PosTxt->setObjectName(QStringLiteral("PosTxt"));
    PosTxt->setAttribute(Qt::WA_TransparentForMouseEvents);
    PosTxt->setStyleSheet(QStringLiteral("QLabel { background: #ffffe0; font-size: 8pt; }"));
    PosTxt->hide();

    for (TMonitorChart &c : Charts)
        Utility::ClearAllSeries(c.Chart);
    LastPointTime = Utility::GetSeconds();
    FormResize();
}

TMonitorForm::~TMonitorForm() = default;

void TMonitorForm::AddMonitorPoint()
{
    const double now = Utility::GetSeconds();
    if (!Machine || !Machine->bMachineStarted)
        return;
    // A seconds clock that wrapped counts as a minute gone, so points go on.
    if (!(now - LastPointTime >= 60 || now < LastPointTime || PointCount < 4))
        return;
    ++PointCount;
    LastPointTime = now;
    if (PointCount > MaxPoints) {
        for (int i = 0; i < ChartCount; ++i)
            Thin(i);
        PointCount = 4;
    }
    CurrentX = now - Machine->StartTime;
    AddPoint(Temp, CurrentX, Machine->GetActualTemperature());
    AddPoint(Vac, CurrentX, Machine->VacuumSystem->GetVacuum());
    AddPoint(Rpm, CurrentX, TMachine::TextToDouble(Machine->Actual->GetSpeed()));
    const double w = TMachine::TextToDouble(Machine->Actual->FormatOmega2T());
    if (w > 0)
        AddPoint(S, CurrentX, K / w);

    // The run as run control holds it: at rest (nothing marked) without one.
    // "Start" marks the run going (also on resuming): a paused run stays
    // started, and would otherwise mark "Start" and "Pause" on every point.
    const TRunFlags &run = CurrentRun();
    if (!StartMarked && run.IsActive())
        AddMarker(QStringLiteral("Start"));
    if (!PauseMarked && run.ExperimentPaused)
        AddMarker(QStringLiteral("Pause"));
    if (!DoneMarked && run.ExperimentDone)
        AddMarker(QStringLiteral("Done"));
}

void TMonitorForm::AddPoint(int index, double x, double y)
{
    if (!std::isfinite(y))
        return;
    // Time counts from the drive's start: a point before the last one is a
    // new start, whose line is not joined to the last run's.
    QLineSeries *data = Charts[index].Data;
    if (data->count() > 0 && x < data->at(data->count() - 1).x())
        NewStretch(index);
    Charts[index].Data->append(x, y);
    Rescale(index);
}

void TMonitorForm::NewStretch(int index)
{
    TMonitorChart &c = Charts[index];
    c.Earlier->Add(c.Data->points());
    c.Data->clear();
}

void TMonitorForm::AddMarker(const QString &label)
{
    for (int i = 0; i < ChartCount; ++i) {
        TMonitorChart &c = Charts[i];
        c.Marker->Add(CurrentX, label);
        Rescale(i);
    }
    StartMarked = label == QLatin1String("Start");
    PauseMarked = label == QLatin1String("Pause");
    DoneMarked = label == QLatin1String("Done");
}

void TMonitorForm::Thin(int index)
{
    // Every 10th point of each stretch, so the newest stretch survives
    // every thinning (not only the first).
    TMonitorChart &c = Charts[index];
    c.Earlier->Thin();
    c.Data->replace(TStretchLines::EveryTenth(c.Data->points()));
}

void TMonitorForm::Rescale(int index)
{
    TMonitorChart &c = Charts[index];
    if (c.Chart->isZoomed() || c.AxisHeld) {
        FitTicks(index);
        return;
    }
    double xlo = INFINITY, xhi = -INFINITY;
    for (const QPointF &p : AllPoints(c)) {
        xlo = std::min(xlo, p.x());
        xhi = std::max(xhi, p.x());
    }
    for (const TMarkerSeries::TMarker &m : c.Marker->Markers()) {
        xlo = std::min(xlo, m.X);
        xhi = std::max(xhi, m.X);
    }
    if (xlo <= xhi)
        c.AxisX->setRange(xlo, xhi > xlo ? xhi : xlo + 1);
    if (!FitValueRange(c, index))
        FitTicks(index);
}

namespace {
// A range set by hand or by zoom keeps its ends; the ticks still fit the
// height, fewer where that gives round steps (0 to 1 by 0.5, not by 1/3).
void FitAxisTicks(TMonitorChart &c)
{
    const double span = c.AxisY->max() - c.AxisY->min();
    const int most = TicksThatFit(c.AxisY, c.Chart->plotArea().height());
    int ticks = most;
    for (int n = most; n >= 2; --n) {
        if (Decimals(span / (n - 1)) <= 3) {
            ticks = n;
            break;
        }
    }
    c.AxisY->setTickCount(ticks);
    c.AxisY->setLabelFormat(LabelFormat(c.AxisY->min(), c.AxisY->max(), span / (ticks - 1)));
}
} // namespace

void TMonitorForm::FitTicks(int index)
{
    FitAxisTicks(Charts[index]);
}

void TMonitorForm::FormResize()
{
    int n = 0;
    for (int i = 0; i < ChartCount; ++i)
        if (ShowHideItems[i]->isChecked())
            ++n;
    int x = 0;
    if (n >= 1) {
        const int w = (width() - 6) / n;
        const int spacer = (width() - w * n) / 2;
        Panel1->setGeometry(0, 0, spacer, height());
        x = spacer;
        for (int i = 0; i < ChartCount; ++i) {
            QChartView *view = Charts[i].View;
            view->setVisible(ShowHideItems[i]->isChecked());
            if (ShowHideItems[i]->isChecked()) {
                view->setGeometry(x, 0, w, height());
                x += w;
            }
        }
    } else {
        for (TMonitorChart &c : Charts)
            c.View->hide();
    }
}

void TMonitorForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void TMonitorForm::ShowHideClick(int index)
{
    // The action has already toggled its own check mark.
    if (CurrentChart == index)
        PosTxt->hide();
    FormResize();
}

int TMonitorForm::IndexOf(QObject *object) const
{
    for (int i = 0; i < ChartCount; ++i)
        if (Charts[i].View == object || Charts[i].View->viewport() == object)
            return i;
    return -1;
}

bool TMonitorForm::eventFilter(QObject *watched, QEvent *event)
{
    const int index = IndexOf(watched);
    if (index >= 0) {
        switch (event->type()) {
        case QEvent::MouseMove:
            CurrentChart = index;
            ShowPosition(index, static_cast<QMouseEvent *>(event)->position().toPoint());
            break;
        case QEvent::Leave:
            PosTxt->hide();
            break;
        case QEvent::MouseButtonDblClick:
            CurrentChart = index;
            Graphtools1Click();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TMonitorForm::ShowPosition(int index, const QPoint &at)
{
    const TMonitorChart &c = Charts[index];
    const QPointF inChart = c.Chart->mapFromScene(c.View->mapToScene(at));
    if (!c.Chart->plotArea().contains(inChart)) {
        PosTxt->hide();
        return;
    }
    const QPointF value = c.Chart->mapToValue(inChart, c.Data);
    PosTxt->setText(Utility::SecondsToHMS(std::max(0.0, value.x())) + QLatin1Char(' ') + FormatValue(value.y()));
    PosTxt->adjustSize();
    const QPointF corner = c.View->mapFromScene(c.Chart->mapToScene(c.Chart->plotArea().topLeft()));
    PosTxt->move(c.View->geometry().topLeft() + corner.toPoint() + QPoint(4, 4));
    PosTxt->show();
    PosTxt->raise();
}

QString TMonitorForm::FormatValue(double value)
{
    if (!std::isfinite(value))
        return QString();
    const qint64 tenths = std::llround(std::fabs(value) * 10);
    QString text;
    if (tenths / 10 != 0)
        text = QString::number(tenths / 10);
    if (tenths % 10 != 0)
        text += QLatin1Char('.') + QString::number(tenths % 10);
    if (value < 0 && tenths != 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

QRect TMonitorForm::ChartRect(int index, const QSize &size)
{
    const int w = size.width(), h = size.height();
    const int sx = w / 2, sy = h / 2;
    switch (index) {
    case Temp:
        return QRect(QPoint(0, 0), QPoint(sx, sy - 1));
    case Vac:
        return QRect(QPoint(sx + 1, 0), QPoint(w - 1, sy - 1));
    case Rpm:
        return QRect(QPoint(0, sy), QPoint(sx, h - 1));
    default:
        return QRect(QPoint(sx + 1, sy), QPoint(w - 1, h - 1));
    }
}

QImage TMonitorForm::RenderChart(int index, const QSize &size) const
{
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    if (index < 0 || index >= ChartCount)
        return image;
    // A copy in a view of its own, so the window on screen is left as it is
    // and hidden charts draw too.
    const TMonitorChart &live = Charts[index];
    TMonitorChart copy = BuildChart(index);
    QChartView view(copy.Chart);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.setRenderHint(QPainter::Antialiasing);
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    copy.Chart->setTitle(live.Chart->title());
    copy.Data->replace(live.Data->points());
    copy.Data->setColor(live.Data->color());
    copy.Earlier->SetStretches(live.Earlier->Stretches());
    for (const TMarkerSeries::TMarker &m : live.Marker->Markers())
        copy.Marker->Add(m.X, m.Label);
    copy.AxisX->setRange(live.AxisX->min(), live.AxisX->max());
    copy.AxisY->setRange(live.AxisY->min(), live.AxisY->max());
    copy.AxisY->setTickCount(live.AxisY->tickCount());
    copy.AxisY->setLabelFormat(live.AxisY->labelFormat());
    view.resize(image.size());
    view.show();
    QApplication::sendPostedEvents(&view);
    QApplication::sendPostedEvents(copy.Chart);
    // A picture's chart may be lower than the one on screen: its ticks fit
    // its own height, or the labels, which then overlap, are cut to "...".
    // An automatic axis is fitted to the points anew, on round steps; one
    // held or zoomed keeps its ends.
    if (live.AxisHeld || live.Chart->isZoomed() || !FitValueRange(copy, index))
        FitAxisTicks(copy);
    QApplication::sendPostedEvents(copy.Chart);
    QPainter painter(&image);
    view.render(&painter, QRectF(QPointF(0, 0), image.size()), view.rect());
    return image;
}

QImage TMonitorForm::RenderCharts(const QSize &size) const
{
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int i = 0; i < ChartCount; ++i) {
        const QRect r = ChartRect(i, image.size());
        if (r.width() > 0 && r.height() > 0)
            painter.drawImage(r.topLeft(), RenderChart(i, r.size()));
    }
    return image;
}

void TMonitorForm::Copyalltoclipboard1Click()
{
    QApplication::clipboard()->setImage(RenderCharts(QSize(500, 300)));
}

void TMonitorForm::Copytoclipboard1Click()
{
    const QSize size = Charts[CurrentChart].View->size();
    QApplication::clipboard()->setImage(RenderChart(CurrentChart, size.isEmpty() ? QSize(250, 150) : size));
}

void TMonitorForm::Printchart1Click()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("PrintPreview"));
    const int index = CurrentChart;
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this, index](QPrinter *p) {
        QPainter painter(p);
        const QRect page = painter.viewport();
        QSize size(page.width(), page.width() * 3 / 5);
        size = size.boundedTo(page.size());
        // Drawn at a screen-like size and scaled, so texts keep their proportions.
        const QImage picture = RenderChart(index, QSize(1000, 600));
        painter.drawImage(QRect(page.topLeft(), size), picture);
    });
    TPrompt::Current().Exec(&preview);
}

void TMonitorForm::Exportdata1Click()
{
    const QString name = TPrompt::Current().SaveFileName(this, QStringLiteral("Export data to a file"), QString(),
                                                         QStringLiteral("Text files (*.txt);;All files (*)"));
    if (name.isEmpty())
        return;
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        TPrompt::Error(QStringLiteral("Cannot write ") + name);
        return;
    }
    // Time in seconds since the drive start, then the value; "." always.
    QTextStream out(&file);
    const TMonitorChart &c = Charts[CurrentChart];
    out << "X\t" << c.Chart->title() << '\n';
    for (const QPointF &p : AllPoints(c))
        out << QString::number(p.x(), 'g', 10) << '\t' << QString::number(p.y(), 'g', 10) << '\n';
    out.flush();
    if (file.error() != QFile::NoError)
        TPrompt::Error(QStringLiteral("Cannot write ") + name);
}

void TMonitorForm::Graphtools1Click()
{
    // The chart's editable look: its title and the range of its value axis.
    TMonitorChart &c = Charts[CurrentChart];
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("GraphTools"));
    dialog.setWindowTitle(QStringLiteral("Graph tools"));
    auto *title = new QLineEdit(c.Chart->title(), &dialog);
    title->setObjectName(QStringLiteral("TitleEd"));
    auto *automatic = new QCheckBox(QStringLiteral("Automatic"), &dialog);
    automatic->setObjectName(QStringLiteral("AutomaticCB"));
    automatic->setChecked(!c.Chart->isZoomed() && !c.AxisHeld);
    auto *minimum = new QLineEdit(QString::number(c.AxisY->min(), 'g', 8), &dialog);
    minimum->setObjectName(QStringLiteral("MinimumEd"));
    auto *maximum = new QLineEdit(QString::number(c.AxisY->max(), 'g', 8), &dialog);
    maximum->setObjectName(QStringLiteral("MaximumEd"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *form = new QFormLayout(&dialog);
    form->addRow(QStringLiteral("Title:"), title);
    form->addRow(automatic);
    form->addRow(QStringLiteral("Minimum:"), minimum);
    form->addRow(QStringLiteral("Maximum:"), maximum);
    form->addRow(buttons);
    if (TPrompt::Current().Exec(&dialog) != QDialog::Accepted)
        return;
    c.Chart->setTitle(title->text());
    if (automatic->isChecked()) {
        Undozoom1Click();
        return;
    }
    const double lo = TMachine::TextToDouble(minimum->text());
    const double hi = TMachine::TextToDouble(maximum->text());
    if (lo < hi) {
        // Held like a zoom: new points leave it, "Undo zoom" returns to automatic.
        c.AxisHeld = true;
        c.AxisY->setRange(lo, hi);
    }
}

void TMonitorForm::Undozoom1Click()
{
    TMonitorChart &c = Charts[CurrentChart];
    c.Chart->zoomReset();
    c.AxisHeld = false;
    Rescale(CurrentChart);
}

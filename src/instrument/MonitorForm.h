#pragma once
#include "instrument/StretchLines.h"

#include <QFont>
#include <QGraphicsObject>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QWidget>
#include <functional>
#include <optional>

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QMenu;
class QAction;
class QValueAxis;
QT_END_NAMESPACE

// The "Marker" series of a monitor chart: labelled bars standing at x
// positions of the chart's time axis, drawn over the plot area. A chart bar
// series only knows categories, so the bars are painted here. A bar spans the
// plot whatever the value axis' range, so an early one never shrinks as the
// axis grows.
class TMarkerSeries : public QGraphicsObject
{
    Q_OBJECT
public:
    struct TMarker {
        double X;
        QString Label;
    };

    explicit TMarkerSeries(QChart *chart);

    void Add(double x, const QString &label);
    void Clear();
    // The chart's area moved or changed size.
    void Relayout();
    const QList<TMarker> &Markers() const { return FMarkers; }
    // Each marker's bar in chart coordinates, the plot's height (empty for a
    // marker outside the plot).
    QList<QRectF> BarRects() const;
    // Where each marker's label is drawn, in chart coordinates (empty for a
    // marker outside the plot): inside the plot at its top, over its bar; a
    // label that would run into an earlier one stacked a line lower.
    QList<QRectF> LabelRects() const;
    QFont LabelFont() const;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // Bar width as a percentage of the room each bar has across the plot.
    static constexpr double BarWidthPercent = 5.0;

private:
    QChart *FChart;
    QList<TMarker> FMarkers;
};

// One chart of the monitor: the chart with its hidden time axis, its value
// axis, the "Data" line and the "Marker" bars. Each start of the drive begins
// a new stretch of time, drawn as a line of its own so that it is not joined
// to the last: Data is the newest stretch, Earlier the ones before it.
struct TMonitorChart {
    QChartView *View = nullptr;
    QChart *Chart = nullptr;
    QValueAxis *AxisX = nullptr;
    QValueAxis *AxisY = nullptr;
    QLineSeries *Data = nullptr;
    TStretchLines *Earlier = nullptr;
    TMarkerSeries *Marker = nullptr;
    // The value axis was set by hand and stays until zoom is undone.
    bool AxisHeld = false;
    // The plot's height the ticks were last fitted to.
    double FittedHeight = -1;
};

// "ZEV System Monitor": a low strip of four charts that follow the drive's
// temperature, the chamber vacuum, the rotor speed and the limiting
// sedimentation coefficient over the run, with markers where the run starts,
// pauses and ends. The main window calls AddMonitorPoint from its update
// timer; points are taken at most once a minute.
class TMonitorForm : public QWidget
{
    Q_OBJECT
public:
    explicit TMonitorForm(QWidget *parent = nullptr);
    ~TMonitorForm() override;

    enum ChartIndex { Temp = 0, Vac = 1, Rpm = 2, S = 3, ChartCount = 4 };

    void AddMonitorPoint();
    void FormResize();
    // A low strip: the charts' room when docked, and the least that still shows them.
    QSize sizeHint() const override { return QSize(800, 170); }

    // The four charts drawn into one picture of the given size, split into
    // quarters as the "Copy all to clipboard" bitmap is (500 x 300 by default).
    QImage RenderCharts(const QSize &size = QSize(500, 300)) const;
    // One chart drawn into a picture of the given size.
    QImage RenderChart(int index, const QSize &size) const;
    // Where each chart goes in a picture of the given size.
    static QRect ChartRect(int index, const QSize &size);

    // Menu handlers.
    void Copyalltoclipboard1Click();
    void Copytoclipboard1Click();
    void Printchart1Click();
    void Exportdata1Click();
    void Graphtools1Click();
    void Undozoom1Click();
    void ShowHideClick(int index);

    // "#####.#": one decimal at most, no leading or trailing zeros.
    static QString FormatValue(double value);

    TMonitorChart Charts[ChartCount];
    QChartView *TempChart;
    QChartView *VacChart;
    QChartView *RpmChart;
    QChartView *SChart;
    QLabel *PosTxt;
    QWidget *Panel1;
    QMenu *PopupMenu1;
    QAction *ShowHideItems[ChartCount];

    double CurrentX = 0.0;
    double LastPointTime = 0.0;
    int PointCount = 0;
    bool StartMarked = false;
    bool PauseMarked = false;
    bool DoneMarked = false;
    int CurrentChart = Temp;

    // ln(7.25 / 5.7) x 10^13: the limiting s is K / omega^2 t.
    static const double K;
    // A chart keeps at most this many points before it is thinned to every 10th.
    static constexpr int MaxPoints = 1443;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void AddPoint(int index, double x, double y);
    void NewStretch(int index);
    void AddMarker(const QString &label);
    void Thin(int index);
    void Rescale(int index);
    // Ticks and label format for the value axis' range and the plot's height.
    void FitTicks(int index);
    void ShowPosition(int index, const QPoint &at);
    int IndexOf(QObject *object) const;
};

/*
 * Paints line series over a chart, reading their points, colour and visibility at the moment of
 * painting. Add() ties a series' change signals to a repaint and Clear() unties them; the mapping
 * to pixels is left to TFastLines::DrawLine(). The series are held by plain pointer and not
 * deleted here, so each has to live as long as it stays in the list.
 */
#include "acquisition/FastSeries.h"
#include "acquisition/FastLines.h"

#include <QPainter>
#include <QPolygonF>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

TFastSeries::TFastSeries(QChart *chart, QValueAxis *x, QValueAxis *y) : QGraphicsItem(chart), FChart(chart), FX(x), FY(y)
{
    // Above the grid, below the axes' labels (which lie outside the plot area).
    setZValue(5);
    FRect = chart->plotArea();
    QObject::connect(chart, &QChart::plotAreaChanged, chart, [this] { Changed(); });
    QObject::connect(x, &QValueAxis::rangeChanged, chart, [this] { Changed(); });
    QObject::connect(y, &QValueAxis::rangeChanged, chart, [this] { Changed(); });
}

void TFastSeries::Changed()
{
    // The scene needs this call while boundingRect() still returns the old rectangle.
    prepareGeometryChange();
    FRect = FChart->plotArea();
    update();
}

void TFastSeries::Add(QLineSeries *series)
{
    FSeries << series;
    // The scene gathers the repaints of one pass into one.
    const auto repaint = [this] { update(); };
    QObject::connect(series, &QXYSeries::pointsReplaced, FChart, repaint);
    QObject::connect(series, &QXYSeries::pointsRemoved, FChart, repaint);
    QObject::connect(series, &QXYSeries::pointAdded, FChart, repaint);
    QObject::connect(series, &QXYSeries::penChanged, FChart, repaint);
    QObject::connect(series, &QAbstractSeries::visibleChanged, FChart, repaint);
    update();
}

void TFastSeries::Clear()
{
    // This drops every connection from the series to the chart, not only those made in Add(). It
    // works because Add() names FChart as the receiver.
    for (QLineSeries *series : std::as_const(FSeries))
        QObject::disconnect(series, nullptr, FChart, nullptr);
    FSeries.clear();
    update();
}

QRectF TFastSeries::boundingRect() const
{
    return FRect;
}

void TFastSeries::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF plot = FChart->plotArea();
    if (FSeries.isEmpty() || plot.isEmpty())
        return;
    painter->save();
    painter->setClipRect(plot);
    painter->setRenderHint(QPainter::Antialiasing, false);
    QPolygonF polygon;
    for (const QLineSeries *series : std::as_const(FSeries)) {
        if (!series->isVisible() || series->count() == 0)
            continue;
        // Only the colour of the series' pen is taken over; its width and dash pattern have no
        // effect here. A cosmetic pen stays one pixel wide under any painter scaling.
        QPen pen(series->pen().color());
        pen.setCosmetic(true);
        pen.setWidth(1);
        painter->setPen(pen);
        TFastLines::DrawLine(painter, plot, FX, FY, series->points(), polygon);
    }
    painter->restore();
}

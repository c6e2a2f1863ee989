/*
 * Draws a set of point lists as one-pixel polylines over a chart's plot area. New points are only
 * stored and a repaint asked for; paint() then maps them from axis values to pixels through
 * DrawLine(), so a new zoom or chart size needs no work on the data. Changed() keeps the cached
 * rectangle in step with the chart.
 */
#include "acquisition/FastLines.h"

#include <QPainter>
#include <QPolygonF>
#include <QtCharts/QChart>
#include <QtCharts/QValueAxis>

TFastLines::TFastLines(QChart *chart, QValueAxis *x, QValueAxis *y) : QGraphicsItem(chart), FChart(chart), FX(x), FY(y)
{
    // Above the grid, below the axes' labels (which lie outside the plot area).
    setZValue(5);
    FRect = chart->plotArea();
    // A QGraphicsItem is no QObject, so the chart serves as context; the connections last as long
    // as the chart does.
    QObject::connect(chart, &QChart::plotAreaChanged, chart, [this] { Changed(); });
    QObject::connect(x, &QValueAxis::rangeChanged, chart, [this] { Changed(); });
    QObject::connect(y, &QValueAxis::rangeChanged, chart, [this] { Changed(); });
}

void TFastLines::Changed()
{
    // Has to come before FRect changes, because the scene still files the item under its old
    // bounding rectangle.
    prepareGeometryChange();
    FRect = FChart->plotArea();
    update();
}

void TFastLines::SetLines(QList<QList<QPointF>> lines)
{
    FLines = std::move(lines);
    update();
}

void TFastLines::Clear()
{
    if (FLines.isEmpty())
        return;
    FLines.clear();
    update();
}

QRectF TFastLines::boundingRect() const
{
    return FRect;
}

void TFastLines::DrawLine(QPainter *painter, const QRectF &plot, const QValueAxis *x, const QValueAxis *y,
                          const QList<QPointF> &line, QPolygonF &scratch)
{
    // A span of zero would divide by zero in the scale factors below.
    const double xSpan = x->max() - x->min(), ySpan = y->max() - y->min();
    if (line.isEmpty() || plot.isEmpty() || xSpan <= 0 || ySpan <= 0)
        return;
    const double sx = plot.width() / xSpan, sy = plot.height() / ySpan;
    const double x0 = x->min(), y0 = y->min();
    scratch.resize(line.size());
    // With the plot's left at 100, a width of 500 and an axis from 6 to 7, x = 6.5 lands at pixel
    // 350. y is taken from the bottom, as pixels count downwards.
    for (qsizetype k = 0; k < line.size(); ++k)
        scratch[k] = QPointF(plot.left() + (line[k].x() - x0) * sx, plot.bottom() - (line[k].y() - y0) * sy);
    painter->drawPolyline(scratch);
}

void TFastLines::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF plot = FChart->plotArea();
    if (FLines.isEmpty() || plot.isEmpty())
        return;
    painter->save();
    painter->setClipRect(plot);
    painter->setRenderHint(QPainter::Antialiasing, false);
    QPolygonF polygon;
    for (int i = 0; i < FLines.size(); ++i) {
        QPen pen(FColours.isEmpty() ? QColor(Qt::black) : FColours[i % FColours.size()]);
        pen.setCosmetic(true);
        pen.setWidth(1);
        painter->setPen(pen);
        DrawLine(painter, plot, FX, FY, FLines[i], polygon);
    }
    painter->restore();
}

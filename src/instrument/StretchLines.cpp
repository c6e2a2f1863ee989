/*
 * Draws stored lists of points as polylines over a chart, one polyline per list, so that two lists
 * are never joined. The points stay in axis values and are mapped to chart positions at every
 * paint, so a changed axis range needs a repaint and no new data.
 */
#include "instrument/StretchLines.h"

#include <QPainter>
#include <QPolygonF>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>

TStretchLines::TStretchLines(QChart *chart, QLineSeries *line) : QGraphicsObject(chart), FChart(chart), FLine(line)
{
    // Over the grid, under the markers.
    setZValue(5);
}

void TStretchLines::Add(const QList<QPointF> &points)
{
    FStretches.append(points);
    update();
}

void TStretchLines::SetStretches(const QList<QList<QPointF>> &stretches)
{
    FStretches = stretches;
    update();
}

QList<QPointF> TStretchLines::EveryTenth(const QList<QPointF> &points)
{
    QList<QPointF> kept;
    // The last point goes too unless its index is a multiple of ten: 25 points keep indexes 0, 10
    // and 20.
    kept.reserve(points.size() / 10 + 1);
    for (qsizetype i = 0; i < points.size(); i += 10)
        kept.append(points[i]);
    return kept;
}

void TStretchLines::Thin()
{
    for (QList<QPointF> &points : FStretches)
        points = EveryTenth(points);
    update();
}

void TStretchLines::Relayout()
{
    // The bounding rectangle follows the chart's, so the scene has to hear of the change.
    prepareGeometryChange();
    update();
}

QRectF TStretchLines::boundingRect() const
{
    return FChart->rect();
}

void TStretchLines::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (FStretches.isEmpty() || !FLine->isVisible())
        return;
    painter->save();
    painter->setClipRect(FChart->plotArea());
    painter->setPen(FLine->pen());
    for (const QList<QPointF> &points : std::as_const(FStretches)) {
        QPolygonF line;
        line.reserve(points.size());
        for (const QPointF &p : points)
            line.append(FChart->mapToPosition(p, FLine));
        painter->drawPolyline(line);
    }
    painter->restore();
}

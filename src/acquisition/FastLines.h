#pragma once
#include <QColor>
#include <QGraphicsItem>
#include <QList>
#include <QPointF>

QT_BEGIN_NAMESPACE
class QChart;
class QPainter;
class QPolygonF;
class QValueAxis;
QT_END_NAMESPACE

// Fast lines on a chart: many curves of thousands of points each, drawn as
// thin polylines in the plot area of two value axes. Handing over new points
// costs no more than keeping them; the mapping to the screen is done when the
// chart is painted. (A line series of the chart works out the outline of
// every curve as soon as its points change, which for a display redrawn five
// times a second costs more than the reading behind it.)
class TFastLines : public QGraphicsItem
{
public:
    TFastLines(QChart *chart, QValueAxis *x, QValueAxis *y);

    void SetColours(const QList<QColor> &colours) { FColours = colours; }
    // One point list per curve, in the axes' values.
    void SetLines(QList<QList<QPointF>> lines);
    void Clear();
    int LineCount() const { return static_cast<int>(FLines.size()); }
    // Points of curve i; 0 for a curve not held.
    int Count(int i) const { return i >= 0 && i < FLines.size() ? static_cast<int>(FLines[i].size()) : 0; }
    const QList<QList<QPointF>> &Lines() const { return FLines; }

    // Draws one curve as a polyline in the plot area of the two axes, with the
    // painter's pen; scratch is reused from curve to curve.
    static void DrawLine(QPainter *painter, const QRectF &plot, const QValueAxis *x, const QValueAxis *y,
                         const QList<QPointF> &line, QPolygonF &scratch);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    void Changed();

    QChart *FChart;
    QValueAxis *FX;
    QValueAxis *FY;
    QList<QList<QPointF>> FLines;
    QList<QColor> FColours;
    QRectF FRect;
};

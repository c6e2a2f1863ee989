#pragma once
#include <QGraphicsItem>
#include <QList>

QT_BEGIN_NAMESPACE
class QChart;
class QLineSeries;
class QValueAxis;
QT_END_NAMESPACE

// Line series drawn as fast lines on a chart: the series hold the points, the
// pen and whether they are shown, as the chart's own would, but stay out of
// the chart, which would work out each one's outline (a stroke of its whole
// path) whenever its points change: for fifty scans of thousands of points
// that costs more than reading their files. They are mapped to the plot area
// of the two axes when the chart is painted, each with its pen's colour as a
// one-pixel line.
class TFastSeries : public QGraphicsItem
{
public:
    TFastSeries(QChart *chart, QValueAxis *x, QValueAxis *y);

    // Drawn in this order; a change to one repaints them.
    void Add(QLineSeries *series);
    void Clear();
    const QList<QLineSeries *> &Series() const { return FSeries; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    void Changed();

    QChart *FChart;
    QValueAxis *FX;
    QValueAxis *FY;
    QList<QLineSeries *> FSeries;
    QRectF FRect;
};

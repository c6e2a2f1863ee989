#pragma once
#include <QGraphicsObject>
#include <QList>
#include <QPointF>

QT_BEGIN_NAMESPACE
class QChart;
class QLineSeries;
QT_END_NAMESPACE

// The earlier stretches of a monitor chart's line (one for each start of the
// drive before the newest), each drawn as a line of its own in that line's
// pen over the plot. A chart series for each would hold tens of KB for the
// program's life at every start; a stretch here holds only its points.
class TStretchLines : public QGraphicsObject
{
    Q_OBJECT
public:
    // Drawn on the axes of line, in its pen.
    TStretchLines(QChart *chart, QLineSeries *line);

    // A stretch that has ended; they are kept oldest first.
    void Add(const QList<QPointF> &points);
    void SetStretches(const QList<QList<QPointF>> &stretches);
    const QList<QList<QPointF>> &Stretches() const { return FStretches; }
    // Each stretch thinned to every 10th of its points, its first kept.
    void Thin();
    static QList<QPointF> EveryTenth(const QList<QPointF> &points);
    // The chart's area moved or changed size.
    void Relayout();

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QChart *FChart;
    QLineSeries *FLine;
    QList<QList<QPointF>> FStretches;
};

/*
 * Edits a chart's title and its bottom and left value axes. The constructor copies the chart's
 * present values into the fields, and Apply writes them back; nothing reaches the chart in
 * between.
 */
#include "core/ChartEditor.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QtCharts/QChart>
#include <QtCharts/QValueAxis>

namespace {
QValueAxis *AxisAt(QChart *chart, Qt::Alignment side)
{
    const QList<QAbstractAxis *> axes = chart->axes(side == Qt::AlignBottom ? Qt::Horizontal : Qt::Vertical);
    // Takes the first value axis on that side; an axis of another kind is passed over and does not
    // count as found.
    for (QAbstractAxis *axis : axes)
        if (auto *value = qobject_cast<QValueAxis *>(axis); value && (axis->alignment() & side))
            return value;
    return nullptr;
}
} // namespace

TChartEditor::TChartEditor(QChart *chart, QWidget *parent)
    : TChartEditorFrame(chart ? chart->title() : QString(), parent), FChart(chart)
{
    const auto axisBox = [&](TAxisRow &row, Qt::Alignment side, const QString &caption) {
        // Without an axis the row stays null and gets no box, which is what Apply tests before it
        // touches the row's fields.
        row.Axis = chart ? AxisAt(chart, side) : nullptr;
        if (!row.Axis)
            return;
        const TAxisFields fields = AddAxisBox(caption, row.Axis->titleText(), row.Axis->min(), row.Axis->max(), 4);
        row.Title = fields.Title;
        row.Min = fields.Min;
        row.Max = fields.Max;
    };
    axisBox(Bottom, Qt::AlignBottom, QStringLiteral("Bottom axis"));
    axisBox(Left, Qt::AlignLeft, QStringLiteral("Left axis"));
    AddButtons();
}

void TChartEditor::Apply()
{
    if (!FChart)
        return;
    FChart->setTitle(TitleEd->text());
    for (TAxisRow *row : {&Bottom, &Left}) {
        if (!row->Axis)
            continue;
        row->Axis->setTitleText(row->Title->text());
        double low, high;
        // Equal ends leave the axis range as it was, while the titles are still applied.
        if (TypedRange(row->Min->value(), row->Max->value(), low, high))
            row->Axis->setRange(low, high);
    }
}

#include "core/ChartEditor.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QValueAxis>
#include <limits>

namespace {
QValueAxis *AxisAt(QChart *chart, Qt::Alignment side)
{
    const QList<QAbstractAxis *> axes = chart->axes(side == Qt::AlignBottom ? Qt::Horizontal : Qt::Vertical);
    for (QAbstractAxis *axis : axes)
        if (auto *value = qobject_cast<QValueAxis *>(axis); value && (axis->alignment() & side))
            return value;
    return nullptr;
}

QDoubleSpinBox *Number(double value, QWidget *parent)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setRange(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
    box->setDecimals(4);
    box->setValue(value);
    return box;
}
} // namespace

TChartEditor::TChartEditor(QChart *chart, QWidget *parent) : QDialog(parent), FChart(chart)
{
    setObjectName(QStringLiteral("ChartEditor"));
    setWindowTitle(QStringLiteral("Edit chart"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    TitleEd = new QLineEdit(chart ? chart->title() : QString(), this);
    TitleEd->setObjectName(QStringLiteral("TitleEd"));
    form->addRow(QStringLiteral("Title"), TitleEd);
    layout->addLayout(form);
    const auto axisBox = [&](TAxisRow &row, Qt::Alignment side, const QString &caption) {
        row.Axis = chart ? AxisAt(chart, side) : nullptr;
        if (!row.Axis)
            return;
        auto *box = new QGroupBox(caption, this);
        auto *rows = new QFormLayout(box);
        row.Title = new QLineEdit(row.Axis->titleText(), box);
        row.Min = Number(row.Axis->min(), box);
        row.Max = Number(row.Axis->max(), box);
        rows->addRow(QStringLiteral("Title"), row.Title);
        rows->addRow(QStringLiteral("Minimum"), row.Min);
        rows->addRow(QStringLiteral("Maximum"), row.Max);
        layout->addWidget(box);
    };
    axisBox(Bottom, Qt::AlignBottom, QStringLiteral("Bottom axis"));
    axisBox(Left, Qt::AlignLeft, QStringLiteral("Left axis"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        Apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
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
        // A range with its ends crossed is taken the right way round.
        const double a = row->Min->value(), b = row->Max->value();
        if (a != b)
            row->Axis->setRange(std::min(a, b), std::max(a, b));
    }
}

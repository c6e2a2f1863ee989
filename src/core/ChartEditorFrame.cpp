/*
 * Builds the common parts of a chart editor from top to bottom. The constructor lays out the title
 * form; a derived class then calls AddAxisBox for each axis and AddButtons last, since each call
 * appends to the same vertical layout. OK runs the derived class's Apply and then closes the
 * dialog.
 */
#include "core/ChartEditorFrame.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

TChartEditorFrame::TChartEditorFrame(const QString &title, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ChartEditor"));
    setWindowTitle(QStringLiteral("Edit chart"));
    FLayout = new QVBoxLayout(this);
    FForm = new QFormLayout;
    TitleEd = new QLineEdit(title, this);
    TitleEd->setObjectName(QStringLiteral("TitleEd"));
    FForm->addRow(QStringLiteral("Title"), TitleEd);
    FLayout->addLayout(FForm);
}

TChartEditorFrame::TAxisFields TChartEditorFrame::AddAxisBox(const QString &caption, const QString &title, double min,
                                                             double max, int decimals, QCheckBox *autoRange)
{
    const auto number = [&](double value, QWidget *parent) {
        auto *box = new QDoubleSpinBox(parent);
        // Range and decimals go in before the value, because a spin box clamps and rounds what it
        // is given: with its default two decimals 1.2345 would not survive.
        box->setRange(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
        box->setDecimals(decimals);
        box->setValue(value);
        return box;
    };
    auto *box = new QGroupBox(caption, this);
    auto *rows = new QFormLayout(box);
    TAxisFields fields;
    fields.Title = new QLineEdit(title, box);
    fields.Min = number(min, box);
    fields.Max = number(max, box);
    rows->addRow(QStringLiteral("Title"), fields.Title);
    if (autoRange) {
        // The caller's check box becomes a child of the group box, which then deletes it.
        autoRange->setParent(box);
        rows->addRow(QString(), autoRange);
    }
    rows->addRow(QStringLiteral("Minimum"), fields.Min);
    rows->addRow(QStringLiteral("Maximum"), fields.Max);
    FLayout->addWidget(box);
    return fields;
}

void TChartEditorFrame::AddButtons()
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    FLayout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // Apply comes before accept, so the chart is already changed when the dialog reports
        // acceptance.
        Apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool TChartEditorFrame::TypedRange(double a, double b, double &low, double &high)
{
    if (a == b)
        return false;
    // Typed 5 and 2 come out as low 2 and high 5; when the ends are equal both outputs are left
    // unset.
    low = std::min(a, b);
    high = std::max(a, b);
    return true;
}

#include "acquisition/SurfaceEditor.h"

#include "acquisition/IntensitySurface.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtDataVisualization/QValue3DAxis>
#include <limits>

namespace {
QDoubleSpinBox *Number(double value, QWidget *parent)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setRange(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
    box->setDecimals(2);
    box->setValue(value);
    return box;
}
} // namespace

TSurfaceEditor::TSurfaceEditor(TIntensitySurface *surface, QWidget *parent) : QDialog(parent), FSurface(surface)
{
    setObjectName(QStringLiteral("ChartEditor"));
    setWindowTitle(QStringLiteral("Edit chart"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    TitleEd = new QLineEdit(surface->Title(), this);
    TitleEd->setObjectName(QStringLiteral("TitleEd"));
    form->addRow(QStringLiteral("Title"), TitleEd);
    ChannelTitle = new QLineEdit(surface->ChannelAxis->title(), this);
    form->addRow(QStringLiteral("Bottom axis title"), ChannelTitle);
    PMTTitle = new QLineEdit(surface->PMTAxis->title(), this);
    form->addRow(QStringLiteral("Depth axis title"), PMTTitle);
    layout->addLayout(form);

    auto *box = new QGroupBox(QStringLiteral("Left axis"), this);
    auto *rows = new QFormLayout(box);
    QValue3DAxis *axis = surface->IntensityAxis;
    IntensityTitle = new QLineEdit(axis->title(), box);
    AutoRange = new QCheckBox(QStringLiteral("Automatic"), box);
    AutoRange->setChecked(axis->isAutoAdjustRange());
    Min = Number(axis->min(), box);
    Max = Number(axis->max(), box);
    rows->addRow(QStringLiteral("Title"), IntensityTitle);
    rows->addRow(QString(), AutoRange);
    rows->addRow(QStringLiteral("Minimum"), Min);
    rows->addRow(QStringLiteral("Maximum"), Max);
    layout->addWidget(box);
    const auto showRange = [this] {
        Min->setEnabled(!AutoRange->isChecked());
        Max->setEnabled(!AutoRange->isChecked());
    };
    connect(AutoRange, &QCheckBox::toggled, this, showRange);
    showRange();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        Apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TSurfaceEditor::Apply()
{
    FSurface->SetTitle(TitleEd->text());
    FSurface->ChannelAxis->setTitle(ChannelTitle->text());
    FSurface->PMTAxis->setTitle(PMTTitle->text());
    QValue3DAxis *axis = FSurface->IntensityAxis;
    axis->setTitle(IntensityTitle->text());
    // A range with its ends crossed is taken the right way round.
    const double a = Min->value(), b = Max->value();
    if (AutoRange->isChecked())
        axis->setAutoAdjustRange(true);
    else if (a != b)
        axis->setRange(float(std::min(a, b)), float(std::max(a, b)));
}

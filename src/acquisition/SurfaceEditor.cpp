/*
 * Edits the titles and the intensity range of a surface chart inside the common chart editor
 * frame. The constructor copies the surface's present settings into the fields, and Apply writes
 * the fields back. The surface is held by plain pointer and not owned, so it must still exist when
 * Apply runs.
 */
#include "acquisition/SurfaceEditor.h"

#include "acquisition/IntensitySurface.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QtDataVisualization/QValue3DAxis>

TSurfaceEditor::TSurfaceEditor(TIntensitySurface *surface, QWidget *parent)
    : TChartEditorFrame(surface->Title(), parent), FSurface(surface)
{
    ChannelTitle = new QLineEdit(surface->ChannelAxis->title(), this);
    TitleForm()->addRow(QStringLiteral("Bottom axis title"), ChannelTitle);
    PMTTitle = new QLineEdit(surface->PMTAxis->title(), this);
    TitleForm()->addRow(QStringLiteral("Depth axis title"), PMTTitle);

    QValue3DAxis *axis = surface->IntensityAxis;
    AutoRange = new QCheckBox(QStringLiteral("Automatic"), this);
    AutoRange->setChecked(axis->isAutoAdjustRange());
    const TAxisFields fields = AddAxisBox(QStringLiteral("Left axis"), axis->title(), axis->min(), axis->max(), 2, AutoRange);
    IntensityTitle = fields.Title;
    Min = fields.Min;
    Max = fields.Max;
    const auto showRange = [this] {
        Min->setEnabled(!AutoRange->isChecked());
        Max->setEnabled(!AutoRange->isChecked());
    };
    connect(AutoRange, &QCheckBox::toggled, this, showRange);
    // The box was set before the signal was connected, so the first enabling of Min and Max needs
    // this direct call.
    showRange();
    AddButtons();
}

void TSurfaceEditor::Apply()
{
    FSurface->SetTitle(TitleEd->text());
    FSurface->ChannelAxis->setTitle(ChannelTitle->text());
    FSurface->PMTAxis->setTitle(PMTTitle->text());
    QValue3DAxis *axis = FSurface->IntensityAxis;
    axis->setTitle(IntensityTitle->text());
    double low, high;
    if (AutoRange->isChecked())
        axis->setAutoAdjustRange(true);
    else if (TypedRange(Min->value(), Max->value(), low, high))
        axis->setRange(float(low), float(high));
}

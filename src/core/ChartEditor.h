#pragma once
#include "core/ChartEditorFrame.h"

QT_BEGIN_NAMESPACE
class QChart;
class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QValueAxis;
QT_END_NAMESPACE

// The chart editor of the program's charts: the title, and for the bottom and
// left axes their titles and ranges.
class TChartEditor : public TChartEditorFrame
{
    Q_OBJECT
public:
    explicit TChartEditor(QChart *chart, QWidget *parent = nullptr);

    struct TAxisRow {
        QValueAxis *Axis = nullptr;
        QLineEdit *Title = nullptr;
        QDoubleSpinBox *Min = nullptr;
        QDoubleSpinBox *Max = nullptr;
    };
    TAxisRow Bottom;
    TAxisRow Left;

    void Apply() override;

private:
    QChart *FChart;
};

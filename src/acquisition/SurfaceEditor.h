#pragma once
#include "core/ChartEditorFrame.h"

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QValue3DAxis;
class TIntensitySurface;

// The chart editor of the intensity surface: its title, the titles of its
// three axes, and the intensity axis's range (automatic, or fixed by hand).
class TSurfaceEditor : public TChartEditorFrame
{
    Q_OBJECT
public:
    explicit TSurfaceEditor(TIntensitySurface *surface, QWidget *parent = nullptr);

    QLineEdit *ChannelTitle = nullptr;
    QLineEdit *PMTTitle = nullptr;
    QLineEdit *IntensityTitle = nullptr;
    QCheckBox *AutoRange = nullptr;
    QDoubleSpinBox *Min = nullptr;
    QDoubleSpinBox *Max = nullptr;

    void Apply() override;

private:
    TIntensitySurface *FSurface;
};

#pragma once
#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QValue3DAxis;
class TIntensitySurface;

// The chart editor of the intensity surface: its title, the titles of its
// three axes, and the intensity axis's range (automatic, or fixed by hand).
// OK applies the changes; Cancel leaves the surface as it was.
class TSurfaceEditor : public QDialog
{
    Q_OBJECT
public:
    explicit TSurfaceEditor(TIntensitySurface *surface, QWidget *parent = nullptr);

    QLineEdit *TitleEd = nullptr;
    QLineEdit *ChannelTitle = nullptr;
    QLineEdit *PMTTitle = nullptr;
    QLineEdit *IntensityTitle = nullptr;
    QCheckBox *AutoRange = nullptr;
    QDoubleSpinBox *Min = nullptr;
    QDoubleSpinBox *Max = nullptr;

    void Apply();

private:
    TIntensitySurface *FSurface;
};

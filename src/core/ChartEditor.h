#pragma once
#include <QDialog>

QT_BEGIN_NAMESPACE
class QChart;
class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QValueAxis;
QT_END_NAMESPACE

// The chart editor of the program's charts: the title, and for the bottom and
// left axes their titles and ranges (automatic, or fixed by hand). OK applies
// the changes to the chart; Cancel leaves it as it was.
class TChartEditor : public QDialog
{
    Q_OBJECT
public:
    explicit TChartEditor(QChart *chart, QWidget *parent = nullptr);

    QLineEdit *TitleEd = nullptr;
    struct TAxisRow {
        QValueAxis *Axis = nullptr;
        QLineEdit *Title = nullptr;
        QDoubleSpinBox *Min = nullptr;
        QDoubleSpinBox *Max = nullptr;
    };
    TAxisRow Bottom;
    TAxisRow Left;

    void Apply();

private:
    QChart *FChart;
};

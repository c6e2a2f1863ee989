#pragma once
#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QFormLayout;
class QLineEdit;
class QVBoxLayout;

// What the chart editors share: the window "Edit chart" with the chart's
// title on top, a box per axis with its title and range, and OK, which
// applies the changes (Apply), and Cancel, which leaves the chart as it was.
class TChartEditorFrame : public QDialog
{
    Q_OBJECT
public:
    explicit TChartEditorFrame(const QString &title, QWidget *parent = nullptr);

    QLineEdit *TitleEd = nullptr;

    virtual void Apply() = 0;

    // A range as typed, its ends crossed taken the right way round; false
    // when both ends are one value (no range).
    static bool TypedRange(double a, double b, double &low, double &high);

protected:
    struct TAxisFields {
        QLineEdit *Title = nullptr;
        QDoubleSpinBox *Min = nullptr;
        QDoubleSpinBox *Max = nullptr;
    };
    // The form under the chart's title, for further rows.
    QFormLayout *TitleForm() const { return FForm; }
    // An axis's box: its title, the automatic range box when there is one,
    // its minimum and maximum.
    TAxisFields AddAxisBox(const QString &caption, const QString &title, double min, double max, int decimals,
                           QCheckBox *autoRange = nullptr);
    // The OK and Cancel buttons, last.
    void AddButtons();

private:
    QVBoxLayout *FLayout = nullptr;
    QFormLayout *FForm = nullptr;
};

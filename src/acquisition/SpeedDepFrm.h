#pragma once
#include <QDialog>

class QLabel;
class QPushButton;
class QSlider;

// "Set the speed depenence": a speed dependence from -1.0 to +1.0 degrees
// per 1000 rpm in steps of 0.0001, shown without waiting. The owner sets
// Value and clears Changed, then polls Changed while the window is visible.
class TSpeedDepFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TSpeedDepFrm(QWidget *parent = nullptr);

    void FormShow();
    void SpdDepBarChange();
    // "0.#000": four decimals.
    static QString ValueText(double value);

    QSlider *SpdDepBar = nullptr;
    QLabel *SpdDepTxt = nullptr;
    QPushButton *BitBtn1 = nullptr;

    double Value = 0.0; // degrees per 1000 rpm
    bool Changed = false;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool FUpdating = false;
};

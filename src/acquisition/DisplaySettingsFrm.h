#pragma once
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;

// "Display settings": the portion of the rotation the cell set-up window's
// live display shows, a start angle in tenths and a width in hundredths of a
// degree, kept within 360 degrees. The cell set-up window polls it while it
// is visible; closing only hides it.
class TDisplaySettingsFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TDisplaySettingsFrm(QWidget *parent = nullptr);

    void FormShow();
    void AngleBarChange(int position);
    void WidthBarChange(int position);
    void WholeRotCBClick();
    void BitBtn1Click();

    QSlider *AngleBar = nullptr;
    QSlider *WidthBar = nullptr;
    QLabel *ATxt = nullptr;
    QLabel *WTxt = nullptr;
    QCheckBox *WholeRotCB = nullptr;
    QPushButton *BitBtn1 = nullptr;

    double StartAngle = 25.0; // degrees
    double Width = 1.0;       // degrees
    bool bUpdating = false;

protected:
    void showEvent(QShowEvent *event) override;
};

#pragma once
#include <QDialog>
#include <cstdint>

class QLabel;
class QPushButton;
class QSlider;
class TDetectorAngles;

// "Set the detector offset angle...": the offset of one detector type moved
// on a bar of hundredths of a degree, 10 degrees either side of the value
// shown at opening. A change applies at once in memory; Save stores it,
// Cancel (after asking) reads the stored offsets back. Without the offsets
// (none handed) it shows 0 and stores nothing.
class TDetOffsetFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TDetOffsetFrm(TDetectorAngles *angles, QWidget *parent = nullptr);

    int32_t DetectorType = 2;
    double Offset = 0.0;
    bool bChanged = false;

    QSlider *AngleBar = nullptr;
    QLabel *DetTypeTxt = nullptr;
    QLabel *AngleTxt = nullptr;
    QPushButton *BitBtn1 = nullptr; // Save
    QPushButton *BitBtn2 = nullptr; // Cancel

    void FormShow();
    void AngleBarChange(int position);
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    TDetectorAngles *FAngles = nullptr;
    bool FBusy = false;
};

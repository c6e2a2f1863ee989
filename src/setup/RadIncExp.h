#pragma once
#include <QDialog>
#include <cstdint>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QVBoxLayout;

// "Set the radial increment": the current experiment's increment of one
// detector type, chosen on a bar from 5 to 100 micrometres, stored on OK.
class TRadIncExp : public QDialog
{
    Q_OBJECT
public:
    explicit TRadIncExp(QWidget *parent = nullptr);

    // The caption an opener gives the window for a detector type.
    static QString CaptionFor(int32_t detectorType);

    int32_t DetectorType = 2; // set by the opener
    int32_t Increment = 0;    // the increment shown
    bool Busy = true;
    bool Changed = false;

    QGroupBox *SystemGroup = nullptr; // "Select which optical system"
    QButtonGroup *SystemButtons = nullptr;
    QSlider *IncrementBar = nullptr;
    QLabel *CurrentLabel = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

public Q_SLOTS:
    void FormShow();
    void IncrementBarChange(int position);
    void SystemGroupClick(int detectorType);
    void OKBtnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Save();
    QVBoxLayout *FSystemLayout = nullptr;
};

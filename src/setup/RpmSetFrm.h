#pragma once
#include <QDialog>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class TNumberEdit;

// "Set rotor speed": a bar in thousands of rpm up to the rotor's top speed
// (its ends labelled in thousands too) and a field in rpm. Rpm holds the speed chosen, in rpm; a speed set in the
// field stays as typed, the bar sets whole thousands.
class TRpmSetFrm : public QDialog
{
    Q_OBJECT
public:
    // Rpm starts as the rotor's actual speed while it spins, else the speed
    // requested from the drive; while the experiment is paused, the current
    // step's speed. An opener may set Rpm before showing.
    explicit TRpmSetFrm(QWidget *parent = nullptr);

    int32_t TopSpeed = 0; // rpm
    int32_t Rpm = 0;

    QSlider *RpmBar = nullptr; // thousands of rpm
    QLabel *TopSpeedTxt = nullptr;
    QLineEdit *RpmEd = nullptr; // rpm
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    void FormShow();
    void RpmBarChange(int position);
    void RpmEdEnter();
    void RpmEdExit();
    void OKBtnClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool FBusy = false;
    TNumberEdit *FValidator = nullptr;
};

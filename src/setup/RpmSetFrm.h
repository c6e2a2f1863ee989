#pragma once
#include <QDialog>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class TDialogFields;
class TNumberEdit;

// "Set rotor speed": a bar in thousands of rpm up to the set-up's speed
// limit (the rotor's top speed, or a cell type's rating when lower; its ends
// labelled in thousands too) and a field in rpm. Rpm holds the speed chosen,
// in rpm, as the drive runs it (in steps of 100 rpm); the bar sets whole
// thousands. A speed the set-up can't run is refused with the limit named.
class TRpmSetFrm : public QDialog
{
    Q_OBJECT
public:
    // Rpm starts as the rotor's actual speed while it spins, else the speed
    // requested from the drive; while the experiment is paused, the current
    // step's speed. An opener may set Rpm before showing.
    explicit TRpmSetFrm(QWidget *parent = nullptr);

    int32_t TopSpeed = 0; // rpm: the set-up's limit
    QString Limit;        // what sets TopSpeed ("the rotor's top speed of 42000 rpm")
    int32_t Rpm = 0;
    // The lowest speed taken; the method editor sets the drive's lowest
    // step, as a step of 0 rpm never turns the rotor.
    int32_t MinRpm = 0;

    QSlider *RpmBar = nullptr; // thousands of rpm
    QLabel *TopSpeedTxt = nullptr;
    QLineEdit *RpmEd = nullptr; // rpm
    QLabel *LimitTxt = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    void FormShow();
    void RpmBarChange(int position);
    void RpmEdEnter();
    // False when the typed speed was refused (and put back).
    bool RpmEdExit();
    void OKBtnClick();
    // Why Rpm can't be taken; empty when it can.
    QString Refusal() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool FBusy = false;
    TDialogFields *FFields = nullptr;
    TNumberEdit *FValidator = nullptr;
};

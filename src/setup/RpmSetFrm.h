#pragma once
#include <QDialog>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class TNumberEdit;

// "Set rotor speed": a speed in thousands of rpm up to the current rotor's
// top speed, on a track bar or typed. The constructor starts from the rotor's
// actual speed while it spins, else from the speed requested from the drive,
// or from the current step's speed while the experiment is paused; an opener
// may set Rpm before showing it. After OK, Rpm holds the speed.
class TRpmSetFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TRpmSetFrm(QWidget *parent = nullptr);

    void FormShow();
    void TrackBar1Change();
    void Edit1Exit();
    void OKBtnClick();

    QSlider *TrackBar1 = nullptr;  // thousands of rpm
    QLineEdit *Edit1 = nullptr;    // thousands of rpm
    QLabel *TopSpeedTxt = nullptr; // the top speed at the bar's end
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    int32_t TopSpeed = 0; // rpm
    int32_t Rpm = 0;      // the result; a multiple of 1000 after any change here

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool FBusy = false;
    QLineEdit *FValidating = nullptr;
    TNumberEdit *FNumber = nullptr;
};

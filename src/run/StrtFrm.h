#pragma once
#include <QDialog>

class QCheckBox;
class QLabel;

// "Start": what the Start button starts, the experiment and/or the machine.
// An experiment cannot start without the machine, so the two boxes are coupled.
class TStrtFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TStrtFrm(QWidget *parent = nullptr);

    // Sets the boxes from the run state (the experiment's and the machine's
    // flags); the opener calls it before the dialog is run.
    void FormShow();

    QCheckBox *StartScanChk = nullptr;
    QCheckBox *StartRotorChk = nullptr;
    QLabel *ExpImage = nullptr;
    QLabel *RotorImage = nullptr;

private:
    void StartRotorChkClick(bool checked);
    void StartScanChkClick(bool checked);
};

#pragma once
#include <QDialog>

class QCheckBox;
class QLabel;

// "Stop which?": what the Stop button stops, the experiment and/or the
// machine. Stopping the machine stops the experiment, so the boxes are coupled.
class TStopForm : public QDialog
{
    Q_OBJECT
public:
    explicit TStopForm(QWidget *parent = nullptr);

    // Sets the boxes from the run state; the opener calls it before the dialog is run.
    void FormShow();

    QCheckBox *StopScanChk = nullptr;
    QCheckBox *StopRotorChk = nullptr;
    QLabel *ExpImage = nullptr;
    QLabel *RotorImage = nullptr;

private:
    void StopRotorChkClick(bool checked);
};

#pragma once
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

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

    // The experiment's title, shown and changeable while an experiment is to
    // start or resume; its text, trimmed, is the title the run takes.
    QLineEdit *TitleEd = nullptr;
    QString Title() const;
    QCheckBox *StartScanChk = nullptr;
    QCheckBox *StartRotorChk = nullptr;
    QLabel *ExpImage = nullptr;
    QLabel *RotorImage = nullptr;

    void done(int result) override;

private:
    void StartRotorChkClick(bool checked);
    void ShowTitleState();
    void StartScanChkClick(bool checked);
};

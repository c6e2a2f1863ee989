#pragma once
#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TDialogFields;

// "Set time": the drive's run time as four hour digits and two minute
// digits, or Hold for a run without end.
class TTimeSetFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TTimeSetFrm(QWidget *parent = nullptr);

    // "Hold" when ticked, else "HHHH:MM" with every blank position as 0.
    QString GetTimeText() const;
    // False when the minutes are past 59 (told under the field).
    bool TimeSetTxtExit();
    // Takes the time unless its minutes are past 59, which is told.
    void OKBtnClick();

    QCheckBox *HoldChk = nullptr;
    QLineEdit *TimeSetTxt = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDialogFields *FFields = nullptr;
};

#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

// "Set rotor speed to 0 rpm?" when a method starts with the rotor turning:
// Yes (QMessageBox::Yes) brings the rotor to rest and waits the time in
// TimeSetTxt before the method goes on; No (QMessageBox::No) lets the method
// set the speed.
class TZeroSpeed : public QDialog
{
    Q_OBJECT
public:
    explicit TZeroSpeed(QWidget *parent = nullptr);

    // The wait in seconds, from "hh:mm:ss"; 0 when the text is not a time.
    int WaitSeconds() const;
    // A click on the time: the time-entry dialog with the current text; on
    // OK its time comes back as hours, minutes and seconds.
    void TimeSetTxtClick();

    QLineEdit *TimeSetTxt = nullptr; // "hh:mm:ss", set through TimeSetTxtClick
    QPushButton *YesBtn = nullptr;
    QPushButton *NoBtn = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

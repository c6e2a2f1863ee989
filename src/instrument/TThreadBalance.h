#pragma once
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TNumberEdit;

// "Thread balance": the stepper port's pre-write and post-write delays
// (0 to 10 ms) and whether each delay sleeps or busy-waits. Shown by
// baSerialPort::EditTiming.
class TTThreadBalance : public QDialog
{
    Q_OBJECT
public:
    explicit TTThreadBalance(QWidget *parent = nullptr);

    QLineEdit *PreEd;
    QLineEdit *PostEd;
    QCheckBox *PreCB;
    QCheckBox *PostCB;
    QPushButton *OKbtn;
    QPushButton *Cancelbtn;
    TNumberEdit *Number;

    // Whole milliseconds of an edit; 0 when its text is no number.
    static int Milliseconds(const QLineEdit *edit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool FShown = false;
};

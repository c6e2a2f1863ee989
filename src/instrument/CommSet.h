/*
 * Declares a Qt dialog whose buttons, boxes and timer are served by the slots below, all working
 * on the one TCOMPorts object passed to the constructor. The widget classes and TCOMPorts are only
 * forward-declared, so code that uses their members must include their headers itself.
 */
#pragma once
#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTimer;
class TCOMPorts;

// "Communication settings": picks the two ports, opens and closes each link,
// and talks to each device by hand.
class TCommSet : public QDialog
{
    Q_OBJECT
public:
    explicit TCommSet(TCOMPorts *ports, QWidget *parent = nullptr);

    void FillPortList(QComboBox *box);
    void UpdatePortStatus();
    void ShowXLData();

    bool OKFlag = true;
    // Starts as RS, one of the two commands that TMachine::OpenPort sends after opening the link.
    QString LastXLCommand = QStringLiteral("RS");

    QComboBox *StepPortBox;
    QComboBox *Ucb;
    QComboBox *Ccb;
    QLineEdit *De;
    QPushButton *SendStepperCommand;
    QPlainTextEdit *Memo2;
    QLabel *SLastCmdTxt;
    QPushButton *Sopclbtn;
    QPushButton *SpeedButton1;
    QComboBox *XLPortBox;
    QComboBox *XLcb;
    QPushButton *XLSendCommand;
    QPlainTextEdit *Memo1;
    QLabel *XLastCmdTxt;
    QPushButton *Xopclbtn;
    QPushButton *ClearMemo;
    QPushButton *OKbtn;
    QStatusBar *StatusBar1;
    QTimer *Timer1;

public Q_SLOTS:
    void StepPortBoxChange();
    void XLPortBoxChange();
    void SendStepperCommandClick();
    void XLSendCommandClick();
    void SopclbtnClick();
    void XopclbtnClick();
    void SpeedButton1Click();
    void ClearMemoClick();
    void OKbtnClick();
    void Timer1Timer();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Static because it needs nothing from the dialog beyond the box it is given, so one helper
    // can serve either port box.
    static void SelectPort(QComboBox *box, const QString &name);
    bool SameNames() const;
    TCOMPorts *FPorts;
};

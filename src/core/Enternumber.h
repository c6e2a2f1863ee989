#pragma once
#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDialogFields;
class TNumberEdit;

// "Enter number": asks for one number in [Min, Max]. Shown modally through
// the prompt; on the OK result Value's text holds the number (whole when
// IntegerOnly).
class TNumberEntry : public QDialog
{
    Q_OBJECT
public:
    explicit TNumberEntry(QWidget *parent = nullptr);

    double Max = 9999.0;
    double Min = -9999.0;
    QString ValueText; // shown when not empty
    bool IntegerOnly = false;

    QLineEdit *Value;
    QLabel *Hint;
    QLabel *IntegerRequired;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    QCheckBox *SetAllSameCB;  // hidden; kept for the form's layout
    QCheckBox *AutoscaleCB;   // hidden; kept for the form's layout
    TNumberEdit *NumberEdit; // the fields' validator

    void FormShow();
    void OKBtnClick();
    void CancelBtnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDialogFields *FFields;
};

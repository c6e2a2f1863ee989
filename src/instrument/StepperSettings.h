#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TNumberEdit;
class TXLTable;

// "Stepper Settings": browses the StepperData rows and edits one axis at a
// time. A change is stored only after the user agrees, and the axis then
// reads its row again so the new calibration applies at once.
class TStepperSettings : public QDialog
{
    Q_OBJECT
public:
    explicit TStepperSettings(QWidget *parent = nullptr);
    ~TStepperSettings() override;

    // Creates the window, runs it modally and deletes it.
    static int Execute(QWidget *parent = nullptr);

    bool Changed() const { return FChanged; }

    QLabel *SText;
    QLineEdit *DBEdit1; // StepSize
    QLineEdit *DBEdit2; // Offset
    QLineEdit *DBEdit3; // CalibrationPoint
    QLineEdit *DBEdit4; // Slope
    QLineEdit *UnitNumEd;
    QLineEdit *DBEdit5; // Maximum
    QLineEdit *DBEdit6; // Minimum
    QPushButton *FirstBtn, *PriorBtn, *NextBtn, *LastBtn;
    QPushButton *OKbtn;
    QPushButton *BitBtn2;

    // Shows the current row; called when the window is shown.
    void ShowRow();
    void OKbtnClick();
    void Navigate(int where); // 0 first, 1 prior, 2 next, 3 last

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct FieldEdit {
        QLineEdit *edit;
        const char *field;
        bool integer;
        bool setsChanged;
    };
    QList<FieldEdit> FFields;
    TXLTable *Table() const;
    bool StoreRow();

    TNumberEdit *FNumber;
    bool FChanged = false;
};

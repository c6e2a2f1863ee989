#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;
class TDialogFields;

// "Set time": one time as hours, minutes and seconds (HHH:MM:SS, blanks
// count as 0). GetTimeText gives it back normalised ("01:30:00").
class TSetFullTimeFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TSetFullTimeFrm(QWidget *parent = nullptr);

    void SetTimeText(const QString &text);
    QString GetTimeText() const;
    int GetSeconds() const;

    QLineEdit *TimeEd = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    // False when the typed time was refused (the time on entry put back,
    // told) or shown carried, to be taken by the next OK.
    bool TimeEdExit();
    void OKBtnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDialogFields *FFields = nullptr;
    QString FOnEntry;
};

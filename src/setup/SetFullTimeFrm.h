#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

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

    void OKBtnClick();
};

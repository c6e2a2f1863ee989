#pragma once
#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

// "Set time": one duration as hours (up to three digits), minutes and
// seconds. The opener puts a time text in, and after OK reads it back
// normalised by GetTimeText.
class TSetFullTimeFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TSetFullTimeFrm(QWidget *parent = nullptr);

    // Any "h:mm:ss" text; what the field cannot hold shows as 999:59:59.
    void SetTimeText(const QString &text);
    // The field's time, blanks as 0, as "hh:mm:ss" (hours at least two digits).
    QString GetTimeText() const;
    int Seconds() const;

    QLineEdit *TimeEd = nullptr; // "HHH:MM:SS"
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
};

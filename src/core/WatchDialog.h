#pragma once
#include <QDialog>

class QTimer;
class QVBoxLayout;

// A window that shows state it reads on every tick of Timer1 while it is
// shown, above a "Close" button (BitBtn1); it frees itself when closed. A
// window puts its parts into Contents() and calls AddCloseButton() last.
class TWatchDialog : public QDialog
{
    Q_OBJECT
public:
    TWatchDialog(QWidget *owner, const char *objectName, const QString &title, int intervalMs);

    QTimer *Timer1 = nullptr;
    virtual void Timer1Timer() = 0;

protected:
    QVBoxLayout *Contents() const { return FLayout; }
    void AddCloseButton();
    // What showing does before the ticks begin: the first reading.
    virtual void FormShow() { Timer1Timer(); }
    void showEvent(QShowEvent *event) override;

private:
    QVBoxLayout *FLayout = nullptr;
};

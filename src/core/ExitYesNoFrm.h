#pragma once
#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

// The exit confirmation: Yes accepts, No rejects. While it is open its timer
// has the main window keep the laser's idle time and the status lamps going.
class TExitYesNoFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TExitYesNoFrm(QWidget *parent = nullptr);

    // Called every tick while the dialog is open: a way up, which the main
    // window's close sets to its status-lamp update.
    static inline std::function<void()> LampTick;

    // The rotor's speed when it is turning: exiting does not stop the drive.
    void ShowRotorTurning(int rpm);

    QLabel *Label1 = nullptr;
    QLabel *RotorTxt = nullptr;
    QPushButton *YesBtn = nullptr;
    QPushButton *NoBtn = nullptr;
    QTimer *Timer1 = nullptr;

public Q_SLOTS:
    void Timer1Timer();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
};

#pragma once
#include <QDialog>

class QPushButton;

// "Stop or pause the experiment?": Stop closes with QMessageBox::Abort,
// Pause with QMessageBox::Retry; closed otherwise, the result is Rejected.
class TStopOrPause : public QDialog
{
    Q_OBJECT
public:
    explicit TStopOrPause(QWidget *parent = nullptr);

    QPushButton *StopBtn = nullptr;
    QPushButton *PauseBtn = nullptr;
};

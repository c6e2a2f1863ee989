#pragma once
#include <QDialog>

class QPushButton;

// "Restart or continue?" for a paused experiment: Restart closes with
// QMessageBox::Retry (from the method's first step), Resume with
// QMessageBox::Yes (from the beginning of the current step).
class TRestart : public QDialog
{
    Q_OBJECT
public:
    explicit TRestart(QWidget *parent = nullptr);

    QPushButton *RestartBtn = nullptr;
    QPushButton *ResumeBtn = nullptr;
};

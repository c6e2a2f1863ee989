#pragma once
#include <QDialog>

class QLabel;
class QListWidget;
class QTimer;

// "Database status": which datasets of the data module are open, rebuilt
// every second.
class TDBStatus : public QDialog
{
    Q_OBJECT
public:
    explicit TDBStatus(QWidget *parent = nullptr);

    void ShowTables();

    QLabel *StaticText1 = nullptr;
    QListWidget *CLB1 = nullptr;
    QTimer *Timer1 = nullptr;

public Q_SLOTS:
    void Timer1Timer();

protected:
    void showEvent(QShowEvent *event) override;
};

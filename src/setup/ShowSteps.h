#pragma once
#include <QDialog>

class QPushButton;
class QTableWidget;
class TSteps;

// "Steps in this method": the steps of the method in use, read only. Made
// anew at each request and freed when closed.
class TShowSteps : public QDialog
{
    Q_OBJECT
public:
    explicit TShowSteps(QWidget *parent = nullptr);

    QTableWidget *StepGrid = nullptr;
    QPushButton *CloseBtn = nullptr;

    void FormShow();
    // Fills a six-column grid (number, temperature, speed, wait, interval,
    // repetitions) with the steps; lastTitle names the last column.
    static void FillGrid(QTableWidget *grid, const TSteps &steps, const QString &lastTitle);

protected:
    void showEvent(QShowEvent *event) override;
};

#pragma once
#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;
class TVacuumGauge;

// "Vacuum gauge parameters": the four conversion parameters of the gauge in a
// one-row grid, with the live voltage and vacuum. A committed cell applies to
// the gauge at once; OK stores the row; closing reads the stored parameters
// back into the gauge.
class TVacuumFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TVacuumFrm(TVacuumGauge &gauge, QWidget *parent = nullptr);

    // Creates the window for the gauge, runs it modally and deletes it.
    static int Execute(TVacuumGauge &gauge, QWidget *parent = nullptr);

    QTableWidget *Grid;
    QLabel *VoltTxt;
    QLabel *VacTxt;
    QPushButton *OKbtn;

    void ShowReading();
    void OKbtnClick();
    // The end of a showing, whatever the button: the gauge reads its row again.
    void Closing();

private:
    void CellChanged(int row, int column);
    TVacuumGauge &FGauge;
    double FShown[4] = {0, 0, 0, 0};
    bool FLoading = false;
};

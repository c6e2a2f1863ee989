#pragma once
#include <QDialog>

class QCheckBox;
class QTableWidget;
class QTimer;

// "Scan logicals": the fluorescence system's scan flags, and per rotor cell
// whether it needs a scan, shares the pass's gain and has been scanned,
// every second. It only reads.
class TWatchScanLogicals : public QDialog
{
    Q_OBJECT
public:
    explicit TWatchScanLogicals(QWidget *owner = nullptr);

    QCheckBox *bScanning = nullptr;
    QCheckBox *bAllDone = nullptr;
    QCheckBox *bPause = nullptr;
    QCheckBox *PMTOn = nullptr;
    QCheckBox *LEDOn = nullptr;
    QCheckBox *bCarriageReturn = nullptr;
    QTableWidget *Sg = nullptr;
    QTimer *Timer1 = nullptr;

    void FormShow();
    void Timer1Timer();

protected:
    void showEvent(QShowEvent *event) override;
};

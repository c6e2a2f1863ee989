#pragma once
#include "core/WatchDialog.h"

class QCheckBox;
class QTableWidget;

// "Scan logicals": the fluorescence system's scan flags, and per rotor cell
// whether it needs a scan, shares the pass's gain and has been scanned,
// every second. It only reads.
class TWatchScanLogicals : public TWatchDialog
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

    // The table's rows for the rotor's cells, then the first reading.
    void FormShow() override;
    void Timer1Timer() override;
};

#pragma once
#include <QList>
#include <QObject>

// The fluorescence system, as far as the set-up records and the drive model
// need it: its per-cell state from the rotor set-up, and the state of its
// photomultiplier and laser. Scan passes come with the optical acquisition.
class TFluorescenceSystem : public QObject
{
    Q_OBJECT
public:
    explicit TFluorescenceSystem(QObject *owner = nullptr);
    ~TFluorescenceSystem() override;

    // Rebuilds the per-cell state from the current rotor set-up.
    void SetupCells();
    // The cells to scan, in hole order: fluorescence flag on, or the calibration cell.
    const QList<int> &CellsToScan() const { return FCellsToScan; }

    bool PMTOn = false;
    bool LaserOn = false;
    bool LightStable = false;

private:
    QList<int> FCellsToScan;
};

extern TFluorescenceSystem *FluorescenceSystem;

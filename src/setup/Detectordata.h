#pragma once
#include <QObject>

class TXLTable;

// Whether one cell is to be scanned with one optical system: the cell's row
// (CellID, DetectorTypeID) of table Detectors. Each cell keeps one per system.
class DetectorData : public QObject
{
    Q_OBJECT
public:
    explicit DetectorData(QObject *owner = nullptr, int detectorType = 2);

    // Reads DoScan of the row (cellID, type); a missing row is written from
    // the current value and that result returned.
    bool ReadDB(int cellID);
    // Edits the row's DoScan, or appends the row when it is missing.
    bool WriteDB(int cellID);

    bool DoScan = false;
    int DetectorTypeID = 2;

private:
    TXLTable *Table() const;
};

#pragma once
#include <QDialog>
#include <QList>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TCellNotesPart;

// "Fluorescence: Select cells and add notes" (or the opener's caption): one
// box per rotor hole for the scan choice of one optical system, and the notes
// of the selected cell. OK stores the ticks as the cells' scan flags in the
// database; Cancel stores nothing.
class TSelectCells : public QDialog
{
    Q_OBJECT
public:
    explicit TSelectCells(QWidget *parent = nullptr);

    // Set before showing: 1 and 7 absorbance, 2 fluorescence, 3 interference,
    // 4 Schlieren, 5 turbidity; -1 shows the notes alone.
    int OpticalSystem = 2;
    // Selected when shown.
    int CellNumber = 1;

    // The scan flag of a cell for an optical system; nullptr for an unknown one.
    static bool *ScanFlag(class CellData *cell, int system);
    // The fluorescence system scans the cell named "Calibration" whatever its
    // flag: its box shows it ticked, and can't be changed.
    static bool AlwaysScanned(const class CellData *cell, int system);

    QGroupBox *SelectGrp = nullptr;
    QList<QCheckBox *> CheckBoxes; // "CheckBox1" ..., one per hole (at least 8)
    // Says why a box is fixed; made when one is.
    QLabel *FixedNote = nullptr;
    TCellNotesPart *Notes = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

public Q_SLOTS:
    void OKBtnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void CheckBoxClick(int cellNumber);

    int FCells = 0;
    bool FGuard = true; // on until shown
};

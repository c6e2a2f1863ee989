/*
 * Lets the user tick the cells that one optical system scans and edit the notes of one cell at a
 * time. The opener sets OpticalSystem and CellNumber first, because the first showEvent reads
 * them, together with TheRotorData, to build the boxes and load their ticks. From then on the
 * ticks live in the boxes alone, until OKBtnClick posts the notes and copies the ticks into the
 * cells' flags. FGuard marks the time before that loading is done.
 */
#include "setup/Cellselect.h"
#include "core/DialogButtons.h"
#include "setup/Celldata.h"
#include "setup/Cellnoteonly.h"
#include "setup/Rotordata.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TSelectCells::TSelectCells(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectCells"));
    setWindowTitle(QStringLiteral("Fluorescence: Select cells and add notes"));
    SelectGrp = new QGroupBox(QStringLiteral("Select cells to scan"), this);
    SelectGrp->setObjectName(QStringLiteral("SelectGrp"));
    new QGridLayout(SelectGrp);
    Notes = new TCellNotesPart(this);
    QHBoxLayout *buttons = OkCancelRow(this, OKBtn, CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(SelectGrp);
    layout->addWidget(Notes, 1);
    layout->addLayout(buttons);
    resize(660, 460);
    connect(OKBtn, &QPushButton::clicked, this, &TSelectCells::OKBtnClick);
    // Only the notes need reverting: no scan flag is touched before OK.
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        Notes->Revert();
        reject();
    });
}

namespace {
const QString FixedReason = QStringLiteral("The calibration cell is always scanned by the fluorescence system.");
} // namespace

// The name must match exactly: a cell named "calibration" keeps its free choice, as does every
// cell under a system other than 2.
bool TSelectCells::AlwaysScanned(const CellData *cell, int system)
{
    return cell && system == 2 && cell->CellName == QLatin1String("Calibration");
}

// The pointer leads into the cell itself, so one lookup serves showEvent for reading and
// OKBtnClick for writing. Systems 1 and 7 share a flag: a choice made for one holds for the other.
bool *TSelectCells::ScanFlag(CellData *cell, int system)
{
    if (!cell)
        return nullptr;
    switch (system) {
    case 1:
    case 7:
        return &cell->DoScanAbsorbance;
    case 2:
        return &cell->DoScanFluorescence;
    case 3:
        return &cell->DoScanRayleigh;
    case 4:
        return &cell->DoScanSchlieren;
    case 5:
        return &cell->DoScanTurbidity;
    default:
        return nullptr;
    }
}

void TSelectCells::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous event, such as a restore after minimizing, must not reload the stored flags
    // over ticks not yet confirmed.
    if (event->spontaneous() || !FGuard)
        return;
    FCells = TheRotorData ? TheRotorData->GetNumberOfCells() : 0;
    auto *grid = static_cast<QGridLayout *>(SelectGrp->layout());
    // One box per hole, four to a row; a rotor of more than 8 holes gets more.
    const int boxes = std::max(8, FCells);
    for (int i = CheckBoxes.size(); i < boxes; ++i) {
        auto *box = new QCheckBox(QStringLiteral("Cell ") + QString::number(i + 1), SelectGrp);
        box->setObjectName(QStringLiteral("CheckBox") + QString::number(i + 1));
        grid->addWidget(box, i / 4, i % 4);
        // clicked, unlike toggled, stays silent on setChecked, so loading the ticks doesn't move
        // the notes to another cell.
        connect(box, &QCheckBox::clicked, this, [this, i] { CheckBoxClick(i + 1); });
        CheckBoxes << box;
    }
    SelectGrp->setVisible(OpticalSystem != -1);
    QStringList fixed;
    for (int i = 0; i < CheckBoxes.size(); ++i) {
        QCheckBox *box = CheckBoxes[i];
        box->setVisible(i < FCells);
        CellData *cell = TheRotorData && i < FCells ? TheRotorData->GetCell(i) : nullptr;
        const bool *flag = ScanFlag(cell, OpticalSystem);
        // The scan takes the calibration cell whatever its flag: its box says
        // so instead of showing a choice that is not one.
        const bool always = AlwaysScanned(cell, OpticalSystem);
        box->setChecked(always || (flag && *flag));
        box->setEnabled(!always);
        box->setToolTip(always ? FixedReason : QString());
        if (always)
            fixed << box->text();
    }
    if (!fixed.isEmpty()) {
        if (!FixedNote) {
            FixedNote = new QLabel(SelectGrp);
            FixedNote->setObjectName(QStringLiteral("FixedNote"));
            FixedNote->setWordWrap(true);
            // The first free row below the boxes, counted from 0 and rounded up: 8 boxes give (8 +
            // 3) / 4 = 2, 9 boxes give 3.
            grid->addWidget(FixedNote, (CheckBoxes.size() + 3) / 4, 0, 1, 4);
        }
        FixedNote->setText(fixed.join(QStringLiteral(", ")) + QStringLiteral(": ") + FixedReason);
    }
    if (FixedNote)
        FixedNote->setVisible(!fixed.isEmpty());
    Notes->SetCellRange(1, std::max(1, FCells));
    FGuard = false;
    // With no cells the upper bound stays 1, as std::clamp needs a low bound no higher than the
    // high one. CellNumber 12 in a rotor of 8 selects cell 8.
    Notes->SelectCell(std::clamp(CellNumber, 1, std::max(1, FCells)));
}

void TSelectCells::CheckBoxClick(int cellNumber)
{
    if (!FGuard)
        Notes->SelectCell(cellNumber);
}

void TSelectCells::OKBtnClick()
{
    // Notes that can't be posted keep the dialog open, before any flag has been changed.
    if (!Notes->Post())
        return;
    if (OpticalSystem != -1 && TheRotorData) {
        // Stored at once, so that the next read of the set-up keeps the choice.
        for (int i = 0; i < FCells && i < CheckBoxes.size(); ++i) {
            CellData *cell = TheRotorData->GetCell(i);
            bool *flag = ScanFlag(cell, OpticalSystem);
            // A fixed box keeps the stored flag as it was.
            if (!flag || AlwaysScanned(cell, OpticalSystem) || *flag == CheckBoxes[i]->isChecked())
                continue;
            *flag = CheckBoxes[i]->isChecked();
            cell->WriteDB(TheRotorData->GetSetupID()); // logs a failure itself
        }
    }
    accept();
}

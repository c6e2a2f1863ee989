/*
 * Displays the scan flags of the fluorescence system as check boxes and, for each rotor cell, as a
 * table row. FormShow sizes the table from the rotor data and then calls Timer1Timer for the first
 * reading; later timer calls only refresh the values. The number of rows is thus fixed at the time
 * of showing. Table row 0 holds the column titles, so row r belongs to flag index r - 1.
 */
#include "acquisition/WatchScanLogicals.h"

#include "acquisition/Fluorescencesystem.h"
#include "acquisition/Opticalsystems.h"
#include "setup/Rotordata.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QCheckBox *Box(const QString &text, const char *name, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    // The boxes show state; clicking them changes nothing.
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without this the box could still take the keyboard focus and be toggled with the space bar.
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

// An index past the end of the flags reads as false, so the table may hold more cells than a flag
// vector: with 3 flags, index 3 gives "false".
QString Flag(const std::vector<uint8_t> &flags, int index)
{
    return index < static_cast<int>(flags.size()) && flags[static_cast<size_t>(index)] ? QStringLiteral("true")
                                                                                         : QStringLiteral("false");
}
} // namespace

TWatchScanLogicals::TWatchScanLogicals(QWidget *owner)
    : TWatchDialog(owner, "WatchScanLogicals", QStringLiteral("Scan logicals"), 1000)
{
    QVBoxLayout *layout = Contents();
    auto *boxes = new QGridLayout;
    bScanning = Box(QStringLiteral("bScanning"), "bScanning", this);
    bAllDone = Box(QStringLiteral("bAllGainsDone"), "bAllDone", this);
    bPause = Box(QStringLiteral("bPauseScan"), "bPause", this);
    PMTOn = Box(QStringLiteral("PMT On"), "PMTOn", this);
    LEDOn = Box(QStringLiteral("LED On"), "LEDOn", this);
    bCarriageReturn = Box(QStringLiteral("bCarriageReturn"), "bCarriageReturn", this);
    const QList<QCheckBox *> all{bScanning, bAllDone, bPause, PMTOn, LEDOn, bCarriageReturn};
    for (int i = 0; i < all.size(); ++i)
        boxes->addWidget(all[i], i / 3, i % 3);
    layout->addLayout(boxes);
    Sg = new QTableWidget(this);
    Sg->setObjectName(QStringLiteral("Sg"));
    Sg->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Both built-in headers are hidden because row 0 and column 0 of the table carry the titles
    // and cell numbers.
    Sg->verticalHeader()->hide();
    Sg->horizontalHeader()->hide();
    Sg->setMinimumSize(420, 330);
    layout->addWidget(Sg, 1);
    AddCloseButton();
}

void TWatchScanLogicals::FormShow()
{
    // Without rotor data the count is 0 and only the title row remains.
    const int cells = TheRotorData ? TheRotorData->GetNumberOfCells() : 0;
    Sg->setColumnCount(4);
    Sg->setRowCount(cells + 1);
    const QStringList header{QStringLiteral("Cell"), QStringLiteral("bScanNeeded"), QStringLiteral("bSameGain"),
                             QStringLiteral("bCellScanned")};
    for (int c = 0; c < 4; ++c)
        Sg->setItem(0, c, new QTableWidgetItem(header[c]));
    for (int r = 1; r <= cells; ++r)
        Sg->setItem(r, 0, new QTableWidgetItem(QString::number(r)));
    // The reading comes before the column sizing, so that the widths also fit the values.
    Timer1Timer();
    Sg->resizeColumnsToContents();
}

// Reads the flags anew. Without a fluorescence system its boxes are cleared, while the table keeps
// its last values. PMTOn depends on OpticalSystems alone and can be set even then.
void TWatchScanLogicals::Timer1Timer()
{
    TFluorescenceSystem *fs = ProgramFluorescenceSystem();
    bScanning->setChecked(fs && fs->bScanning);
    bAllDone->setChecked(fs && fs->bAllGainsDone);
    bPause->setChecked(fs && fs->bPauseScan);
    PMTOn->setChecked(OpticalSystems && OpticalSystems->IsPMTOn(TOpticalSystems::Fluorescence));
    bCarriageReturn->setChecked(fs && fs->bCarriageReturn);
    if (!fs)
        return;
    for (int r = 1; r < Sg->rowCount(); ++r) {
        const int cell = r - 1;
        const QString values[3] = {Flag(fs->bScanNeeded, cell), Flag(fs->bSameGain, cell), Flag(fs->bCellScanned, cell)};
        for (int c = 1; c <= 3; ++c) {
            // An existing item is given new text; one is created only at a cell's first reading,
            // so the periodic refresh does not replace the items.
            if (QTableWidgetItem *item = Sg->item(r, c))
                item->setText(values[c - 1]);
            else
                Sg->setItem(r, c, new QTableWidgetItem(values[c - 1]));
        }
    }
}

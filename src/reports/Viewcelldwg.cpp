/*
 * Draws cells as small bitmaps in two dialogs that share the helpers below. In the first, the spin
 * box picks a cell of the current rotor set-up and the combo box picks a stored cell type instead;
 * both handlers set ChosenCellType and then call DrawSelected(), which paints the same cell in two
 * orientations. Showing that dialog again reads the set-up's cell count anew and goes back to the
 * set-up's cell. The second dialog queries the stored types once, when it is made, and draws the
 * row that is clicked.
 */
#include "reports/Viewcelldwg.h"

#include "core/Datamod.h"
#include "setup/Celldata.h"
#include "setup/Drawcell.h"
#include "setup/Rotordata.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

constexpr int DrawingSize = 105;

// The label has the same fixed size as the bitmap put into it, so a drawing appears pixel for
// pixel, without scaling or clipping.
QLabel *Drawing(QWidget *parent, const QString &name, int size)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setFixedSize(size, size);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The fill matters: a QImage made from a size alone has undefined pixels. White is also what
// remains on view when there is no cell to draw.
QImage NewBitmap(int size)
{
    QImage bitmap(size, size, QImage::Format_RGB888);
    bitmap.fill(Qt::white);
    return bitmap;
}

}

TViewCellDwgFrm::TViewCellDwgFrm(QWidget *parent) : QDialog(parent), FDrawCell(std::make_unique<TDrawCell>())
{
    setObjectName(QStringLiteral("ViewCellDwgFrm"));
    setWindowTitle(QStringLiteral("View cell "));

    Image1 = Drawing(this, QStringLiteral("Image1"), DrawingSize);
    Image2 = Drawing(this, QStringLiteral("Image2"), DrawingSize);
    UD = new QSpinBox(this);
    UD->setObjectName(QStringLiteral("UD"));
    // The range is 1 to 1 until showEvent() knows how many cells the rotor has.
    UD->setMinimum(1);
    UD->setMaximum(1);
    UD->setValue(1);
    CpCB = new QComboBox(this);
    CpCB->setObjectName(QStringLiteral("CpCB"));
    CpCB->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    RichEdit1->setPlainText(QStringLiteral(
        "The left drawing shows the cell as it is held during filling: the fill holes are at the top. "
        "The right drawing shows the cell as it sits in the rotor: the centre of the rotor is at the top "
        "and the rotor edge at the bottom, with the key way to the side. The two drawings are turned by "
        "half a turn against each other, so the channels change sides."));
    RichEdit1->setMaximumHeight(RichEdit1->fontMetrics().height() * 7);
    CellTypesQ = new QSqlQueryModel(this);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("BitBtn1"));

    // Stacks title, top caption, image and bottom caption, centred. The captions name what lies at
    // the upper and lower edge of the drawing, so they belong to its orientation and must move
    // with it.
    auto column = [this](const QString &title, QLabel *image, const QString &top, const QString &bottom) {
        auto *box = new QVBoxLayout;
        box->addWidget(new QLabel(title, this), 0, Qt::AlignHCenter);
        box->addWidget(new QLabel(top, this), 0, Qt::AlignHCenter);
        box->addWidget(image, 0, Qt::AlignHCenter);
        box->addWidget(new QLabel(bottom, this), 0, Qt::AlignHCenter);
        return box;
    };
    auto *drawings = new QHBoxLayout;
    drawings->addStretch();
    // Image2, the filling view, stands on the left and Image1, the rotor view, on the right; the
    // note in RichEdit1 speaks of left and right and relies on this order.
    drawings->addLayout(column(QStringLiteral("During filling"), Image2, QStringLiteral("Fill holes"),
                               QStringLiteral("Key way")));
    drawings->addSpacing(24);
    drawings->addLayout(column(QStringLiteral("In the rotor"), Image1, QStringLiteral("Center of rotor"),
                               QStringLiteral("Rotor edge")));
    drawings->addStretch();
    auto *choice = new QGridLayout;
    choice->addWidget(new QLabel(QStringLiteral("cell number"), this), 0, 0);
    choice->addWidget(UD, 0, 1, Qt::AlignLeft);
    choice->addWidget(new QLabel(QStringLiteral("Other cell types"), this), 1, 0);
    choice->addWidget(CpCB, 1, 1, Qt::AlignLeft);
    choice->setColumnStretch(2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(drawings);
    layout->addLayout(choice);
    layout->addWidget(new QLabel(QStringLiteral("Notes"), this));
    layout->addWidget(RichEdit1);
    layout->addLayout(buttons);

    // Lowering the maximum can change the value and emit this signal in the middle of showEvent().
    // FSetting holds the redraw back then, as showEvent() draws by itself at the end.
    connect(UD, &QSpinBox::valueChanged, this, [this] {
        if (!FSetting)
            UDClick();
    });
    // activated comes from a choice by the user, not from clear(), addItem() or setCurrentIndex().
    // Filling the list therefore does not replace the set-up's cell, and picking the item already
    // shown still draws it.
    connect(CpCB, &QComboBox::activated, this, &TViewCellDwgFrm::CpCBSelect);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// Defined here because the header only declares TDrawCell, and unique_ptr needs the complete type
// to delete it.
TViewCellDwgFrm::~TViewCellDwgFrm() = default;

void TViewCellDwgFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FSetting = true;
    // At least 1, so that the spin box keeps a valid range without rotor data or with no cells. If
    // it stood at 8 and the new rotor has 4 cells, the value drops to 4 here, before
    // DrawSelected() reads it.
    UD->setMaximum(qMax(1, TheRotorData ? TheRotorData->GetNumberOfCells() : 1));
    FSetting = false;
    FillCellTypes();
    // The combo box now shows its first entry, yet the drawing is that of the set-up's cell until
    // the user picks a type.
    ChosenCellType = -1;
    DrawSelected();
}

void TViewCellDwgFrm::FillCellTypes()
{
    CpCB->clear();
    if (XLMTables && XLMTables->Connected())
        CellTypesQ->setQuery(QStringLiteral("SELECT * FROM CellTypes ORDER BY NumberOfChannels, rowid"), XLMTables->Mdb());
    // The columns are looked up by name because the query selects *, so their order in the table
    // does not matter.
    const QSqlRecord names = CellTypesQ->record();
    const int id = names.indexOf(QStringLiteral("CellTypeID"));
    const int channels = names.indexOf(QStringLiteral("NumberOfChannels"));
    const int material = names.indexOf(QStringLiteral("Material"));
    const int name = names.indexOf(QStringLiteral("CellName"));
    for (int row = 0; row < CellTypesQ->rowCount(); ++row) {
        // The text is built from three columns, such as "2 channel " followed by material and
        // name. The CellTypeID travels as item data, which is what CpCBSelect() reads back.
        const QSqlRecord r = CellTypesQ->record(row);
        CpCB->addItem(r.value(channels).toString() + QStringLiteral(" channel ") + r.value(material).toString() +
                          QLatin1Char(' ') + r.value(name).toString(),
                      r.value(id));
    }
    if (CpCB->count() > 0)
        CpCB->setCurrentIndex(0);
}

void TViewCellDwgFrm::DrawSelected()
{
    // The spin box counts from 1 and the rotor's cells from 0: cell number 3 is position 2.
    CellPosition = UD->value() - 1;
    FillingBitmap = NewBitmap(DrawingSize);
    RotorBitmap = NewBitmap(DrawingSize);
    // Declared outside the branch because cell may point into it and is used until the drawing is
    // done. A cell taken from TheRotorData is only borrowed.
    std::unique_ptr<CellData> temporary;
    const CellData *cell = nullptr;
    if (ChosenCellType >= 0) {
        temporary = std::make_unique<CellData>();
        temporary->ReadCellType(ChosenCellType);
        cell = temporary.get();
    } else if (TheRotorData) {
        cell = TheRotorData->GetCell(CellPosition);
    }
    if (cell) {
        // The picture of the type goes into each bitmap before the letters, which are painted over
        // it.
        DrawnCellTypeID = cell->GetCellTypeID();
        // Orientation 0 in the rotor, 1 during filling.
        FDrawCell->LoadCellTypeBitmap(DrawnCellTypeID, RotorBitmap, false);
        FDrawCell->DrawChannelLetters(cell, RotorBitmap, false);
        FDrawCell->LoadCellTypeBitmap(DrawnCellTypeID, FillingBitmap, true);
        FDrawCell->DrawChannelLetters(cell, FillingBitmap, true);
    } else {
        // No chosen type and no cell at this position: both images stay white and the id says that
        // nothing is drawn.
        DrawnCellTypeID = -1;
    }
    Image1->setPixmap(QPixmap::fromImage(RotorBitmap));
    Image2->setPixmap(QPixmap::fromImage(FillingBitmap));
}

void TViewCellDwgFrm::UDClick()
{
    // Turning the cell number drops a type picked in the combo box and returns to the set-up.
    ChosenCellType = -1;
    DrawSelected();
}

void TViewCellDwgFrm::CpCBSelect(int index)
{
    if (index < 0 || index >= CpCB->count())
        return;
    // From here on a stored type is drawn, until the cell number changes or the dialog is shown
    // again. Ids from 0 up count as a choice, since -1 stands for the set-up's cell.
    ChosenCellType = CpCB->itemData(index).toInt();
    DrawSelected();
}

// ---- test drawing

TTestDrwFrm::TTestDrwFrm(QWidget *parent) : QDialog(parent), FDrawCell(std::make_unique<TDrawCell>())
{
    setObjectName(QStringLiteral("TestDrwFrm"));
    setWindowTitle(QStringLiteral("Test drawing cells"));

    CellTypes = new QSqlQueryModel(this);
    if (XLMTables && XLMTables->Connected())
        CellTypes->setQuery(QStringLiteral("SELECT * FROM CellTypes ORDER BY NumberOfChannels, rowid"), XLMTables->Mdb());
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(CellTypes);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->resizeColumnsToContents();
    Image1 = Drawing(this, QStringLiteral("Image1"), 210);
    TypeTxt = new QLabel(this);
    TypeTxt->setObjectName(QStringLiteral("TypeTxt"));
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("BitBtn1"));

    auto *picture = new QVBoxLayout;
    picture->addWidget(new QLabel(QStringLiteral("Drawing:"), this));
    picture->addWidget(Image1);
    picture->addWidget(TypeTxt);
    picture->addStretch();
    auto *grid = new QVBoxLayout;
    grid->addWidget(new QLabel(QStringLiteral("Available cell types"), this));
    grid->addWidget(DBGrid1, 1);
    auto *body = new QHBoxLayout;
    body->addLayout(grid, 1);
    body->addLayout(picture);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    resize(900, 420);

    connect(DBGrid1, &QTableView::clicked, this, [this](const QModelIndex &index) { DBGrid1CellClick(index.row()); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Draws the first type so that the dialog opens with a picture. This has to come last, as it
    // uses the grid, Image1 and TypeTxt; with no rows it returns at once and the label stays
    // empty.
    DBGrid1CellClick(0);
}

TTestDrwFrm::~TTestDrwFrm() = default;

void TTestDrwFrm::DBGrid1CellClick(int row)
{
    if (row < 0 || row >= CellTypes->rowCount())
        return;
    // selectRow() also makes the row current, and the current row is where DrawSelected() looks.
    DBGrid1->selectRow(row);
    DrawSelected();
}

void TTestDrwFrm::DrawSelected()
{
    // With no current row the index is -1 and the first row is taken instead; an empty table then
    // fails the check below, since 0 >= 0.
    const int row = DBGrid1->currentIndex().row() >= 0 ? DBGrid1->currentIndex().row() : 0;
    if (row >= CellTypes->rowCount())
        return;
    const int id = CellTypes->record(row).value(QStringLiteral("CellTypeID")).toInt();
    // The bitmap takes its side from the label, 210 pixels here against 105 in the other dialog.
    Bitmap = NewBitmap(Image1->width());
    FDrawCell->DrawCellTypeId(id, Bitmap, false);
    Image1->setPixmap(QPixmap::fromImage(Bitmap));
    TypeTxt->setText(QString::number(id));
}

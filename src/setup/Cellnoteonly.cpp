/*
 * Shows, edits and adds the ExperimentNotes rows of one cell, in a widget that dialogs can embed.
 * Picking a cell in the spin box goes through SelectCell to RebuildTree, and picking a tree node
 * goes through TVChange; both paths end in ApplyFilter, which reloads the grid for the current
 * experiment, FCellNumber and FChannel. Grid edits wait in the model's cache until Post submits
 * them, and a reload drops that cache, so Post has to run before ApplyFilter. New notes bypass the
 * grid model and go through the XLMTables->Notes table, after which the grid is read again.
 * FBuilding mutes the widget signals while code itself changes the spin box or tree.
 */
#include "setup/Cellnoteonly.h"
#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/DialogButtons.h"
#include "core/ErrorLog.h"
#include "core/MenuRegistry.h"
#include "core/Prompt.h"
#include "core/Utility.h"
#include "setup/Celldata.h"
#include "setup/Drawcell.h"
#include "setup/Experiment.h"
#include "setup/Rotordata.h"

#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Reading and adding notes both take the experiment number from here, so they agree even without
// an experiment, when both use 0.
int CurrentExperimentNumber()
{
    return Experiment ? Experiment->GetExperimentID() : 0;
}

} // namespace

// Channel 1 with the text "cloudy" gives "Channel B: cloudy"; a negative channel leaves the text
// as it is. NoteFilterFor finds a channel's notes by the start of this prefix, so the two must
// change together.
QString CellNoteText(const QString &text, int channel)
{
    if (channel < 0)
        return text;
    return QStringLiteral("Channel ") + Utility::CellIndexToLetter(channel) + QStringLiteral(": ") + text;
}

// --- The notes part ---

TCellNotesPart::TCellNotesPart(QWidget *parent) : QWidget(parent)
{
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Cell number")));
    UpDown1 = new QSpinBox(this);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    UpDown1->setRange(1, 1);
    top->addWidget(UpDown1);
    CellNumTxt = new QLabel(QStringLiteral("1"), this);
    CellNumTxt->setObjectName(QStringLiteral("CellNumTxt"));
    top->addWidget(CellNumTxt);
    top->addStretch();
    CellImage = new QLabel(this);
    CellImage->setObjectName(QStringLiteral("CellImage"));
    CellImage->setFixedSize(34, 34);
    top->addWidget(CellImage);

    TV = new QTreeWidget(this);
    TV->setObjectName(QStringLiteral("TV"));
    TV->setHeaderHidden(true);
    TV->setMinimumWidth(230);

    NotesTable = new QSqlTableModel(this, XLMTables ? XLMTables->Mdb() : QSqlDatabase());
    NotesTable->setTable(QStringLiteral("ExperimentNotes"));
    // Edits stay cached in the model until submitAll, which lets Post and Revert decide their fate
    // instead of each row change writing to the database.
    NotesTable->setEditStrategy(QSqlTableModel::OnManualSubmit);
    // fieldIndex gives -1 when the table has no such field or could not be read; the uses below
    // allow for that.
    const int noteColumn = NotesTable->fieldIndex(QStringLiteral("Note"));
    if (noteColumn >= 0)
        NotesTable->setHeaderData(noteColumn, Qt::Horizontal, QStringLiteral("Non-sample notes for this cell"));
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(NotesTable);
    for (int c = 0; c < NotesTable->columnCount(); ++c)
        DBGrid1->setColumnHidden(c, c != noteColumn);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->installEventFilter(this);
    DBGrid1->setMinimumSize(360, 160);

    // The navigator: first, prior, next, last, delete, post.
    auto *navigator = new QHBoxLayout;
    // The target is 0 first, 1 prior, 2 next, 3 last, the order of the names array below. Prior
    // and next stop at the ends: with 3 rows, next on row 2 gives min(2, 3) = 2. With no valid
    // current index the move starts from row 0.
    const auto move = [this, noteColumn](int to) {
        const int rows = NotesTable->rowCount();
        if (rows == 0)
            return;
        int row = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().row() : 0;
        row = to == 0 ? 0 : to == 1 ? std::max(0, row - 1) : to == 2 ? std::min(rows - 1, row + 1) : rows - 1;
        DBGrid1->setCurrentIndex(NotesTable->index(row, std::max(0, noteColumn)));
    };
    const char *names[] = {"FirstBtn", "PriorBtn", "NextBtn", "LastBtn"};
    const char *captions[] = {"First", "Prior", "Next", "Last"};
    for (int i = 0; i < 4; ++i) {
        auto *b = new QPushButton(QString::fromLatin1(captions[i]), this);
        b->setObjectName(QString::fromLatin1(names[i]));
        connect(b, &QPushButton::clicked, this, [move, i] { move(i); });
        navigator->addWidget(b);
    }
    auto *deleteBtn = new QPushButton(QStringLiteral("Delete"), this);
    deleteBtn->setObjectName(QStringLiteral("DeleteNoteBtn"));
    connect(deleteBtn, &QPushButton::clicked, this, [this] {
        const QModelIndex index = DBGrid1->currentIndex();
        if (index.isValid() && TPrompt::YesNo(QStringLiteral("Delete this note?"), QStringLiteral("Delete note"))) {
            // Under manual submit this just marks the row; Post carries out the deletion. If the
            // database refuses, the select in ApplyFilter drops the mark and the note shows again.
            NotesTable->removeRow(index.row());
            Post();
            ApplyFilter();
        }
    });
    navigator->addWidget(deleteBtn);
    auto *postBtn = new QPushButton(QStringLiteral("Post"), this);
    postBtn->setObjectName(QStringLiteral("PostBtn"));
    connect(postBtn, &QPushButton::clicked, this, [this] { Post(); });
    navigator->addWidget(postBtn);

    AddNoteBtn = new QPushButton(QStringLiteral("Add other cell note..."), this);
    AddNoteBtn->setObjectName(QStringLiteral("AddNoteBtn"));
    SampleBtn = new QPushButton(QStringLiteral("Sample information..."), this);
    SampleBtn->setObjectName(QStringLiteral("SampleBtn"));
    // The button is enabled according to whether the menu window is registered when this part is
    // built; a later registration does not enable it.
    SampleBtn->setEnabled(static_cast<bool>(FindMenuWindow(QStringLiteral("Editsolutionsampleinformation1"))));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(AddNoteBtn);
    buttons->addWidget(SampleBtn);
    buttons->addStretch();

    auto *right = new QVBoxLayout;
    right->addWidget(DBGrid1, 1);
    right->addLayout(navigator);
    right->addLayout(buttons);
    auto *middle = new QHBoxLayout;
    middle->addWidget(TV);
    middle->addLayout(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addLayout(middle, 1);

    // Changes made by SetCellRange and SelectCell also emit valueChanged; without the FBuilding
    // test SelectCell would run again from within itself.
    connect(UpDown1, qOverload<int>(&QSpinBox::valueChanged), this, [this](int n) {
        if (!FBuilding)
            SelectCell(n);
    });
    connect(TV, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) {
        if (!FBuilding)
            TVChange(node);
    });
    connect(AddNoteBtn, &QPushButton::clicked, this, &TCellNotesPart::AddNoteBtnClick);
    connect(SampleBtn, &QPushButton::clicked, this, &TCellNotesPart::SampleBtnClick);
}

// Defined here, where CellData is a complete type, because the header only forward-declares it and
// the unique_ptr must be able to delete it.
TCellNotesPart::~TCellNotesPart() = default;

// A last below first is raised to first, so a rotor with 0 cells still gives the range 1..1. A new
// range can move the spin box value, hence FBuilding.
void TCellNotesPart::SetCellRange(int first, int last)
{
    FBuilding = true;
    UpDown1->setRange(first, std::max(first, last));
    FBuilding = false;
}

// n counts from 1, while the rotor's cells and ShownCellTypes count from 0. The range must already
// include n, because the spin box would clamp its value while FCellNumber keeps n.
void TCellNotesPart::SelectCell(int n)
{
    FCellNumber = n;
    FBuilding = true;
    UpDown1->setValue(n);
    FBuilding = false;
    CellNumTxt->setText(QString::number(n));
    if (!ShownCellTypes.isEmpty()) {
        // The type the opener shows in that hole, which may not be stored yet.
        FShownCell = std::make_unique<CellData>();
        FShownCell->SetCellNumber(n - 1);
        // A hole beyond the end of the list falls back to type 9.
        FShownCell->ReadCellType(ShownCellTypes.value(n - 1, 9));
        FCell = FShownCell.get();
    } else {
        FCell = TheRotorData ? TheRotorData->GetCell(n - 1) : nullptr;
    }
    RebuildTree();
}

// Pending edits are stored first, since the reload at the end would discard them. Without a cell
// the tree holds just its root line.
void TCellNotesPart::RebuildTree()
{
    Post();
    FBuilding = true;
    TV->clear();
    auto *root = new QTreeWidgetItem(TV, QStringList(QStringLiteral("Cell ") + QString::number(FCellNumber) + QLatin1Char(' ')
                                                     + (FCell ? FCell->Description() : QString())));
    if (FCell) {
        QImage picture(32, 32, QImage::Format_RGB32);
        // A new QImage has uninitialised pixels, so it gets the window colour before the cell is
        // drawn.
        picture.fill(palette().color(QPalette::Window));
        TDrawCell draw;
        draw.LoadCellTypeBitmap(FCell->GetCellTypeID(), picture, false);
        CellImage->setPixmap(QPixmap::fromImage(picture));
        for (int i = 0; i < FCell->GetNumberOfChannels(); ++i)
            new QTreeWidgetItem(root, QStringList(QStringLiteral("Channel ") + Utility::CellIndexToLetter(i)));
    }
    TV->expandAll();
    TV->setCurrentItem(root);
    FBuilding = false;
    // TVChange is muted while the root is made current, so the channel is reset to none here;
    // otherwise the filter would keep the previous cell's channel.
    FChannel = -1;
    ApplyFilter();
}

void TCellNotesPart::TVChange(QTreeWidgetItem *node)
{
    Post();
    const QString text = node ? node->text(0) : QString();
    // The root's text starts with "Cell" and a channel's with "Channel", so "Ch" tells them apart.
    // Changing the captions in RebuildTree would break this test.
    FChannel = text.startsWith(QStringLiteral("Ch")) ? Utility::CellLetterToIndex(text) : -1;
    ApplyFilter();
}

// The note type is the cell number plus 7. Experiment 12, cell 3, channel 1 gives
// "ExperimentNumber = 12 AND NoteType = 10 AND substr(Note, 1, 9) = 'Channel B'". With channel -1
// the prefix test is left out, so the whole cell's view lists its channels' notes too.
QString TCellNotesPart::NoteFilterFor(int experimentNumber, int cellNumber, int channel)
{
    // Numbers and a letter of our own only: no outside text reaches the filter.
    QString filter = QStringLiteral("ExperimentNumber = %1 AND NoteType = %2").arg(experimentNumber).arg(cellNumber + 7);
    if (channel >= 0) {
        const QString prefix = QStringLiteral("Channel ") + Utility::CellIndexToLetter(channel);
        filter += QStringLiteral(" AND substr(Note, 1, %1) = '%2'").arg(prefix.size()).arg(prefix);
    }
    return filter;
}

QString TCellNotesPart::NoteFilter() const
{
    return NoteFilterFor(CurrentExperimentNumber(), FCellNumber, FChannel);
}

// select() throws away unsubmitted changes, so callers post first. A failed read is logged without
// a message box.
void TCellNotesPart::ApplyFilter()
{
    NotesTable->setFilter(NoteFilter());
    NotesTable->setSort(NotesTable->fieldIndex(QStringLiteral("NotesID")), Qt::AscendingOrder);
    if (!NotesTable->select())
        AddError(QStringLiteral("CellNote, reading the notes of cell ") + QString::number(FCellNumber) + QStringLiteral(": ")
                 + NotesTable->lastError().text());
    SetGridEnabled();
}

void TCellNotesPart::SetGridEnabled()
{
    DBGrid1->setEnabled(NotesTable->rowCount() > 0);
}

// Returns true when nothing is pending. On refusal the error is logged and shown, and the edits
// stay cached until they are submitted, reverted or dropped by a reload.
bool TCellNotesPart::Post()
{
    if (!NotesTable->isDirty())
        return true;
    if (NotesTable->submitAll())
        return true;
    AddError(QStringLiteral("CellNote, storing the notes of cell ") + QString::number(FCellNumber) + QStringLiteral(": ")
             + NotesTable->lastError().text());
    TPrompt::Error(QStringLiteral("The note could not be stored."), QStringLiteral("Cell notes"));
    return false;
}

// Drops what is still cached; rows that Post has already written stay in the database.
void TCellNotesPart::Revert()
{
    NotesTable->revertAll();
}

bool TCellNotesPart::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the grid stores its pending edit. The event is still passed on, so the view handles
    // the focus change as usual.
    if (watched == DBGrid1 && event->type() == QEvent::FocusOut) {
        Post();
        SetGridEnabled();
    }
    return QWidget::eventFilter(watched, event);
}

void TCellNotesPart::AddNoteBtnClick()
{
    TAddNoteFrm dialog(FCellNumber, FChannel, this);
    if (TPrompt::Current().Exec(&dialog) != QDialog::Accepted)
        return;
    // Stores pending grid edits before the ApplyFilter below reloads the model.
    Post();
    const QString note = CellNoteText(dialog.NoteEd->text(), FChannel);
    bool ok = XLMTables != nullptr;
    if (ok) {
        TXLTable *t = XLMTables->Notes;
        t->Close();
        t->SetFiltered(false);
        // The chain stops at the first step that fails, and Cancel then abandons the record. The
        // note type must match the one in NoteFilterFor, or the new note would not appear in the
        // grid.
        ok = t->Open() && t->Append()
             && t->FieldByName(DBField::ExperimentNotes::ExperimentNumber).SetAsInteger(CurrentExperimentNumber())
             && t->FieldByName(DBField::ExperimentNotes::NoteType).SetAsInteger(FCellNumber + 7)
             && t->FieldByName(DBField::ExperimentNotes::Note).SetAsString(note)
             && t->FieldByName(DBField::ExperimentNotes::TimeStamp).SetAsString(Utility::StampText()) && t->Post();
        if (!ok)
            t->Cancel();
        t->Close();
    }
    if (!ok) {
        AddError(QStringLiteral("CellNote, the note could not be stored for cell ") + QString::number(FCellNumber));
        TPrompt::Error(QStringLiteral("The note could not be stored."), QStringLiteral("Cell notes"));
    }
    ApplyFilter();
}

void TCellNotesPart::SampleBtnClick()
{
    if (const TMenuOpen open = FindMenuWindow(QStringLiteral("Editsolutionsampleinformation1")))
        open(window());
}

// --- Add cell notes ---

TCellNote::TCellNote(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CellNote"));
    setWindowTitle(QStringLiteral("Add cell notes"));
    Notes = new TCellNotesPart(this);
    QHBoxLayout *buttons = OkCancelRow(this, OKBtn, CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Notes, 1);
    layout->addLayout(buttons);
    resize(640, 380);
    connect(OKBtn, &QPushButton::clicked, this, &TCellNote::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        Notes->Revert();
        reject();
    });
}

void TCellNote::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window; they must not jump back to the opener's cell.
    if (event->spontaneous())
        return;
    const int cells = !Notes->ShownCellTypes.isEmpty() ? int(Notes->ShownCellTypes.size())
                      : TheRotorData                    ? TheRotorData->GetNumberOfCells()
                                                        : 1;
    // The range comes first: the spin box starts at 1..1 and would clamp a higher cell number.
    Notes->SetCellRange(1, cells);
    Notes->SelectCell(CellNumber);
    raise();
    activateWindow();
}

void TCellNote::OKBtnClick()
{
    // The dialog stays open when the database refuses the edit, so the text is not lost.
    if (Notes->Post())
        accept();
}

// --- One new note ---

TAddNoteFrm::TAddNoteFrm(int cellNumber, int channel, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AddNoteFrm"));
    setWindowTitle(QStringLiteral("Enter a note for this cell"));
    auto *form = new QFormLayout;
    CellTxt = new QLabel(QString::number(cellNumber), this);
    CellTxt->setObjectName(QStringLiteral("CellTxt"));
    form->addRow(QStringLiteral("Cell number:"), CellTxt);
    ChannelLbl = new QLabel(QStringLiteral("Channel: "), this);
    ChannelTxt = new QLabel(channel >= 0 ? Utility::CellIndexToLetter(channel) : QString(), this);
    ChannelTxt->setObjectName(QStringLiteral("ChannelTxt"));
    form->addRow(ChannelLbl, ChannelTxt);
    ChannelLbl->setVisible(channel >= 0);
    ChannelTxt->setVisible(channel >= 0);
    NoteEd = new QLineEdit(this);
    NoteEd->setObjectName(QStringLiteral("NoteEd"));
    // A one-letter channel prefix such as "Channel A: " takes 8 + 1 + 2 = 11 characters, and 229 +
    // 11 = 240.
    NoteEd->setMaxLength(229); // the Note field holds 240 with a channel's prefix
    NoteEd->setMinimumWidth(380);
    form->addRow(QStringLiteral("Note:"), NoteEd);
    QHBoxLayout *buttons = OkCancelRow(this, OKBtn, CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

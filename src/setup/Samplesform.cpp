/*
 * Lets an operator view and edit the solution components of each rotor channel, and tick the
 * channels to be shown. In the first dialog a choice of cell, channel or experiment sets
 * CurrentSample, RefreshGrid lists the stored note rows, and a click on a row is matched back to a
 * component for the entry fields. SaveEntry changes the Sample first and then stores the note text
 * made from it. The handlers share CurrentSample, the indexes, Editing, Changed and
 * ShownExperiment, so a pending entry must be saved while these still describe it. The second
 * dialog is separate: a checklist whose line positions are computed from channel counts.
 */
#include "setup/Samplesform.h"

#include "core/Datamod.h"
#include "core/ErrorLog.h"
#include "core/ExperimentPicker.h"
#include "core/Numberedit.h"
#include "core/Prompt.h"
#include "core/Utility.h"
#include "setup/Celldata.h"
#include "setup/Copyoptionsfrm.h"
#include "setup/Experiment.h"
#include "setup/Notes.h"
#include "setup/Rotordata.h"
#include "setup/Samples.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Stands in the name field while no name has been entered. Validate compares against this exact
// text and refuses it, so the field and the check must share the constant.
const QString KNone = QStringLiteral(" -- ");

QLineEdit *NewEdit(QWidget *parent, const char *name, const QString &text)
{
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QPushButton *NewButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in an entry
    // field could then press one of them.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TSamplesFrm::TSamplesFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SamplesFrm"));
    setWindowTitle(QStringLiteral("Edit/view sample information"));
    // Starts on the current experiment, so the entry fields can be edited from the outset if there
    // is a sample.
    ShownExperiment = CurrentExperiment();
    FValidator = new TNumberEdit(this);

    CellNum = new QSpinBox(this);
    CellNum->setObjectName(QStringLiteral("CellNum"));
    // The upper limit stays at 1 without a rotor, which keeps the range valid. Positions count
    // from 1 here, while CellIndex counts from 0.
    CellNum->setRange(1, std::max(1, TheRotorData ? TheRotorData->GetNumberOfCells() : 1));
    CellImage = new QLabel(this);
    CellImage->setObjectName(QStringLiteral("CellImage"));
    CellImage->setFixedSize(40, 40);
    TV = new QTreeWidget(this);
    TV->setObjectName(QStringLiteral("TV"));
    TV->setHeaderHidden(true);
    TV->setMinimumWidth(240);
    auto *cellRow = new QHBoxLayout;
    cellRow->addWidget(new QLabel(QStringLiteral("Cell number"), this));
    cellRow->addWidget(CellNum);
    cellRow->addWidget(CellImage);
    cellRow->addStretch();
    auto *left = new QVBoxLayout;
    left->addLayout(cellRow);
    left->addWidget(TV, 1);

    EdEntTxt = new QLabel(this);
    EdEntTxt->setObjectName(QStringLiteral("EdEntTxt"));
    EdEntTxt->setAlignment(Qt::AlignCenter);
    EdEntTxt->setAutoFillBackground(true);
    EdEntTxt->setMinimumHeight(26);
    pHEd = NewEdit(this, "pHEd", QStringLiteral("7.4"));
    ConcEd = NewEdit(this, "ConcEd", QStringLiteral("50.0"));
    UnitsBox = new QComboBox(this);
    UnitsBox->setObjectName(QStringLiteral("UnitsBox"));
    UnitsBox->setEditable(true);
    UnitsBox->addItems({"M", "mM", "uM", "nM", "pM", "fM", "g/l", "mg/l", "ug/l", "ng/l", "g/l", "mg/ml", "ug/ml", "ng/ml", "molal",
                        "milli-molal", "% by volume", "% by mass", "% mass by volume", "% volume by mass", "A260", "Activity units"});
    UnitsBox->setEditText(QStringLiteral("mM"));
    FactorEd = NewEdit(this, "FactorEd", QStringLiteral("0.0"));
    NameEd = NewEdit(this, "NameEd", QStringLiteral("Tris"));
    SignalTxt = new QLabel(QStringLiteral("0.0"), this);
    SignalTxt->setObjectName(QStringLiteral("SignalTxt"));
    auto *entry = new QFormLayout;
    entry->addRow(QStringLiteral("Sample pH"), pHEd);
    entry->addRow(QStringLiteral("Concentration"), ConcEd);
    entry->addRow(QStringLiteral("units"), UnitsBox);
    entry->addRow(QStringLiteral("[c] -> signal factor"), FactorEd);
    entry->addRow(QStringLiteral("Name"), NameEd);
    entry->addRow(QStringLiteral("Signal"), SignalTxt);

    AddBtn = NewButton(this, "AddBtn", QStringLiteral("Add new component"));
    SaveBtn = NewButton(this, "SaveBtn", QStringLiteral("Save current values  to DB"));
    DeleteBtn = NewButton(this, "DeleteBtn", QStringLiteral("Delete selection"));
    CopyBtn = NewButton(this, "CopyBtn", QStringLiteral("Copy to selection to other samples"));
    auto *buttons = new QGridLayout;
    buttons->addWidget(AddBtn, 0, 0);
    buttons->addWidget(SaveBtn, 0, 1);
    buttons->addWidget(DeleteBtn, 1, 0);
    buttons->addWidget(CopyBtn, 1, 1);
    auto *middle = new QVBoxLayout;
    middle->addWidget(EdEntTxt);
    middle->addLayout(entry);
    middle->addLayout(buttons);
    middle->addStretch();

    DBGrid2 = new QTableWidget(this);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setColumnCount(3);
    DBGrid2->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Experiment Name"), QStringLiteral("ExperimentNumber")});
    ShowExperimentNumberFirst(DBGrid2, 2);
    DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid2->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid2->verticalHeader()->hide();
    DBGrid2->horizontalHeader()->setStretchLastSection(true);
    ShowCurrent = NewButton(this, "ShowCurrent", QStringLiteral("&Current"));
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Select samples from"), this));
    auto *fromRow = new QHBoxLayout;
    fromRow->addWidget(ShowCurrent);
    fromRow->addWidget(new QLabel(QStringLiteral("experiment or from Experiment:"), this), 1);
    right->addLayout(fromRow);
    right->addWidget(DBGrid2, 1);

    auto *top = new QHBoxLayout;
    top->addLayout(left, 2);
    top->addLayout(middle, 3);
    top->addLayout(right, 3);

    DBGrid1 = new QTableWidget(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setColumnCount(1);
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("Sample/Solution information ")});
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->setMinimumHeight(140);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 3);
    layout->addWidget(DBGrid1, 2);
    auto *close = NewButton(this, "CloseBtn", QStringLiteral("Close"));
    auto *closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(close);
    layout->addLayout(closeRow);
    resize(1100, 640);

    // The numeric fields are watched through eventFilter, which checks their range and notices a
    // change when the field is left. The name and units report changes as they are made, through
    // the connections below.
    for (QLineEdit *e : {pHEd, ConcEd, FactorEd})
        e->installEventFilter(this);
    // Connected only after the widgets have their first values, so that filling them in does not
    // run the handlers or mark the entry as changed.
    connect(CellNum, qOverload<int>(&QSpinBox::valueChanged), this, &TSamplesFrm::CellNumChange);
    connect(TV, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *node, int) { TVChange(node); });
    connect(DBGrid1, &QTableWidget::cellClicked, this, [this](int row, int) { DBGrid1Click(row); });
    connect(DBGrid2, &QTableWidget::cellClicked, this, [this](int row, int) { DBGrid2Click(row); });
    connect(ShowCurrent, &QPushButton::clicked, this, &TSamplesFrm::ShowCurrentClick);
    connect(SaveBtn, &QPushButton::clicked, this, &TSamplesFrm::SaveBtnClick);
    connect(AddBtn, &QPushButton::clicked, this, &TSamplesFrm::AddBtnClick);
    connect(DeleteBtn, &QPushButton::clicked, this, &TSamplesFrm::DeleteBtnClick);
    connect(CopyBtn, &QPushButton::clicked, this, &TSamplesFrm::CopyBtnClick);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    for (QLineEdit *e : {NameEd})
        connect(e, &QLineEdit::textEdited, this, [this] {
            if (!Updating)
                Changed = true;
        });
    // currentTextChanged also fires when the code sets the text, unlike textEdited, so without the
    // Updating guard showing a component would count as an edit.
    connect(UnitsBox, &QComboBox::currentTextChanged, this, [this] {
        if (!Updating)
            Changed = true;
    });
    FillExperiments();
}

TSamplesFrm::~TSamplesFrm() = default;

// 0 when there is no experiment object.
int32_t TSamplesFrm::CurrentExperiment() const
{
    return Experiment ? Experiment->GetExperimentID() : 0;
}

// Asks for the current experiment on each call, so the window turns read only as soon as the
// program moves on to another experiment number while an older one is still shown. Saving,
// deleting and copying all depend on this test.
bool TSamplesFrm::ShowingCurrent() const
{
    return ShownExperiment == CurrentExperiment();
}

void TSamplesFrm::FillExperiments()
{
    DBGrid2->setRowCount(0);
    if (!XLMTables)
        return;
    QSqlQuery q(XLMTables->Mdb());
    // Newest first by number: date texts do not sort as dates.
    if (!q.exec(QStringLiteral("SELECT ExperimentDate, ExperimentName, ExperimentNumber FROM Experiment ORDER BY ExperimentNumber DESC")))
        return;
    while (q.next()) {
        const int row = DBGrid2->rowCount();
        DBGrid2->insertRow(row);
        for (int c = 0; c < 3; ++c)
            DBGrid2->setItem(row, c, new QTableWidgetItem(q.value(c).toString()));
    }
    DBGrid2->resizeColumnToContents(0);
}

void TSamplesFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (FShown)
        return;
    // The set-up below belongs to the first showing only; a later show keeps the cell, channel and
    // entry where they were.
    FShown = true;
    // Every channel of the set-up shown can be described, also when the
    // set-up was chosen anew since the samples were built (the wizard).
    if (Samples *samples = SetupSamples())
        samples->FollowSetup();
    // Updating keeps CellNumChange from reacting to the value set here; the steps it would take
    // are done once below. TVSetup must come after FollowSetup, because it looks up CurrentSample
    // in the list that may just have been rebuilt.
    Updating = true;
    CellNum->setValue(1);
    Updating = false;
    CellIndex = 0;
    TVSetup();
    Editing = false;
    Changed = false;
    RefreshEntry();
}

// Looks up the sample of a channel and returns null if there is none. An error is logged only when
// the rotor data says that the channel exists: for a cell with two channels, a missing sample for
// channel 1 is logged, one for channel 2 is not.
Sample *TSamplesFrm::Find(int32_t cell, int32_t channel, const char *where)
{
    Sample *s = SetupSamples() ? SetupSamples()->Find(cell, channel) : nullptr;
    // An empty hole, or a cell without that channel, has no sample to show:
    // the window's empty state, not an error.
    const CellData *data = TheRotorData ? TheRotorData->GetCell(cell) : nullptr;
    if (!s && data && channel < data->GetNumberOfChannels())
        AddError(QStringLiteral("SamplesFrm::%1- NULL sample %2 chan: %3").arg(QLatin1String(where)).arg(cell).arg(channel));
    return s;
}

// Rebuilds the tree for CellIndex and selects its first channel. It leaves Editing and the entry
// fields alone, so callers clear Editing and call RefreshEntry afterwards.
void TSamplesFrm::TVSetup()
{
    TV->clear();
    CellData *cell = TheRotorData ? TheRotorData->GetCell(CellIndex) : nullptr;
    // TVChange reads these labels back: the root is known by its leading "Ce", and a channel by
    // the letter at the end. A change to either text has to be made there too.
    auto *root = new QTreeWidgetItem(TV, {QStringLiteral("Cell %1:  %2").arg(CellIndex + 1).arg(cell ? cell->Description() : QString())});
    const int channels = cell ? cell->GetNumberOfChannels() : 0;
    for (int c = 0; c < channels; ++c)
        new QTreeWidgetItem(root, {QStringLiteral("Channel ") + Utility::CellIndexToLetter(c)});
    TV->expandAll();
    // Only itemClicked is connected, so selecting the item here does not run TVChange; the indexes
    // and CurrentSample are therefore set by hand below.
    if (root->childCount() > 0)
        TV->setCurrentItem(root->child(0));
    if (cell) {
        const QPixmap picture(QStringLiteral(":/CellType%1").arg(cell->GetCellTypeID()));
        if (!picture.isNull())
            CellImage->setPixmap(picture);
    }
    ChannelIndex = 0;
    ComponentIndex = 0;
    CurrentSample = Find(CellIndex, 0, "TVSetup");
    RefreshGrid();
}

void TSamplesFrm::CellNumChange(int position)
{
    if (Updating)
        return;
    // Must come before CellIndex moves: SaveEntry writes to CurrentSample and refreshes the grid
    // for CellIndex, and both still have to mean the cell that was edited.
    AskSave();
    CellIndex = position - 1;
    TVSetup();
    Editing = false;
    RefreshEntry();
}

// Moves to the clicked channel; the cell's own line counts as its first channel. The pending entry
// is saved first, while CurrentSample is still the channel it was typed for.
void TSamplesFrm::TVChange(QTreeWidgetItem *node)
{
    if (!node)
        return;
    AskSave();
    const QString text = node->text(0);
    if (text.startsWith(QLatin1String("Ce"))) {
        ChannelIndex = 0;
        CurrentSample = Find(CellIndex, ChannelIndex, "TVChange");
    } else {
        // "Channel B" gives "B", which is turned back into the index that TVSetup made the letter
        // from.
        ChannelIndex = Utility::CellLetterToIndex(text.right(1));
        CurrentSample = Find(CellIndex, ChannelIndex, "TVChange st==Ch");
    }
    ComponentIndex = 0;
    RefreshGrid();
    Editing = false;
    RefreshEntry();
}

// Lists the note rows of the shown channel under ShownExperiment, read straight from the database
// and not from CurrentSample. Afterwards the first row is the current one, if there are any.
void TSamplesFrm::RefreshGrid()
{
    DBGrid1->setRowCount(0);
    if (XLMTables) {
        // The note type tells only the cell, so the channel is picked by the start of the note
        // text. For channel index 1 the prefix is "Channel B", and the first 9 characters of the
        // note must equal it.
        const QString prefix = QStringLiteral("Channel ") + Utility::CellIndexToLetter(ChannelIndex);
        QSqlQuery q(XLMTables->Mdb());
        q.prepare(QStringLiteral("SELECT NotesID, Note FROM ExperimentNotes WHERE ExperimentNumber = ? AND NoteType = ? "
                                 "AND substr(Note, 1, ?) = ? ORDER BY NotesID"));
        for (const QVariant &v : QVariantList{ShownExperiment, TNotes::SampleNoteType(CellIndex), int(prefix.size()), prefix})
            q.addBindValue(v);
        if (q.exec())
            while (q.next()) {
                const int row = DBGrid1->rowCount();
                DBGrid1->insertRow(row);
                auto *item = new QTableWidgetItem(q.value(1).toString());
                // The row's key travels with the item, so that SaveEntry and DeleteBtnClick can
                // address exactly this row.
                item->setData(Qt::UserRole, q.value(0));
                DBGrid1->setItem(row, 0, item);
            }
    }
    DBGrid1->setEnabled(DBGrid1->rowCount() > 0);
    // This selects a row without running DBGrid1Click, which listens to cellClicked, so the entry
    // fields stay as they are.
    if (DBGrid1->rowCount() > 0)
        DBGrid1->setCurrentCell(0, 0);
}

// The cases are tested in order of weight: no sample at all, then another experiment, and only
// then whether a component is being edited or a new one entered.
void TSamplesFrm::SetStrip(bool editing)
{
    QPalette p = EdEntTxt->palette();
    if (!CurrentSample) {
        EdEntTxt->setText(QStringLiteral("No channel to describe here"));
        p.setColor(QPalette::Window, palette().color(QPalette::Button));
    } else if (!ShowingCurrent()) {
        EdEntTxt->setText(QStringLiteral("Samples of experiment %1: read only").arg(ShownExperiment));
        p.setColor(QPalette::Window, palette().color(QPalette::Button));
    } else if (editing) {
        EdEntTxt->setText(QStringLiteral("Edit information for this component"));
        p.setColor(QPalette::Window, Qt::yellow);
    } else {
        EdEntTxt->setText(QStringLiteral("Enter information for new component"));
        p.setColor(QPalette::Window, QColor(0, 255, 0));
    }
    EdEntTxt->setPalette(p);
}

// Buttons are only ever disabled here, never enabled, so callers must first set the state each
// button has for an editable sample and call this last. The edit fields and the units are set both
// ways.
void TSamplesFrm::SetReadOnlyLook()
{
    // An earlier experiment's samples are history: shown, never changed.
    // A hole without channels has nothing to enter.
    const bool current = ShowingCurrent() && CurrentSample;
    for (QWidget *w : {static_cast<QWidget *>(AddBtn), static_cast<QWidget *>(SaveBtn), static_cast<QWidget *>(DeleteBtn),
                       static_cast<QWidget *>(CopyBtn)})
        if (!current)
            w->setEnabled(false);
    for (QLineEdit *e : {pHEd, ConcEd, FactorEd, NameEd})
        e->setReadOnly(!current);
    UnitsBox->setEnabled(current);
}

// Empties the entry fields for a component that is not in the sample yet and leaves edit mode. The
// units are left as they were, so a run of components in the same units needs them only once.
// Changed is not touched; callers deal with it.
void TSamplesFrm::ShowNewComponent()
{
    Updating = true;
    AddBtn->setEnabled(true);
    SaveBtn->setEnabled(true);
    DeleteBtn->setEnabled(false);
    CopyBtn->setEnabled(false);
    const double ph = CurrentSample ? CurrentSample->pH : 7.4;
    // 15 significant digits show 7.4 as "7.4"; 17 would show 7.4000000000000004.
    pHEd->setText(QString::number(ph, 'g', 15));
    // The pH belongs to the whole sample. It can be entered along with the first component; after
    // that it is changed through component 0, as ShowComponent allows.
    pHEd->setEnabled(CurrentSample && CurrentSample->ComponentCount() == 0);
    ConcEd->setText(QStringLiteral("0"));
    FactorEd->setText(QStringLiteral("0"));
    NameEd->setText(KNone);
    SignalTxt->setText(QStringLiteral("0"));
    SetStrip(false);
    ComponentIndex = 0;
    Editing = false;
    SetReadOnlyLook();
    Updating = false;
    // Focus is set after Updating is cleared, because eventFilter ignores events until then and
    // FieldEnter would not note the starting text.
    ConcEd->setFocus();
}

// Fills the entry fields from the component at ComponentIndex. An index outside the list, such as
// the -1 that DBGrid1Click leaves when nothing matches, or a missing sample falls back to a new
// component, which also clears Editing.
void TSamplesFrm::ShowComponent()
{
    if (!CurrentSample || !CurrentSample->IsValidIndex(ComponentIndex)) {
        ShowNewComponent();
        return;
    }
    Updating = true;
    DeleteBtn->setEnabled(true);
    CopyBtn->setEnabled(true);
    SaveBtn->setEnabled(true);
    pHEd->setText(QString::number(CurrentSample->pH, 'g', 15));
    pHEd->setEnabled(ComponentIndex == 0);
    ConcEd->setText(CurrentSample->GetConcentration(ComponentIndex));
    UnitsBox->setEditText(CurrentSample->GetUnits(ComponentIndex));
    FactorEd->setText(CurrentSample->GetFactor(ComponentIndex));
    NameEd->setText(CurrentSample->GetComponentName(ComponentIndex));
    // Exponent form with three decimals, so 1500 is shown as 1.500E+03.
    SignalTxt->setText(QString::number(CurrentSample->GetSignal(ComponentIndex), 'E', 3));
    SetStrip(true);
    SetReadOnlyLook();
    Updating = false;
}

void TSamplesFrm::RefreshEntry()
{
    if (Editing)
        ShowComponent();
    else
        ShowNewComponent();
}

// An entry needs a number other than zero as concentration and a real name; empty text fails both
// tests. The focus goes to the first field that fails. Factor, pH and units are not checked here.
bool TSamplesFrm::Validate()
{
    bool ok = false;
    const double concentration = QLocale().toDouble(ConcEd->text().trimmed(), &ok);
    if (!ok || concentration == 0.0) {
        ConcEd->setFocus();
        return false;
    }
    if (NameEd->text() == KNone || NameEd->text().trimmed().isEmpty()) {
        NameEd->setFocus();
        return false;
    }
    return true;
}

// Offers to save a pending entry before the selection moves. It asks only if something changed,
// the current experiment is shown and the entry is valid; otherwise it returns at once and Changed
// keeps its value. Answering No drops the change.
void TSamplesFrm::AskSave()
{
    if (!Changed || !ShowingCurrent() || !Validate())
        return;
    if (TPrompt::Current().Message(TPrompt::Question, QStringLiteral("Values have changed"), QStringLiteral("Do you want to save these changes"),
                                   QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes)
        SaveEntry();
    Changed = false;
}

// Stores the entry fields in CurrentSample and in the notes: as a new component, or over the one
// at ComponentIndex when Editing. It does not check the values itself; AskSave and SaveBtnClick
// call Validate first.
void TSamplesFrm::SaveEntry()
{
    if (!CurrentSample || !ShowingCurrent())
        return;
    bool ok = false;
    const double ph = QLocale().toDouble(pHEd->text().trimmed(), &ok);
    if (!Editing) {
        CurrentSample->AddComponent(ConcEd->text(), UnitsBox->currentText(), FactorEd->text(), NameEd->text());
        // Set before WriteNote, since the note text carries the pH. Text that is not a number
        // leaves the sample's pH as it was.
        if (ok)
            CurrentSample->pH = ph;
        // AddComponent appends, so the new component is the last one: with two already there, it
        // has index 2.
        CurrentSample->WriteNote(CurrentSample->ComponentCount() - 1);
        RefreshGrid();
        ShowNewComponent();
    } else {
        if (ok)
            CurrentSample->pH = ph;
        CurrentSample->SetConcentration(ComponentIndex, ConcEd->text());
        CurrentSample->SetUnits(ComponentIndex, UnitsBox->currentText());
        CurrentSample->SetFactor(ComponentIndex, FactorEd->text());
        CurrentSample->SetComponentName(ComponentIndex, NameEd->text());
        // Replaces the text of one stored row and renews its time stamp; false without a database
        // or when the statement fails.
        auto rewrite = [](int id, const QString &text) {
            return XLMTables && XLMTables->ExecSQL(QStringLiteral("UPDATE ExperimentNotes SET Note = ?, TimeStamp = ? WHERE NotesID = ?"),
                                                   {text, Utility::StampText(), id});
        };
        // The selected grid row must be the one for ComponentIndex. DBGrid1Click sets both
        // together, and this pairing decides which stored note is overwritten.
        const int row = DBGrid1->currentRow();
        bool stored = row >= 0 && rewrite(DBGrid1->item(row, 0)->data(Qt::UserRole).toInt(), CurrentSample->NoteText(ComponentIndex));
        // A changed pH also has to reach the note of component 0, taken to be the first row. The
        // call stands before "&& stored" so that this row is written even when the first update
        // failed.
        if (PHChanged && DBGrid1->rowCount() > 0) {
            stored = rewrite(DBGrid1->item(0, 0)->data(Qt::UserRole).toInt(), CurrentSample->NoteText(0)) && stored;
            PHChanged = false;
        }
        if (!stored)
            TPrompt::Current().Message(TPrompt::Warning, windowTitle(), QStringLiteral("The component's note could not be stored."));
        Editing = false;
        RefreshGrid();
    }
    Changed = false;
}

// Finds the component behind a grid row by comparing the row's text with the text each component
// would write now; the first match wins. The index starts at -1, so a row without a match ends in
// the state for a new component.
void TSamplesFrm::DBGrid1Click(int row)
{
    const QTableWidgetItem *item = DBGrid1->item(row, 0);
    if (!item)
        return;
    DBGrid1->setCurrentCell(row, 0);
    ComponentIndex = -1;
    if (CurrentSample)
        for (int i = 0; i < CurrentSample->ComponentCount(); ++i)
            if (CurrentSample->NoteText(i) == item->text()) {
                ComponentIndex = i;
                break;
            }
    Editing = true;
    RefreshEntry();
}

void TSamplesFrm::DBGrid2Click(int row)
{
    const QTableWidgetItem *item = DBGrid2->item(row, 2);
    if (!item)
        return;
    // Must run before ShownExperiment changes, because saving is refused once another experiment
    // is shown.
    AskSave();
    ShownExperiment = item->text().toInt();
    // All samples are read for that experiment, not just the one shown, so that moving to another
    // cell or channel afterwards shows the same experiment.
    if (Samples *samples = SetupSamples())
        for (Sample *s : samples->List)
            s->ReadDB(ShownExperiment);
    RefreshGrid();
    Editing = false;
    RefreshEntry();
}

void TSamplesFrm::ShowCurrentClick()
{
    ShownExperiment = CurrentExperiment();
    RefreshGrid();
    Editing = false;
    RefreshEntry();
}

void TSamplesFrm::SaveBtnClick()
{
    if (!ShowingCurrent())
        return;
    // With nothing changed no note is written, and the fields are merely cleared. An invalid entry
    // stays in place, with the focus on the field at fault.
    if (Changed) {
        if (!Validate())
            return;
        SaveEntry();
    }
    Changed = false;
    ShowNewComponent();
}

void TSamplesFrm::AddBtnClick()
{
    AskSave();
    ShowNewComponent();
}

// Removes the selected component from the sample and then its note row, found by the key kept in
// the grid item. The stored row goes by the grid's selection, the component by ComponentIndex.
void TSamplesFrm::DeleteBtnClick()
{
    if (!ShowingCurrent() || !CurrentSample || ComponentIndex < 0)
        return;
    CurrentSample->DeleteComponent(ComponentIndex);
    const int row = DBGrid1->currentRow();
    if (row >= 0 && XLMTables) {
        XLMTables->Notes->Close();
        XLMTables->ExecSQL(QStringLiteral("DELETE FROM ExperimentNotes WHERE NotesID = ?"), {DBGrid1->item(row, 0)->data(Qt::UserRole)});
        RefreshGrid();
        ShowNewComponent();
    }
}

// Adds the selected component to other channels, as chosen in the options dialog, and stores a
// note for each. The channel it comes from is skipped.
void TSamplesFrm::CopyBtnClick()
{
    if (!ShowingCurrent() || !CurrentSample || !CurrentSample->IsValidIndex(ComponentIndex))
        return;
    // Saved first, so that the values read from the sample below include an edit the operator has
    // just agreed to keep.
    AskSave();
    TCopyOptFrm dialog(this);
    if (TPrompt::Current().Exec(&dialog) != QDialog::Accepted || !TheRotorData)
        return;
    const int copyTo = dialog.CopyTo(), options = dialog.Options();
    const QString concentration = CurrentSample->GetConcentration(ComponentIndex), units = CurrentSample->GetUnits(ComponentIndex),
                  factor = CurrentSample->GetFactor(ComponentIndex), name = CurrentSample->GetComponentName(ComponentIndex);
    bool phOk = false;
    const double ph = QLocale().toDouble(pHEd->text().trimmed(), &phOk);
    for (int cell = 0; cell < TheRotorData->GetNumberOfCells(); ++cell) {
        CellData *c = TheRotorData->GetCell(cell);
        // CopyTo 0 stays within the shown cell, 1 takes every cell except those named
        // "Calibration", and any other value takes them all. Empty holes are passed over.
        if (!c || (copyTo == 0 && cell != CellIndex) || (copyTo == 1 && c->CellName == QLatin1String("Calibration")))
            continue;
        for (int channel = 0; channel < c->GetNumberOfChannels(); ++channel) {
            if (cell == CellIndex && channel == ChannelIndex)
                continue;
            Sample *target = SetupSamples() ? SetupSamples()->Find(cell, channel) : nullptr;
            if (!target) {
                AddError(QStringLiteral("SamplesFrm::CopyBtnClick- NULL sample %1 chan: %2").arg(cell).arg(channel));
                continue;
            }
            // Option 1 replaces what the channel holds: its lists and rows are emptied first and
            // the copy becomes component 0. Otherwise the copy is added behind the existing
            // components.
            if (options == 1)
                target->DeleteNotes();
            if (phOk)
                target->pH = ph;
            target->AddComponent(concentration, units, factor, name);
            target->WriteNote(target->ComponentCount() - 1);
        }
    }
    RefreshGrid();
}

// Remembers the text on entry, for FieldExit to compare with, and gives the one shared validator
// this field's range: 0 to 100000 for the concentration, 1 to 12 for the pH, and a million either
// way for the factor.
void TSamplesFrm::FieldEnter(QLineEdit *field)
{
    FEntryText = field->text();
    if (field == ConcEd)
        FValidator->Attach(field, 0, 100000, false);
    else if (field == pHEd)
        FValidator->Attach(field, 1, 12, false);
    else
        FValidator->Attach(field, -1000000, 1000000, false);
}

void TSamplesFrm::FieldExit(QLineEdit *field)
{
    // The validator serves three fields, so it is attached to this one first if it still holds
    // another; otherwise the wrong range would be applied.
    if (FValidator->Edit != field)
        FieldEnter(field);
    FValidator->Exit();
    // A typed number counts as a change only here, when the field is left. PHChanged makes
    // SaveEntry bring the first note row up to date as well.
    if (field->text() != FEntryText) {
        Changed = true;
        if (field == pHEd)
            PHChanged = true;
    }
}

bool TSamplesFrm::eventFilter(QObject *watched, QEvent *event)
{
    auto *field = qobject_cast<QLineEdit *>(watched);
    // Events caused while the code fills the fields, and those of read-only fields, are not an
    // operator's input and pass by unexamined.
    if (field && !Updating && !field->isReadOnly()) {
        if (event->type() == QEvent::FocusIn)
            FieldEnter(field);
        else if (event->type() == QEvent::FocusOut)
            FieldExit(field);
        else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Enter finishes the field as leaving it would and moves on. Returning true ends
                // the key press here, so neither the line edit nor the dialog acts on it.
                FieldExit(field);
                focusNextChild();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Accepting and rejecting both end here, so the check covers every way of closing the dialog.
// While a component is being edited, an invalid entry keeps the window open; an unfinished new
// component does not.
void TSamplesFrm::done(int result)
{
    if (Editing && ShowingCurrent() && !Validate())
        return;
    AskSave();
    QDialog::done(result);
}

// ------------------------------------------------------------- TSelSampFrm

TSelSampFrm::TSelSampFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SelSampFrm"));
    setWindowTitle(QStringLiteral("Select samples"));
    auto *title = new QLabel(QStringLiteral("Select Scans to view"), this);
    title->setAlignment(Qt::AlignCenter);
    ChkLst = new QListWidget(this);
    ChkLst->setObjectName(QStringLiteral("ChkLst"));
    ChkFiles = new QListWidget(this);
    ChkFiles->setObjectName(QStringLiteral("ChkFiles"));
    ChkFiles->hide();
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->hide();
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    auto *texts = new QHBoxLayout;
    texts->addWidget(new QLabel(QStringLiteral("Select which sample"), this));
    texts->addStretch();
    texts->addWidget(new QLabel(QStringLiteral("Will be shown"), this));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addLayout(texts);
    layout->addWidget(ChkLst, 1);
    layout->addWidget(ok);
    // OK only hides the window, so the ticks stay and IsChecked can still be asked afterwards.
    connect(ok, &QPushButton::clicked, this, &QDialog::hide);

    const int holes = TheRotorData ? TheRotorData->GetNumberOfCells() : 0;
    for (int h = 0; h < holes; ++h) {
        CellData *cell = TheRotorData->GetCell(h);
        const int channels = cell ? cell->GetNumberOfChannels() : 0;
        // One entry per hole, 0 for an empty one. ItemIndex relies on this matching the lines
        // added below: one header for each hole, followed by its channels.
        FChannels << channels;
        auto *header = new QListWidgetItem(QStringLiteral("  Cell %1").arg(h + 1), ChkLst);
        header->setFlags(header->flags() | Qt::ItemIsUserCheckable);
        header->setCheckState(Qt::Unchecked);
        for (int c = 0; c < channels; ++c) {
            auto *item = new QListWidgetItem(QStringLiteral("    Channel ") + Utility::CellIndexToLetter(c), ChkLst);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // This runs only when channels is above 0, which requires a cell, so the pointer is
            // not null here.
            item->setCheckState(cell->DoScanFluorescence ? Qt::Checked : Qt::Unchecked);
        }
    }
}

int TSelSampFrm::ItemIndex(int cell, int channel) const
{
    int index = 0;
    for (int h = 0; h < cell && h < FChannels.size(); ++h)
        index += 1 + FChannels[h];
    index += 1 + channel;
    return index < 0 || index >= ChkLst->count() ? 0 : index;
}

// Ticks the cell headers too, though IsChecked reads only channel lines.
void TSelSampFrm::CheckAll()
{
    for (int i = 0; i < ChkLst->count(); ++i)
        ChkLst->item(i)->setCheckState(Qt::Checked);
}

void TSelSampFrm::UncheckAll()
{
    for (int i = 0; i < ChkLst->count(); ++i)
        ChkLst->item(i)->setCheckState(Qt::Unchecked);
}

// Leaves only this cell's channels ticked; its header stays unticked. The list is cleared before
// the range check, so an unknown cell leaves nothing ticked.
void TSelSampFrm::SelectCell(int cell)
{
    UncheckAll();
    if (cell < 0 || cell >= FChannels.size())
        return;
    for (int c = 0; c < FChannels[cell]; ++c)
        ChkLst->item(ItemIndex(cell, c))->setCheckState(Qt::Checked);
}

bool TSelSampFrm::IsChecked(int cell, int channel) const
{
    // A channel that does not exist is not shown (not the state of the first header).
    if (cell < 0 || cell >= FChannels.size() || channel < 0 || channel >= FChannels[cell])
        return false;
    return ChkLst->item(ItemIndex(cell, channel))->checkState() == Qt::Checked;
}

/*
 * Stores errors as rows of the machine database and lists them in a window, by experiment or all
 * together. AddError and AddRecord both go through Store, which writes the row, keeps it in memory
 * if the database refuses it, and echoes it to the console. The window side builds one SELECT from
 * WhereClause and OrderClause, and ShowErrors runs it for both the grid and the text pane.
 * Selecting, sorting and deleting change or use those clauses and then list again. Saving,
 * printing and searching work on the pane's text, not on the database.
 */
#include "core/ErrorLog.h"

#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/Errorfrm.h"
#include "core/ExperimentPicker.h"
#include "core/FindReplaceDialog.h"
#include "core/MachineFolder.h"
#include "core/Prompt.h"
#include "core/Utility.h"
#include "core/RtfReader.h"
#include "core/RtfWriter.h"
#include "core/WindowFit.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDebug>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

TErrorLog *ErrorLog = nullptr;

// Usable before the log exists and after it is gone: the text then goes to the console alone.
void AddError(const QString &text)
{
    if (ErrorLog)
        ErrorLog->AddError(text);
    else
        qWarning().noquote() << "ErrorLog (no log):" << text;
}

// Replaceable hooks; by default errors are filed under experiment 0 and there is no data folder.
// Callers test them first, so an empty function is accepted too.
std::function<int()> TErrorLog::CurrentExperimentNumber = [] { return 0; };
std::function<QString()> TErrorLog::ExperimentDataFolder = [] { return QString(); };

namespace {

// Longest text stored in a row, in characters; the console and the error window get the text
// uncut.
constexpr int ErrorFieldSize = 240;

}

TErrorLog::TErrorLog(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("ErrorLog"));
    setWindowTitle(QStringLiteral("Error Log"));
    // A main window of its own, so Escape is not a dialog's cancel here.
    connect(new QShortcut(Qt::Key_Escape, this), &QShortcut::activated, this, &QWidget::close);

    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    // Pasted text comes in without formatting; a file read by LoadFromFile still goes straight
    // into the document.
    RichEdit1->setAcceptRichText(false);

    NoteQuery = new QSqlQueryModel(this);
    NoteQuery->setObjectName(QStringLiteral("NoteQuery"));
    SubExpQuery = new QSqlQueryModel(this);
    SubExpQuery->setObjectName(QStringLiteral("SubExpQuery"));

    ErrorGrid = new QTableView(this);
    ErrorGrid->setObjectName(QStringLiteral("ErrorGrid"));
    ErrorGrid->setModel(NoteQuery);
    ErrorGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ErrorGrid->horizontalHeader()->setSectionsClickable(true);
    TWindowFit::FitColumns(ErrorGrid);

    ExperimentGrid = new QTableView(this);
    ExperimentGrid->setObjectName(QStringLiteral("ExperimentGrid"));
    ExperimentGrid->setModel(SubExpQuery);
    ExperimentGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ExperimentGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    TWindowFit::FitColumns(ExperimentGrid);

    CurrentBtn = new QPushButton(QStringLiteral("&Current"), this);
    CurrentBtn->setObjectName(QStringLiteral("CurrentBtn"));
    AllExperimentsBtn = new QPushButton(QStringLiteral("All experiments"), this);
    AllExperimentsBtn->setObjectName(QStringLiteral("AllExperimentsBtn"));
    PurgeBtn = new QPushButton(QStringLiteral("Delete records"), this);
    PurgeBtn->setObjectName(QStringLiteral("PurgeBtn"));
    // Stays hidden until showEvent applies AllowPurge.
    PurgeBtn->setVisible(false);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));

    // Menus and tool bar.
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Open"), this, &TErrorLog::Open1Click)->setObjectName(QStringLiteral("Open1"));
    QAction *save = file->addAction(QStringLiteral("&Save"), this, &TErrorLog::Save1Click);
    save->setObjectName(QStringLiteral("Save1"));
    QAction *print = file->addAction(QStringLiteral("&Print"), this, &TErrorLog::Print1Click);
    print->setObjectName(QStringLiteral("Print1"));
    file->addAction(QStringLiteral("P&rint setup..."), this, &TErrorLog::PrintSetup1Click)
        ->setObjectName(QStringLiteral("PrintSetup1"));
    file->addSeparator();
    file->addAction(QStringLiteral("&Exit"), this, &QWidget::close)->setObjectName(QStringLiteral("Exit1"));
    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->addAction(QStringLiteral("C&ut"), RichEdit1, &QTextEdit::cut)->setObjectName(QStringLiteral("Cut1"));
    edit->addAction(QStringLiteral("&Copy"), RichEdit1, &QTextEdit::copy)->setObjectName(QStringLiteral("Copy1"));
    edit->addAction(QStringLiteral("&Paste"), RichEdit1, &QTextEdit::paste)->setObjectName(QStringLiteral("Paste1"));
    edit->addSeparator();
    edit->addAction(QStringLiteral("&Find..."), this, &TErrorLog::Find1Click)->setObjectName(QStringLiteral("Find1"));
    edit->addAction(QStringLiteral("&Replace..."), this, &TErrorLog::Replace1Click)
        ->setObjectName(QStringLiteral("Replace1"));
    edit->addAction(QStringLiteral("&Font..."), this, &TErrorLog::Font1Click)->setObjectName(QStringLiteral("Font1"));
    QMenu *select = menuBar()->addMenu(QStringLiteral("&Select"));
    select->addAction(QStringLiteral("&Current"), this, &TErrorLog::CurrentBtnClick)
        ->setObjectName(QStringLiteral("Current1"));
    select->addAction(QStringLiteral("All experiments"), this, &TErrorLog::AllExperimentsBtnClick)
        ->setObjectName(QStringLiteral("AllExperiments1"));
    AccumulateSelections1 = select->addAction(QStringLiteral("&Accumulate selections"), this,
                                              &TErrorLog::AccumulateSelections1Click);
    AccumulateSelections1->setObjectName(QStringLiteral("AccumulateSelections1"));
    AccumulateSelections1->setCheckable(true);

    QToolBar *tools = addToolBar(QStringLiteral("Tools"));
    tools->setObjectName(QStringLiteral("ToolBar1"));
    tools->addAction(QStringLiteral("Save"), this, &TErrorLog::Save1Click)->setToolTip(QStringLiteral("Save"));
    tools->addAction(QStringLiteral("Print"), this, &TErrorLog::Print1Click)->setToolTip(QStringLiteral("Print list"));
    tools->addAction(QStringLiteral("Clear"), this, &TErrorLog::ClearListClick)->setToolTip(QStringLiteral("Clear list"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(CurrentBtn);
    buttons->addWidget(AllExperimentsBtn);
    buttons->addWidget(PurgeBtn);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    auto *grids = new QSplitter(Qt::Horizontal);
    grids->addWidget(ExperimentGrid);
    grids->addWidget(ErrorGrid);
    auto *splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(grids);
    splitter->addWidget(RichEdit1);
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
    setCentralWidget(central);
    resize(760, 520);

    connect(CurrentBtn, &QPushButton::clicked, this, &TErrorLog::CurrentBtnClick);
    connect(AllExperimentsBtn, &QPushButton::clicked, this, &TErrorLog::AllExperimentsBtnClick);
    connect(PurgeBtn, &QPushButton::clicked, this, &TErrorLog::PurgeBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &QWidget::close);
    connect(ExperimentGrid, &QTableView::clicked, this, &TErrorLog::ExperimentGridCellClick);
    connect(ErrorGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TErrorLog::ErrorGridTitleClick);
}

TErrorLog::~TErrorLog()
{
    // The free AddError tests this pointer, so it must be null before the object is gone.
    if (ErrorLog == this)
        ErrorLog = nullptr;
}

void TErrorLog::AddError(const QString &text)
{
    Store(text, true);
}

void TErrorLog::AddRecord(const QString &text)
{
    Store(text, false);
}

// Takes one error through the observer, the database, the console and the error window, in that
// order. Rows kept from earlier failures are tried before the new one. popUp is false for records,
// which are stored and echoed but not added to the error window.
void TErrorLog::Store(const QString &text, bool popUp)
{
    // Called before the nesting check, so the observer also sees reports that go no further than
    // the console.
    if (Observer)
        Observer(text);
    // A failure while storing an error is reported by the database module
    // through here again; that report only goes to the console.
    if (FAdding) {
        qWarning().noquote() << "ErrorLog:" << text;
        return;
    }
    FAdding = true;
    const int experiment = CurrentExperimentNumber ? CurrentExperimentNumber() : 0;
    // Taken once, so the stored row, a kept copy and the line in the error window carry the same
    // time.
    const QString stamp = Utility::StampText();
    // An error the machine database does not take is kept and stored with
    // its stamp once it takes rows again. Once the operator has been told that
    // it can't be written, what else fails to be stored joins the error
    // window without showing it again.
    const bool failing = XLMTables && XLMTables->WritesFailing();
    bool stored = false;
    if (XLMTables && XLMTables->Connected()) {
        // Marks the highest index before this log's first own row, and so must be read before any
        // Append. With 57 as the last index, rows from 58 on belong to this run; an empty table
        // gives 0.
        if (FStartMark < 0) {
            QSqlQuery last(XLMTables->Mdb());
            FStartMark = last.exec(QStringLiteral("SELECT coalesce(max(ErrorIndex), 0) FROM ErrorLog")) && last.next()
                             ? last.value(0).toLongLong()
                             : 0;
        }
        // An entry leaves the list after its row is stored. If the second of three fails, the
        // first is gone and the other two wait for the next error.
        while (!FKept.isEmpty() && Append(FKept.first().Stamp, FKept.first().Text, FKept.first().Experiment))
            FKept.removeFirst();
        // Waits until the kept rows are all stored. The count is reset once its own row is in, so
        // a failed attempt is repeated with the next error. With room for MaxKept errors and three
        // more than that, the row reports 3.
        if (FKept.isEmpty() && FKeptDropped > 0
            && Append(stamp, QStringLiteral("%1 further errors could not be stored while the machine database could not be written.")
                                 .arg(FKeptDropped),
                      experiment))
            FKeptDropped = 0;
        stored = Append(stamp, text, experiment);
    }
    // Errors are kept while the database is connected but refuses the row; with no connection they
    // are not queued.
    if (!stored && XLMTables && XLMTables->Connected()) {
        if (FKept.size() < MaxKept)
            FKept.append({stamp, text, experiment});
        else
            ++FKeptDropped;
    }
    // Every error also goes to the console (and from there to the journal).
    qWarning().noquote() << (stored ? "ErrorLog:" : "ErrorLog (not stored):") << text;
    const QString line = stamp + QStringLiteral(": ") + text;
    // The second argument is false just when the row was not stored and writing had failed before,
    // the case in which the line joins the window quietly.
    if (FForm && popUp)
        FForm->AddLine(line, stored || !failing);
    // Must be reached on every path after the flag is set, or all later errors would go to the
    // console alone.
    FAdding = false;
}

void TErrorLog::SetForm(TErrorForm *form)
{
    FForm = form;
}

TErrorForm *TErrorLog::GetForm() const
{
    return FForm;
}

// Adds one row and tells whether it was posted. XLMTables must not be null; Store checks that. The
// table is opened if need be and closed again on success and failure alike.
bool TErrorLog::Append(const QString &stamp, const QString &text, int experiment)
{
    // A row the log can't take is said once, by the caller, with its text.
    TXLTable::TQuietReports quiet;
    TXLTable *table = XLMTables->ErrorLogTable;
    if (!table->Active())
        table->Open();
    bool stored = false;
    if (table->Append()) {
        table->FieldByName(DBField::ErrorLog::TimeStamp).SetAsString(stamp);
        table->FieldByName(DBField::ErrorLog::Error).SetAsString(text.left(ErrorFieldSize));
        table->FieldByName(DBField::ErrorLog::ExperimentID).SetAsInteger(experiment);
        stored = table->Post();
        // A refused row is given up here, so the table isn't closed with an edit pending.
        if (!stored)
            table->Cancel();
    }
    table->Close();
    return stored;
}

// Moves the errors stored since the start mark to the given experiment, for errors logged before
// its number was known. With a mark of 57, rows 58 and up are changed. It acts on the first call;
// later calls return at once, so rows of a following experiment are not moved.
void TErrorLog::FileStartUpErrors(int experimentNumber)
{
    if (FStartUpFiled)
        return;
    FStartUpFiled = true;
    // A negative mark means that Store has not yet reached a connected database, so there are no
    // rows to move.
    if (FStartMark >= 0 && XLMTables && XLMTables->Connected())
        XLMTables->ExecSQL(QStringLiteral("UPDATE ErrorLog SET ExperimentID = ? WHERE ErrorIndex > ?"),
                           {experimentNumber, FStartMark});
}

void TErrorLog::AppendLines(const QString &lines)
{
    // One edit for the whole listing: the pane lays itself out once, not at
    // every line.
    QTextCursor cursor(RichEdit1->document());
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    // A new block is started only after existing text, so the first listing doesn't begin with a
    // blank line.
    if (!RichEdit1->document()->isEmpty())
        cursor.insertBlock();
    // Line feeds in the text become separate blocks, which is how the joined listing turns into
    // lines.
    cursor.insertText(lines);
    cursor.endEditBlock();
}

QStringList TErrorLog::Lines() const
{
    return Utility::DocumentLines(RichEdit1->document());
}

// Lists the selected rows in the pane and the grid by running the same statement twice. With one
// experiment chosen and a descending sort on the text it ends in "WHERE ExperimentID = ? ORDER BY
// Error DESC". DISTINCT folds rows of equal time and text into one.
void TErrorLog::ShowErrors()
{
    // Only ErrorLog is read: joining Experiment as well would give no rows at
    // all while that table is empty.
    const QString statement = QStringLiteral("SELECT DISTINCT TimeStamp, Error FROM ErrorLog") + WhereClause + OrderClause;
    // The grid's model steps back and forth through its rows: only the text
    // listing may read forward only.
    auto run = [&](QSqlQuery &query, bool forwardOnly) {
        query.setForwardOnly(forwardOnly);
        if (!query.prepare(statement))
            return false;
        // The placeholder exists only in a non-empty WhereClause; the number must be bound then
        // and not otherwise.
        if (!WhereClause.isEmpty())
            query.addBindValue(SelectedExperiment);
        return query.exec();
    };

    // Emptied before the connection is checked, so a log without a database shows no rows from an
    // earlier listing.
    NoteQuery->clear();
    // While selections accumulate, the new listing goes below the old ones; the grid still shows
    // just the latest.
    if (!AccumulateSelections)
        RichEdit1->clear();
    if (!XLMTables || !XLMTables->Connected())
        return;
    QSqlQuery rows(XLMTables->Mdb());
    if (!run(rows, true)) {
        qWarning().noquote() << "ErrorLog::ShowErrors:" << rows.lastError().text();
        return;
    }
    QStringList lines;
    while (rows.next())
        lines << rows.value(0).toString() + QStringLiteral(":   ") + rows.value(1).toString();
    if (!lines.isEmpty())
        AppendLines(lines.join(QLatin1Char('\n')));

    QSqlQuery grid(XLMTables->Mdb());
    if (run(grid, false)) {
        // The model takes the query over. The headers are set afterwards, because they need the
        // columns that the query brings.
        NoteQuery->setQuery(std::move(grid));
        NoteQuery->setHeaderData(0, Qt::Horizontal, QStringLiteral("Time and Date"));
        NoteQuery->setHeaderData(1, Qt::Horizontal, QStringLiteral("Error"));
    }
}

// Sets the clause and its number together; ShowErrors and PurgeBtnClick both rely on the two
// matching.
void TErrorLog::SelectExperiment(int number)
{
    SelectedExperiment = number;
    WhereClause = QStringLiteral(" WHERE ExperimentID = ?");
    ShowErrors();
}

void TErrorLog::CurrentBtnClick()
{
    SelectExperiment(CurrentExperimentNumber ? CurrentExperimentNumber() : 0);
}

void TErrorLog::AllExperimentsBtnClick()
{
    // SelectedExperiment keeps its old value but has no effect while the clause is empty.
    WhereClause.clear();
    ShowErrors();
}

void TErrorLog::ExperimentGridCellClick(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // Looked up by name, so the result doesn't depend on the order in which the grid shows its
    // columns; -1 when the query has no such column.
    const int column = SubExpQuery->record().indexOf(QStringLiteral("ExperimentNumber"));
    if (column < 0)
        return;
    SelectExperiment(SubExpQuery->index(index.row(), column).data().toInt());
}

// Sorts by the clicked column and lists again. One direction flag serves both columns and flips at
// each click: starting from false, a click on the time sorts upwards, and a click on the text
// after it sorts downwards.
void TErrorLog::ErrorGridTitleClick(int column)
{
    // In the order of the SELECT in ShowErrors, since the index is the grid's column. A column
    // name can't be bound as a value, so it is taken from this fixed list.
    static const QStringList Columns = {QStringLiteral("TimeStamp"), QStringLiteral("Error")};
    if (column < 0 || column >= Columns.size())
        return;
    OrderClause = QStringLiteral(" ORDER BY ") + Columns[column];
    if (NextOrderDescending)
        OrderClause += QStringLiteral(" DESC");
    NextOrderDescending = !NextOrderDescending;
    ShowErrors();
}

// Deletes what the present selection covers: all rows of the table when no experiment is chosen,
// else those of SelectedExperiment. The listing afterwards shows what is left.
void TErrorLog::PurgeBtnClick()
{
    if (XLMTables && XLMTables->Connected()) {
        if (WhereClause.isEmpty())
            XLMTables->ExecSQL(QStringLiteral("DELETE FROM ErrorLog"));
        else
            XLMTables->ExecSQL(QStringLiteral("DELETE FROM ErrorLog WHERE ExperimentID = ?"), {SelectedExperiment});
    }
    ShowErrors();
}

void TErrorLog::AccumulateSelections1Click()
{
    AccumulateSelections = !AccumulateSelections;
    // A click has already toggled the checkable action; setting it from the field keeps the two
    // equal when the method is called directly.
    AccumulateSelections1->setChecked(AccumulateSelections);
}

bool TErrorLog::SaveToFile(const QString &fileName) const
{
    return TRtfWriter::WriteFile(RichEdit1->document(), fileName);
}

bool TErrorLog::LoadFromFile(const QString &fileName, QString *error)
{
    return TRtfReader::ReadFile(fileName, RichEdit1->document(), error);
}

void TErrorLog::Open1Click()
{
    QString name = TPrompt::Current().OpenFileName(this, QStringLiteral("Open"), QString(),
                                                   QStringLiteral("Rich text (*.rtf)"));
    if (name.isEmpty())
        return;
    // The default extension, in either case.
    if (QFileInfo(name).suffix().isEmpty() && !QFileInfo::exists(name))
        name += QFileInfo::exists(name + QStringLiteral(".rtf")) ? QStringLiteral(".rtf") : QStringLiteral(".RTF");
    QString error;
    if (!LoadFromFile(name, &error))
        TPrompt::Error(QStringLiteral("Cannot read ") + name + QStringLiteral(": ") + error);
}

void TErrorLog::Save1Click()
{
    const QString name = TPrompt::Current().SaveFileName(this, QStringLiteral("Save error log"),
                                                         QStringLiteral("XLErrorLog.rtf"),
                                                         QStringLiteral("Rich text (*.rtf)"));
    if (name.isEmpty())
        return;
    if (!SaveToFile(name))
        TPrompt::Error(QStringLiteral("Cannot write ") + name);
}

// Lists the current experiment's errors and writes the pane to its data folder, or to the fallback
// file if there is no folder or the write fails. With accumulated selections the pane's earlier
// listings are saved too. An empty pane writes no file.
void TErrorLog::SaveExperimentLog()
{
    SelectExperiment(CurrentExperimentNumber ? CurrentExperimentNumber() : 0);
    if (Lines().isEmpty())
        return;
    const QString folder = ExperimentDataFolder ? ExperimentDataFolder() : QString();
    if (!folder.isEmpty() && SaveToFile(folder + QStringLiteral("/ErrorLog.RTF")))
        return;
    // No one may be there to choose another folder: the log goes beside the
    // machine database, and the log says where.
    const int number = CurrentExperimentNumber ? CurrentExperimentNumber() : 0;
    const QString fallback = MachineFolder::ExperimentFile(QStringLiteral("ErrorLog"), number, QStringLiteral("RTF"));
    // The fallback file is written by the SaveToFile call among these arguments; its result tells
    // the note whether that worked.
    const QString text = MachineFolder::ExperimentFileNote(QStringLiteral("The error log"), number, folder, fallback,
                                                           SaveToFile(fallback));
    // Filed as a record, so the note doesn't bring up the error window.
    AddRecord(text);
}

// Created at first use and then kept, so choices made in the print setup still hold when the list
// is printed.
QPrinter &TErrorLog::Printer()
{
    if (!FPrinter)
        FPrinter = std::make_unique<QPrinter>();
    return *FPrinter;
}

void TErrorLog::Print1Click()
{
    if (QPrinterInfo::availablePrinters().isEmpty())
        return;
    QPrinter &printer = Printer();
    printer.setDocName(QStringLiteral("Error log"));
    RichEdit1->print(&printer);
}

void TErrorLog::PrintSetup1Click()
{
    QPrintDialog dialog(&Printer(), this);
    dialog.setObjectName(QStringLiteral("PrinterSetupDialog1"));
    TPrompt::Current().Exec(&dialog);
}

// Selects the next match after the current selection, or the first in the document when nothing is
// selected, wherever the cursor stands. In "ab ab" a search for "ab" selects the first, then the
// second, then returns false with the second still selected; it doesn't wrap round.
bool TErrorLog::FindNext(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QTextCursor current = RichEdit1->textCursor();
    const int from = current.hasSelection() ? current.selectionEnd() : 0;
    const QTextCursor found = RichEdit1->document()->find(text, from);
    if (found.isNull())
        return false;
    RichEdit1->setTextCursor(found);
    return true;
}

// Replaces the first match from the top, not the one selected by FindNext. The cursor is left
// behind the new text without a selection, so the next FindNext starts at the top again.
bool TErrorLog::ReplaceFirst(const QString &text, const QString &replacement)
{
    if (text.isEmpty())
        return false;
    QTextCursor found = RichEdit1->document()->find(text, 0);
    if (found.isNull())
        return false;
    found.insertText(replacement);
    RichEdit1->setTextCursor(found);
    return true;
}

// One dialog, made at first use and owned by the log, serves both find and replace; the two
// commands differ in the flag passed to ShowAt.
TFindReplaceDialog *TErrorLog::FindDialog()
{
    if (!FFindDialog) {
        FFindDialog = new TFindReplaceDialog(this);
        FFindDialog->OnFindNext = [this](const QString &text) { FindNext(text); };
        FFindDialog->OnReplace = [this](const QString &text, const QString &replacement) { ReplaceFirst(text, replacement); };
    }
    return FFindDialog;
}

void TErrorLog::Find1Click()
{
    FindDialog()->ShowAt(RichEdit1, false);
}

void TErrorLog::Replace1Click()
{
    FindDialog()->ShowAt(RichEdit1, true);
}

void TErrorLog::Font1Click()
{
    QFontDialog dialog(RichEdit1->currentFont(), this);
    dialog.setObjectName(QStringLiteral("FontDialog1"));
    // Qt's own dialog is needed for the button box to be found among its children below; without
    // the box there would be no Apply button.
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    // Sets the font for the selection or the text typed next, and as the document's default for
    // text with no font of its own.
    auto apply = [this](const QFont &font) {
        QTextCharFormat format;
        format.setFont(font);
        RichEdit1->mergeCurrentCharFormat(format);
        RichEdit1->document()->setDefaultFont(font);
    };
    if (auto *box = dialog.findChild<QDialogButtonBox *>()) {
        QPushButton *applyBtn = box->addButton(QDialogButtonBox::Apply);
        // With the dialog as the connection's context, the captured reference isn't used after the
        // dialog is gone.
        connect(applyBtn, &QPushButton::clicked, &dialog, [&dialog, apply] { apply(dialog.currentFont()); });
    }
    if (TPrompt::Current().Exec(&dialog) == QDialog::Accepted)
        apply(dialog.currentFont());
}

// Empties the pane alone; the stored rows and the grid stay.
void TErrorLog::ClearListClick()
{
    RichEdit1->clear();
}

void TErrorLog::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Applied at each showing, so a change to AllowPurge takes effect the next time the window is
    // shown.
    PurgeBtn->setVisible(AllowPurge);
    if (XLMTables && XLMTables->Connected()) {
        SubExpQuery->setQuery(QStringLiteral("SELECT DISTINCT ExperimentDate, ExperimentName, ExperimentNumber "
                                             "FROM Experiment ORDER BY ExperimentDate DESC"),
                              XLMTables->Mdb());
        SubExpQuery->setHeaderData(0, Qt::Horizontal, QStringLiteral("Date"));
        SubExpQuery->setHeaderData(1, Qt::Horizontal, QStringLiteral("Experiment Name"));
        // 2 is the place of ExperimentNumber in the SELECT above; the two must change together.
        ShowExperimentNumberFirst(ExperimentGrid, 2);
    }
    // Each showing starts with the current experiment, whatever was selected before; the sort
    // order is kept.
    CurrentBtnClick();
}

void TErrorLog::closeEvent(QCloseEvent *event)
{
    // Both models let go of their queries while the window is closed; showEvent fills them again.
    NoteQuery->clear();
    SubExpQuery->clear();
    QMainWindow::closeEvent(event);
}

/*
 * Implements a dialog that lists log rows from the database in a grid and as lines in a text pane,
 * with two variants, for notes and for the run log. The base builds the window and runs the
 * listing; the variants supply the SQL parts, the titles and the current experiment. A choice of
 * experiment or a click on a title leads to RunNoteQuery(), which starts a background reader and a
 * timer. On each tick TakeRows() moves finished blocks to grid and pane until the reader is done.
 * Whatever empties the grid or the pane stops reader and timer first, so that no late rows arrive.
 */
#include "reports/Noteviewfrm.h"

#include "core/Datamod.h"
#include "core/ExperimentPicker.h"
#include "core/FindReplaceDialog.h"
#include "core/Prompt.h"
#include "core/RtfWriter.h"
#include "reports/ListingPane.h"
#include "reports/LogListing.h"
#include "reports/LogRows.h"
#include "setup/Experiment.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTextCharFormat>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

// One flag a class, shared by its windows and kept after any of them is gone.
bool TNoteView::Descending = false;
bool TRunLogFrm::Descending = false;

// Builds the window without reading any rows: the query's parts come from the derived class, whose
// overrides cannot be reached from a base constructor. The first listing starts in showEvent().
TLogViewFrm::TLogViewFrm(const TTexts &texts, QWidget *parent) : QDialog(parent), FTexts(texts)
{
    setWindowTitle(QString::fromLatin1(texts.Caption));

    SubExpQuery = new QSqlQueryModel(this);
    SubExpQuery->setObjectName(QStringLiteral("SubExpQuery"));
    NoteQuery = new TLogRows(this);
    NoteQuery->setObjectName(QStringLiteral("NoteQuery"));

    DBGrid2 = new QTableView(this);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    // Both models are still empty here; the views pick up columns and rows when the models are
    // filled.
    DBGrid2->setModel(SubExpQuery);
    DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid2->horizontalHeader()->setStretchLastSection(true);
    DBGrid2->verticalHeader()->hide();
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(NoteQuery);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The header reports clicks on titles, which sort the listing, only while its sections are
    // clickable.
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    // A long note makes its column wider than the grid: a centred title would
    // sit out of view.
    DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    DBGrid1->verticalHeader()->hide();

    ShowCurrent = new QPushButton(QStringLiteral("&Current"), this);
    ShowCurrent->setObjectName(QStringLiteral("ShowCurrent"));
    ShowAll = new QPushButton(QStringLiteral("All experiments"), this);
    ShowAll->setObjectName(QStringLiteral("ShowAll"));
    StaticText3 = new QLabel(QStringLiteral("Select notes from"), this);
    StaticText3->setObjectName(QStringLiteral("StaticText3"));
    StaticText1 = new QLabel(QStringLiteral("or from list of Experiments:"), this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    Panel3 = new QLabel(QStringLiteral("NOTES"), this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setAlignment(Qt::AlignCenter);
    Panel3->setFrameShape(QFrame::Panel);
    Panel3->setFrameShadow(QFrame::Raised);
    RichEdit1 = new TListingPane(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));

    // Menus.
    auto *menu = new QMenuBar(this);
    QMenu *file = menu->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Save"), this, &TLogViewFrm::Save1Click)->setObjectName(QStringLiteral("Save1"));
    file->addAction(QStringLiteral("&Open"), this, &TLogViewFrm::Open1Click)->setObjectName(QStringLiteral("Open1"));
    file->addAction(QStringLiteral("P&rint setup..."), this, &TLogViewFrm::Printsetup1Click)
        ->setObjectName(QStringLiteral("Printsetup1"));
    file->addAction(QStringLiteral("&Print"), this, &TLogViewFrm::Print1Click)->setObjectName(QStringLiteral("Print1"));
    file->addSeparator();
    file->addAction(QStringLiteral("&Exit"), this, &QDialog::accept)->setObjectName(QStringLiteral("Exit1"));
    QMenu *edit = menu->addMenu(QStringLiteral("&Edit"));
    edit->addAction(QStringLiteral("Clea&r list"), this, &TLogViewFrm::ClearList)->setObjectName(QStringLiteral("Clearlist1"));
    // Cut, copy and paste go straight to the pane, which decides for itself whether the text has
    // to become editable.
    edit->addAction(QStringLiteral("C&ut"), RichEdit1, &TListingPane::cut)->setObjectName(QStringLiteral("Cut1"));
    edit->addAction(QStringLiteral("&Copy"), RichEdit1, &TListingPane::copy)->setObjectName(QStringLiteral("Copy1"));
    edit->addAction(QStringLiteral("&Paste"), RichEdit1, &TListingPane::paste)->setObjectName(QStringLiteral("Paste1"));
    edit->addSeparator();
    edit->addAction(QStringLiteral("&Find..."), this, &TLogViewFrm::Find1Click)->setObjectName(QStringLiteral("Find1"));
    edit->addAction(QStringLiteral("&Replace..."), this, &TLogViewFrm::Replace1Click)->setObjectName(QStringLiteral("Replace1"));
    QMenu *format = menu->addMenu(QStringLiteral("F&ormat"));
    format->addAction(QStringLiteral("&Font..."), this, &TLogViewFrm::Font1Click)->setObjectName(QStringLiteral("Font1"));
    QMenu *options = menu->addMenu(QStringLiteral("O&ptions"));
    AccumulateItem = options->addAction(QString::fromLatin1(texts.AccumulateCaption), this, &TLogViewFrm::AccumulateClick);
    // A checkable item flips its own mark when chosen; AccumulateClick() then sets the mark from
    // Accumulate, so the two agree.
    AccumulateItem->setCheckable(true);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    EraseBtn = ToolBar1->addAction(QStringLiteral("Clear list"), this, &TLogViewFrm::ClearList);
    EraseBtn->setObjectName(QStringLiteral("EraseBtn"));
    PrintBtn = ToolBar1->addAction(QStringLiteral("Print list"), this, &TLogViewFrm::Print1Click);
    PrintBtn->setObjectName(QStringLiteral("PrintBtn"));

    // Layout: the choice of experiments on the left, the rows on the right,
    // the pane below.
    auto *choice = new QWidget(this);
    auto *choiceLayout = new QVBoxLayout(choice);
    choiceLayout->setContentsMargins(0, 0, 0, 0);
    auto *choiceButtons = new QHBoxLayout;
    choiceButtons->addWidget(StaticText3);
    choiceButtons->addWidget(ShowCurrent);
    choiceButtons->addWidget(ShowAll);
    choiceButtons->addStretch();
    choiceLayout->addLayout(choiceButtons);
    choiceLayout->addWidget(StaticText1);
    choiceLayout->addWidget(DBGrid2, 1);
    auto *grids = new QSplitter(Qt::Horizontal, this);
    grids->addWidget(choice);
    grids->addWidget(DBGrid1);
    // The rows get the larger share of any extra width, 3 parts to 2.
    grids->setStretchFactor(0, 2);
    grids->setStretchFactor(1, 3);
    auto *pane = new QWidget(this);
    auto *paneLayout = new QVBoxLayout(pane);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    paneLayout->setSpacing(0);
    paneLayout->addWidget(Panel3);
    paneLayout->addWidget(RichEdit1, 1);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(grids);
    splitter->addWidget(pane);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(BitBtn1);
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(ToolBar1);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);
    resize(900, 620);

    // The find and replace dialog, at the pane's top right corner when shown.
    FindDialog1 = new TFindReplaceDialog(this);
    // The callbacks hold this window's pointer; the dialog is its child and so does not outlive
    // it. Whether anything was found is not passed back.
    FindDialog1->OnFindNext = [this](const QString &text) { FindNext(text); };
    FindDialog1->OnReplace = [this](const QString &text, const QString &replacement) { ReplaceFirst(text, replacement); };

    FListing = std::make_unique<TLogListing>();
    FListingTimer = new QTimer(this);
    // The rows are polled for: the reader's thread never touches a widget, and each tick, 5 ms
    // apart at the least, takes what is ready. An active timer also stands for a listing under
    // way, see Listing().
    FListingTimer->setInterval(5);
    connect(FListingTimer, &QTimer::timeout, this, &TLogViewFrm::TakeRows);

    connect(ShowCurrent, &QPushButton::clicked, this, [this] { ShowCurrentClick(); });
    connect(ShowAll, &QPushButton::clicked, this, &TLogViewFrm::ShowAllClick);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(DBGrid2, &QTableView::clicked, this, &TLogViewFrm::DBGrid2CellClick);
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, &TLogViewFrm::DBGrid1TitleClick);
}

TLogViewFrm::~TLogViewFrm()
{
    // Waits for the reader's thread before the window's members go.
    FListing->Stop();
}

QStringList TLogViewFrm::Lines() const
{
    return RichEdit1->Lines();
}

// Puts the statement together and starts the listing anew, for one experiment or for all. The
// order is the clicked column, if there is one, followed by RowOrder(), which settles ties: notes
// sorted by column 1 downwards end in "ORDER BY ExperimentNotes.Note DESC,
// ExperimentNotes.ExperimentNumber, ExperimentNotes.TimeStamp, ExperimentNotes.NotesID".
void TLogViewFrm::RunNoteQuery()
{
    QString statement = SelectText();
    // The only placeholder of the statement; the value for it is set below under the same
    // condition, so the two must change together.
    if (!FAll)
        statement += QStringLiteral(" WHERE ") + FilterField() + QStringLiteral(" = ?");
    const QStringList order = OrderFields();
    statement += QStringLiteral(" ORDER BY ");
    if (SortColumn >= 0 && SortColumn < order.size())
        statement += order[SortColumn] + (SortDescending ? QStringLiteral(" DESC, ") : QStringLiteral(", "));
    statement += RowOrder();

    // Stopped before the grid is emptied, so that blocks of the former query cannot land under the
    // new titles.
    FListing->Stop();
    FListingTimer->stop();
    // Empties the grid as well. The number of titles must equal the number of columns selected,
    // because the grid and the pane divide the stream of fields into rows by it.
    NoteQuery->SetColumns(GridTitles());
    FGridSized = false;
    // When accumulating, the new lines follow those of earlier listings; the grid still shows the
    // latest listing alone.
    if (!Accumulate)
        RichEdit1->clear();
    // Without a database the grid stays empty and the timer stopped, so Listing() is false.
    if (!XLMTables || !XLMTables->Connected())
        return;
    TLogListing::TRequest request;
    request.File = XLMTables->DatabaseFile();
    request.Statement = statement;
    if (!FAll)
        request.Bind = SelectedExperiment;
    FListing->Start(request);
    FListingTimer->start();
}

bool TLogViewFrm::Listing() const
{
    return FListingTimer->isActive();
}

// Returns once the rows are in the grid and the pane. The timer that takes them needs the event
// loop, so events are handled here instead of blocking; clicks and keys are handled meanwhile too,
// and a listing they start is waited for as well.
void TLogViewFrm::WaitForListing()
{
    while (Listing())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Runs on the window's thread at each tick. A tick that finds no block ready changes nothing and,
// unless the listing is done, leaves the timer running.
void TLogViewFrm::TakeRows()
{
    // One edit a turn, however fast the rows come, so that the window answers
    // between turns; a few blocks to the pane at once, as it lays out its
    // last lines again after every edit.
    // The pane's lines share the grid's blocks.
    TLogListing::TChunk chunk;
    if (FListing->Take(chunk)) {
        QList<TLogRows::TBlock> blocks{chunk.Rows};
        // The block taken above counts as the first, so a turn takes at most BlocksPerTurn blocks,
        // each of up to TLogListing::RowsPerChunk rows.
        for (int more = 1; more < BlocksPerTurn && FListing->Take(chunk); ++more)
            blocks << chunk.Rows;
        for (const TLogRows::TBlock &block : blocks)
            NoteQuery->Append(block);
        RichEdit1->AppendRows(blocks, NoteQuery->columnCount(), LineColumns());
        // Widths are fitted once a listing, to the first rows that arrive; later rows do not shift
        // the columns while the operator reads.
        if (!FGridSized) {
            DBGrid1->resizeColumnsToContents();
            FGridSized = true;
        }
    }
    // Asked after taking: done means that the reader has ended and its queue is empty, so the last
    // rows are already shown and the error is final. A listing that failed midway keeps the rows
    // it brought.
    if (FListing->Done()) {
        FListingTimer->stop();
        if (const QString error = FListing->Error(); !error.isEmpty())
            qWarning().noquote() << windowTitle() << error;
    }
}

void TLogViewFrm::SelectExperiment(int number)
{
    FAll = false;
    SelectedExperiment = number;
    RunNoteQuery();
}

void TLogViewFrm::ShowAllClick()
{
    // SelectedExperiment keeps its value but is neither put into the statement nor bound while
    // FAll is set.
    FAll = true;
    RunNoteQuery();
}

void TLogViewFrm::DBGrid2CellClick(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // Found by name in the query's record, so it does not depend on the order in which the grid
    // shows its columns. Before the list has been read there is no such field and the click does
    // nothing.
    const int column = SubExpQuery->record().indexOf(QStringLiteral("ExperimentNumber"));
    if (column >= 0)
        SelectExperiment(SubExpQuery->index(index.row(), column).data().toInt());
}

void TLogViewFrm::DBGrid1TitleClick(int column)
{
    if (column < 0 || column >= OrderFields().size())
        return;
    // A reference, so the flip below is kept for the next click. Starting from false, a click
    // sorts upwards and leaves true behind, and the next one to use the flag sorts downwards.
    bool &toggle = DirectionToggle();
    SortColumn = column;
    SortDescending = toggle;
    toggle = !toggle;
    // The database sorts, not the grid: the rows are read again in the new order, and the pane
    // lists them again too. The order stays in force for experiments chosen later.
    RunNoteQuery();
}

void TLogViewFrm::Save1Click()
{
    const QString name = TPrompt::Current().SaveFileName(this, QString::fromLatin1(FTexts.SaveTitle),
                                                         QString::fromLatin1(FTexts.SaveName),
                                                         QStringLiteral("Rich text (*.rtf)"));
    // An empty name means that no file was chosen.
    if (name.isEmpty())
        return;
    QString error;
    // The temporary document lives until the whole condition has been evaluated, so the bare
    // pointer holds for the length of the call.
    if (!TRtfWriter::WriteFile(RichEdit1->BulletedDocument().get(), name, &error))
        TPrompt::Error(QStringLiteral("Cannot write ") + name + QStringLiteral(": ") + error);
}

void TLogViewFrm::Open1Click()
{
    QString name = TPrompt::Current().OpenFileName(this, QStringLiteral("Open"), QStringLiteral("*.rtf"),
                                                   QStringLiteral("Rich text (*.rtf)"));
    if (name.isEmpty())
        return;
    // A name typed without an extension is taken as it is if such a file exists. Otherwise "notes"
    // becomes "notes.rtf" if that exists, else "notes.RTF", which is another file where names are
    // case-sensitive.
    if (QFileInfo(name).suffix().isEmpty() && !QFileInfo::exists(name))
        name += QFileInfo::exists(name + QStringLiteral(".rtf")) ? QStringLiteral(".rtf") : QStringLiteral(".RTF");
    QString error;
    if (!RichEdit1->Open(name, &error))
        TPrompt::Error(QStringLiteral("Cannot read ") + name + QStringLiteral(": ") + error);
}

// Made on first use and then kept, so that what is chosen in the print setup still holds when the
// list is printed.
QPrinter &TLogViewFrm::Printer()
{
    if (!FPrinter)
        FPrinter = std::make_unique<QPrinter>();
    return *FPrinter;
}

void TLogViewFrm::Printsetup1Click()
{
    QPrintDialog dialog(&Printer(), this);
    dialog.setObjectName(QStringLiteral("PrinterSetupDialog1"));
    TPrompt::Current().Exec(&dialog);
}

void TLogViewFrm::Print1Click()
{
    // With no printer installed nothing is printed and no message is shown.
    if (QPrinterInfo::availablePrinters().isEmpty())
        return;
    QPrinter &printer = Printer();
    printer.setDocName(QString::fromLatin1(FTexts.PrintTitle));
    // Prints the pane's lines, edits included, and not the grid's rows.
    RichEdit1->BulletedDocument()->print(&printer);
}

bool TLogViewFrm::FindNext(const QString &text)
{
    return RichEdit1->Find(text);
}

bool TLogViewFrm::ReplaceFirst(const QString &text, const QString &replacement)
{
    return RichEdit1->ReplaceFirst(text, replacement);
}

void TLogViewFrm::Find1Click()
{
    // The flag is false for finding alone and true for replacing; both use the same dialog.
    FindDialog1->ShowAt(RichEdit1, false);
}

void TLogViewFrm::Replace1Click()
{
    FindDialog1->ShowAt(RichEdit1, true);
}

// The dialog offers two effects. Apply formats the selection, or what is typed next, and turns the
// pane into an editor; accepting the dialog sets the default font of the whole pane, which can
// stay a view.
void TLogViewFrm::Font1Click()
{
    QFontDialog dialog(RichEdit1->CurrentFont(), this);
    dialog.setObjectName(QStringLiteral("FontDialog1"));
    // The Apply button is added to the button box of Qt's own dialog, which a native dialog would
    // not show.
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    if (auto *box = dialog.findChild<QDialogButtonBox *>()) {
        QPushButton *apply = box->addButton(QDialogButtonBox::Apply);
        // The lambda refers to the local dialog, which is also the connection's context, so the
        // connection ends with it.
        connect(apply, &QPushButton::clicked, &dialog, [this, &dialog] {
            QTextCharFormat format;
            format.setFont(dialog.currentFont());
            RichEdit1->MergeCurrentCharFormat(format);
        });
    }
    if (TPrompt::Current().Exec(&dialog) == QDialog::Accepted)
        RichEdit1->SetDefaultFont(dialog.currentFont());
}

void TLogViewFrm::ClearList()
{
    // Rows still queued would otherwise fill the emptied pane again. The grid keeps the rows it
    // has so far.
    FListing->Stop();
    FListingTimer->stop();
    RichEdit1->clear();
}

void TLogViewFrm::AccumulateClick()
{
    // Changes nothing on show; the next listing looks at it when it decides whether to clear the
    // pane.
    Accumulate = !Accumulate;
    AccumulateItem->setChecked(Accumulate);
}

void TLogViewFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The list of experiments is read once and kept while its query is active; closing clears it,
    // so the next opening reads it afresh. The current experiment is listed in either case.
    if (SubExpQuery->query().isActive() || !XLMTables || !XLMTables->Connected()) {
        ShowCurrentClick();
        return;
    }
    SubExpQuery->setQuery(QStringLiteral("SELECT ExperimentDate, ExperimentName, ExperimentNumber FROM Experiment "
                                         "ORDER BY ExperimentDate DESC, ExperimentNumber DESC"),
                          XLMTables->Mdb());
    SubExpQuery->setHeaderData(0, Qt::Horizontal, QStringLiteral("Date"));
    SubExpQuery->setHeaderData(1, Qt::Horizontal, QStringLiteral("Experiment Name"));
    // Columns go by their place in the query: 0 the date, 1 the name, 2 the number.
    ShowExperimentNumberFirst(DBGrid2, 2);
    DBGrid2->resizeColumnToContents(0);
    ShowCurrentClick();
}

void TLogViewFrm::closeEvent(QCloseEvent *event)
{
    // The reader and the timer go first, or a tick could append rows to the cleared grid. The pane
    // is not cleared here, so its text is still there if the window is shown again before a new
    // listing clears it.
    FListing->Stop();
    FListingTimer->stop();
    NoteQuery->Clear();
    SubExpQuery->clear();
    QDialog::closeEvent(event);
}

// ---- notes

TNoteView::TNoteView(QWidget *parent)
    : TLogViewFrm({"View Notes", "&Accumulate notes", "Save notes", "Notes.rtf", "Experimental notes"}, parent)
{
    setObjectName(QStringLiteral("NoteView"));
    // The base creates the item without an object name, and each variant gives it its own.
    AccumulateItem->setObjectName(QStringLiteral("Accumulatenotes1"));
    // The same slot as Save in the File menu.
    SpeedButton1 = ToolBar1->addAction(QStringLiteral("Save"), this, &TLogViewFrm::Save1Click);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton2 = ToolBar1->addAction(QStringLiteral("Update notes from database"), this, &TNoteView::SpeedButton2Click);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
}

void TNoteView::ShowCurrentClick()
{
    SelectExperiment(FExperimentNumber);
}

// The three columns selected here, those in OrderFields() and the titles in GridTitles() belong
// together by position.
QString TNoteView::SelectText() const
{
    // Every note is listed: one whose type has no name (a note saved without
    // a type is stored as type 0) shows its number instead.
    return QStringLiteral("SELECT ExperimentNotes.TimeStamp, ExperimentNotes.Note, "
                          "COALESCE(NoteType.NoteType, 'Note type ' || ExperimentNotes.NoteType) AS NoteTypeName "
                          "FROM ExperimentNotes LEFT JOIN NoteType ON ExperimentNotes.NoteType = NoteType.NoteTypeID");
}

QString TNoteView::FilterField() const
{
    return QStringLiteral("ExperimentNotes.ExperimentNumber");
}

// The experiment leads, so a listing of all experiments stays grouped by it; the ID parts notes
// with equal stamps.
QString TNoteView::RowOrder() const
{
    // In time order: buffered notes (the start-up's "Program started")
    // reach the table after notes that are written at once.
    return QStringLiteral("ExperimentNotes.ExperimentNumber, ExperimentNotes.TimeStamp, ExperimentNotes.NotesID");
}

QStringList TNoteView::OrderFields() const
{
    // The third entry is the alias from SelectText(), so the sort follows the text shown,
    // including "Note type 0" for a type without a name.
    return {QStringLiteral("ExperimentNotes.TimeStamp"), QStringLiteral("ExperimentNotes.Note"),
            QStringLiteral("NoteTypeName")};
}

QStringList TNoteView::GridTitles() const
{
    return {QStringLiteral("Date/Time"), QStringLiteral("Note"), QStringLiteral("NoteType")};
}

// ---- run log

TRunLogFrm::TRunLogFrm(QWidget *parent)
    : TLogViewFrm({"View run log", "&Accumulate selections", "Save run log", "RunLog.rtf", "Run log"}, parent)
{
    setObjectName(QStringLiteral("RunLogFrm"));
    AccumulateItem->setObjectName(QStringLiteral("Accumulateitems1"));
}

void TRunLogFrm::ShowCurrentClick()
{
    // With no experiment loaded the number is 0, and the listing runs for that number.
    SelectExperiment(Experiment ? Experiment->GetExperimentID() : 0);
}

// An inner join: an entry is listed only if its type is found in LogNoteTypes, unlike the notes,
// which are listed without a match too.
QString TRunLogFrm::SelectText() const
{
    return QStringLiteral("SELECT RunLog.StepNumber, RunLog.TimeStamp, LogNoteTypes.Note "
                          "FROM RunLog JOIN LogNoteTypes ON RunLog.NotesType = LogNoteTypes.NoteTypeIndex");
}

QString TRunLogFrm::FilterField() const
{
    return QStringLiteral("RunLog.ExperimentNumber");
}

QString TRunLogFrm::RowOrder() const
{
    // Entries are listed by ID, which also settles ties when a title is clicked, as many entries
    // can share a step or an event.
    return QStringLiteral("RunLog.RunLogID");
}

QStringList TRunLogFrm::OrderFields() const
{
    // A title's index picks the entry here, so the order must be that of GridTitles(): step, time,
    // event.
    return {QStringLiteral("RunLog.StepNumber"), QStringLiteral("RunLog.TimeStamp"), QStringLiteral("LogNoteTypes.Note")};
}

QStringList TRunLogFrm::GridTitles() const
{
    return {QStringLiteral("Step"), QStringLiteral("Time"), QStringLiteral("Event")};
}

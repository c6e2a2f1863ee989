/*
 * Browses database records and shows the one selected as XML, which can be saved, mailed or
 * printed. The base dialog has the record grid, the tree and a hidden text field; the derived
 * dialogs supply the query, the detail grids and BuildXML(). A change of record ends in Rebuild(),
 * which fills the detail grids, has the XML built, stores it in RichEdit1 and parses it for the
 * tree. Saving and printing take the text from RichEdit1, so it is the one copy that counts. A
 * derived constructor must create its detail widgets before it calls Init(), because Init()
 * already builds the first record.
 */
#include "reports/Xmlexportfrm.h"

#include "core/Datamod.h"
#include "core/Prompt.h"
#include "core/Utility.h"
#include "setup/Celldata.h"
#include "setup/Drawcell.h"
#include "setup/Emailform.h"
#include "setup/Experiment.h"
#include "setup/Rotordata.h"
#include "setup/Xlmethod.h"

#include <QAction>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The grid can be neither edited nor multi-selected, since the dialog works on one current row.
// The model is not taken over by the view; its owner is the parent given when it was made.
QTableView *MakeGrid(QWidget *parent, const QString &name, QSqlQueryModel *model)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    return grid;
}

// Tested before a query is built, as XLMTables may be null and the database may be closed.
bool Connected()
{
    return XLMTables && XLMTables->Connected();
}

}

// Builds the widgets but loads nothing: during this constructor a call to BuildXML() or
// ShowDetails() would not reach the derived class. The derived constructor does the loading
// through Init().
TXMLBrowserFrm::TXMLBrowserFrm(const TTexts &texts, QWidget *parent) : QDialog(parent), FTexts(texts)
{
    setObjectName(QString::fromLatin1(texts.ObjectName));
    setWindowTitle(QString::fromLatin1(texts.Caption));

    RecordTable = new QSqlQueryModel(this);
    DBGrid2 = MakeGrid(this, QStringLiteral("DBGrid2"), RecordTable);
    tree = new QTreeWidget(this);
    tree->setObjectName(QStringLiteral("tree"));
    tree->setHeaderHidden(true);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setAcceptRichText(false);
    // Never meant for the eye here: the field keeps the XML text for Lines(), saving and printing.
    RichEdit1->setVisible(false);
    EmailBtn = new QPushButton(QStringLiteral("Email  XML"), this);
    EmailBtn->setObjectName(QStringLiteral("EmailBtn"));
    WriteBtn = new QPushButton(QString::fromLatin1(texts.WriteCaption), this);
    WriteBtn->setObjectName(QStringLiteral("WriteBtn"));
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));

    DBNavigator1 = new QToolBar(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    const struct {
        const char *text;
        const char *tip;
        int step; // 0 first, 1 prior, 2 next, 3 last, 4 refresh
    } buttons[] = {{"|<", "First record", 0}, {"<", "Prior record", 1}, {">", "Next record", 2},
                   {">|", "Last record", 3},  {"Refresh", "Refresh data", 4}};
    for (const auto &b : buttons) {
        QAction *a = DBNavigator1->addAction(QString::fromLatin1(b.text));
        a->setToolTip(QString::fromLatin1(b.tip));
        a->setObjectName(QStringLiteral("Nav") + QString::number(b.step));
        // Copied so that the function below holds a plain number and no reference into the local
        // table.
        const int step = b.step;
        // The target row is held within the table. With 10 rows and row 4 current, prior gives 3
        // and next 5; from row 9, next gives min(9, 10) = 9. Without a current row, row is -1 and
        // next goes to 0. In an empty table the targets that are out of range are turned away by
        // MoveTo().
        connect(a, &QAction::triggered, this, [this, step] {
            const int rows = RecordTable->rowCount();
            const int row = DBGrid2->currentIndex().row();
            switch (step) {
            case 0: MoveTo(0); break;
            case 1: MoveTo(qMax(0, row - 1)); break;
            case 2: MoveTo(qMin(rows - 1, row + 1)); break;
            case 3: MoveTo(rows - 1); break;
            default: {
                // The text of the query is copied first, because setQuery() replaces the query it
                // is read from. The row is kept by position, not by key: if row 9 was current and
                // 6 rows are left, row 5 becomes current.
                const QString sql = RecordTable->query().lastQuery();
                RecordTable->setQuery(sql, XLMTables->Mdb());
                MoveTo(qMin(row, RecordTable->rowCount() - 1));
            }
            }
        });
    }

    auto *menu = new QMenuBar(this);
    QMenu *file = menu->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("Save &As..."), this, &TXMLBrowserFrm::WriteBtnClick)->setObjectName(QStringLiteral("FileSaveAs1"));
    QAction *print = file->addAction(QStringLiteral("&Print..."), this, &TXMLBrowserFrm::Print);
    print->setObjectName(QStringLiteral("FilePrint1"));
    print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    file->addAction(QStringLiteral("Print Set&up..."), this, &TXMLBrowserFrm::PrintSetup)->setObjectName(QStringLiteral("FilePrintSetup1"));
    file->addAction(QStringLiteral("&Send Mail..."), this, &TXMLBrowserFrm::EmailBtnClick)->setObjectName(QStringLiteral("FileSendMail1"));
    file->addSeparator();
    // Closes this browser only.
    file->addAction(QStringLiteral("E&xit"), this, &QDialog::reject)->setObjectName(QStringLiteral("FileExit1"));
    QMenu *edit = menu->addMenu(QStringLiteral("&Edit"));
    // Wraps an action so that it works on the child that last had the focus within this dialog,
    // which is still known while the menu is open.
    auto focused = [this](void (*act)(QWidget *)) {
        return [this, act] {
            if (QWidget *w = focusWidget())
                act(w);
        };
    };
    // The slot is called by name, so one action serves text fields of different classes. A widget
    // without such a slot, like the tree, makes invokeMethod() fail and nothing happens.
    QAction *cut = edit->addAction(QStringLiteral("Cu&t"), this, focused([](QWidget *w) { QMetaObject::invokeMethod(w, "cut"); }));
    cut->setShortcut(QKeySequence::Cut);
    QAction *copy = edit->addAction(QStringLiteral("&Copy"), this, focused([](QWidget *w) { QMetaObject::invokeMethod(w, "copy"); }));
    copy->setShortcut(QKeySequence::Copy);
    QAction *paste = edit->addAction(QStringLiteral("&Paste"), this, focused([](QWidget *w) { QMetaObject::invokeMethod(w, "paste"); }));
    paste->setShortcut(QKeySequence::Paste);

    auto *top = new QHBoxLayout;
    auto *xmlLabel = new QLabel(QStringLiteral("XML"), this);
    QFont bold = xmlLabel->font();
    bold.setBold(true);
    xmlLabel->setFont(bold);
    top->addWidget(xmlLabel);
    top->addWidget(new QLabel(QString::fromLatin1(texts.Select), this));
    top->addWidget(DBNavigator1);
    top->addStretch();
    top->addWidget(WriteBtn);
    top->addWidget(EmailBtn);

    auto *records = new QWidget(this);
    // Kept as a member so that AddDetailGrid() and derived constructors can append below the
    // record grid. That grid has stretch 2 and an added one 1, so with one detail grid the records
    // get about two thirds of the height to share.
    FDetails = new QVBoxLayout(records);
    FDetails->setContentsMargins(0, 0, 0, 0);
    FDetails->addWidget(DBGrid2, 2);
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(records);
    split->addWidget(tree);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(BitBtn1);
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addWidget(RichEdit1);
    layout->addLayout(bottom);
    resize(1000, 600);

    // The press has already made the row current, so only the XML and the details have to be built
    // again.
    connect(DBGrid2, &QTableView::clicked, this, [this] { Rebuild(); });
    connect(WriteBtn, &QPushButton::clicked, this, &TXMLBrowserFrm::WriteBtnClick);
    connect(EmailBtn, &QPushButton::clicked, this, &TXMLBrowserFrm::EmailBtnClick);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

TXMLBrowserFrm::~TXMLBrowserFrm() = default;

// The first column of the query must be the integer key of the record, since CurrentKey() reads
// column 0. Titles go by column position, and an empty title leaves the field name as the heading.
void TXMLBrowserFrm::Init(const QString &recordQuery, const QStringList &titles)
{
    if (Connected())
        RecordTable->setQuery(recordQuery, XLMTables->Mdb());
    // Has to follow setQuery(): a heading is refused for a column the model does not have. Without
    // a database there are no columns, and these calls change nothing.
    for (int i = 0; i < titles.size(); ++i)
        if (!titles[i].isEmpty())
            RecordTable->setHeaderData(i, Qt::Horizontal, titles[i]);
    DBGrid2->resizeColumnsToContents();
    // Selects the first record and builds it. It runs the derived BuildXML() and ShowDetails(), so
    // whatever these two touch must exist by now.
    MoveTo(0);
}

// Fills a detail grid from a statement with one placeholder, to which the record key is bound.
void TXMLBrowserFrm::ShowRows(QSqlQueryModel *model, const QString &sql, int key, const QStringList &titles)
{
    // Cleared before the connection test so that the rows of the previous record do not stay on
    // view. This also drops the headings, which is why they are set again on each call.
    model->clear();
    if (!Connected())
        return;
    QSqlQuery q(XLMTables->Mdb());
    q.prepare(sql);
    q.addBindValue(key);
    q.exec();
    // The model takes the executed query over and goes on fetching rows from it; q is not to be
    // used afterwards.
    model->setQuery(std::move(q));
    for (int i = 0; i < titles.size(); ++i)
        if (!titles[i].isEmpty())
            model->setHeaderData(i, Qt::Horizontal, titles[i]);
}

// Hands the new model back through the pointer, which is set before MakeGrid() reads it. Grids
// appear in the order of the calls, with the title above when there is one.
QTableView *TXMLBrowserFrm::AddDetailGrid(const QString &name, const QString &title, QSqlQueryModel **model)
{
    *model = new QSqlQueryModel(this);
    if (!title.isEmpty())
        FDetails->addWidget(new QLabel(title, this));
    QTableView *grid = MakeGrid(this, name, *model);
    FDetails->addWidget(grid, 1);
    return grid;
}

void TXMLBrowserFrm::MoveTo(int row)
{
    // A row out of range leaves the selection alone but still rebuilds, so an empty table ends
    // with empty details, text and tree.
    if (row >= 0 && row < RecordTable->rowCount()) {
        DBGrid2->setCurrentIndex(RecordTable->index(row, 0));
        DBGrid2->selectRow(row);
    }
    Rebuild();
}

// The key of the current row, or -1 when there is none. Callers take a negative key as "no
// record".
int TXMLBrowserFrm::CurrentKey() const
{
    const int row = DBGrid2->currentIndex().row();
    if (row < 0 || row >= RecordTable->rowCount())
        return -1;
    return RecordTable->index(row, 0).data().toInt();
}

QString TXMLBrowserFrm::ProposedName() const
{
    // For instance prefix "MethodType" and key 12 give MethodType12.XML.
    return QString::fromLatin1(FTexts.FilePrefix) + QString::number(CurrentKey()) + QStringLiteral(".XML");
}

QStringList TXMLBrowserFrm::Lines() const
{
    QStringList lines;
    const QTextDocument *doc = RichEdit1->document();
    // An empty document still has one block, which would come out as one empty line.
    if (doc->isEmpty())
        return lines;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        lines << b.text();
    return lines;
}

// The text and the tree are emptied before anything can return, so a record whose XML cannot be
// built never shows that of the one before.
void TXMLBrowserFrm::Rebuild()
{
    RichEdit1->clear();
    tree->clear();
    const int key = CurrentKey();
    // Called for key -1 too, so that the detail grids follow the record grid when no row is
    // current.
    ShowDetails(key);
    QStringList lines;
    if (key < 0 || !BuildXML(key, lines))
        return;
    RichEdit1->setPlainText(lines.join(QLatin1Char('\n')));
    QDomDocument document;
    // The tree is made from the same joined text that is stored, so both show the same XML.
    document.setContent(lines.join(QLatin1Char('\n')));
    Utility::ShowXMLTree(tree, document);
    // Opens the root so that its children are visible at once; a text that gave no item leaves the
    // tree empty and the pointer null.
    if (QTreeWidgetItem *first = tree->topLevelItem(0))
        first->setExpanded(true);
}

// Saves the XML under a name the user confirms. The result is false when no record is current, no
// name was given or the file could not be opened.
bool TXMLBrowserFrm::WriteBtnClick()
{
    // The path proposed to the user lies in the current data folder; the name finally chosen
    // replaces it after the write.
    SavedName = QDir(TExperiment::CurrentDataFolder()).filePath(ProposedName());
    if (CurrentKey() < 0)
        return false;
    const QString name = TPrompt::Current().SaveFileName(this, QStringLiteral("Save XML"), SavedName,
                                                         QStringLiteral("XML files (*.XML *.xml)"));
    if (name.isEmpty())
        return false;
    QStringList lines = Lines();
    if (WithHeader()) {
        // The header also goes back into RichEdit1, so that a later print shows the same text as
        // the file. The tree is left as it is.
        Utility::EnsureXMLHeader(lines);
        RichEdit1->setPlainText(lines.join(QLatin1Char('\n')));
    }
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        TPrompt::Error(QStringLiteral("Cannot write ") + name + QStringLiteral(": ") + file.errorString());
        return false;
    }
    // Written as UTF-8 with a line feed after each line, the last one included. The file is not
    // opened in text mode, so the line ends are the same on every platform.
    file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    SavedName = name;
    return true;
}

void TXMLBrowserFrm::EmailBtnClick()
{
    // Subject text and key, such as "XML for Method type 12".
    const QString subject = QString::fromLatin1(FTexts.Subject) + QString::number(CurrentKey());
    // The mail takes a file by its path and not the text itself, so saving comes first and the
    // path is passed on in SavedName.
    WriteBtnClick();
    TEmailFrm mail(this);
    mail.SetSubject(subject);
    mail.AddBodyLine(QStringLiteral("The XML File is attached"));
    mail.AddAttachment(SavedName);
    TPrompt::Current().Exec(&mail);
}

// The printer object is made on first use and then kept. Print() and PrintSetup() share it, so
// choices made in the set-up dialog are still there when printing.
QPrinter &TXMLBrowserFrm::Printer()
{
    if (!FPrinter)
        FPrinter = std::make_unique<QPrinter>();
    return *FPrinter;
}

void TXMLBrowserFrm::Print()
{
    // With no printer installed the command ends here, without a dialog or a message.
    if (QPrinterInfo::availablePrinters().isEmpty())
        return;
    QPrintDialog dialog(&Printer(), this);
    if (TPrompt::Current().Exec(&dialog) == QDialog::Accepted)
        RichEdit1->document()->print(&Printer());
}

void TXMLBrowserFrm::PrintSetup()
{
    // Nothing is printed here: the dialog only changes the shared printer, so its result is not
    // needed.
    QPrintDialog dialog(&Printer(), this);
    dialog.setObjectName(QStringLiteral("PrinterSetupDialog1"));
    TPrompt::Current().Exec(&dialog);
}

// ---- experiments

TExpXMLFrm::TExpXMLFrm(QWidget *parent)
    : TXMLBrowserFrm({"ExpXMLFrm", "Experiment XML", "Select experiment", "Save  XML", "Experiment", "XML for Experiment "},
                     parent),
      FExperiment(std::make_unique<TExperiment>())
{
    // The empty title list leaves the field names as headings. There are no detail grids for
    // experiments, so the query can run straight away.
    Init(QStringLiteral("SELECT ExperimentNumber, ExperimentName, DataPath, MethodIndex, SetupID, ArchiveIndex, "
                        "AnalysisIndex, InterpretationIndex, ConditionsIndex, UserID, ExperimentDate FROM Experiment "
                        "ORDER BY ExperimentNumber"),
         {});
}

TExpXMLFrm::~TExpXMLFrm() = default;

bool TExpXMLFrm::BuildXML(int key, QStringList &lines)
{
    // Reading a number that has no row would give another record's XML.
    if (!Connected())
        return false;
    QSqlQuery q(XLMTables->Mdb());
    // Asks only whether the row exists; the value 1 itself is not used.
    q.prepare(QStringLiteral("SELECT 1 FROM Experiment WHERE ExperimentNumber = ?"));
    q.addBindValue(key);
    if (!q.exec() || !q.next())
        return false;
    FExperiment->ReadExperiment(key);
    FExperiment->WriteXML(lines);
    return true;
}

// ---- methods

TMethodXMLFrm::TMethodXMLFrm(QWidget *parent)
    : TXMLBrowserFrm({"MethodXMLFrm", "Method XML", "Select method", "Save  XML", "MethodType", "XML for Method type "},
                     parent)
{
    // Made before Init(), which ends in ShowDetails() and needs FSteps.
    DBGrid1 = AddDetailGrid(QStringLiteral("DBGrid1"), QStringLiteral("Steps"), &FSteps);
    Init(QStringLiteral("SELECT MethodID, MethodName, WaitForTemp, WaitAfterTemp, WaitForVacuum, ShutDownAtEnd, "
                        "DateCreated, LastUsed, UserID, UseFluorescence, UseAbsorbance, UseInterference, UseSchlieren, "
                        "UseTurbidity, IsSedimentationVelocity FROM Method ORDER BY MethodID"),
         {QStringLiteral("ID")});
}

bool TMethodXMLFrm::BuildXML(int key, QStringList &lines)
{
    TXLMethod method;
    // When the method cannot be read, false makes Rebuild() stop with the text and the tree
    // already cleared.
    if (!method.ReadDB(key, false))
        return false;
    method.WriteXML(lines);
    return true;
}

void TMethodXMLFrm::ShowDetails(int key)
{
    // The steps are sorted by StepID although that column is not shown.
    ShowRows(FSteps, QStringLiteral("SELECT MethodID, Temperature, RotorSpeed, Delay, Interval, Repetitions FROM Steps "
                                    "WHERE MethodID = ? ORDER BY StepID"),
             key, {});
}

// ---- rotor set-ups

TSetupXMLForm::TSetupXMLForm(QWidget *parent)
    : TXMLBrowserFrm({"SetupXMLForm", "Setup XML", "Select setup", "Write setup XML", "SetupType", "XML for Setup type "},
                     parent)
{
    // Both models must be there before Init(), as ShowDetails() fills them for the first set-up.
    DBGrid1 = AddDetailGrid(QStringLiteral("DBGrid1"), QStringLiteral("Rotor type"), &FRotor);
    DBGrid3 = AddDetailGrid(QStringLiteral("DBGrid3"), QStringLiteral("Cells"), &FCells);
    Init(QStringLiteral("SELECT SetupID, Description, CreationDate, LastUsedDate, UserID, RotorTypeID, UseAGC FROM Setup "
                        "ORDER BY SetupID"),
         {QStringLiteral("ID")});
}

bool TSetupXMLForm::BuildXML(int key, QStringList &lines)
{
    RotorData setup;
    // As with the methods, a set-up that cannot be read leaves the text and the tree empty.
    if (!setup.ReadSetup(key))
        return false;
    setup.WriteXML(lines);
    return true;
}

void TSetupXMLForm::ShowDetails(int key)
{
    // The key is that of the set-up, which only refers to its rotor type, so the join leads from
    // one to the other. Four titles are given for eight columns; the last four keep their field
    // names.
    ShowRows(FRotor, QStringLiteral("SELECT r.RotorTypeID, r.Type, r.NumberOfHoles, r.TopSpeed, r.Material, r.MagnetOffset, "
                                    "r.CellCenter, r.SerialNumber FROM RotorTypes r JOIN Setup s ON s.RotorTypeID = "
                                    "r.RotorTypeID WHERE s.SetupID = ?"),
             key,
             {QStringLiteral("ID"), QStringLiteral("Rotor Type"), QStringLiteral("# Holes"), QStringLiteral("Rpm max")});
    ShowRows(FCells, QStringLiteral("SELECT CellID, SetupID, CellNumber, CellTypeID FROM Cells WHERE SetupID = ? "
                                    "ORDER BY CellNumber"),
             key, {});
}

// ---- cell types

TXMLCellDataFrm::TXMLCellDataFrm(QWidget *parent)
    : TXMLBrowserFrm({"XMLCellDataFrm", "XML Cell Data", "Select cell", "Save  XML", "CellType", "XML for Cell type "},
                     parent),
      FCell(std::make_unique<CellData>()), FDrawCell(std::make_unique<TDrawCell>())
{
    // BuildXML() puts the drawing into this label, so it has to exist before Init(). Added first,
    // it stands between the record grid and the channels.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setMinimumSize(105, 105);
    FDetails->addWidget(Image1);
    DBGrid1 = AddDetailGrid(QStringLiteral("DBGrid1"), QStringLiteral("Channel information"), &FChannels);
    // The empty fourth title leaves "Material" as it is while the titles after it keep their
    // places.
    Init(QStringLiteral("SELECT CellTypeID, CellName, NumberOfChannels, Material, ChannelDepth, Thickness, MaximumSpeed, "
                        "SerialNumber FROM CellTypes ORDER BY CellTypeID"),
         {QStringLiteral("ID"), QStringLiteral("Type"), QStringLiteral("# Chan"), QString(),
          QStringLiteral("ChannelDepth (mm)"), QStringLiteral("Centerpiece thickness (mm)"), QStringLiteral("Rpm max")});
}

TXMLCellDataFrm::~TXMLCellDataFrm() = default;

void TXMLCellDataFrm::showEvent(QShowEvent *event)
{
    TXMLBrowserFrm::showEvent(event);
    // Reading can fail while the constructor runs, when there is no shown dialog to reject.
    // FClosing carries that over to here, and the zero timer lets the show finish before the
    // dialog closes.
    if (FClosing)
        QTimer::singleShot(0, this, &QDialog::reject);
}

bool TXMLCellDataFrm::BuildXML(int key, QStringList &lines)
{
    SelectedCellTypeID = key;
    if (!FCell->ReadCellType(key)) {
        TPrompt::Current().Message(TPrompt::Critical, QStringLiteral("Error- Form will close"),
                                   QStringLiteral("Error reading cell type: %1").arg(key));
        // Closed once the event loop runs again; while the window is being
        // made, as soon as it is shown.
        if (!FClosing) {
            // Set once, so that a second failure before the dialog is gone does not start another
            // timer.
            FClosing = true;
            if (isVisible())
                QTimer::singleShot(0, this, &QDialog::reject);
        }
    }
    // A new white image for each cell, so nothing of the previous drawing shows through. Its 105
    // pixels match the minimum size of Image1.
    Drawing = QImage(105, 105, QImage::Format_RGB888);
    Drawing.fill(Qt::white);
    FDrawCell->DrawCellNumbered(FCell.get(), Drawing, false);
    Image1->setPixmap(QPixmap::fromImage(Drawing));
    FCell->WriteXML(lines);
    return true;
}

void TXMLCellDataFrm::ShowDetails(int key)
{
    // SELECT * shows the columns as the table has them, in the order of the channel numbers.
    ShowRows(FChannels, QStringLiteral("SELECT * FROM Channels WHERE CellTypeID = ? ORDER BY ChannelNumber"), key, {});
}

/*
 * Composes a rich-text report of one experiment from the machine database and, for the experiment
 * now loaded, from live objects, then shows it in an editor window or saves it unattended. The
 * number in ReportedNumber drives everything: SelectExperiment filters the linked tables by it and
 * works out which holes were scanned, and MakeReport then appends the sections in order, reading
 * those filtered tables. IsCurrent decides in several sections between live data (gains, samples,
 * charts) and stored rows. Lookup tables used inside a section are filtered, read and cleared on
 * the spot, while the experiment, method, step, set-up, rotor and cell tables stay filtered for
 * the whole report. Window clicks and SaveExperimentReport take the same path, so a saved report
 * and a shown one have the same sections.
 */
#include "reports/Exptreport.h"

#include "acquisition/Opticalsystems.h"
#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/Definitions.h"
#include "core/ErrorLog.h"
#include "core/ExperimentPicker.h"
#include "core/MachineFolder.h"
#include "core/RtfWriter.h"
#include "core/RunEvents.h"
#include "core/Utility.h"
#include "core/XLTable.h"
#include "core/XLUser.h"
#include "instrument/ADSetting.h"
#include "instrument/MonitorForm.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"
#include "reports/Richeditole.h"
#include "setup/Celldata.h"
#include "setup/Experiment.h"
#include "setup/Notes.h"
#include "setup/Rotordata.h"
#include "setup/Runlog.h"
#include "setup/Samples.h"

#include <QAction>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QSet>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <cmath>
#include <exception>

namespace {

// Shared by the save and by the check for a missing report, so that both look for the same name in
// the data folder.
const QString ReportFileName = QStringLiteral("Report.rtf");

// Turns a number into plain digits for sentences and for filter conditions. QString::number takes
// no account of the locale, so 12345 gives "12345" without a group separator that would break a
// condition.
QString N(qint64 value)
{
    return QString::number(value);
}

// The experiment row's data folder (empty when there is none).
QString StoredDataPath(int experimentNumber)
{
    // Without a connection the answer is the same as for an experiment that has no folder, and the
    // caller falls back in the same way.
    if (!XLMTables || !XLMTables->Connected())
        return QString();
    // A table object of its own, so the lookup leaves the filters of an open report window alone.
    TXLTable table(QStringLiteral("ExpTable"), QStringLiteral("Experiment"), QLatin1String(TXLMTables::ConnectionName));
    QString path;
    if (XLMTables->SetTableFilter(&table, QStringLiteral("ExperimentNumber = ") + N(experimentNumber)) &&
        !table.IsEmpty())
        path = table.FieldByName(DBField::Experiment::DataPath).AsString();
    // Runs whether or not a row was found, so the filter is released before the local table goes
    // out of scope.
    XLMTables->ClearTableFilter(&table);
    return path;
}

// The experiment's data folder, made when missing without asking (the run
// asks, where it may, before it saves); empty when there is none.
QString ReportFolder(int experimentNumber)
{
    // The loaded experiment answers from memory and another one from its row. Both ways end in the
    // same test below, so the caller gets either a folder that exists or an empty string.
    QString folder;
    if (Experiment && Experiment->GetExperimentID() == experimentNumber) {
        // The row names the folder the report goes in.
        if (QFileInfo(Experiment->GetDataPath()).isDir())
            Experiment->CheckDataPath();
        // Read after CheckDataPath, not before, so the report goes where the experiment points
        // once that check is done.
        folder = Experiment->GetDataPath();
    } else {
        folder = StoredDataPath(experimentNumber);
    }
    if (folder.isEmpty())
        return QString();
    // mkpath makes missing parent folders too. When it fails, for example on an absent drive, the
    // empty result sends the report to the fallback place.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return QString();
    return folder;
}

} // namespace

// Builds the report window on top of the base editor: its own menu commands, a panel for choosing
// the experiment, and the table objects the sections read. Nothing is queried or composed here;
// showEvent does that for a window, and SaveExperimentReport calls ReportExperiment itself. The
// folder source for Save As is set only when none is there yet, and it looks at Experiment each
// time it is asked, so it follows a later change of experiment.
TExptReportFrm::TExptReportFrm(QWidget *parent) : TRTFfrm(parent)
{
    setObjectName(QStringLiteral("ExptReportFrm"));
    setWindowTitle(QStringLiteral("Experiment Report"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    // Closing frees the window (the end-of-run report lives on the stack and is never closed).
    setAttribute(Qt::WA_DeleteOnClose);
    // 0 stands for no experiment loaded. IsCurrent also tests the Experiment pointer, so 0 is not
    // taken for a live run.
    ReportedNumber = Experiment ? Experiment->GetExperimentID() : 0;

    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(16);
    RichEdit1->document()->setDefaultFont(font);
    RichEdit1->setFont(font);
    // The helper works on RichEdit1, which must therefore exist before it and outlive it; the
    // destructor keeps to that order.
    RichEditOle = std::make_unique<TIRichEditOle>(RichEdit1);
    OKBtn->hide();
    MatchCaseAtFirst = true;

    // The report's own commands around the editor's.
    QMenu *file = MainMenu1->actions().value(0) ? MainMenu1->actions().value(0)->menu() : nullptr;
    FileNew1 = new QAction(QStringLiteral("&New"), this);
    FileNew1->setObjectName(QStringLiteral("FileNew1"));
    FileExit1 = new QAction(QStringLiteral("E&xit"), this);
    FileExit1->setObjectName(QStringLiteral("FileExit1"));
    // The base window's first menu may be absent. The two actions are made in either case, so
    // other code can use the pointers; without the menu they are just not placed in it.
    if (file) {
        file->insertAction(FileOpen1, FileNew1);
        file->addSeparator();
        file->addAction(FileExit1);
    }
    QMenu *add = MainMenu1->addMenu(QStringLiteral("&Add experiment information"));
    Add1 = add->addAction(QStringLiteral("&Detailed experiment log"));
    Add1->setObjectName(QStringLiteral("Add1"));
    connect(FileNew1, &QAction::triggered, this, &TExptReportFrm::EraseBtnClick);
    connect(FileExit1, &QAction::triggered, this, &TExptReportFrm::Exit1Click);
    connect(Add1, &QAction::triggered, this, &TExptReportFrm::Add1Click);

    StaticText3 = new QLabel(QStringLiteral("Select notes from"), this);
    StaticText3->setObjectName(QStringLiteral("StaticText3"));
    ShowCurrent = new QPushButton(QStringLiteral("&Current"), this);
    ShowCurrent->setObjectName(QStringLiteral("ShowCurrent"));
    // In a dialog a push button is an auto-default one unless told otherwise, and Enter could then
    // replace the text with a fresh report.
    ShowCurrent->setAutoDefault(false);
    StaticText1 = new QLabel(QStringLiteral("or from Experiment:"), this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    // Stays without columns until the window is first shown, which is how showEvent knows that the
    // list has still to be read. A report that is only saved does without the list.
    SubExpQuery = new QSqlQueryModel(this);
    SubExpQuery->setObjectName(QStringLiteral("SubExpQuery"));
    DBGrid2 = new QTableView(this);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setModel(SubExpQuery);
    DBGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid2->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid2->verticalHeader()->hide();
    DBGrid2->horizontalHeader()->setStretchLastSection(true);
    DBGrid2->setMaximumHeight(130);
    connect(ShowCurrent, &QPushButton::clicked, this, &TExptReportFrm::ShowCurrentClick);
    connect(DBGrid2, &QTableView::clicked, this, &TExptReportFrm::DBGrid2CellClick);

    auto *pick = new QHBoxLayout;
    pick->addWidget(StaticText3);
    pick->addWidget(ShowCurrent);
    pick->addWidget(StaticText1);
    pick->addStretch();
    auto *panel = new QVBoxLayout;
    panel->addLayout(pick);
    panel->addWidget(DBGrid2);
    // Position 0 puts the choosing panel above what the base window has already laid out.
    if (auto *main = qobject_cast<QVBoxLayout *>(layout()))
        main->insertLayout(0, panel);
    resize(760, 620);

    const QString connection = QLatin1String(TXLMTables::ConnectionName);
    // FTables owns the tables, and the named members filled below only borrow them. The objects
    // live on the heap, so these pointers stay valid while the vector grows. A table made through
    // this helper is also closed by CloseTables without further work.
    auto table = [&](const char *name, const char *tableName) {
        FTables.push_back(std::make_unique<TXLTable>(QLatin1String(name), QLatin1String(tableName), connection));
        return FTables.back().get();
    };
    ExpTable = table("ExpTable", "Experiment");
    MetTable = table("MetTable", "Method");
    StepTable = table("StepTable", "Steps");
    SetTable = table("SetTable", "Setup");
    RotTable = table("RotTable", "RotorTypes");
    CellTable = table("CellTable", "Cells");
    CellTypeTable = table("CellTypeTable", "CellTypes");
    UserTable = table("UserTable", "User");
    AveTable = table("AveTable", "ExperimentalAveraging");
    RadTable = table("RadTable", "ExperimentalRadialIncrement");
    FloGTable = table("FloGTable", "FloGains");
    FloWTable = table("FloWTable", "FloWavelengths");
    EmTable = table("EmTable", "EmTypes");
    ExTable = table("ExTable", "ExTypes");
    NoteTable = table("NoteTable", "ExperimentNotes");
    // A second cursor over the same database table as NoteTable. WriteNotes holds a hole's notes
    // selected in NoteTable while WriteSampleInfo reads the sample notes; with one shared object
    // the inner filter would replace the outer one and the hole's notes would be lost.
    SampleTable = table("SampleTable", "ExperimentNotes");
    ErrTable = table("ErrTable", "ErrorLog");
    LogTable = table("LogTable", "RunLog");
    LogTypeTable = table("LogTypeTable", "LogNoteTypes");
    NoteTypeTable = table("NoteTypeTable", "NoteType");
    DetTable = table("DetTable", "Detectors");

    // Save As starts in the experiment's data folder.
    if (!TRTFfrm::ExperimentDataFolder)
        TRTFfrm::ExperimentDataFolder = [] { return Experiment ? Experiment->GetDataPath() : QString(); };
}

// The picture helper is closed and freed here, while RichEdit1 still exists; child widgets are
// deleted later, by the base class. The tables are closed here as well, because a report that was
// never shown does not pass through closeEvent.
TExptReportFrm::~TExptReportFrm()
{
    if (RichEditOle)
        RichEditOle->CloseObjects(false);
    RichEditOle.reset();
    CloseTables();
}

// Compared afresh at each call, so a window left open stops counting as current once another
// experiment is loaded, and its next sections come from stored rows. With no experiment loaded the
// answer is false even when ReportedNumber is 0.
bool TExptReportFrm::IsCurrent() const
{
    return Experiment && ReportedNumber == Experiment->GetExperimentID();
}

// --- Saving ---

bool TExptReportFrm::SaveExperimentReport(int experimentNumber, const TMonitorForm *monitor, QString *savedName)
{
    // Composing reads many tables and live objects, and an exception from any of them must not
    // reach the caller, which may be ending a run. It is logged and the result is false; savedName
    // is then left as the caller set it.
    try {
        const QString folder = ReportFolder(experimentNumber);
        // A report of its own, never shown: an open report window keeps what it shows.
        TExptReportFrm report;
        // The monitor has to be set before composing, since WriteMachineConditions draws its
        // charts while the report is being made.
        report.SetMonitor(monitor);
        report.ReportExperiment(experimentNumber);
        // An empty name means that nothing has been written so far. Both a missing folder and a
        // failed save leave it empty, and that alone starts the second attempt.
        QString name, error;
        if (!folder.isEmpty()) {
            // A unique name is asked for, so a report already in the folder is not the target of
            // the save.
            name = Utility::MakeUniqueFileName(QDir(folder).filePath(ReportFileName));
            if (!report.SaveFile(name, &error)) {
                AddError(QStringLiteral("ExptReportFrm::SaveExperimentReport- cannot write ") + name +
                         QStringLiteral(": ") + error);
                // Forgets the name that failed; otherwise the second attempt would be skipped and
                // the failed name handed back as the saved one.
                name.clear();
            }
        }
        if (name.isEmpty()) {
            // The end of a run or the close may have no one to choose another
            // folder: the report goes beside the machine database, and the
            // error log says where.
            name = Utility::MakeUniqueFileName(
                MachineFolder::ExperimentFile(QStringLiteral("Report"), experimentNumber, QStringLiteral("rtf")));
            // The outcome goes into the log note whether the save worked or not, so the log tells
            // of the changed place as well as of a total failure.
            const bool saved = report.SaveFile(name, &error);
            AddError(MachineFolder::ExperimentFileNote(QStringLiteral("The experiment report"), experimentNumber,
                                                       folder, name, saved));
            if (!saved)
                return false;
        }
        // Set only on success, to the path really used, which may lie outside the experiment's
        // folder. A null pointer means the caller does not want it.
        if (savedName)
            *savedName = name;
        return true;
    } catch (const std::exception &e) {
        AddError(QStringLiteral("ExptReportFrm::SaveExperimentReport- ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        AddError(QStringLiteral("ExptReportFrm::SaveExperimentReport- the report could not be composed"));
    }
    return false;
}

// Looks for exactly Report.rtf in the data folder of the loaded experiment. Its presence is
// enough: the content is not compared with the experiment. When the path is empty or the file
// absent, the result is that of the save.
bool TExptReportFrm::SaveReportIfMissing(const TMonitorForm *monitor)
{
    if (!Experiment)
        return false;
    const QString path = Experiment->GetDataPath();
    if (!path.isEmpty() && QFileInfo::exists(QDir(path).filePath(ReportFileName)))
        return true;
    return SaveExperimentReport(Experiment->GetExperimentID(), monitor);
}

// --- Window ---

void TExptReportFrm::OpenSubExpQuery()
{
    if (!XLMTables || !XLMTables->Connected())
        return;
    // The column order matters to the rest of the class: 0 is the date, 1 the name, 2 the number
    // that DBGrid2CellClick reads, and 3 onwards are hidden. A column put in before the number
    // means changing those indexes too.
    QSqlQuery query(XLMTables->Mdb());
    query.exec(QStringLiteral("SELECT DISTINCT ExperimentDate, ExperimentName, ExperimentNumber, DataPath, "
                              "MethodIndex, SetupID, UserID FROM Experiment "
                              "ORDER BY ExperimentDate DESC, ExperimentNumber DESC"));
    // The model takes the query over, so the local object must not be used afterwards. The header
    // texts follow because the model refuses a header for a column it does not have yet.
    SubExpQuery->setQuery(std::move(query));
    SubExpQuery->setHeaderData(0, Qt::Horizontal, QStringLiteral("Date"));
    SubExpQuery->setHeaderData(1, Qt::Horizontal, QStringLiteral("Experiment Name"));
    // Runs to the model's own column count, so it hides 3 to 6 for the query above and does
    // nothing when the query failed and gave no columns.
    for (int column = 3; column < SubExpQuery->columnCount(); ++column)
        DBGrid2->setColumnHidden(column, true);
    ShowExperimentNumberFirst(DBGrid2, 2);
}

// Fills the window on its first showing and leaves it alone later: the list is read when the model
// has no columns, and a report is composed when the editor is empty. Text the operator has edited
// therefore survives hiding and showing again.
void TExptReportFrm::showEvent(QShowEvent *event)
{
    TRTFfrm::showEvent(event);
    // The column count tells a list not yet read from one read and found empty. A query that ran
    // on a table without experiments has columns but no rows, and is not repeated.
    if (SubExpQuery->rowCount() == 0 && SubExpQuery->columnCount() == 0)
        OpenSubExpQuery();
    if (RichEdit1->document()->isEmpty())
        ShowCurrentClick();
    // Composing leaves the caret at the end; this brings the title into view.
    RichEdit1->moveCursor(QTextCursor::Start);
}

// Pictures and tables are let go before the base class handles the close. The destructor does both
// again, so these two steps must bear being called twice.
void TExptReportFrm::closeEvent(QCloseEvent *event)
{
    if (RichEditOle)
        RichEditOle->CloseObjects(false);
    CloseTables();
    TRTFfrm::closeEvent(event);
}

// Replaces the text with the report of the given experiment. The order is fixed: SelectExperiment
// filters by ReportedNumber, and MakeReport reads what was filtered and appends to the editor,
// which must be empty by then. Edits made to the earlier text are lost.
void TExptReportFrm::ReportExperiment(int number)
{
    ReportedNumber = number;
    RichEdit1->clear();
    SelectExperiment();
    MakeReport();
}

void TExptReportFrm::ShowCurrentClick()
{
    ReportExperiment(Experiment ? Experiment->GetExperimentID() : 0);
}

void TExptReportFrm::DBGrid2CellClick(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // Takes the number from column 2 of the clicked row, whichever column was clicked. The index
    // is a model index, so moving columns on the screen does not change it.
    const int number = SubExpQuery->index(index.row(), 2).data().toInt();
    RichEdit1->clear();
    ReportedNumber = number;
    SelectExperiment();
    // Add1Click switched the command off when it added the log. The new text has none, so the
    // command is available again.
    Add1->setEnabled(true);
    MakeReport();
}

// Appends the run log of the reported experiment to the text. The loaded run's events are written
// to the database first, because WriteRunLog reads the table alone and would miss those still in
// memory.
void TExptReportFrm::Add1Click()
{
    if (TRunLog *log = Experiment ? Experiment->GetRunLog() : nullptr)
        log->WriteDB();
    // Switched off so that a second click does not append the same log again.
    Add1->setEnabled(false);
    RichEdit1->moveCursor(QTextCursor::End);
    WriteRunLog();
}

// Replaces one occurrence and puts the caret behind the inserted text. The search flags passed in
// are not used: case always counts here.
bool TExptReportFrm::ReplaceText(const QString &text, const QString &replacement, QTextDocument::FindFlags)
{
    if (text.isEmpty())
        return false;
    // Position 0 starts the search at the top of the document, so the first match is taken
    // wherever the caret stands.
    QTextCursor found = RichEdit1->document()->find(text, 0, QTextDocument::FindCaseSensitively);
    if (found.isNull())
        return false;
    found.insertText(replacement);
    RichEdit1->setTextCursor(found);
    return true;
}

// Empties the text but keeps ReportedNumber and the table filters, so a run log added afterwards
// still belongs to the experiment last reported.
void TExptReportFrm::EraseBtnClick()
{
    if (RichEditOle)
        RichEditOle->CloseObjects(false);
    RichEdit1->clear();
}

void TExptReportFrm::Exit1Click()
{
    // Exit ends the program: the report's owner is the main window.
    if (QWidget *owner = parentWidget())
        owner->window()->close();
    else
        close();
}

// --- Paragraphs ---

void TExptReportFrm::AddParagraph(const QString &text, int size, bool italic, bool bold, bool underline, bool centred)
{
    AddLine(text, size, italic, bold, underline, centred);
}

// Adds n empty lines of size 10, with the text style flags as they stand at the moment. Zero or a
// negative n adds nothing.
void TExptReportFrm::AddBlankLines(int n)
{
    for (int i = 0; i < n; ++i)
        AddLine(QString(), 10, ItalicOn, BoldOn, UnderlineOn, false);
}

// Looks the user up and clears UserTable again before returning, so it can be called in the middle
// of building a sentence without disturbing the experiment, set-up or method tables. A number
// without a row, such as 0 when no experiment is loaded, gives "Unknown".
QString TExptReportFrm::GetUserName(int userID)
{
    QString name = QStringLiteral("Unknown");
    if (Filter(UserTable, QStringLiteral("UserID = ") + N(userID)) && !UserTable->IsEmpty())
        name = TXLUser::DisplayName(UserTable->FieldByName(DBField::User::FirstName).AsString(),
                                    UserTable->FieldByName(DBField::User::LastName).AsString(),
                                    UserTable->FieldByName(DBField::User::UserName).AsString());
    Clear(UserTable);
    return name;
}

// --- Numbers and sentences ---

QString TExptReportFrm::Pattern0(double value)
{
    // llround has no defined result for infinity or NaN, so these are shown as "0". Other values
    // round half away from zero: 2.5 gives "3" and -2.5 gives "-3".
    if (!std::isfinite(value))
        return QStringLiteral("0");
    return N(std::llround(value));
}

// The same rounding as Pattern0, but a zero result leaves a blank: 0.4 gives an empty string and
// 0.5 gives "1". A value that is not finite is blank too, since Pattern0 turns it into "0".
QString TExptReportFrm::PatternHash(double value)
{
    const QString text = Pattern0(value);
    return text == QLatin1String("0") ? QString() : text;
}

QString TExptReportFrm::GeneralNumber(double value)
{
    // Fifteen significant digits keep the decimals of a stored value but hide binary rounding: 0.1
    // + 0.2 reads "0.3".
    return QString::number(value, 'g', 15);
}

// Describes one method step in a sentence. A scans value of 0 or more is what the run really took
// and replaces the planned repetitions; -1 means that nothing was recorded, and the plan is
// reported.
QString TExptReportFrm::StepText(int number, int rotorSpeed, int temperature, int delay, int repetitions,
                                 int interval, int scans)
{
    QString text = QStringLiteral(" Step ") + N(number) + QStringLiteral(" Rotor speed: ") + N(rotorSpeed) +
                   QStringLiteral(" Temperature: ") + N(temperature);
    if (delay != 0)
        text += QStringLiteral(" There is a delay of ") + Utility::SecondsToHMS(delay) +
                QStringLiteral(" before this step starts,");
    else
        text += QStringLiteral(" There is no delay before starting this step, ");
    // A count below 1 is a duration in seconds with the sign turned: -3600 is written as a time of
    // 3600 seconds, without a number of scans. With repetitions 20 and scans 12 the text says 12
    // scans; with scans -1 it says 20.
    if (repetitions < 1)
        text += QStringLiteral(" for ") + Utility::SecondsToShortTime(std::abs(double(repetitions))) +
                QLatin1Char(' ');
    else
        text += QStringLiteral(" and ") + N(scans >= 0 ? scans : repetitions) + QStringLiteral(" scans were acquired ");
    if (interval != 0)
        text += QStringLiteral("at an inteval of ") + Utility::SecondsToHMS(interval);
    else
        text += QStringLiteral("as rapidly as possible.");
    return text;
}

// Puts the two waits of a method into one sentence. The time after reaching the temperature counts
// only when the method waits for the temperature at all, so a value left in that field has no
// effect otherwise.
QString TExptReportFrm::WaitsText(bool waitForVacuum, bool waitForTemp, int waitAfterTemp)
{
    QString text = QStringLiteral(" The method") +
                   (waitForVacuum ? QStringLiteral(" waits ") : QStringLiteral(" does not wait ")) +
                   QStringLiteral("for 50 um pressure to be reached before starting the rotor,");
    if (!waitForTemp)
        text += QStringLiteral(" and the method does not wait for the temperature before starting the rotor.");
    else if (waitAfterTemp == 0)
        text += QStringLiteral(" and the method waits for temperature before starting the rotor.");
    else if (waitAfterTemp >= 1)
        text += QStringLiteral(" and the method waits for ") + Utility::SecondsToHMS(waitAfterTemp) +
                QStringLiteral(" after temperature was reached.");
    return text;
}

// Describes the stored result of the automatic gain search for one cell. Signal and S/N go through
// PatternHash, so a value that rounds to zero leaves a blank there instead of a 0.
QString TExptReportFrm::ChannelGainText(const ADSetting *result)
{
    if (!result)
        return QString();
    // Reads the flags as Qt properties by name. A name the object does not have gives an invalid
    // variant, which reads as false, so a misspelt flag goes unnoticed.
    auto flag = [result](const char *name) { return result->property(name).toBool(); };
    // The voltage is kept as a setting and shown as a percentage of 4095: 4095 gives 100 and 2048
    // gives 50.01, shown as 50. Dividing by 4095.0 keeps the calculation in floating point.
    QString text = QStringLiteral("   PMT voltage ") + Pattern0(result->Voltage / 4095.0 * 100.0) +
                   QStringLiteral("% and amplifier at ") + N(result->Gain) + QStringLiteral("-fold. ") +
                   QStringLiteral(" Signal: ") + PatternHash(result->property("Signal").toDouble()) +
                   QStringLiteral(" S/N: ") + PatternHash(result->property("SignalToNoise").toDouble()) +
                   QStringLiteral(" dB ");
    // The reasons are listed only for a result not marked good, and several can apply at once, so
    // these are separate tests and not a chain.
    if (!flag("Good")) {
        if (flag("WeakSignal"))
            text += QStringLiteral("weak signal ");
        if (flag("SignalTooHigh"))
            text += QStringLiteral("signal too high ");
        if (flag("SNTooLow"))
            text += QStringLiteral("S/N too low ");
        if (flag("GainMaxedOut"))
            text += QStringLiteral("gain maxed out ");
    }
    return text;
}

// --- Datasets ---

bool TExptReportFrm::Filter(TXLTable *table, const QString &filter)
{
    // True means that the filter could be set, not that a row matches it; callers for whom that
    // matters ask IsEmpty as well.
    return XLMTables && XLMTables->Connected() && XLMTables->SetTableFilter(table, filter);
}

// The partner of Filter, and right to call even when Filter returned false. Without the shared
// tables object there is no filter to take off, so the table is just closed.
void TExptReportFrm::Clear(TXLTable *table)
{
    if (XLMTables)
        XLMTables->ClearTableFilter(table);
    else
        table->Close();
}

void TExptReportFrm::CloseTables()
{
    for (const auto &table : FTables)
        table->Close();
}

// Selects the reported experiment's notes of one type and tells whether there are some. NoteTable
// stays filtered on either answer, so the caller must clear it in both cases before selecting
// other notes.
bool TExptReportFrm::SelectNotes(int noteType)
{
    return Filter(NoteTable, QStringLiteral("ExperimentNumber = ") + N(ReportedNumber) +
                                 QStringLiteral(" AND NoteType = ") + N(noteType)) &&
           !NoteTable->IsEmpty();
}

// Follows the links from the experiment to its method, steps, set-up, rotor and cells. The order
// is needed because each filter takes its number from a table filtered before it: an experiment
// with MethodIndex 3 and SetupID 7 selects the steps of method 3 and the cells of set-up 7. These
// filters are left on, since the report sections read from them.
void TExptReportFrm::SelectExperiment()
{
    auto field = [](TXLTable *t, const char *name) { return t->FieldByName(QLatin1String(name)).AsInteger(); };
    Filter(ExpTable, QStringLiteral("ExperimentNumber = ") + N(ReportedNumber));
    Filter(MetTable, QStringLiteral("MethodID = ") + N(field(ExpTable, "MethodIndex")));
    Filter(StepTable, QStringLiteral("MethodID = ") + N(field(ExpTable, "MethodIndex")));
    Filter(SetTable, QStringLiteral("SetupID = ") + N(field(ExpTable, "SetupID")));
    Filter(RotTable, QStringLiteral("RotorTypeID = ") + N(field(SetTable, "RotorTypeID")));
    Filter(CellTable, QStringLiteral("SetupID = ") + N(field(SetTable, "SetupID")));
    // Must come last, as it walks the cells selected just above.
    FindScannedHoles();
}

// Fills FScannedHoles with zero-based hole numbers; the gain and note sections leave out holes
// that are not in it. For the loaded experiment the live rotor data decides, and without rotor
// data the set stays empty.
void TExptReportFrm::FindScannedHoles()
{
    FScannedHoles.clear();
    if (IsCurrent()) {
        const int cells = TheRotorData ? TheRotorData->GetNumberOfCells() : 0;
        for (int i = 0; i < cells; ++i)
            if (const CellData *cell = TheRotorData->GetCell(i); cell && cell->FluorescenceScanned())
                FScannedHoles.insert(i);
        return;
    }
    // An older run: its set-up's cells as stored, ticked to scan or the
    // calibration cell. A set-up without scan flags lists every hole.
    if (!CellTable->Active())
        return;
    // The detector type number comes from the loaded definitions when there are some, and from the
    // built-in constant otherwise.
    const int fluorescence = Definitions ? Definitions->GetSystemInt(QStringLiteral("Fluorescence"))
                                         : TOpticalSystems::Fluorescence;
    // Tells whether a fluorescence detector row exists for at least one cell. For holes 0, 1 and
    // 2, with rows for 0 (ticked) and 1 (not ticked) and a calibration cell in 2, the result is 0
    // and 2. Without a detector row in the whole set-up the result is 0, 1 and 2.
    bool flags = false;
    QSet<int> holes;
    for (CellTable->First(); !CellTable->Eof(); CellTable->Next()) {
        const int hole = CellTable->FieldByName(DBField::Cells::CellNumber).AsInteger();
        holes.insert(hole);
        if (Filter(DetTable, QStringLiteral("CellID = ") + N(CellTable->FieldByName(DBField::Cells::CellID).AsInteger()) +
                                 QStringLiteral(" AND DetectorTypeID = ") + N(fluorescence)) &&
            !DetTable->IsEmpty()) {
            // The row's existence counts, not its tick. A set-up in which everything is unticked
            // thus lists its calibration cells alone and is not mistaken for one without flags.
            flags = true;
            if (DetTable->FieldByName(DBField::Detectors::DoScan).AsBoolean())
                FScannedHoles.insert(hole);
        }
        // Cleared on each turn, because the next cell needs the same table with another filter.
        Clear(DetTable);
        if (Filter(CellTypeTable, QStringLiteral("CellTypeID = ") +
                                      N(CellTable->FieldByName(DBField::Cells::CellTypeID).AsInteger())) &&
            !CellTypeTable->IsEmpty() &&
            CellTypeTable->FieldByName(DBField::CellTypes::CellName).AsString() == QLatin1String("Calibration"))
            FScannedHoles.insert(hole);
        Clear(CellTypeTable);
    }
    if (!flags)
        FScannedHoles = holes;
    // The walk left the table behind its last row; it is put back on the first for later readers.
    CellTable->First();
}

// --- Sections ---

void TExptReportFrm::MakeReport()
{
    // The sections append one after another, so their order here is their order in the text.
    // SelectExperiment must have run before. The charts section is left out for an older
    // experiment, since the monitor draws what it holds now, not what was seen during that run.
    RichEdit1->moveCursor(QTextCursor::End);
    WriteHeader();
    WriteSetup();
    WriteMethod();
    WriteExperimentInfo();
    WriteNotes();
    if (IsCurrent())
        WriteMachineConditions();
    WriteErrorLog();
}

void TExptReportFrm::WriteHeader()
{
    const auto text = [this](const char *name) { return ExpTable->FieldByName(QLatin1String(name)).AsString(); };
    AddParagraph(QStringLiteral("ZEV Experiment Report"), 14, false, true, true, true);
    // Two different people may be named here. The one who produced the report is the user of the
    // experiment loaded now; the one who conducted the experiment comes from its row.
    AddParagraph(QStringLiteral("Produced by: ") + GetUserName(Experiment ? Experiment->GetUserID() : 0) +
                     QStringLiteral(" on ") + Utility::StampText() + QStringLiteral(" using ZEV version: ") +
                     Utility::GetProductVersion(),
                 10, false, false, false, true);
    AddParagraph(QStringLiteral("Experiment ") + text("ExperimentName") + QStringLiteral(" conducted by ") +
                     GetUserName(ExpTable->FieldByName(DBField::Experiment::UserID).AsInteger()) +
                     QStringLiteral(" on ") + text("ExperimentDate"),
                 10, false, false, false, false);
    AddParagraph(QStringLiteral(" Data path: ") + text("DataPath"), 10, false, false, false, false);
}

void TExptReportFrm::WriteSetup()
{
    AddBlankLines(1);
    AddParagraph(QStringLiteral("Experimental setup"), 12, true, false, true, false);
    AddParagraph(QStringLiteral(" Setup name: ") + SetTable->FieldByName(DBField::Setup::Description).AsString() +
                     QStringLiteral(" created by ") +
                     GetUserName(SetTable->FieldByName(DBField::Setup::UserID).AsInteger()) + QStringLiteral(" on ") +
                     SetTable->FieldByName(DBField::Setup::CreationDate).AsString(),
                 10, false, false, false, false);
    WriteRotor();
    WriteCells();
}

// Uses the rotor type selected through the set-up. WriteNotes later takes its number of holes from
// the same row, so RotTable must keep its filter until then.
void TExptReportFrm::WriteRotor()
{
    const auto f = [this](const char *name) { return RotTable->FieldByName(QLatin1String(name)).AsString(); };
    AddParagraph(QStringLiteral(" Rotor type: ") + f("Type") + QStringLiteral(". A ") +
                     N(RotTable->FieldByName(DBField::RotorTypes::NumberOfHoles).AsInteger()) + QStringLiteral("-Hole ") +
                     f("Material") + QStringLiteral(" rotor with a top speed of ") +
                     N(RotTable->FieldByName(DBField::RotorTypes::TopSpeed).AsInteger()) + QStringLiteral(" rpm."),
                 10, false, false, false, false);
}

void TExptReportFrm::WriteCells()
{
    // The table is not open when the set-up's cells could not be selected; there is nothing to
    // walk then, and the section ends with the rotor.
    if (!CellTable->Active())
        return;
    for (CellTable->First(); !CellTable->Eof(); CellTable->Next()) {
        const int number = CellTable->FieldByName(DBField::Cells::CellNumber).AsInteger();
        const int type = CellTable->FieldByName(DBField::Cells::CellTypeID).AsInteger();
        Filter(CellTypeTable, QStringLiteral("CellTypeID = ") + N(type));
        const auto f = [this](const char *name) { return CellTypeTable->FieldByName(QLatin1String(name)); };
        // Holes are stored from 0 and shown from 1, so stored cell 0 reads "Cell number: 1".
        // Thickness and channel depth are rounded to whole millimetres for the sentence.
        AddParagraph(QStringLiteral("  Cell number: ") + N(number + 1) + QStringLiteral(" is a ") +
                         N(f("NumberOfChannels").AsInteger()) + QStringLiteral(" channel ") + f("Material").AsString() +
                         QLatin1Char(' ') + N(Utility::Round(f("Thickness").AsFloat())) + QStringLiteral(" mm thick ") +
                         f("CellName").AsString() + QStringLiteral(" type with ") +
                         N(Utility::Round(f("ChannelDepth").AsFloat())) +
                         QStringLiteral(" mm deep channels, useable to ") + N(f("MaximumSpeed").AsInteger()) +
                         QStringLiteral(" rpm."),
                     10, false, false, false, false);
        Clear(CellTypeTable);
    }
}

// Describes the stored method, and then the scans per step as far as the run recorded them. It
// reads MetTable and StepTable as SelectExperiment left them, so the text shows the method as it
// is stored now.
void TExptReportFrm::WriteMethod()
{
    const auto b = [this](const char *name) { return MetTable->FieldByName(QLatin1String(name)).AsBoolean(); };
    AddBlankLines(1);
    AddParagraph(QStringLiteral("Experimental method"), 12, true, false, true, false);
    AddParagraph(QStringLiteral(" Method name: ") + MetTable->FieldByName(DBField::Method::MethodName).AsString() +
                     QStringLiteral(" created by: ") +
                     GetUserName(MetTable->FieldByName(DBField::Method::UserID).AsInteger()) + QStringLiteral(" on ") +
                     MetTable->FieldByName(DBField::Method::DateCreated).AsString(),
                 10, false, false, false, false);
    const bool sedVel = b("IsSedimentationVelocity");
    const bool waitForTemp = b("WaitForTemp");
    AddParagraph(QStringLiteral(" This method") + (sedVel ? QStringLiteral(" is ") : QStringLiteral(" is not ")) +
                     QStringLiteral("typically used for sedimentation velocity analysis."),
                 10, false, false, false, false);
    AddParagraph(WaitsText(b("WaitForVacuum"), waitForTemp,
                           MetTable->FieldByName(DBField::Method::WaitAfterTemp).AsInteger()),
                 10, false, false, false, false);
    // The remark is added only where temperature matters to the reader: for a velocity method, or
    // for one that waits for its temperature.
    if (sedVel || waitForTemp)
        AddParagraph(QStringLiteral("  (If the temperatures in the files do not match that called for in the method, "
                                    "the user may have overriden the method.)"),
                     10, false, false, false, false);
    QString systems = QStringLiteral(" The method is designed to work with the following optical systems:");
    if (b("UseAbsorbance"))
        systems += QStringLiteral(" Absorbance ");
    if (b("UseFluorescence"))
        systems += QStringLiteral(" Fluorescence ");
    if (b("UseInterference"))
        systems += QStringLiteral(" Interference ");
    if (b("UseSchlieren"))
        systems += QStringLiteral(" Schlieren ");
    if (b("UseTurbidity"))
        systems += QStringLiteral(" Turbidity ");
    AddParagraph(systems, 10, false, false, false, false);

    if (StepTable->Active()) {
        // What the run took, not what the method asked: a step resumed takes
        // its scans anew after those it took before the pause.
        QMap<int, int> scans;
        // The count is taken once for all steps, before the walk, and the flag tells a run without
        // scans from a run without a log.
        const bool recorded = ScansPerStep(scans);
        int number = 1;
        // The step number is the position in StepTable, counted from 1, and must agree with the
        // step numbers in the run log, which are the keys of the map.
        for (StepTable->First(); !StepTable->Eof(); StepTable->Next(), ++number) {
            const auto i = [this](const char *name) { return StepTable->FieldByName(QLatin1String(name)).AsInteger(); };
            // A step missing from the map gives 0 when a log exists, so a step the run did not
            // reach is reported with 0 scans. Without a log -1 is passed, and StepText falls back
            // to the planned repetitions.
            AddParagraph(StepText(number, i("RotorSpeed"), i("Temperature"), i("Delay"), i("Repetitions"), i("Interval"),
                                  recorded ? scans.value(number) : -1),
                         10, false, false, false, false);
        }
    }
    AddParagraph(b("ShutDownAtEnd")
                     ? QStringLiteral(" The method shuts down the machine when it is completed.")
                     : QStringLiteral(" The machine is left running at the last rotor speed when the method completes."),
                 10, false, false, false, false);
    if (SelectNotes(TNotes::MethodNote)) {
        AddParagraph(QStringLiteral(" Method notes specific to this experiment"), 10, true, false, false, false);
        for (NoteTable->First(); !NoteTable->Eof(); NoteTable->Next())
            AddParagraph(QStringLiteral("  At ") + NoteTable->FieldByName(DBField::ExperimentNotes::TimeStamp).AsString() +
                             QStringLiteral("  ") + NoteTable->FieldByName(DBField::ExperimentNotes::Note).AsString(),
                         10, false, false, false, false);
    } else {
        AddParagraph(QStringLiteral("No method notes were saved for this experiment"), 10, true, false, false, false);
    }
    // Placed after both branches, because SelectNotes leaves its filter on even when it found no
    // notes.
    Clear(NoteTable);
}

// Reports intensity settings, wavelengths and gains. Each lookup reads the number it needs, clears
// its table and passes the number on to the next filter. The wavelengths come from the database
// for a current experiment too; only the gains differ.
void TExptReportFrm::WriteExperimentInfo()
{
    const QString number = N(ReportedNumber);
    const int fluorescence = Definitions ? Definitions->GetSystemInt(QStringLiteral("Fluorescence"))
                                         : TOpticalSystems::Fluorescence;
    AddBlankLines(1);
    AddParagraph(QStringLiteral("Information specific to this experiment"), 12, true, false, true, false);

    Filter(RadTable, QStringLiteral("ExperimentIndex = ") + number + QStringLiteral(" AND DetectorType = ") +
                         N(fluorescence));
    const int increment = RadTable->FieldByName(DBField::ExperimentalRadialIncrement::RadialIncrement).AsInteger();
    Clear(RadTable);
    // The number of revolutions is read from the first averaging row and given once for the whole
    // experiment.
    Filter(AveTable, QStringLiteral("ExperimentIndex = ") + number);
    const int revolutions = AveTable->FieldByName(DBField::ExperimentalAveraging::NumberOfRevolutions).AsInteger();
    Clear(AveTable);
    AddParagraph(QStringLiteral(" Intensity data were acquired at ") + N(increment) +
                     QStringLiteral(" micron intervals for ") + N(revolutions) +
                     QStringLiteral(" rotor revolutions at each radial position."),
                 10, false, false, false, false);

    // The wavelength is reached in three steps: a gain row gives the wavelength index, that row
    // gives the emission and excitation types, and these give the texts. The first gain row speaks
    // for the whole experiment here, while the cells' own gains are listed further down.
    Filter(FloGTable, QStringLiteral("ExperimentID = ") + number);
    const int wavelength = FloGTable->FieldByName(DBField::FloGains::WavelengthIndex).AsInteger();
    Clear(FloGTable);
    Filter(FloWTable, QStringLiteral("FloWavelengthsID = ") + N(wavelength));
    const int em = FloWTable->FieldByName(DBField::FloWavelengths::EmTypeID).AsInteger();
    const int ex = FloWTable->FieldByName(DBField::FloWavelengths::ExTypeID).AsInteger();
    Clear(FloWTable);
    Filter(EmTable, QStringLiteral("EmTypeID = ") + N(em));
    const QString emText = EmTable->FieldByName(DBField::EmTypes::EmString).AsString();
    Clear(EmTable);
    Filter(ExTable, QStringLiteral("ExTypeID = ") + N(ex));
    const QString exText = ExTable->FieldByName(DBField::ExTypes::ExString).AsString();
    Clear(ExTable);
    // A wavelength the tables lack reads "not set", not a blank before "nm".
    const auto nm = [](const QString &text) {
        return text.trimmed().isEmpty() ? QStringLiteral("not set") : text + QStringLiteral(" nm");
    };
    AddParagraph(QStringLiteral(" Gain settings for excitation ") + nm(exText) + QStringLiteral(" and emission ") +
                     nm(emText),
                 10, false, false, false, false);

    // For the loaded experiment the gains come from the optical systems in memory, which also know
    // whether a cell's auto-gain result is still in use. The stored rows below serve older
    // experiments.
    if (IsCurrent()) {
        WriteCurrentGains();
        return;
    }
    if (Filter(FloGTable, QStringLiteral("ExperimentID = ") + number))
        for (FloGTable->First(); !FloGTable->Eof(); FloGTable->Next()) {
            // The stored rows can include holes that the run did not scan; listing their gains
            // would suggest data that do not exist.
            if (!FScannedHoles.contains(FloGTable->FieldByName(DBField::FloGains::CellNumber).AsInteger()))
                continue;
            AddParagraph(QStringLiteral("  Cell ") + N(FloGTable->FieldByName(DBField::FloGains::CellNumber).AsInteger() + 1) +
                             QStringLiteral(" PMT voltage at ") +
                             Pattern0(FloGTable->FieldByName(DBField::FloGains::Voltage).AsInteger() / 4095.0 * 100.0) +
                             QStringLiteral("% and amplifier at ") +
                             N(FloGTable->FieldByName(DBField::FloGains::Gain).AsInteger()) + QStringLiteral("-fold. "),
                         10, false, false, false, false);
        }
    Clear(FloGTable);
}

// Lists the gains in use for the scanned cells of the loaded experiment, and the focus position
// after them. Without rotor data the cell list is empty, but the focus line can still be written.
void TExptReportFrm::WriteCurrentGains()
{
    const int cells = TheRotorData ? TheRotorData->GetNumberOfCells() : 0;
    for (int i = 0; i < cells; ++i) {
        CellData *cell = TheRotorData->GetCell(i);
        const ADSetting *item = OpticalSystems ? OpticalSystems->GetCellSettings(i, TOpticalSystems::Fluorescence)
                                               : nullptr;
        // Both the cell and its settings are needed below, so an index lacking either is passed
        // over without a line.
        if (!cell || !item)
            continue;
        // A cell the run leaves out has no gains in it.
        if (!FScannedHoles.contains(i))
            continue;
        // Voltage and gain must both match for the result to count. With a result of voltage 2000
        // and gain 4, a cell now set to 2100 and 4 is reported with its plain settings, 2100 and
        // 4.
        const ADSetting *result = cell->GetGainResult();
        // A result that is no longer what the cell uses says nothing of this
        // run: the settings in use are reported instead.
        if (result && result->Voltage == item->Voltage && result->Gain == item->Gain)
            AddParagraph(QStringLiteral("  Cell ") + N(i + 1) + QStringLiteral(" used auto-gain logic.") +
                             ChannelGainText(result),
                         10, false, false, false, false);
        else
            AddParagraph(QStringLiteral("  Cell ") + N(i + 1) + QStringLiteral("- Voltage: ") + N(item->Voltage) +
                             QStringLiteral(" ") + QStringLiteral(": PGA: ") + N(item->Gain),
                         10, false, false, false, false);
    }
    // The motors may not be there, for example when a report is made without the instrument; the
    // focus line is then left out.
    const Stepper *focus = SteppingMotors ? SteppingMotors->FloFocus() : nullptr;
    if (focus)
        AddParagraph(QStringLiteral(" Fluorescence objective focus position: ") +
                         GeneralNumber(focus->GetCalibrationPoint()) + QStringLiteral(" microns."),
                     10, false, false, false, false);
}

// Writes the general notes, then those of other types, then one block per hole with its samples
// and notes. NoteTable serves all three in turn, so each part clears it before the next one sets
// its filter.
void TExptReportFrm::WriteNotes()
{
    AddBlankLines(1);
    AddParagraph(QStringLiteral("Notes for this experiment"), 12, true, false, true, false);
    if (SelectNotes(TNotes::GeneralNote)) {
        AddParagraph(QStringLiteral(" General notes"), 10, false, false, false, false);
        for (NoteTable->First(); !NoteTable->Eof(); NoteTable->Next())
            AddParagraph(QStringLiteral("  At ") + NoteTable->FieldByName(DBField::ExperimentNotes::TimeStamp).AsString() +
                             QStringLiteral("  ") + NoteTable->FieldByName(DBField::ExperimentNotes::Note).AsString(),
                         10, false, false, false, false);
    }
    Clear(NoteTable);
    // The count comes from the stored rotor type, not from the live rotor data, so it works the
    // same way for old and current experiments. Without a rotor row there are no hole blocks to
    // write.
    const int holes = RotTable->FieldByName(DBField::RotorTypes::NumberOfHoles).AsInteger();
    // Called outside the hole loop because it sets its own filter on NoteTable and would take away
    // the notes selected for a hole.
    WriteOtherNotes(holes);
    for (int i = 0; i < holes; ++i) {
        // A hole the run left out has no samples in it; its own notes, when
        // it has any, are still the run's.
        const bool scanned = FScannedHoles.contains(i);
        // Leaves the hole's notes selected in NoteTable for the loop further down. What runs in
        // between must not touch that table, which is why WriteSampleInfo uses SampleTable.
        const bool notes = SelectNotes(TNotes::CellNoteType(i));
        if (!scanned && !notes) {
            // This way out skips the clearing at the end of the loop, so the filter is taken off
            // here.
            Clear(NoteTable);
            continue;
        }
        AddParagraph(QStringLiteral("  Cell ") + N(i + 1) + QStringLiteral(" notes"), 10, true, false, false, false);
        if (scanned)
            WriteSampleInfo(i);
        if (notes) {
            for (NoteTable->First(); !NoteTable->Eof(); NoteTable->Next())
                AddParagraph(QStringLiteral("    ") + NoteTable->FieldByName(DBField::ExperimentNotes::TimeStamp).AsString() +
                                 QStringLiteral("  ") + NoteTable->FieldByName(DBField::ExperimentNotes::Note).AsString(),
                             10, false, false, false, false);
        } else {
            AddParagraph(QStringLiteral("     No other notes"), 10, false, false, false, false);
        }
        Clear(NoteTable);
        AddBlankLines(1);
    }
}

// Counts completed scans by step number, from the stored log and then from events still in memory.
// The counts are added to the map, so the caller passes an empty one. The result tells whether the
// experiment has some event on record, of whatever kind; it can be true with an empty map.
bool TExptReportFrm::ScansPerStep(QMap<int, int> &scans)
{
    bool recorded = false;
    if (Filter(LogTable, QStringLiteral("ExperimentNumber = ") + N(ReportedNumber)))
        for (LogTable->First(); !LogTable->Eof(); LogTable->Next()) {
            // Set for every event, not just for scans: a run that started and stopped before its
            // first scan has a log and took 0 scans, which differs from having no log.
            recorded = true;
            if (LogTable->FieldByName(DBField::RunLog::NotesType).AsInteger() == RunEvent::ScanComplete)
                ++scans[LogTable->FieldByName(DBField::RunLog::StepNumber).AsInteger()];
        }
    Clear(LogTable);
    // The events of the current run not yet written.
    if (const TRunLog *log = Experiment ? Experiment->GetRunLog() : nullptr)
        for (int i = 0; i < log->PendingCount(); ++i)
            if (log->ExperimentNumbers.value(i) == ReportedNumber) {
                // The log belongs to the loaded experiment object, and the report may be about
                // another one, so an event counts only when its own number matches.
                recorded = true;
                if (log->EventCodes.value(i) == RunEvent::ScanComplete)
                    ++scans[log->StepNumbers.value(i)];
            }
    return recorded;
}

// Collects the notes that no other section prints, so that a new note type appears in the report
// without a change here.
void TExptReportFrm::WriteOtherNotes(int holes)
{
    // The types the other sections list: the method's, the general ones, and
    // each hole's cell and sample notes.
    const auto listed = [holes](int type) {
        // The upper bounds are exclusive: with 8 holes the types for holes 0 to 7 are listed
        // elsewhere. This relies on the types rising without gaps from hole to hole. With 0 holes
        // both ranges are empty, and cell and sample notes are printed here instead.
        return type == TNotes::MethodNote || type == TNotes::GeneralNote
               || (type >= TNotes::CellNoteType(0) && type < TNotes::CellNoteType(holes))
               || (type >= TNotes::SampleNoteType(0) && type < TNotes::SampleNoteType(holes));
    };
    // Every other note of the experiment (the operator's, the login, the
    // set-up in use, the temperature's), under the name of its type, the
    // types in order and each type's notes in table order.
    QMap<int, QStringList> others;
    // Grouped in one pass over the notes. NoteTable can then be cleared before the type names are
    // looked up, and the map gives the types in rising order.
    if (Filter(NoteTable, QStringLiteral("ExperimentNumber = ") + N(ReportedNumber)))
        for (NoteTable->First(); !NoteTable->Eof(); NoteTable->Next()) {
            const int type = NoteTable->FieldByName(DBField::ExperimentNotes::NoteType).AsInteger();
            if (!listed(type))
                others[type] << QStringLiteral("  At ") +
                                    NoteTable->FieldByName(DBField::ExperimentNotes::TimeStamp).AsString() +
                                    QStringLiteral("  ") +
                                    NoteTable->FieldByName(DBField::ExperimentNotes::Note).AsString();
        }
    Clear(NoteTable);
    for (auto it = others.cbegin(); it != others.cend(); ++it) {
        QString name;
        // A type of 0 or below is not looked up. It gets the heading "Other notes", as does a type
        // without a row or with a blank name.
        if (it.key() > 0 && Filter(NoteTypeTable, QStringLiteral("NoteTypeID = ") + N(it.key())) &&
            !NoteTypeTable->IsEmpty())
            name = NoteTypeTable->FieldByName(DBField::NoteType::NoteType).AsString().trimmed();
        Clear(NoteTypeTable);
        AddParagraph(QLatin1Char(' ') + (name.isEmpty() ? QStringLiteral("Other notes") : name), 10, false, false,
                     false, false);
        for (const QString &line : it.value())
            AddParagraph(line, 10, false, false, false, false);
    }
}

// The loaded experiment gets a sentence per channel built from its components. An older one gets
// its stored sample notes as they were written, with nothing printed when there are none.
void TExptReportFrm::WriteSampleInfo(int cell)
{
    if (IsCurrent()) {
        CurrentSampleInfo(cell);
        return;
    }
    if (Filter(SampleTable, QStringLiteral("ExperimentNumber = ") + N(ReportedNumber) +
                                QStringLiteral(" AND NoteType = ") + N(TNotes::SampleNoteType(cell))))
        for (SampleTable->First(); !SampleTable->Eof(); SampleTable->Next())
            AddParagraph(QStringLiteral("    ") + SampleTable->FieldByName(DBField::ExperimentNotes::Note).AsString(), 10,
                         false, false, false, false);
    Clear(SampleTable);
}

void TExptReportFrm::CurrentSampleInfo(int cell)
{
    CellData *data = TheRotorData ? TheRotorData->GetCell(cell) : nullptr;
    if (!data)
        return;
    // A channel without a sample in the set-up is logged and passed over, so one gap does not cost
    // the other channels their lines.
    for (int c = 0; c < data->GetNumberOfChannels(); ++c) {
        if (!SetupSamples() || !SetupSamples()->Find(cell, c)) {
            AddError(QStringLiteral("ExptReportFrm::CurrentSampleInfo- NULL sample ") + N(cell) +
                     QStringLiteral(" chan: ") + N(c));
            continue;
        }
        // The channel's components as stored for this experiment: the live
        // samples may hold another experiment's (loaded in the samples
        // window, or those of the run before). Nothing stored, no line.
        const Sample stored(nullptr, cell, c, ReportedNumber, Sample::NoComponents);
        const Sample *sample = &stored;
        if (sample->ComponentCount() == 0)
            continue;
        QString line = QStringLiteral("    Channel ") + Utility::CellIndexToLetter(c) + QStringLiteral(": pH ") +
                       GeneralNumber(sample->pH) + QStringLiteral(", ");
        const int count = sample->ComponentCount();
        // Joins the components with commas and puts "and" before the last one when there are at
        // least two: three components read "first, second, and third", a single one has no "and".
        for (int k = 0; k < count; ++k) {
            if (count >= 2 && k == count - 1)
                line += QStringLiteral("and ");
            line += sample->GetConcentration(k) + QLatin1Char(' ') + sample->GetUnits(k) + QLatin1Char(' ') +
                    sample->GetComponentName(k) + QStringLiteral(", ");
            bool ok = false;
            // The factor is kept as text. A blank, something that is not a number, or 0 leaves out
            // the clause on multiplier and expected signal; a factor such as 1.5 is printed as it
            // was typed.
            const double factor = sample->GetFactor(k).trimmed().toDouble(&ok);
            if (ok && factor != 0.0)
                line += QStringLiteral("with a [C] -> signal multiplier of ") + sample->GetFactor(k) +
                        QStringLiteral(" yielding an expected signal of ") + GeneralNumber(sample->GetSignal(k)) +
                        QStringLiteral(", ");
        }
        line[line.size() - 1] = QLatin1Char('.');
        AddParagraph(line, 10, false, false, false, false);
    }
}

// Puts the monitor's charts into the report as one picture. It is reached only for the loaded
// experiment and takes the charts as they look when the report is made. Without a monitor an empty
// image is passed on.
void TExptReportFrm::WriteMachineConditions()
{
    AddBlankLines(1);
    AddBlankLines(2);
    AddParagraph(QStringLiteral("Machine conditions"), 12, true, false, true, false);
    // The charts are drawn straight into one picture: the operator's
    // clipboard stays as it was.
    const QImage charts = FMonitor ? FMonitor->RenderCharts() : QImage();
    // An empty centred paragraph is made for the picture, and the caret goes to the end of the
    // text before the picture is inserted.
    AddParagraph(QString(), 10, false, false, false, true);
    RichEdit1->moveCursor(QTextCursor::End);
    // A picture that cannot be inserted is logged and the report carries on, so the sections after
    // it are still written.
    if (!RichEditOle->InsertBitmap(charts))
        AddError(RichEditOle->LastError());
    AddBlankLines(2);
}

// Lists the logged errors of the reported experiment in table order, for current and older ones
// alike, since it reads the database only. MakeReport calls it last, after the live sections.
void TExptReportFrm::WriteErrorLog()
{
    AddBlankLines(1);
    AddParagraph(QStringLiteral("Error log for this experiment"), 12, true, false, true, false);
    if (Filter(ErrTable, QStringLiteral("ExperimentID = ") + N(ReportedNumber)) && !ErrTable->IsEmpty()) {
        for (ErrTable->First(); !ErrTable->Eof(); ErrTable->Next())
            AddParagraph(QStringLiteral("  ") + ErrTable->FieldByName(DBField::ErrorLog::TimeStamp).AsString() +
                             QStringLiteral("  ") + ErrTable->FieldByName(DBField::ErrorLog::Error).AsString(),
                         10, false, false, false, false);
    } else {
        AddParagraph(QStringLiteral("No errors reported for this experiment"), 10, false, false, false, false);
    }
    Clear(ErrTable);
}

// Prints the stored events of the experiment, and is called from Add1Click, not from MakeReport,
// as the log can be long. It reads the table alone, so pending events must have been written
// before.
void TExptReportFrm::WriteRunLog()
{
    AddBlankLines(1);
    AddParagraph(QStringLiteral("Run log for this experiment"), 12, true, false, true, false);
    if (Filter(LogTable, QStringLiteral("ExperimentNumber = ") + N(ReportedNumber)) && !LogTable->IsEmpty()) {
        for (LogTable->First(); !LogTable->Eof(); LogTable->Next()) {
            // Turns the event's code into its text. The lookup uses its own table and is cleared
            // on each turn, so the walk through LogTable is not disturbed.
            Filter(LogTypeTable, QStringLiteral("NoteTypeIndex = ") +
                                     N(LogTable->FieldByName(DBField::RunLog::NotesType).AsInteger()));
            const QString event = LogTypeTable->FieldByName(DBField::LogNoteTypes::Note).AsString();
            Clear(LogTypeTable);
            const QString stamp = LogTable->FieldByName(DBField::RunLog::TimeStamp).AsString();
            const int step = LogTable->FieldByName(DBField::RunLog::StepNumber).AsInteger();
            // Events of step 1 are printed without a step number, time first; later ones name
            // their step. An event of step 3 reads "Step- 3", then the event, then "at" and the
            // time.
            AddParagraph(step == 1 ? QStringLiteral(" ") + stamp + QStringLiteral("  ") + event
                                   : QStringLiteral(" Step- ") + N(step) + QLatin1Char(' ') + event +
                                         QStringLiteral(" at ") + stamp,
                         10, false, false, false, false);
        }
    } else {
        AddParagraph(QStringLiteral("Run log was not saved for this experiment"), 10, false, false, false, false);
    }
    Clear(LogTable);
}

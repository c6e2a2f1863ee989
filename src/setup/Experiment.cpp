#include "setup/Experiment.h"

#include "core/Clock.h"
#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/ErrorLog.h"
#include "core/Prompt.h"
#include "core/Utility.h"
#include "core/XLStatusBar.h"
#include "core/XLUser.h"
#include "setup/Averaging.h"
#include "core/DbTransaction.h"
#include "setup/RadialIncrements.h"
#include "setup/Rotordata.h"
#include "setup/Samples.h"
#include "setup/Runlog.h"
#include "setup/Xlmethod.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

TExperiment *Experiment = nullptr;

namespace {

const QString KNumber = QStringLiteral("ExperimentNumber");

// A row without a folder, or with a relative one, would put the files in the
// folder the program was started from (or the root): they go under the
// default data folder instead.
QString StoredDataPath(const QString &path)
{
    if (path.trimmed().isEmpty())
        return TExperiment::DefaultDataFolder();
    if (QDir::isRelativePath(path))
        return TExperiment::DefaultDataFolder() + QLatin1Char('/') + path;
    return path;
}

} // namespace

TExperiment::TExperiment(QObject *owner, TAveraging *averaging, TRunLog *runLog)
    : QObject(owner), FAveraging(averaging), FRunLog(runLog)
{
    ExperimentDate = Utility::StampText();
    // Never the folder the program was started from: the default data folder
    // until a row or a run names another.
    DataPath = DefaultDataFolder();
    for (int32_t type : {RadialIncrements::FluorescenceDetector, RadialIncrements::AbsorbanceDetector}) {
        auto *increment = new RadialIncrements(this);
        increment->SetDetectorType(type);
        RadialIncrementList << increment;
    }
    ReadLast();
    // The error log files its rows under the current experiment and saves
    // its report in that experiment's folder (at the close: no one is asked).
    TErrorLog::CurrentExperimentNumber = [] { return Experiment ? Experiment->GetExperimentID() : 0; };
    TErrorLog::ExperimentDataFolder = [] {
        if (!Experiment)
            return QString();
        if (!QFileInfo(Experiment->GetDataPath()).isDir())
            Experiment->VerifyDataPath(false, false);
        return QFileInfo(Experiment->GetDataPath()).isDir() ? Experiment->GetDataPath() : QString();
    };
}

TExperiment::~TExperiment()
{
    qDeleteAll(RadialIncrementList);
    RadialIncrementList.clear();
    if (Experiment == this)
        Experiment = nullptr;
}

RadialIncrements *TExperiment::GetRadialIncrement(int32_t detectorType) const
{
    for (RadialIncrements *r : RadialIncrementList)
        if (r->GetDetectorType() == detectorType)
            return r;
    return nullptr;
}

// Only the current experiment (or one made before there is any) hands its
// method and set-up to the program's objects and reads and writes the
// averaging it was handed; a record made for an export must not change what
// the run in progress uses.
bool TExperiment::IsShared() const
{
    return Experiment == nullptr || Experiment == this;
}

static TAveraging *SharedAveraging(const TExperiment *record)
{
    return record->IsShared() ? record->GetAveraging() : nullptr;
}

bool TExperiment::ReadLast()
{
    bool ok = XLMTables != nullptr;
    if (ok) {
        // The last row alone: the table grows by a row with every start.
        TXLTable *t = XLMTables->Experiments;
        t->Close();
        t->SetFiltered(false);
        ok = t->OpenLast();
        if (ok && !t->IsEmpty()) {
            DataPath = StoredDataPath(t->FieldByName(DBField::Experiment::DataPath).AsString());
            UserID = t->FieldByName(DBField::Experiment::UserID).AsInteger();
            if (IsShared()) {
                if (TheRotorData)
                    TheRotorData->SetSetupID(t->FieldByName(DBField::Experiment::SetupID).AsInteger());
                if (XLMethod)
                    XLMethod->MethodID = t->FieldByName(DBField::Experiment::MethodIndex).AsInteger();
            }
            ExperimentDate = t->FieldByName(DBField::Experiment::ExperimentDate).AsString();
            ExperimentName = t->FieldByName(DBField::Experiment::ExperimentName).AsString();
            ExperimentNumber = t->FieldByName(KNumber).AsInteger();
        }
        t->Close();
    }
    if (!ok)
        AddError(QStringLiteral("Read Experiments table"));
    if (TAveraging *averaging = SharedAveraging(this); averaging && XLMethod) {
        averaging->ReadDefaultDB(XLMethod->MethodID);
        for (RadialIncrements *r : RadialIncrementList)
            r->ReadMethod(XLMethod->MethodID);
    }
    return true;
}

bool TExperiment::ReadExperiment(int32_t number)
{
    if (!XLMTables) {
        AddError(QStringLiteral("Read Experiments table. Experiment number %1").arg(number));
        return true;
    }
    TXLTable *t = XLMTables->Experiments;
    if (t->OpenOn(KNumber, number)) {
        DataPath = StoredDataPath(t->FieldByName(DBField::Experiment::DataPath).AsString());
        UserID = t->FieldByName(DBField::Experiment::UserID).AsInteger();
        ExperimentDate = t->FieldByName(DBField::Experiment::ExperimentDate).AsString();
        ExperimentName = t->FieldByName(DBField::Experiment::ExperimentName).AsString();
        ExperimentNumber = t->FieldByName(KNumber).AsInteger();
        t->Close();
    } else {
        t->Close();
        ReadLast();
    }
    if (TAveraging *averaging = SharedAveraging(this))
        averaging->ReadDB(ExperimentNumber);
    for (RadialIncrements *r : RadialIncrementList)
        r->ReadExperiment(ExperimentNumber);
    return true;
}

void TExperiment::StartForUser()
{
    int32_t last = 0;
    if (XLMTables) {
        TXLTable *t = XLMTables->Experiments;
        t->Close();
        t->SetFilter(QStringLiteral("UserID =%1").arg(UserID));
        t->SetFiltered(true);
        if (t->OpenLast() && !t->IsEmpty()) {
            last = t->FieldByName(KNumber).AsInteger();
            ReadExperiment(last);
        }
        XLMTables->ClearTableFilter(t);
    }
    if (last > 0 && !RunUsed(last)) {
        // A record that no run has used yet (the one a start made before the
        // program was closed) is this run's again: starts do not pile up
        // records that nothing refers to. Only the last row qualifies, which
        // is the one the start-up reads back.
        if (last == LastExperimentNumber()) {
            UpdateRecord(last);
            if (ErrorLog)
                ErrorLog->FileStartUpErrors(ExperimentNumber);
            return;
        }
    } else if (last > 0) {
        // The finished run's folder stays that run's: the next record starts
        // from the user's data folder, and its own run gets a dated folder.
        DataPath = StoredDataPath(UserDataDirectory);
    }
    AppendNew();
}

bool TExperiment::RunUsed(int32_t number) const
{
    // A method start, a scan and a speed request each leave a run-log row,
    // in the table or still in the log's buffer.
    if (FRunLog && FRunLog->ExperimentNumbers.contains(number))
        return true;
    TXLTable *t = XLMTables ? XLMTables->RunLog : nullptr;
    if (!t)
        return true;
    const bool used = t->OpenOn(DBField::RunLog::ExperimentNumber, number) && !t->IsEmpty();
    t->Close();
    return used;
}

int32_t TExperiment::LastExperimentNumber() const
{
    TXLTable *t = XLMTables ? XLMTables->Experiments : nullptr;
    if (!t)
        return 0;
    t->Close();
    t->SetFiltered(false);
    const int32_t last = t->OpenLast() && !t->IsEmpty() ? t->FieldByName(KNumber).AsInteger() : 0;
    t->Close();
    return last;
}

bool TExperiment::WriteFields(bool append)
{
    TXLTable *t = XLMTables->Experiments;
    // The field holds 255 characters; a longer path is stored cut, and said so.
    if (DataPath.size() > 255)
        AddError(QStringLiteral("Experiment: the data path is longer than the table holds and is stored cut: ") + DataPath);
    auto f = [t](const char *name) { return t->FieldByName(QString::fromLatin1(name)); };
    const bool ok = (append ? t->Append() : t->Edit()) && f("DataPath").SetAsString(DataPath)
                    && f("UserID").SetAsInteger(UserID) && f("ExperimentName").SetAsString(ExperimentName)
                    && f("ExperimentDate").SetAsString(ExperimentDate)
                    && f("MethodIndex").SetAsInteger(XLMethod ? XLMethod->MethodID : 0)
                    && f("SetupID").SetAsInteger(TheRotorData ? TheRotorData->GetSetupID() : 0) && t->Post();
    if (!ok)
        t->Cancel();
    return ok;
}

bool TExperiment::WriteSettings()
{
    bool ok = true;
    if (TAveraging *averaging = SharedAveraging(this))
        ok = averaging->WriteDB(ExperimentNumber);
    for (RadialIncrements *r : RadialIncrementList)
        ok = r->WriteExperiment(ExperimentNumber) && ok;
    if (!ok)
        AddError(QStringLiteral("Experiment: Writing radial increments for Experiment: %1").arg(ExperimentNumber));
    return ok;
}

bool TExperiment::AppendNew()
{
    ExperimentDate = Utility::StampText();
    bool ok = XLMTables != nullptr;
    if (ok) {
        TXLTable *t = XLMTables->Experiments;
        t->Close();
        t->SetFiltered(false);
        ok = t->Open() && WriteFields(true);
        if (ok)
            ExperimentNumber = t->FieldByName(KNumber).AsInteger();
        t->Close();
    }
    if (!ok) {
        AddError(QStringLiteral("Appending to experiments table"));
        return false;
    }
    // The first experiment of the program's life is the start-up's.
    if (ErrorLog)
        ErrorLog->FileStartUpErrors(ExperimentNumber);
    ok = WriteSettings();
    // The record a run takes carries the set-up's gains, as one made before
    // the set-up is read gets them from that read.
    if (IsShared() && TheRotorData && TheRotorData->Loaded)
        ok = TheRotorData->WriteGains(ExperimentNumber) && ok;
    // And the samples in its cells, which stay there for the next run.
    if (Samples *samples = IsShared() ? SetupSamples() : nullptr)
        samples->CarryToCurrentExperiment();
    return ok;
}

bool TExperiment::UpdateRecord(int32_t number)
{
    ExperimentDate = Utility::StampText();
    if (!XLMTables) {
        AddError(QStringLiteral("Editing experiments table record %1").arg(number));
        return false;
    }
    TXLTable *t = XLMTables->Experiments;
    if (!t->OpenOn(KNumber, number)) {
        t->Close();
        return AppendNew();
    }
    const bool ok = WriteFields(false);
    t->Close();
    if (!ok) {
        AddError(QStringLiteral("Editing experiments table record %1").arg(number));
        return false;
    }
    ExperimentNumber = number;
    return WriteSettings();
}

QString TExperiment::DefaultDataFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (base.isEmpty())
        base = QDir::homePath();
    return base + QStringLiteral("/ZEV Data");
}

QString TExperiment::FolderOrDefault(const QString &folder)
{
    if (!folder.trimmed().isEmpty() && QFileInfo(folder).isDir())
        return folder;
    const QString fallback = DefaultDataFolder();
    QDir().mkpath(fallback);
    return fallback;
}

QString TExperiment::CurrentDataFolder()
{
    return FolderOrDefault(Experiment ? Experiment->GetDataPath() : QString());
}

void TExperiment::SetUserDataDirectory()
{
    UserDataDirectory = XLUser ? XLUser->LastDataPath : QString();
}

void TExperiment::SetCurrentUser()
{
    if (XLUser)
        UserID = XLUser->UserID;
    SetUserDataDirectory();
}

void TExperiment::SetDateFolder()
{
    DateFolder = QLocale::c().toString(TClock::Current().Now().date(), QStringLiteral("MMddyy"));
}

void TExperiment::SetTimeFolder()
{
    TimeFolder = QLocale::c().toString(TClock::Current().Now().time(), QStringLiteral("HHmmss"));
}

void TExperiment::ResetDataFolders()
{
    SetUserDataDirectory();
    SetDateFolder();
    SetTimeFolder();
}

void TExperiment::ComposeDataPath()
{
    // A user without a folder would put the data under the file-system root.
    if (UserDataDirectory.trimmed().isEmpty())
        UserDataDirectory = DefaultDataFolder();
    DataPath = UserDataDirectory + QLatin1Char('/') + DateFolder + QLatin1Char('/') + TimeFolder;
}

bool TExperiment::MakeFolder(const QString &path) const
{
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    return !info.exists() && QDir().mkpath(path);
}

void TExperiment::ReportInvalidPath()
{
    TPrompt::Current().Message(TPrompt::Warning, QStringLiteral("Select new file output path"),
                               QStringLiteral("File output path: ") + DataPath + QStringLiteral(" is invalid. Select new path."),
                               QMessageBox::Ok);
}

void TExperiment::VerifyDataPath(bool keep, bool ask)
{
    if (keep)
        return;
    SetDateFolder();
    SetTimeFolder();
    ComposeDataPath();
    if (!MakeFolder(DataPath)) {
        if (!ask)
            return;
        ReportInvalidPath();
        SelectDataPath();
        return;
    }
    // The row names the folder of the run from its start on.
    if (ExperimentNumber > 0)
        UpdateRecord(ExperimentNumber);
}

bool TExperiment::CheckDataPath()
{
    if (QFileInfo(DataPath).isDir()) {
        UpdateRecord(ExperimentNumber);
        return true;
    }
    ResetDataFolders();
    ComposeDataPath();
    if (XLUser && XLUser->AccessID >= TXLUser::UserAccount) {
        if (!MakeFolder(DataPath)) {
            ReportInvalidPath();
            SelectDataPath();
        } else {
            // The report goes into this folder: the row names it.
            UpdateRecord(ExperimentNumber);
        }
        return true;
    }
    ResetDataFolders();
    ComposeDataPath();
    if (!MakeFolder(DataPath))
        AddError(QStringLiteral("Experiment: the data folder ") + DataPath + QStringLiteral(" could not be made"));
    UpdateRecord(ExperimentNumber);
    return true;
}

void TExperiment::SelectDataPath()
{
    const QString chosen = TPrompt::Current().ExistingDirectory(nullptr, QStringLiteral("Select new file output path"),
                                                                FolderOrDefault(UserDataDirectory));
    if (chosen.isEmpty())
        return;
    UserDataDirectory = chosen;
    SetDateFolder();
    SetTimeFolder();
    ComposeDataPath();
    if (!MakeFolder(DataPath))
        AddError(QStringLiteral("Experiment: the data folder ") + DataPath + QStringLiteral(" could not be made"));
    UpdateRecord(ExperimentNumber);
}

void TExperiment::SetStatusLine(TXLStatusBar *line)
{
    FStatusLine = line;
}

bool TExperiment::DeleteRecords(const QString &table, const QString &keyField, int32_t number)
{
    if (FStatusLine)
        FStatusLine->SetText(QStringLiteral("Removing experimental records from: ") + table);
    return XLMTables && XLMTables->DeleteWhere(table, keyField, number);
}

bool TExperiment::RemoveAllRecords(int32_t number)
{
    TDbTransaction transaction;
    const bool ok = DeleteRecords(QStringLiteral("FloGains"), QStringLiteral("ExperimentID"), number)
                    && DeleteRecords(QStringLiteral("AbsGains"), QStringLiteral("ExperimentID"), number)
                    && DeleteRecords(QStringLiteral("ExperimentalAveraging"), QStringLiteral("ExperimentIndex"), number)
                    && DeleteRecords(QStringLiteral("ExperimentalRadialIncrement"), QStringLiteral("ExperimentIndex"), number)
                    && DeleteRecords(QStringLiteral("Experiment"), KNumber, number);
    if (XLMTables)
        XLMTables->Experiments->Close();
    return ok && transaction.Commit();
}

int32_t TExperiment::ReadField(int32_t number, const QString &field, const QString &failure)
{
    if (!XLMTables) {
        AddError(failure.arg(number));
        return 0;
    }
    TXLTable *t = XLMTables->Experiments;
    int32_t value = 0;
    if (t->OpenOn(KNumber, number))
        value = t->FieldByName(field).AsInteger();
    t->Close();
    return value;
}

int32_t TExperiment::ReadSetupID(int32_t number)
{
    return ReadField(number, QStringLiteral("SetupID"), QStringLiteral("Reading SetupID for experiment: %1"));
}

int32_t TExperiment::ReadMethodIndex(int32_t number)
{
    return ReadField(number, QStringLiteral("MethodIndex"), QStringLiteral("Reading MethodIndex for experiment: %1"));
}

void TExperiment::WriteXML(QStringList &lines)
{
    // This experiment's own values, read without adding rows for what is
    // missing: an export writes nothing to the database.
    TAveraging averaging;
    averaging.Peek(false, ExperimentNumber);
    QList<int32_t> increments;
    for (int32_t type : {RadialIncrements::FluorescenceDetector, RadialIncrements::AbsorbanceDetector}) {
        RadialIncrements increment;
        increment.SetDetectorType(type);
        if (!increment.Peek(false, ExperimentNumber))
            if (const RadialIncrements *own = GetRadialIncrement(type); own && this == Experiment)
                increment.SetIncrement(own->GetIncrement());
        increments << increment.GetIncrement();
    }
    const int32_t methodIndex = ReadMethodIndex(ExperimentNumber);
    const int32_t setupId = ReadSetupID(ExperimentNumber);
    TXLMethod method;
    method.MethodID = methodIndex;
    // A method deleted since keeps its number and no more; no row is made for it.
    method.ReadDB(methodIndex, false);

    lines << QStringLiteral("<Experiment>");
    lines << Utility::XMLIntElement(QStringLiteral("ExperimentID"), ExperimentNumber);
    lines << Utility::XMLStringElement(QStringLiteral("Date"), ExperimentDate);
    lines << Utility::XMLStringElement(QStringLiteral("Experimenter"), XLUser ? XLUser->GetUserName(UserID) : QString());
    lines << Utility::XMLStringElement(QStringLiteral("ExperimentName"), ExperimentName);
    lines << Utility::XMLStringElement(QStringLiteral("DataPath"), DataPath);
    lines << Utility::XMLStringElement(QStringLiteral("UserDataDirectory"), UserDataDirectory);
    lines << Utility::XMLIntElement(QStringLiteral("Averaging"), averaging.NumberOfRevolutions);
    lines << Utility::XMLIntElement(QStringLiteral("FluorescenceRadialIncrement"), increments.value(0));
    lines << Utility::XMLIntElement(QStringLiteral("AbsorbanceRadialIncrement"), increments.value(1));
    {
        RotorData setup;
        setup.SetStatusLine(FStatusLine);
        setup.ReadSetup(setupId);
        setup.WriteXML(lines);
    }
    method.WriteXML(lines);
    lines << QStringLiteral("</Experiment>");
}

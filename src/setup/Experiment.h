#pragma once
#include "core/RunState.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>

class RadialIncrements;
class TAveraging;
class TRunLog;
class TXLStatusBar;

// The record of one experiment (a row of table Experiment): who runs it,
// its name, the method and rotor set-up it uses (taken from XLMethod and the
// rotor set-up when the row is written), and the folder for its files. Its
// ExperimentNumber files the rows of every per-experiment table. Where the
// run stands is run control's (TRunState), not the record's.
//
// Every run of a method gets a data folder of its own:
// UserDataDirectory/mmddyy/hhmmss, made with all missing parents.
class TExperiment : public QObject
{
    Q_OBJECT
public:
    // averaging: the program's revolutions averaged, which the current
    // experiment reads and writes; runLog: the run log, whose buffered events
    // tell a run that used a row. A record made for an export is handed none.
    explicit TExperiment(QObject *owner = nullptr, TAveraging *averaging = nullptr, TRunLog *runLog = nullptr);
    ~TExperiment() override;

    // The status line that removing a record and reading an exported set-up
    // are told on (the program's, by its services); none: nothing is told.
    void SetStatusLine(TXLStatusBar *line);

    QString ExperimentName = QStringLiteral("Unnamed");
    QString ExperimentDate;
    int32_t ExperimentNumber = 0;
    int32_t UserID = 0;
    QString DataPath;
    QString UserDataDirectory;
    QString DateFolder;
    QString TimeFolder;
    // Owned: fluorescence (detector type 2) first, then absorbance (1).
    QList<RadialIncrements *> RadialIncrementList;

    QString GetName() const { return ExperimentName; }
    void SetName(const QString &name) { ExperimentName = name; }
    int32_t GetUserID() const { return UserID; }
    void SetUserID(int32_t id) { UserID = id; }
    int32_t GetExperimentID() const { return ExperimentNumber; }
    QString GetDataPath() const { return DataPath; }
    void SetDataPath(const QString &path) { DataPath = path; }
    // The row of the run that ended last; run control sets it when the end
    // of a protocol makes the next row.
    int32_t FinishedExperimentID = 0;
    // The experiment a note written now belongs to: while the end of a run
    // stands (done, nothing started since), that run's, else the current.
    int32_t NoteExperimentID(const TRunFlags &run) const
    {
        return run.ExperimentDone && !run.ExperimentStarted && FinishedExperimentID > 0 ? FinishedExperimentID
                                                                                        : ExperimentNumber;
    }
    // The revolutions averaged it was handed; nullptr when none.
    TAveraging *GetAveraging() const { return FAveraging; }
    // The run log it was handed; nullptr when none.
    TRunLog *GetRunLog() const { return FRunLog; }
    // The increment object of detector type 1 or 2; nullptr for another type.
    RadialIncrements *GetRadialIncrement(int32_t detectorType) const;

    // Reads: true (failures are logged).
    bool ReadLast();
    // One row; the last row when the number has none.
    bool ReadExperiment(int32_t number);
    // The row for the next run, inheriting the user's last experiment: a new
    // one, or the user's last when no run has used it yet.
    void StartForUser();
    // Writes: false when the row could not be stored (logged).
    bool AppendNew();
    bool UpdateRecord(int32_t number);

    void SetUserDataDirectory();
    // After a login, or the switch to the administrator when no login is
    // required: the experiment belongs to the current user and takes the
    // user's data folder.
    void SetCurrentUser();
    void SetDateFolder();
    void SetTimeFolder();
    void ResetDataFolders();
    void ComposeDataPath();
    // At a method start (keep false): a new dated folder, made with its
    // parents and stored in the row. keep true changes nothing. A folder
    // that can't be made asks for another, unless ask is false (a save made
    // by the close, when no one may be there).
    void VerifyDataPath(bool keep, bool ask = true);
    bool CheckDataPath();
    void SelectDataPath();
    // The folder used when the user has none: "ZEV Data" in the documents
    // folder (the home folder when there is none).
    static QString DefaultDataFolder();
    // Where file dialogs start: the folder when it exists, else the default
    // data folder, made when missing.
    static QString FolderOrDefault(const QString &folder);
    // The same for the current experiment's data folder.
    static QString CurrentDataFolder();

    bool DeleteRecords(const QString &table, const QString &keyField, int32_t number);
    // The experiment's rows of FloGains, AbsGains, ExperimentalAveraging,
    // ExperimentalRadialIncrement and Experiment, all or none. Notes, run log
    // and error log stay.
    bool RemoveAllRecords(int32_t number);
    int32_t ReadSetupID(int32_t number);
    int32_t ReadMethodIndex(int32_t number);

    void WriteXML(QStringList &lines);

    // Whether this is the program's current experiment (or the one being
    // made before there is any): only that one hands its method and set-up to
    // the program and reads and writes the averaging it was handed.
    bool IsShared() const;

private:
    TAveraging *FAveraging = nullptr;
    TRunLog *FRunLog = nullptr;
    // Whether a run has used the row (left run-log rows under it).
    bool RunUsed(int32_t number) const;
    int32_t LastExperimentNumber() const;
    int32_t ReadField(int32_t number, const QString &field, const QString &failure);
    bool WriteFields(bool append);
    bool WriteSettings();
    bool MakeFolder(const QString &path) const;
    void ReportInvalidPath();

    QPointer<TXLStatusBar> FStatusLine;
};

extern TExperiment *Experiment;

// The revolutions averaged of the current experiment; nullptr without one.
inline TAveraging *CurrentAveraging()
{
    return Experiment ? Experiment->GetAveraging() : nullptr;
}

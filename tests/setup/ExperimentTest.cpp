/*
 * Takes experiments through their life against a test database: started for a user, given a dated
 * data folder, exported as XML and deleted. StartForUser gives the experiment its row, and
 * VerifyDataPath(false) makes the folder and records it in that row. A RunLog row marks an
 * experiment as used, which decides whether the next start may take the same number again. Objects
 * also find each other through shared pointers such as Experiment and XLUser, so these are set
 * before a start and cleared in TearDown.
 */
#include "SetupFixture.h"
#include "core/ErrorLog.h"
#include "core/Prompt.h"
#include "core/XLUser.h"
#include "setup/Averaging.h"
#include "setup/Experiment.h"
#include "setup/RadialIncrements.h"
#include "setup/Xlmethod.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

namespace {

class ExperimentTest : public SetupTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first and the base TearDown last, so that the objects made here
        // live entirely within the lifetime of the base fixture.
        SetupTest::SetUp();
        // This moment is the source of the expected folder names 020124 (month, day, year) and
        // 090507, and of the stored date. Its single digits show that the parts are padded with
        // zeros.
        Clock.Clock = TVirtualClock(QDateTime(QDate(2024, 2, 1), QTime(9, 5, 7)));
        User = std::make_unique<TXLUser>();
        User->LastDataPath = Dir.filePath("users/ann");
        User->AccessID = TXLUser::UserAccount;
        XLUser = User.get();
        Method = std::make_unique<TXLMethod>();
        XLMethod = Method.get();
        TheAveraging = std::make_unique<TAveraging>();
        Averaging = TheAveraging.get();
        Rotor->SetSetupID(4);
    }
    void TearDown() override
    {
        // Experiment points at a local of the test body, which is already destroyed when TearDown
        // runs, so it is cleared before anything can follow it. The other pointers are cleared
        // before the objects they point at are deleted.
        Experiment = nullptr;
        Averaging = nullptr;
        XLMethod = nullptr;
        XLUser = nullptr;
        TheAveraging.reset();
        Method.reset();
        User.reset();
        SetupTest::TearDown();
    }
    // What a run leaves under its experiment: a row of the run log.
    void RunUnder(int number) { Exec("INSERT INTO RunLog (ExperimentNumber, StepNumber) VALUES (?, 1)", {number}); }
    QVariant Row(const QString &field, int number)
    {
        // The column name is put into the text because SQL cannot bind a name as a parameter; the
        // number is bound. The field must therefore be a plain column name.
        return Value(QStringLiteral("SELECT %1 FROM Experiment WHERE ExperimentNumber = ?").arg(field), {number});
    }

    std::unique_ptr<TXLUser> User;
    std::unique_ptr<TXLMethod> Method;
    std::unique_ptr<TAveraging> TheAveraging;
    // The program's averaging, which each experiment of the test is handed.
    TAveraging *Averaging = nullptr;
};

} // namespace

TEST_F(ExperimentTest, TheFirstExperimentTakesTheErrorsLoggedBeforeIt)
{
    TErrorLog log;
    ErrorLog = &log;
    TExperiment e(nullptr, Averaging);
    Experiment = &e;
    // No experiment has started yet, so the error cannot carry a number. StartForUser has to file
    // it under the new experiment afterwards.
    AddError("Board scan: no board found");
    e.StartForUser();
    const QString filedUnder = "SELECT ExperimentID FROM ErrorLog WHERE Error = 'Board scan: no board found'";
    EXPECT_EQ(Value(filedUnder).toInt(), e.GetExperimentID());
    const int first = e.GetExperimentID();
    // Without a run in the log the next StartForUser would take the same row again, and the number
    // would not grow.
    RunUnder(first);
    e.StartForUser(); // the next experiment, at the end of a run
    EXPECT_GT(e.GetExperimentID(), first);
    EXPECT_EQ(Value(filedUnder).toInt(), first);
    ErrorLog = nullptr;
}

TEST_F(ExperimentTest, FirstStartAppendsARowFromTheDefaults)
{
    TExperiment e(nullptr, Averaging);
    Experiment = &e;
    EXPECT_EQ(e.GetExperimentID(), 0);
    EXPECT_EQ(e.GetName(), "Unnamed");
    // The default data folder, never the folder the program was started from.
    EXPECT_EQ(e.GetDataPath(), TExperiment::DefaultDataFolder());
    EXPECT_TRUE(e.GetDataPath().endsWith("/ZEV Data"));
    EXPECT_NE(e.GetDataPath(), QDir::currentPath());
    // The argument is a detector type and not a list index: type 2 stands at position 0 and type 1
    // at position 1. An unknown type such as 3 gives null.
    EXPECT_EQ(e.GetRadialIncrement(2), e.RadialIncrementList[0]);
    EXPECT_EQ(e.GetRadialIncrement(1), e.RadialIncrementList[1]);
    EXPECT_EQ(e.GetRadialIncrement(3), nullptr);
    // Method 6, user 7 and the fixture's set-up 4 are different numbers, so a column filled from
    // the wrong source shows.
    Method->MethodID = 6;
    e.SetUserID(7);
    e.StartForUser();
    const int n = e.GetExperimentID();
    EXPECT_GT(n, 0);
    EXPECT_EQ(Row("ExperimentName", n).toString(), "Unnamed");
    EXPECT_EQ(Row("MethodIndex", n).toInt(), 6);
    EXPECT_EQ(Row("SetupID", n).toInt(), 4);
    EXPECT_EQ(Row("UserID", n).toInt(), 7);
    EXPECT_EQ(Row("ExperimentDate", n).toString(), "2024-02-01 09:05:07");
    EXPECT_EQ(Value("SELECT NumberOfRevolutions FROM ExperimentalAveraging WHERE ExperimentIndex = ?", {n}).toInt(), 5);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ExperimentalRadialIncrement WHERE ExperimentIndex = ?", {n}), 2);
    EXPECT_EQ(TErrorLog::CurrentExperimentNumber(), n);
}

// A row without a folder, or with a relative one, reads as a folder under the
// default data folder.
TEST_F(ExperimentTest, ARowsEmptyOrRelativeFolderIsUnderTheDefaultOne)
{
    const struct {
        const char *Stored;
        QString Read;
    } cases[] = {{"", TExperiment::DefaultDataFolder()},
                 {"old/run", TExperiment::DefaultDataFolder() + "/old/run"},
                 {"/data/run", "/data/run"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Stored);
        Exec("INSERT INTO Experiment (ExperimentName, DataPath, MethodIndex, SetupID, UserID, ExperimentDate) "
             "VALUES ('Run', ?, 1, 1, 1, '2026-01-01 10:00:00')",
             {QString::fromLatin1(c.Stored)});
        // The constructor reads the last row of the table, so each pass sees the row it has just
        // inserted and not those of the passes before.
        TExperiment e(nullptr, Averaging);
        EXPECT_EQ(e.GetDataPath(), c.Read);
    }
}

TEST_F(ExperimentTest, ANewRunInheritsTheUsersLastExperiment)
{
    TExperiment e(nullptr, Averaging);
    Experiment = &e;
    e.SetUserID(7);
    e.SetName("Ann's & <run>");
    Averaging->NumberOfRevolutions = 8;
    e.GetRadialIncrement(2)->SetIncrement(35);
    e.StartForUser();
    const int first = e.GetExperimentID();
    // Another user's later experiment is not inherited.
    e.SetUserID(8);
    e.SetName("Bob");
    Averaging->NumberOfRevolutions = 3;
    e.GetRadialIncrement(2)->SetIncrement(50);
    e.StartForUser();

    e.SetUserID(7);
    // Memory still holds the other user's 3 revolutions and increment of 50. This start must fetch
    // 8 and 35 back from the last row of user 7.
    e.StartForUser();
    const int third = e.GetExperimentID();
    // The other user's row lies in between, so a later number than first + 1 is expected, although
    // no run was logged under the first.
    EXPECT_GT(third, first + 1);
    EXPECT_EQ(e.GetName(), "Ann's & <run>");
    EXPECT_EQ(Row("ExperimentName", third).toString(), "Ann's & <run>");
    EXPECT_EQ(Averaging->NumberOfRevolutions, 8);
    EXPECT_EQ(Value("SELECT RadialIncrement FROM ExperimentalRadialIncrement WHERE ExperimentIndex = ? AND DetectorType = 2", {third}).toInt(), 35);

    TExperiment last(nullptr, Averaging); // reads the last row
    EXPECT_EQ(last.GetExperimentID(), third);
    EXPECT_EQ(Rotor->GetSetupID(), 4);
}

TEST_F(ExperimentTest, EachMethodStartGetsADatedFolderMadeWithItsParents)
{
    TExperiment e(nullptr, Averaging);
    Experiment = &e;
    e.StartForUser();
    e.SetUserDataDirectory();
    // With true the call leaves folders alone: no date folder is named and nothing is made on
    // disk. A method start passes false, as below.
    e.VerifyDataPath(true);
    EXPECT_TRUE(e.DateFolder.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Dir.filePath("users")));

    e.VerifyDataPath(false);
    EXPECT_EQ(e.DateFolder, "020124");
    EXPECT_EQ(e.TimeFolder, "090507");
    const QString path = Dir.filePath("users/ann/020124/090507");
    EXPECT_EQ(e.GetDataPath(), path);
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(Row("DataPath", e.GetExperimentID()).toString(), path); // the row names the run's folder

    // A second start in the same second reuses the folder; later ones get their own.
    e.VerifyDataPath(false);
    EXPECT_EQ(e.GetDataPath(), path);
    // 14 hours and one minute in milliseconds: 09:05:07 becomes 23:06:07. The day stays the same,
    // so only the time folder changes, and it counts 24 hours.
    Clock.Clock.Advance((14 * 3600 + 60) * 1000);
    e.VerifyDataPath(false);
    EXPECT_EQ(e.GetDataPath(), Dir.filePath("users/ann/020124/230607"));
    EXPECT_TRUE(QFileInfo(e.GetDataPath()).isDir());
    EXPECT_EQ(TErrorLog::ExperimentDataFolder(), e.GetDataPath());
}

TEST_F(ExperimentTest, AFolderThatCannotBeMadeAsksForAnother)
{
    // An ordinary file stands where the user's folder should be. No directory can be made beneath
    // a file, so the failure does not depend on access rights.
    QFile blocker(Dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    User->LastDataPath = Dir.filePath("file");
    TExperiment e(nullptr, Averaging);
    Experiment = &e;
    e.StartForUser();
    e.SetUserDataDirectory();
    TScriptedPromptScope prompt;
    // This answers the folder dialog. The dated part is added below the new choice again, which
    // gives chosen/020124/090507.
    prompt.Prompt.FileAnswers << Dir.filePath("chosen");
    e.VerifyDataPath(false);
    ASSERT_EQ(prompt.Prompt.Messages.size(), 1);
    EXPECT_EQ(prompt.Prompt.Messages[0].title, "Select new file output path");
    EXPECT_EQ(prompt.Prompt.Messages[0].text, "File output path: " + Dir.filePath("file/020124/090507") + " is invalid. Select new path.");
    EXPECT_EQ(e.UserDataDirectory, Dir.filePath("chosen"));
    EXPECT_TRUE(QFileInfo(Dir.filePath("chosen/020124/090507")).isDir());
    EXPECT_EQ(Row("DataPath", e.GetExperimentID()).toString(), Dir.filePath("chosen/020124/090507"));

    // The error log's save at the close asks no one: no folder, no box.
    ASSERT_TRUE(QDir().rename(Dir.filePath("chosen"), Dir.filePath("gone")));
    // Both ways to a folder are now closed: the recorded one was renamed away, and the user's is
    // the plain file again. The lookup has to answer with an empty string, and the message count
    // stays at the 1 from before.
    e.UserDataDirectory = Dir.filePath("file");
    EXPECT_EQ(TErrorLog::ExperimentDataFolder(), QString());
    EXPECT_EQ(prompt.Prompt.Messages.size(), 1);
    EXPECT_EQ(prompt.Prompt.StartPaths.size(), 1); // no second folder dialog
}

TEST_F(ExperimentTest, TheOutputPathDialogStartsInTheDataFolder)
{
    TExperiment e(nullptr, Averaging);
    Experiment = &e;
    TScriptedPromptScope prompt;
    // A user without a folder of his own: the default data folder, made when first needed.
    const QString fallback = TExperiment::DefaultDataFolder();
    // The default folder is removed at the end only if it was not there before, because
    // removeRecursively takes whatever else it holds.
    const bool existed = QFileInfo(fallback).isDir();
    for (const QString &none : {QString(), Dir.filePath("users/missing")}) {
        e.UserDataDirectory = none;
        e.SelectDataPath(); // cancelled: nothing changes
        // takeFirst also empties the list, so each check sees the start path of its own dialog.
        EXPECT_EQ(prompt.Prompt.StartPaths.takeFirst(), fallback);
        EXPECT_TRUE(QFileInfo(fallback).isDir());
        EXPECT_EQ(e.UserDataDirectory, none);
    }
    ASSERT_TRUE(QDir().mkpath(Dir.filePath("users/ann")));
    e.UserDataDirectory = Dir.filePath("users/ann");
    e.SelectDataPath();
    EXPECT_EQ(prompt.Prompt.StartPaths.takeFirst(), Dir.filePath("users/ann"));
    if (!existed)
        QDir(fallback).removeRecursively();
}

// The user's last row is the one inherited; a row that no run used is taken
// again rather than followed by another, and a used one's folder stays its run's.
TEST_F(ExperimentTest, TheNextRunTakesTheUsersLastRowOrOneNoRunUsed)
{
    TExperiment e(nullptr, Averaging);
    Experiment = &e;
    e.SetUserID(7);
    e.SetCurrentUser();
    e.StartForUser();
    const int first = e.GetExperimentID();
    e.SetName("first run");
    e.VerifyDataPath(false);
    RunUnder(first);
    e.StartForUser();
    const int second = e.GetExperimentID();
    EXPECT_GT(second, first);
    e.SetName("second run");
    // One second more gives the second run the time folder 090508. Within the same second it would
    // share 090507 with the first run.
    Clock.Clock.Advance(1000);
    e.VerifyDataPath(false);
    const QString secondFolder = e.GetDataPath();
    RunUnder(second);

    e.StartForUser();
    const int third = e.GetExperimentID();
    EXPECT_GT(third, second);
    EXPECT_EQ(e.GetName(), "second run");
    EXPECT_NE(e.GetDataPath(), secondFolder);
    // The new row goes back to the user's base folder. The dated folder stays with the second run,
    // whose data it names.
    EXPECT_EQ(Row("DataPath", third).toString(), Dir.filePath("users/ann"));

    // Starts with no run between them.
    for (int start = 0; start < 3; ++start) {
        // Nothing is logged under the third row, so repeated starts keep its number and the table
        // stays at three rows.
        e.StartForUser();
        EXPECT_EQ(e.GetExperimentID(), third);
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Experiment"), 3);
}

TEST_F(ExperimentTest, TheNextRunBelongsToTheUserNowLoggedIn)
{
    // A fresh machine: no row yet, so nothing gives the experiment a user.
    TExperiment e(nullptr, Averaging);
    Experiment = &e;
    User->UserID = 3;
    e.SetCurrentUser();
    EXPECT_EQ(e.UserDataDirectory, Dir.filePath("users/ann"));
    e.StartForUser();
    EXPECT_EQ(Row("UserID", e.GetExperimentID()).toInt(), 3);

    // Another login: the next run is that user's, with that user's folder.
    User->UserID = 5;
    User->LastDataPath = Dir.filePath("users/bob");
    // SetCurrentUser takes the number and folder over from XLUser, so it is called after each
    // change of login and before the start that writes the row.
    e.SetCurrentUser();
    e.StartForUser();
    EXPECT_EQ(Row("UserID", e.GetExperimentID()).toInt(), 5);
    EXPECT_EQ(e.UserDataDirectory, Dir.filePath("users/bob"));
}

TEST_F(ExperimentTest, AUserWithoutAFolderGetsTheDefaultOne)
{
    // A folder name of blanks counts as none. The setters below fill the base, date and time parts
    // first, because ComposeDataPath joins them.
    User->LastDataPath = " ";
    TExperiment e(nullptr, Averaging);
    e.SetUserDataDirectory();
    e.SetDateFolder();
    e.SetTimeFolder();
    e.ComposeDataPath();
    EXPECT_EQ(e.GetDataPath(), TExperiment::DefaultDataFolder() + "/020124/090507");
    EXPECT_NE(e.GetDataPath().left(1), "/" + e.DateFolder.left(1));
}

TEST_F(ExperimentTest, RemovingAnExperimentKeepsItsNotesAndLogs)
{
    TExperiment e(nullptr, Averaging);
    Experiment = &e;
    e.StartForUser();
    const int n = e.GetExperimentID();
    Notes->AddNote("kept", TNotes::GeneralNote);
    // The note has to be written after StartForUser, while n is the current number under which it
    // is filed.
    Notes->WriteDB();
    Exec("INSERT INTO FloGains (ExperimentID, CellNumber) VALUES (?, 0)", {n});
    Exec("INSERT INTO RunLog (ExperimentNumber, StepNumber) VALUES (?, 1)", {n});
    EXPECT_TRUE(e.RemoveAllRecords(n));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Experiment WHERE ExperimentNumber = ?", {n}), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FloGains WHERE ExperimentID = ?", {n}), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ExperimentalAveraging WHERE ExperimentIndex = ?", {n}), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ExperimentalRadialIncrement WHERE ExperimentIndex = ?", {n}), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ExperimentNotes WHERE ExperimentNumber = ?", {n}), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM RunLog WHERE ExperimentNumber = ?", {n}), 1);
}

TEST_F(ExperimentTest, TheDatabaseModuleDeletesEveryRowOfAnExperiment)
{
    TExperiment e(nullptr, Averaging);
    Experiment = &e;
    e.StartForUser();
    const int old = e.GetExperimentID();
    Notes->AddNote("gone", TNotes::GeneralNote);
    Notes->WriteDB();
    RunUnder(old);
    e.StartForUser();
    // Unlike RemoveAllRecords above, this call takes the notes too. The experiment started after
    // the old one must keep its row and its two increments, one for each detector type.
    EXPECT_TRUE(Db->DeleteExperiment(old));
    for (const char *sql : {"SELECT COUNT(*) FROM Experiment WHERE ExperimentNumber = ?",
                            "SELECT COUNT(*) FROM ExperimentNotes WHERE ExperimentNumber = ?",
                            "SELECT COUNT(*) FROM ExperimentalAveraging WHERE ExperimentIndex = ?",
                            "SELECT COUNT(*) FROM ExperimentalRadialIncrement WHERE ExperimentIndex = ?"})
        EXPECT_EQ(Count(sql, {old}), 0) << sql;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Experiment WHERE ExperimentNumber = ?", {e.GetExperimentID()}), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ExperimentalRadialIncrement WHERE ExperimentIndex = ?", {e.GetExperimentID()}), 2);
}

TEST_F(ExperimentTest, XmlOfAnOlderExperimentHoldsItsOwnValuesAndWritesNothing)
{
    Exec("UPDATE User SET UserName = ? WHERE UserID = 1", {QString("Ann & \"Bo\"")});
    // The names carry &, angle brackets and quotation marks on purpose. Written into the XML
    // unescaped, they would make setContent fail or the texts come back changed.
    Method->MethodName = "M<1> & \"two\"";
    ASSERT_TRUE(Method->WriteDB());
    TExperiment e(nullptr, Averaging);
    Experiment = &e;
    e.SetUserID(1);
    e.SetName("Old <one> & \"quoted\"");
    Averaging->NumberOfRevolutions = 9;
    e.GetRadialIncrement(2)->SetIncrement(45);
    e.GetRadialIncrement(1)->SetIncrement(15);
    e.StartForUser();
    const int old = e.GetExperimentID();
    RunUnder(old);
    e.StartForUser();
    e.SetName("Current");
    Averaging->NumberOfRevolutions = 4;
    e.GetRadialIncrement(2)->SetIncrement(25);
    ASSERT_TRUE(e.UpdateRecord(e.GetExperimentID()));

    // From here on neither the method nor the rotor in memory matches the old experiment. An
    // export that used them instead of the old row would show set-up 8 rather than 4.
    Method->MethodID = 77;
    Rotor->SetSetupID(8);
    // This experiment is handed no averaging object, so reading the old values into it must leave
    // the fixture's at 4 revolutions while the XML shows 9.
    TExperiment exported;
    exported.ReadExperiment(old);
    // The current run's averaging, method and set-up are untouched.
    EXPECT_EQ(Averaging->NumberOfRevolutions, 4);
    EXPECT_EQ(Method->MethodID, 77);
    EXPECT_EQ(Rotor->GetSetupID(), 8);
    const QString all = "SELECT (SELECT COUNT(*) FROM ExperimentalAveraging) + (SELECT COUNT(*) FROM DefaultAveraging)"
                        " + (SELECT COUNT(*) FROM Method) + (SELECT COUNT(*) FROM ExperimentalRadialIncrement)"
                        " + (SELECT COUNT(*) FROM FloGains) + (SELECT COUNT(*) FROM Setup)";
    // One total over six tables is taken before and after the export, so a row added to one of
    // them by WriteXML changes the figure.
    const int rows = Count(all);
    QStringList lines;
    exported.WriteXML(lines);
    EXPECT_EQ(rows, Count(all));

    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(lines.join("\n")));
    const QDomElement root = doc.documentElement();
    EXPECT_EQ(root.tagName(), "Experiment");
    EXPECT_EQ(root.firstChildElement("ExperimentID").text().toInt(), old);
    EXPECT_EQ(root.firstChildElement("ExperimentName").text(), "Old <one> & \"quoted\"");
    EXPECT_EQ(root.firstChildElement("Experimenter").text(), "Ann & \"Bo\"");
    EXPECT_EQ(root.firstChildElement("Averaging").text(), "9");
    EXPECT_EQ(root.firstChildElement("FluorescenceRadialIncrement").text(), "45");
    EXPECT_EQ(root.firstChildElement("AbsorbanceRadialIncrement").text(), "15");
    EXPECT_EQ(root.firstChildElement("Setup").firstChildElement("SetupID").text(), "4");
    EXPECT_EQ(root.firstChildElement("Method").firstChildElement("MethodName").text(), "M<1> & \"two\"");
    EXPECT_EQ(lines.last(), "</Experiment>");
}

TEST_F(ExperimentTest, BeforeTheReportAMissingFolderIsMadeAgainAndRecorded)
{
    TExperiment e(nullptr, Averaging);
    Experiment = &e;
    e.StartForUser();
    e.SetDataPath(Dir.filePath("gone"));
    for (int level : {TXLUser::UserAccount, TXLUser::OperatorAccount}) {
        User->AccessID = level;
        Clock.Clock.Advance(1000);
        EXPECT_TRUE(e.CheckDataPath());
        EXPECT_TRUE(QFileInfo(e.GetDataPath()).isDir()) << level;
        EXPECT_EQ(Row("DataPath", e.GetExperimentID()).toString(), e.GetDataPath()) << level;
        // The missing folder is put back so that the next pass, and the operator check after the
        // loop, start without a folder on disk.
        e.SetDataPath(Dir.filePath("gone"));
    }
    // An operator's folder that can't be made is logged, not asked about.
    QFile blocker(Dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    User->LastDataPath = Dir.filePath("file");
    TScriptedPromptScope prompt;
    // AccessID is still OperatorAccount from the last pass of the loop.
    e.CheckDataPath();
    EXPECT_TRUE(prompt.Prompt.Messages.isEmpty());
    EXPECT_FALSE(Log.Matching("could not be made").isEmpty());
}

// The experiment windows: information, wizard, deletion, the list.
#include "MethodWindowsFixture.h"

#include "core/Login.h"
#include "setup/DeleteExpFrm.h"
#include "setup/ExpEdFrm.h"
#include "setup/ExpWizard.h"
#include "setup/ListExperiments.h"
#include "setup/Methoddb2.h"
#include "setup/ViewRelationships.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

namespace {

class ExperimentWindows : public MethodWindowsTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first, as XLUser, XLMethod and Experiment are used right after it.
        // Method A has one step and Method B two, which lets Steps->Count tell them apart later.
        // Method A is loaded before AppendNew, so the current run's row names it.
        MethodWindowsTest::SetUp();
        XLUser->AccessID = TXLUser::UserAccount;
        MethodA = AddMethod(QStringLiteral("Method A"), {{20, 3000, 0, 0, 1}});
        MethodB = AddMethod(QStringLiteral("Method B"), {{20, 9000, 0, 0, 2}, {20, 9000, 0, 0, 2}});
        XLMethod->ReadDB(MethodA, false);
        Experiment->ExperimentNumber = 0;
        Experiment->SetName(QStringLiteral("Current run"));
        ASSERT_TRUE(Experiment->AppendNew());
    }
    static void Touch(const QString &path)
    {
        // ASSERT_TRUE leaves the function with a bare return, so Touch has to return void. A
        // failure ends Touch alone and the test goes on. The parent folder must exist, since
        // opening a file does not make it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    int MethodA = 0, MethodB = 0;
};

TEST_F(ExperimentWindows, FolderButtonNeedsAUserAccount)
{
    for (int level : {0, 1, 2, 3}) {
        XLUser->AccessID = level;
        // The window is made anew after AccessID is set, so the button's state belongs to that
        // level: off for 0 and 1, on for 2 and 3.
        TExpEdFrm e;
        EXPECT_EQ(e.PathBtn->isEnabled(), level >= 2) << level;
    }
}

TEST_F(ExperimentWindows, InformationIsStoredAtOkAndTheFolderSurvivesTheNextStart)
{
    const QString chosen = Dir.filePath(QStringLiteral("Chosen"));
    ASSERT_TRUE(QDir().mkpath(chosen));
    {
        TExpEdFrm e;
        EXPECT_EQ(e.TitleEd->text(), QStringLiteral("Current run"));
        EXPECT_EQ(e.MethodTxt->text(), QStringLiteral("Method A"));
        // The scripted answer takes the place of the folder dialog. After reject neither the
        // folder nor the title may have reached Experiment, so the window has to hold its changes
        // back until OK.
        Prompt.Prompt.FileAnswers = {chosen};
        e.PathBtnClick();
        e.TitleEd->setText(QStringLiteral("Not kept"));
        e.reject();
    }
    EXPECT_EQ(Experiment->GetName(), QStringLiteral("Current run"));
    EXPECT_NE(Experiment->GetDataPath(), chosen);

    TExpEdFrm e;
    Prompt.Prompt.FileAnswers = {chosen};
    e.PathBtnClick();
    EXPECT_EQ(e.DataPathTxt->text(), chosen);
    e.TitleEd->setText(QStringLiteral("Titration"));
    e.OKBtnClick();
    EXPECT_EQ(e.result(), QDialog::Accepted);
    const int number = Experiment->GetExperimentID();
    EXPECT_EQ(Experiment->GetDataPath(), chosen);
    EXPECT_EQ(Value("SELECT DataPath FROM Experiment WHERE ExperimentNumber = ?", {number}).toString(), chosen);
    EXPECT_EQ(Value("SELECT ExperimentName FROM Experiment WHERE ExperimentNumber = ?", {number}).toString(), QStringLiteral("Titration"));
    // The chosen folder is only the base; a method start adds its dated folders below it. The
    // slash in the comparison makes sure that the path lies inside the chosen folder and is not a
    // neighbour with a longer name.
    Experiment->VerifyDataPath(false); // the next method start
    EXPECT_TRUE(Experiment->GetDataPath().startsWith(chosen + QLatin1Char('/'))) << Experiment->GetDataPath().toStdString();
}

TEST_F(ExperimentWindows, MethodChosenInTheInformationWindowCountsOnlyWithOk)
{
    // The hook works the method window as a user would, where the real dialog would wait for
    // input. It rejects any other dialog, and its return value stands for the dialog's result.
    Prompt.Prompt.OnExec = [this](QDialog *d) {
        auto *editor = qobject_cast<TMetDB2Frm *>(d);
        if (!editor)
            return int(QDialog::Rejected);
        editor->show();
        editor->MetCBChange(editor->MetCB->findData(MethodB));
        editor->OKBtnClick();
        return editor->result();
    };
    {
        TExpEdFrm e;
        e.MethodBtnClick();
        EXPECT_EQ(e.MethodTxt->text(), QStringLiteral("Method B"));
        e.reject();
    }
    // The method window was closed with OK but the information window around it with Cancel, and
    // the outer one decides: Method A is still in use.
    EXPECT_EQ(XLMethod->MethodID, MethodA);
    TExpEdFrm e;
    e.MethodBtnClick();
    e.OKBtnClick();
    EXPECT_EQ(XLMethod->MethodID, MethodB);
    // Method B has two steps and Method A one, so the count shows that the steps were loaded along
    // with the method's number.
    EXPECT_EQ(Steps->Count, 2);
    EXPECT_EQ(Value("SELECT MethodIndex FROM Experiment WHERE ExperimentNumber = ?", {Experiment->GetExperimentID()}).toInt(), MethodB);
}

TEST_F(ExperimentWindows, CancelPutsBackTheScanningOfANewMethodChosenInIt)
{
    // 7 and 33 differ from the 5 and 20 expected after New, so the two states cannot be mistaken
    // for each other.
    SetExperimentScanning(7, 33);
    Prompt.Prompt.OnExec = [](QDialog *d) {
        auto *editor = qobject_cast<TMetDB2Frm *>(d);
        if (!editor)
            return int(QDialog::Rejected);
        editor->show();
        editor->NewBtnClick();
        editor->OKBtnClick();
        return editor->result();
    };
    TExpEdFrm e;
    e.MethodBtnClick();
    // OK in the inner window takes effect at once, while the outer window is still open. Cancel in
    // the outer one therefore has to restore the earlier values and not merely drop its own
    // entries.
    ExpectExperimentScanning(5, 20, "after New and OK in the method window");
    e.reject();
    ExpectExperimentScanning(7, 33, "after Cancel");
    EXPECT_EQ(XLMethod->MethodID, MethodA);
    EXPECT_EQ(Value("SELECT MethodIndex FROM Experiment WHERE ExperimentNumber = ?", {Experiment->GetExperimentID()}).toInt(),
              MethodA);
}

TEST_F(ExperimentWindows, WizardStepsAndTheirFlags)
{
    // Picks the rotor and cells windows out of the list, so that the check of a full pass does not
    // depend on the other windows it opens.
    auto opened = [this] {
        QStringList windows = Prompt.Prompt.Executed.filter(QStringLiteral("RotorFrm")) + Prompt.Prompt.Executed.filter(QStringLiteral("SelectCells"));
        return windows;
    };
    {
        TExpWizard w;
        EXPECT_EQ(w.InstructionsTxt->text(), TExpWizard::IdleText());
        // The step is set by hand, so Next goes straight from the method to the cells. That is the
        // last step, where only going back is possible, and only its window is opened.
        w.Step = TExpWizard::MethodStep;
        w.NextBtnClick();
        EXPECT_EQ(Prompt.Prompt.Executed, QStringList{"SelectCells"});
        EXPECT_EQ(w.Step, TExpWizard::CellsStep);
        EXPECT_FALSE(w.NextBtn->isEnabled());
        EXPECT_TRUE(w.PrevBtn->isEnabled());

        // Going back from here reaches the login, the first step, so Prev goes off and Next on.
        // The login step is also run on arrival, as the message checked below shows.
        w.Step = TExpWizard::ExperimentStep;
        w.PrevBtnClick();
        EXPECT_EQ(w.Step, TExpWizard::LoginStep);
        EXPECT_FALSE(w.PrevBtn->isEnabled());
        EXPECT_TRUE(w.NextBtn->isEnabled());
        // No login and none required: the last user's settings, with a message.
        EXPECT_EQ(Prompt.Prompt.Messages.last().text, QStringLiteral("Program will use last user settings"));
        // The boxes only show the flags.
        w.StepCBs[TExpWizard::RotorStep]->click();
        EXPECT_FALSE(w.StepCBs[TExpWizard::RotorStep]->isChecked());
    }
    {
        // The list still holds the cells window from the block above, so it is emptied before the
        // windows of a whole pass are compared.
        Prompt.Prompt.Executed.clear();
        TExpWizard w;
        w.WizardBtnClick();
        // A whole pass opens each of these two once and ends with the wizard back at the login
        // step.
        EXPECT_EQ(opened(), (QStringList{"RotorFrm", "SelectCells"}));
        EXPECT_EQ(w.Step, TExpWizard::LoginStep);
    }
    {
        // A login that is required and fails closes the wizard.
        Options->LoginRequired = true;
        Prompt.Prompt.Executed.clear();
        TExpWizard w;
        w.show();
        w.WizardBtnClick();
        EXPECT_EQ(w.result(), QDialog::Rejected);
        // The pass stops at the failed login: no later window is opened, and the step is not
        // marked as done.
        EXPECT_EQ(Prompt.Prompt.Executed, QStringList{"Login"});
        EXPECT_FALSE(w.Done[TExpWizard::LoginStep]);
        Options->LoginRequired = false;
    }
}

// A step is ticked when its window was confirmed, and the method only when
// one was chosen: the experiment information confirmed without choosing one
// leaves it unticked.
TEST_F(ExperimentWindows, TheWizardTicksOnlyWhatWasDone)
{
    // The hook holds both flags by reference, so changing them between calls of RunStep makes the
    // same hook cancel or confirm, with or without choosing a method.
    bool confirm = false;
    bool chooseMethod = false;
    Prompt.Prompt.OnExec = [&](QDialog *d) {
        if (auto *login = qobject_cast<TLogin *>(d)) {
            login->UserID = XLUser->UserID;
            // The login window reports with result codes of its own, so it is handled apart from
            // the dialogs that answer with Accepted or Rejected.
            login->setResult(confirm ? TLogin::ResultOK : TLogin::ResultCancel);
            return login->result();
        }
        if (!confirm)
            return int(QDialog::Rejected);
        if (auto *info = qobject_cast<TExpEdFrm *>(d)) {
            if (chooseMethod)
                info->MethodBtnClick();
            info->OKBtnClick();
            return info->result();
        }
        return int(QDialog::Accepted);
    };
    // The names are looked up by step number, so they must stand in step order, with the login at
    // 0.
    const char *const steps[] = {"login", "experiment information", "rotor", "method", "cells"};
    for (int step = TExpWizard::LoginStep; step <= TExpWizard::CellsStep; ++step) {
        // A new wizard for each step starts with nothing ticked. Only then can the inner loop tell
        // that this step ticked no other box.
        TExpWizard w;
        confirm = false;
        w.RunStep(step);
        EXPECT_FALSE(w.Done[step]) << steps[step] << " cancelled";
        EXPECT_FALSE(w.StepCBs[step]->isChecked()) << steps[step] << " cancelled";
        confirm = true;
        w.RunStep(step);
        EXPECT_TRUE(w.StepCBs[step]->isChecked()) << steps[step] << " confirmed";
        confirm = false;
        w.RunStep(step); // cancelled again: what was done stays ticked
        EXPECT_TRUE(w.StepCBs[step]->isChecked()) << steps[step] << " cancelled after";
        for (int other = TExpWizard::LoginStep; other <= TExpWizard::CellsStep; ++other) {
            if (other != step) {
                EXPECT_FALSE(w.StepCBs[other]->isChecked()) << steps[step] << " ticked " << steps[other];
            }
        }
    }
    // A method chosen in the information window and confirmed there counts.
    TExpWizard w;
    confirm = true;
    chooseMethod = true;
    // This time one step ticks two boxes, since the method is chosen inside the information window
    // before its OK.
    w.RunStep(TExpWizard::ExperimentStep);
    EXPECT_TRUE(w.StepCBs[TExpWizard::ExperimentStep]->isChecked());
    EXPECT_TRUE(w.StepCBs[TExpWizard::MethodStep]->isChecked());
}

class DeleteExperiments : public ExperimentWindows
{
protected:
    int RowOf(const TDeleteExpFrm &w, int number)
    {
        // Column 2 of the grid holds the experiment number. The result -1 means that the number is
        // not listed, which is expected after a deletion.
        for (int r = 0; r < w.ExpGrid->rowCount(); ++r)
            if (w.ExpGrid->item(r, 2)->text().toInt() == number)
                return r;
        return -1;
    }
    int Experiments(int number) { return Count("SELECT count(*) FROM Experiment WHERE ExperimentNumber = ?", {number}); }
};

// The records go after the question; then the files chosen in "Delete Files",
// which starts in the data folder, and the folder once empty. Files the dialog
// was led to elsewhere stay, and are reported with those that could not go.
TEST_F(DeleteExperiments, TheChosenFilesOfTheDataFolderGoAfterAsking)
{
    const QString folder = Dir.filePath(QStringLiteral("data/010226/101500"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QDir in(folder);
    for (const char *name : {"A00001.FI2", "B00002.FI3", "Report.rtf", "notes.txt"})
        Touch(in.filePath(QString::fromLatin1(name)));
    const QString outside = Dir.filePath(QStringLiteral("precious.FI1"));
    Touch(outside);
    const int older = AddExperimentRow(MethodA, folder);
    Exec("INSERT INTO ExperimentNotes (ExperimentNumber, NoteType, Note, TimeStamp) VALUES (?, 7, 'n', 't')", {older});

    TDeleteExpFrm w;
    EXPECT_EQ(RowOf(w, older), 0); // newest first
    w.ExpGrid->setCurrentCell(RowOf(w, older), 0);
    Prompt.Prompt.Answers = {QMessageBox::No};
    w.DeleteBtnClick();
    EXPECT_EQ(Experiments(older), 1);
    EXPECT_EQ(Prompt.Prompt.Messages.last().defaultButton, QMessageBox::No); // a hurried Return keeps it
    EXPECT_TRUE(Prompt.Prompt.StartPaths.isEmpty()); // no file dialog
    EXPECT_EQ(in.entryList(QDir::Files).size(), 4);

    Prompt.Prompt.Answers = {QMessageBox::Yes};
    // The chosen files arrive as one string with a line break between the paths. The first two lie
    // in the data folder and are removed, gone.FI1 does not exist, and the last lies outside the
    // folder. The report has to name the latter two.
    Prompt.Prompt.FileAnswers = {QStringList{in.filePath("A00001.FI2"), in.filePath("notes.txt"), in.filePath("gone.FI1"), outside}.join('\n')};
    w.DeleteBtnClick();
    EXPECT_EQ(Experiments(older), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM ExperimentNotes WHERE ExperimentNumber = ?", {older}), 0);
    ASSERT_EQ(Prompt.Prompt.StartPaths.size(), 1);
    // The temporary directory may be reached through a symbolic link, so the expected path is the
    // canonical one.
    EXPECT_EQ(QDir::cleanPath(Prompt.Prompt.StartPaths[0]), QFileInfo(folder).canonicalFilePath());
    EXPECT_EQ(in.entryList(QDir::Files), (QStringList{"B00002.FI3", "Report.rtf"}));
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(in.exists()); // not empty
    const QString report = Prompt.Prompt.Messages.last().text;
    EXPECT_TRUE(report.contains(QStringLiteral("could not be removed: gone.FI1"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("precious.FI1"))) << report.toStdString();
    EXPECT_EQ(RowOf(w, older), -1);
}

TEST_F(DeleteExperiments, TheCurrentExperimentAndSharedFoldersAreKept)
{
    const QString folder = Dir.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(folder));
    Touch(QDir(folder).filePath(QStringLiteral("A00001.FI1")));
    const int first = AddExperimentRow(MethodA, folder);
    AddExperimentRow(MethodA, folder);
    const int emptyRun = AddExperimentRow(MethodA, Dir.filePath(QStringLiteral("empty")));
    ASSERT_TRUE(QDir().mkpath(Dir.filePath(QStringLiteral("empty"))));

    TDeleteExpFrm w;
    // Deleting the experiment in use is refused without a question or a message, and its row
    // stays.
    w.ExpGrid->setCurrentCell(RowOf(w, Experiment->GetExperimentID()), 0);
    w.DeleteBtnClick();
    EXPECT_EQ(Experiments(Experiment->GetExperimentID()), 1);
    EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty());

    // The row added after this one names the same folder. The record may go, but the folder and
    // its file still belong to the other experiment.
    w.ExpGrid->setCurrentCell(RowOf(w, first), 0);
    w.DeleteBtnClick();
    EXPECT_EQ(Experiments(first), 0);
    EXPECT_TRUE(Prompt.Prompt.Messages.last().text.contains(QStringLiteral("Another experiment")));
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("A00001.FI1"))));

    EXPECT_TRUE(Prompt.Prompt.StartPaths.isEmpty()); // no file dialog for a shared folder

    // An empty data folder goes with its experiment, the file dialog cancelled.
    w.ExpGrid->setCurrentCell(RowOf(w, emptyRun), 0);
    w.DeleteBtnClick();
    // The count covers this dialog only, as the two deletions before it opened none.
    EXPECT_EQ(Prompt.Prompt.StartPaths.size(), 1);
    EXPECT_FALSE(QDir(Dir.filePath(QStringLiteral("empty"))).exists());
}

TEST_F(ExperimentWindows, PreviousExperimentsInNumberOrderWithTheirMethod)
{
    const int older = AddExperimentRow(MethodB);
    // The order must come from the experiment number, so the form of this date text may not move
    // the row: it stays second, below the current run with its lower number.
    Exec("UPDATE Experiment SET ExperimentDate = '9/9/2025' WHERE ExperimentNumber = ?", {older});
    TListExperiments list;
    ASSERT_EQ(list.ExpGrid->rowCount(), 2);
    // The number first: rows of one name and second differ only there.
    EXPECT_EQ(list.ExpGrid->item(0, 0)->text(), QString::number(Experiment->GetExperimentID()));
    EXPECT_EQ(list.ExpGrid->item(0, 1)->text(), QStringLiteral("Current run"));
    EXPECT_EQ(list.MethodTxt->text(), QStringLiteral("Method A"));
    list.ExpGridClick(1);
    EXPECT_EQ(list.MethodTxt->text(), QStringLiteral("Method B"));

}

TEST_F(ExperimentWindows, RelationshipsShowTheGroupsAndFourFlatPictureButtons)
{
    TViewRelationships view;
    view.show();
    // The groups are looked up by object name and not by title, so renaming one of the objects in
    // the window breaks this check.
    for (const char *group : {"Experiment", "Method", "Setup", "Methodsteps", "Logging"})
        EXPECT_NE(view.findChild<QGroupBox *>(QString::fromLatin1(group)), nullptr) << group;
    const QList<QToolButton *> buttons = view.findChildren<QToolButton *>();
    ASSERT_EQ(buttons.size(), 4);
    for (QToolButton *b : buttons) {
        EXPECT_TRUE(b->autoRaise());
        EXPECT_FALSE(b->icon().isNull());
        b->click(); // does nothing
    }
    EXPECT_TRUE(view.isVisible());
    EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty());
}

} // namespace

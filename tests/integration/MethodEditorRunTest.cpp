// A method made from nothing in the method editor, then run to its end in
// testing mode under the virtual clock.
#include "MethodRunFixture.h"

#include "core/XLUser.h"
#include "run/MenuWindows.h"
#include "setup/ExpEdFrm.h"
#include "setup/NotesForm.h"
#include "setup/Methoddb2.h"
#include "setup/ScanPeriod.h"
#include "setup/Xlmethod.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>

namespace {

TEST_F(MethodRun, AMethodMadeInTheEditorRunsToItsEnd)
{
    ASSERT_TRUE(StartUp());
    XLUser->AccessID = TXLUser::UserAccount;
    QString name;
    Prompt.Prompt.OnExec = [&](QDialog *d) {
        // Step 2: two scans, through the scan dialog.
        if (auto *scans = qobject_cast<TScanPeriod *>(d)) {
            scans->Value = 2;
            return int(QDialog::Accepted);
        }
        auto *editor = qobject_cast<TMetDB2Frm *>(d);
        if (!editor)
            return int(QDialog::Rejected);
        editor->show();
        editor->NewBtnClick();
        EXPECT_EQ(editor->Look, TMetDB2Frm::FullEditLook);
        editor->MetCB->setEditText(QStringLiteral("Made in the editor"));
        editor->Changed = true;
        editor->SedVelCB->click(); // off: no forced wait for the temperature
        editor->WaitForTempCB->click();
        editor->StopCentrifugeCB->setChecked(true);
        editor->AppendStepBtnClick();
        editor->StepGridClick(2, TMetDB2Frm::DurationColumn);
        EXPECT_EQ(editor->StepGrid->rowCount(), 2);
        if (editor->StepGrid->rowCount() == 2) {
            EXPECT_EQ(editor->StepGrid->item(1, TMetDB2Frm::DurationColumn)->text(), QStringLiteral("2"));
        }
        editor->OKBtnClick(); // asks to save the steps: yes
        name = editor->MetCB->currentText();
        return editor->result();
    };
    ASSERT_TRUE(RunMethodEditor(Parent()));
    ScriptPrompt();
    Watch->ApplyMethodSettings();
    EXPECT_EQ(name, QStringLiteral("Made in the editor"));
    EXPECT_EQ(XLMethod->MethodName, name);
    EXPECT_FALSE(XLMethod->WaitForTemp);
    ASSERT_EQ(Steps->Count, 2);
    EXPECT_EQ(Steps->Repetitions, (QList<int32_t>{1, 2}));
    const int experiment = Experiment->GetExperimentID();
    QSqlQuery q(Db->Mdb());
    q.prepare("SELECT MethodIndex FROM Experiment WHERE ExperimentNumber = ?");
    q.addBindValue(experiment);
    ASSERT_TRUE(q.exec() && q.next());
    EXPECT_EQ(q.value(0).toInt(), XLMethod->MethodID);

    Run->Commands().StartBtnClick();
    ASSERT_TRUE(Run->State.ExperimentStarted);
    const QString data = Experiment->GetDataPath();
    ASSERT_TRUE(Pump.RunUntil([this] { return Banner() == QLatin1String("** Protocol Complete **"); }, 2 * 3600 * 1000));
    EXPECT_TRUE(Run->State.ExperimentDone);
    Notes->WriteDB();
    const QStringList notes = NoteTexts(experiment);
    EXPECT_TRUE(notes.contains(QStringLiteral("Using method: Made in the editor"))) << notes.join(" | ").toStdString();
    EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [](const QString &n) { return n.startsWith(QLatin1String("Protocol done")); }));
    // Three scans of the shipped calibration cell's four channels and the two sample cells.
    EXPECT_EQ(QDir(data).entryList({QStringLiteral("*.FI*")}, QDir::Files).size(), 18);

    // A note typed while the end stands belongs to the run that ended, not
    // to the next experiment's row.
    ASSERT_NE(Experiment->GetExperimentID(), experiment);
    Prompt.Prompt.OnExec = [](QDialog *d) {
        auto *form = qobject_cast<TNotesForm *>(d);
        if (!form)
            return int(QDialog::Rejected);
        form->NoteEdit->setText(QStringLiteral("Pellet seen after the run"));
        form->OKBtnClick();
        return form->result();
    };
    RegisterAllMenuWindows();
    const TMenuOpen addNote = FindMenuWindow(QStringLiteral("Addnote1"));
    ASSERT_TRUE(addNote);
    addNote(Parent());
    EXPECT_TRUE(NoteTexts(experiment).contains(QStringLiteral("Pellet seen after the run")));
    EXPECT_FALSE(NoteTexts(Experiment->GetExperimentID()).contains(QStringLiteral("Pellet seen after the run")));
}

// A method made in the method window and then given up, by the method
// window's own Cancel or by Cancel in "Experiment information" after its OK:
// the method and its steps are the old ones again, and so is the run.
TEST_F(MethodRun, ACancelledNewMethodLeavesTheOldMethodToRun)
{
    Exec("UPDATE Steps SET RotorSpeed = 5000 WHERE MethodID = 1");
    ASSERT_TRUE(StartUp());
    ASSERT_EQ(Steps->GetRotorSpeed(0), 5000);
    XLUser->AccessID = TXLUser::UserAccount;
    bool okInMethodWindow = false;
    Prompt.Prompt.OnExec = [&](QDialog *d) {
        if (auto *editor = qobject_cast<TMetDB2Frm *>(d)) {
            editor->show();
            editor->NewBtnClick();
            EXPECT_NE(XLMethod->MethodID, 1);
            if (okInMethodWindow)
                editor->OKBtnClick();
            else
                editor->CancelBtn->click();
            return editor->result();
        }
        if (auto *info = qobject_cast<TExpEdFrm *>(d)) {
            info->MethodBtnClick();
            EXPECT_NE(info->MethodID, 1);
            info->CancelBtn->click();
            return info->result();
        }
        return int(QDialog::Rejected);
    };
    auto expectOldMethod = [] {
        EXPECT_EQ(XLMethod->MethodID, 1);
        EXPECT_EQ(XLMethod->MethodName, QStringLiteral("Two steps"));
        ASSERT_EQ(Steps->Count, 2);
        EXPECT_EQ(Steps->GetRotorSpeed(0), 5000);
    };
    // The method button and "Experimental setup...", as their handlers hand them to run control.
    Run->SetupChanges().ChooseMethod();
    expectOldMethod();
    okInMethodWindow = true;
    ASSERT_TRUE(OpenThrough(&TSetupChanges::EditExperiment, "Experimentalsetup1"));
    expectOldMethod();

    ScriptPrompt();
    DriveFrames.clear();
    Run->Commands().StartBtnClick();
    ASSERT_TRUE(Run->State.ExperimentStarted);
    // The speed field of the drive's settings frames.
    QList<QByteArray> speeds;
    ASSERT_TRUE(Pump.RunUntil([&] {
        speeds.clear();
        for (const QByteArray &f : DriveFrames)
            if (f.mid(1, 2) == "SS")
                speeds << f.mid(3, 3);
        return !speeds.isEmpty();
    }, 600000));
    EXPECT_EQ(speeds, QList<QByteArray>(speeds.size(), "050"));
}

} // namespace

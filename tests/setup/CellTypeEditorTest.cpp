/*
 * Drives the cell type editor as an operator would and compares its fields, the record being
 * edited and the stored rows. A typed value passes three stages: the field checks its limits on
 * losing focus, the fields of the tab go into a channel of the record at a tab change or a save,
 * and the save writes the record to the database. Answers to questions and file dialogs are set in
 * Prompt before the action that asks for them. New, copy, delete, import and export are checked
 * too, with cases that must change nothing.
 */
#include "RecordsFixture.h"
#include "core/FieldMessage.h"
#include "setup/Celldata.h"
#include "setup/Channeldata.h"
#include "setup/Createnewcell.h"
#include "setup/Emailform.h"

#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QXmlStreamReader>

class CellTypeEditorTest : public RecordsTest
{
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        // Types 5 and 7 lie below the seeded 9 and 10, so the first type made in a test gets 11.
        AddCellType(5, "Velocity", 2);
        AddCellType(7, "Equilibrium", 3);
    }
    // Enters the field, types the text over it and leaves it, as an operator does.
    static void Type(QLineEdit *edit, const QString &text)
    {
        // The focus events are sent straight to the field, so its checks on entering and leaving
        // run even if the window has no real focus. The old text is deleted separately because
        // keyClicks sends nothing for an empty text, which is one of the cases tried.
        QFocusEvent in(QEvent::FocusIn);
        QCoreApplication::sendEvent(edit, &in);
        edit->selectAll();
        edit->del();
        QTest::keyClicks(edit, text);
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(edit, &out);
    }
    // Reads the database and not the record, so it shows what was really saved.
    double StoredTop(int type, int channel)
    {
        return Value("SELECT Top FROM Channels WHERE CellTypeID = ? AND ChannelNumber = ?", {type, channel}).toDouble();
    }
    // Returns the texts in the order they were shown since Messages was last cleared; tests clear
    // it to see the messages of the next step alone.
    QStringList Asked() const
    {
        QStringList texts;
        for (const auto &m : Prompt.Prompt.Messages)
            texts << m.text;
        return texts;
    }
};

TEST_F(CellTypeEditorTest, NumberFieldsKeepTheirLimits)
{
    TCreateNewCellFrm w;
    w.show();
    ASSERT_TRUE(w.SelectType(5));
    struct Case {
        QLineEdit *edit;
        const char *typed;
        const char *kept;
    };
    // The cases run in order on one window, so each starts from what the last one left. FEd takes
    // 5, its largest value, and then puts back that 5 when 6 is typed; TopEd does the same with
    // 7.3 and 7.31.
    const Case cases[] = {
        {w.TopEd, "5.6", "5.6"}, {w.TopEd, "7.3", "7.3"},    {w.TopEd, "7.31", "7.3"}, {w.FEd, "5", "5"},
        {w.FEd, "6", "5"},       {w.RpmEd, "999", "42000"},  {w.ThickEd, "18", "18"},  {w.OffEd, "-6", "-6"},
        {w.WidEd, "", "2.5"},    {w.NumChanEd, "0", "2"},
    };
    for (const Case &c : cases) {
        Type(c.edit, c.typed);
        EXPECT_EQ(c.edit->text(), c.kept) << c.edit->objectName().toStdString() << " " << c.typed;
        // A value put back is told under its field; one taken is not.
        EXPECT_EQ(TFieldMessage::Shown(c.edit).isEmpty(), QByteArray(c.typed) == c.kept) << c.typed;
    }
    // Refusals are told at the field only; a message box would stop the operator each time a field
    // is left.
    EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty());
    // Each text gives the typed value, the limit it crossed and the value kept. The kept 42000 and
    // 5 are the ones left by the cases above, so these checks depend on that order.
    const struct {
        QLineEdit *edit;
        const char *typed, *told;
    } told[] = {
        {w.RpmEd, "999999", "999999 is above the largest value, 60000, so 42000 is kept (a whole number from 1000 to 60000)."},
        {w.FEd, "0.01", "0.01 is below the smallest value, 0.05, so 5 is kept (a number from 0.05 to 5)."},
        {w.FEd, "9", "9 is above the largest value, 5, so 5 is kept (a number from 0.05 to 5)."},
    };
    for (const auto &c : told) {
        Type(c.edit, c.typed);
        EXPECT_EQ(TFieldMessage::Shown(c.edit).toStdString(), c.told);
    }
    EXPECT_EQ(w.FEd->toolTip(), QStringLiteral("A number from 0.05 to 5"));
    // LimitsOf is static: it is asked by field name and needs no window.
    TCreateNewCellFrm::TLimits limits{};
    ASSERT_TRUE(TCreateNewCellFrm::LimitsOf("REd", limits));
    EXPECT_EQ(limits.Max, 5);
}

TEST_F(CellTypeEditorTest, ChannelValuesReachTheStoredTypeOnSaveAndAtTheTabQuestion)
{
    TCreateNewCellFrm w;
    w.show();
    ASSERT_TRUE(w.SelectType(5));
    // The fields of the tab being shown are part of "Save changes".
    Type(w.TopEd, "6.05");
    // So far the 6.05 is in the field only; the channel record gets it during the save.
    ASSERT_TRUE(w.ChannelValuesChanged());
    // The answer must be in place before the click, since the question is asked and answered
    // inside it.
    Prompt.Prompt.Answers = {QMessageBox::Yes};
    w.SaveBtnClick();
    EXPECT_DOUBLE_EQ(StoredTop(5, 0), 6.05);

    // No at the tab question keeps the edit out of the record and asks again.
    Type(w.TopEd, "6.2");
    Prompt.Prompt.Messages.clear();
    Prompt.Prompt.Answers = {QMessageBox::No};
    w.ChanTabs->setCurrentIndex(1);
    EXPECT_EQ(Asked(), QStringList{"Do you want to save the changes"});
    // The field now shows the top of tab B, which is 6. The rejected 6.2 is gone, and channel A
    // keeps the 6.05 from the save.
    EXPECT_EQ(w.TopEd->text(), "6");
    EXPECT_DOUBLE_EQ(w.Cell()->GetChannel(0)->GetTop(), 6.05);
    Prompt.Prompt.Answers = {QMessageBox::Yes};
    w.ChanTabs->setCurrentIndex(0); // the question again; Yes puts tab B's fields into channel B
    // Two questions since the list was cleared: the one answered No and the one answered Yes.
    EXPECT_EQ(Prompt.Prompt.Messages.size(), 2);
    EXPECT_FALSE(w.ChannelValuesChanged());

    // A top below its bottom is refused at the save, and nothing is stored.
    Type(w.TopEd, "7.2");
    // The value 7.2 passes the limits of the field itself, where 7.3 is still allowed, so only the
    // comparison with the bottom at the save can catch it. Yes is given to show that consent does
    // not override that check.
    Prompt.Prompt.Answers = {QMessageBox::Yes};
    w.SaveBtnClick();
    EXPECT_TRUE(Asked().last().contains("nearer the center"));
    EXPECT_DOUBLE_EQ(StoredTop(5, 0), 6.05);

    // No at the save question stores nothing either.
    Type(w.TopEd, "6.3");
    Prompt.Prompt.Answers = {QMessageBox::No};
    w.SaveBtnClick();
    EXPECT_DOUBLE_EQ(StoredTop(5, 0), 6.05);
}

TEST_F(CellTypeEditorTest, TheChannelCountNeverReachesZero)
{
    TCreateNewCellFrm w;
    w.show();
    ASSERT_TRUE(w.SelectType(5));
    Prompt.Prompt.Answers = {QMessageBox::No};
    Type(w.NumChanEd, "4");
    EXPECT_EQ(w.NumChanEd->text(), "4");
    EXPECT_EQ(w.ChanTabs->count(), 2); // not applied
    // The typed 4 still stands in the field while the record has two channels, and that difference
    // counts as a change.
    EXPECT_TRUE(w.ChannelValuesChanged());
    Prompt.Prompt.Answers = {QMessageBox::Yes};
    Type(w.NumChanEd, "1");
    EXPECT_EQ(w.ChanTabs->count(), 1);
    // One channel is the floor: the button leaves the field and the record at 1.
    w.DownBtn->click();
    EXPECT_EQ(w.NumChanEd->text(), "1");
    EXPECT_EQ(w.Cell()->GetNumberOfChannels(), 1);
    // Going up from 1 to 2 takes effect at once, as the second tab shows.
    w.UpBtn->click();
    EXPECT_EQ(w.ChanTabs->count(), 2);
}

TEST_F(CellTypeEditorTest, NewCopyAndDelete)
{
    TCreateNewCellFrm w;
    w.show();
    ASSERT_TRUE(w.SelectType(5));
    w.NewBtnClick();
    EXPECT_EQ(w.CellTypeID(), 11); // after the seeded 9 and 10
    EXPECT_EQ(Value("SELECT CellName FROM CellTypes WHERE CellTypeID = 11").toString(), "Velocity");
    EXPECT_EQ(Count("SELECT count(*) FROM Channels WHERE CellTypeID = 11"), 2);

    // Copy stores the record as shown under the highest id + 1 and edits the copy.
    ASSERT_TRUE(w.SelectType(7));
    // The name is changed in the field and not saved. The copy must take the text as shown, while
    // type 7 keeps its stored name.
    w.CellTypeEd->setText("Equilibrium copy");
    w.CopyBtnClick();
    EXPECT_EQ(w.CellTypeID(), 12);
    EXPECT_EQ(Value("SELECT CellName FROM CellTypes WHERE CellTypeID = 12").toString(), "Equilibrium copy");
    EXPECT_EQ(Value("SELECT CellName FROM CellTypes WHERE CellTypeID = 7").toString(), "Equilibrium");
    Prompt.Prompt.Answers = {QMessageBox::Yes};
    // After the copy the editor works on type 12, so this save must not reach type 7.
    w.CellTypeEd->setText("Edited copy");
    w.SaveBtnClick();
    EXPECT_EQ(Value("SELECT CellName FROM CellTypes WHERE CellTypeID = 12").toString(), "Edited copy");
    EXPECT_EQ(Value("SELECT CellName FROM CellTypes WHERE CellTypeID = 7").toString(), "Equilibrium");

    // A used type, and a type the program needs, are kept.
    const int setup = AddSetup(4);
    // This stored cell refers to type 7, and that is what bars the deletion.
    PutCell(setup, 0, 7);
    ASSERT_TRUE(w.SelectType(7));
    Prompt.Prompt.Messages.clear();
    w.DelBtnClick();
    EXPECT_EQ(Asked(), QStringList{QStringLiteral("CellType 7 has been used in Setup #: %1").arg(setup)});
    ASSERT_TRUE(w.SelectType(10));
    w.DelBtnClick();
    EXPECT_EQ(Count("SELECT count(*) FROM CellTypes WHERE CellTypeID IN (7, 10)"), 2);
    ASSERT_TRUE(w.SelectType(12));
    // The answers serve the two clicks in turn: No keeps type 12, Yes removes it together with its
    // channels.
    Prompt.Prompt.Answers = {QMessageBox::No, QMessageBox::Yes};
    w.DelBtnClick();
    EXPECT_EQ(Count("SELECT count(*) FROM CellTypes WHERE CellTypeID = 12"), 1);
    w.DelBtnClick();
    EXPECT_EQ(Count("SELECT count(*) FROM CellTypes WHERE CellTypeID = 12"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM Channels WHERE CellTypeID = 12"), 0);
}

TEST_F(CellTypeEditorTest, ImportAsksBeforeReplacingAndKeepsTheProgramsTypes)
{
    QTemporaryDir dir;
    // Makes an import file from the three channels of type 7 under another id and name. Only this
    // local record is changed and nothing is stored, so a changed row can come from the import
    // alone. The id in the file decides which type the import would replace.
    const auto write = [&](int id, const QString &name) {
        CellData cell;
        cell.ReadCellType(7);
        cell.CellTypeID = id;
        cell.CellName = name;
        QStringList lines;
        cell.WriteXML(lines);
        const QString file = dir.filePath(QStringLiteral("CellType%1.XML").arg(id));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines.join('\n').toUtf8());
        return file;
    };
    TCreateNewCellFrm w;
    w.show();
    const QString five = write(5, "Imported");
    // The same file is offered twice, so the answer is the only difference between the two
    // imports.
    Prompt.Prompt.FileAnswers = {five, five};
    Prompt.Prompt.Answers = {QMessageBox::No, QMessageBox::Yes};
    w.CreateFromXMLClick();
    EXPECT_EQ(Value("SELECT CellName FROM CellTypes WHERE CellTypeID = 5").toString(), "Velocity");
    w.CreateFromXMLClick();
    EXPECT_EQ(Value("SELECT CellName FROM CellTypes WHERE CellTypeID = 5").toString(), "Imported");
    // Type 5 had two channels and the file has three. A count of 3 and not 5 shows that the old
    // rows were replaced.
    EXPECT_EQ(Count("SELECT count(*) FROM Channels WHERE CellTypeID = 5"), 3);
    EXPECT_EQ(w.CellTypeID(), 5);

    Prompt.Prompt.Messages.clear();
    Prompt.Prompt.FileAnswers = {write(9, "Not unknown")};
    w.CreateFromXMLClick();
    EXPECT_EQ(Value("SELECT CellName FROM CellTypes WHERE CellTypeID = 9").toString(), "Unknown");
    // The refusal is the only message: the operator is not asked about replacing a type that must
    // be kept.
    ASSERT_EQ(Asked().size(), 1);
    EXPECT_TRUE(Asked()[0].contains("is needed by the program"));

    QFile bad(dir.filePath("bad.XML"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // This is well-formed XML, so it is refused for its content: a count of 1000 with no channels
    // following.
    bad.write("<Cell><NumberOfChannels>1000</NumberOfChannels></Cell>");
    // Closing writes the buffered text to disk before the editor opens the file.
    bad.close();
    Prompt.Prompt.Messages.clear();
    Prompt.Prompt.FileAnswers = {bad.fileName()};
    w.CreateFromXMLClick();
    EXPECT_TRUE(Asked().contains("Cannot parse this file as a cell"));
}

TEST_F(CellTypeEditorTest, SaveXmlWithItsPictureAndMailOnlyAWrittenFile)
{
    // A stray control character in the name, which no XML file can hold.
    Exec("UPDATE CellTypes SET CellName = ? WHERE CellTypeID = 7", {QString("Equi\x01librium")});
    QTemporaryDir dir;
    TCreateNewCellFrm w;
    w.show();
    ASSERT_TRUE(w.SelectType(7));
    const QString file = dir.filePath("CellType7.XML");
    Prompt.Prompt.FileAnswers = {file};
    Prompt.Prompt.Answers = {QMessageBox::Yes};
    StartExperiment(0);
    // The start folder of the file dialog comes from the experiment, so its data path must be set
    // before the click.
    Experiment->SetDataPath(dir.path());
    EXPECT_EQ(w.WriteBtnClick(), file);
    EXPECT_EQ(Prompt.Prompt.StartPaths, QStringList{file}); // the dialog starts in the data folder
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(saved.readAll());
    EXPECT_TRUE(text.startsWith("<?xml"));
    // The control character is dropped and nothing is put in its place.
    EXPECT_TRUE(text.contains("<CellName>Equilibrium</CellName>"));
    QXmlStreamReader reader(text);
    // atEnd is also true after a parse error, so the loop ends for bad XML too and hasError tells
    // the two apart.
    while (!reader.atEnd())
        reader.readNext();
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    // The picture lies beside the XML under the same base name. A file that is absent or
    // unreadable would give a size of 0 by 0.
    EXPECT_EQ(QImage(dir.filePath("CellType7.bmp")).size(), QSize(32, 32));

    QStringList attached;
    // Runs in place of each modal dialog. The cast picks out the mail form and its attachments are
    // noted; Rejected then closes it as a cancel would.
    Prompt.Prompt.OnExec = [&](QDialog *d) {
        if (auto *mail = qobject_cast<TEmailFrm *>(d))
            attached = mail->Attachments();
        return int(QDialog::Rejected);
    };
    Prompt.Prompt.FileAnswers = {QString()}; // the save is cancelled
    w.EmailBtnClick();
    // The list is still empty whether no mail form was opened or one came up without a file, so
    // either behavior passes.
    EXPECT_TRUE(attached.isEmpty());
    Prompt.Prompt.FileAnswers = {file};
    Prompt.Prompt.Answers = {QMessageBox::No};
    w.EmailBtnClick();
    // Only the XML is attached after No, although the picture from the earlier save is still in
    // the folder.
    ASSERT_EQ(attached.size(), 1);
    EXPECT_TRUE(attached[0].endsWith("CellType7.XML"));
}

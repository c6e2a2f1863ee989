// The XML browsers and the e-mail window: file names and headers, the tree
// rebuilt on a navigator move, escaped values, a missing experiment showing
// nothing, Exit closing the browser, a cell type that cannot be read, and
// what the e-mail window hands to the mailer.
#include "core/MachineDbFixture.h"

#include "core/Prompt.h"
#include "core/Utility.h"
#include "platform/Mailer.h"
#include "reports/Xmlexportfrm.h"
#include "run/MenuWindows.h"
#include "setup/Emailform.h"
#include "setup/Experiment.h"

#include <QAction>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include <QCoreApplication>
#include <QXmlStreamReader>
#include <memory>

namespace {

QString Text(const QString &file)
{
    // A file that can't be opened gives an empty text, so the checks for expected content fail
    // instead of crashing.
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The text of every element of that name in a file read by a strict parser;
// a parse error fails the test.
QStringList ElementTexts(const QString &file, const QString &name)
{
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    QXmlStreamReader reader(&f);
    QStringList texts;
    // atEnd() also turns true on a parse error, so the loop ends on a broken file too; hasError()
    // after it tells the two apart. readElementText moves on to the element's end tag and takes
    // the text of child elements along, so an element of the same name nested inside would add to
    // that text and not make an entry of its own.
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == name)
            texts << reader.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    EXPECT_FALSE(reader.hasError()) << file.toStdString() << ": " << reader.errorString().toStdString() << " at line "
                                    << reader.lineNumber();
    return texts;
}

}

class XmlExportTest : public MachineDbTest
{
protected:
    void SetUp() override
    {
        // The base opens the database, so it goes first. The cell name holds & and <, which have
        // to be escaped in XML.
        MachineDbTest::SetUp();
        Exec("INSERT INTO CellTypes (CellTypeID, CellName, NumberOfChannels, Material, ChannelDepth, Thickness, "
             "MaximumSpeed) VALUES (7, 'Double & <sector>', 2, 'Epon', 12, 12, 42000)");
        Exec("INSERT INTO Channels (CellTypeID, ChannelNumber, Bottom, Top, SectorOffset, SectorWidth) VALUES "
             "(7, 0, 7.2, 5.9, -1.25, 2.5), (7, 1, 7.2, 5.9, 1.25, 2.5)");
    }
    // As members, both scopes last for the whole test: questions, file choices and mails are
    // recorded or answered here and reach neither a user nor a mail server.
    TScriptedPromptScope Prompt;
    TRecordingMailerScope Mail;
};

TEST_F(XmlExportTest, CellFileHasOneHeaderAndEscapedValues)
{
    TXMLCellDataFrm form;
    // Looks up the row of cell type 7, since the table may hold other types before it. -1 means
    // not found and is caught by the ASSERT.
    const int row = [&] {
        for (int r = 0; r < form.RecordTable->rowCount(); ++r)
            if (form.RecordTable->index(r, 0).data().toInt() == 7)
                return r;
        return -1;
    }();
    ASSERT_GE(row, 0);
    form.MoveTo(row);
    EXPECT_EQ(form.ProposedName(), "CellType7.XML");
    ASSERT_GT(form.tree->topLevelItemCount(), 0);
    EXPECT_TRUE(form.tree->topLevelItem(0)->isExpanded());
    EXPECT_FALSE(form.Drawing.isNull());
    EXPECT_EQ(form.Drawing.size(), QSize(105, 105));

    QTemporaryDir dir;
    const QString file = dir.filePath("CellType7.XML");
    // Two answers for two saves to the same file. The second must replace the first: appending
    // would leave two headers, and the count below would be 2.
    Prompt.Prompt.FileAnswers = {file, file};
    ASSERT_TRUE(form.WriteBtnClick());
    ASSERT_TRUE(form.WriteBtnClick());
    const QString text = Text(file);
    EXPECT_TRUE(text.startsWith(Utility::XMLHeader() + "\n"));
    EXPECT_EQ(text.count("<?xml"), 1);
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(text));
    // The parser undoes the escaping, so the name has to come back exactly as it was inserted.
    EXPECT_EQ(doc.documentElement().firstChildElement("CellName").text(), "Double & <sector>");
}

TEST_F(XmlExportTest, MethodNavigatorAndExperimentFilesWithoutHeader)
{
    // With the table emptied first, methods 5 and 8 are the only ones, and the browser must open
    // on 5 and move on to 8.
    Exec("DELETE FROM Method");
    for (int m : {5, 8})
        Exec("INSERT INTO Method (MethodID, MethodName, WaitForTemp, WaitForVacuum, ShutDownAtEnd, UseFluorescence, "
             "UseAbsorbance, UseInterference, UseSchlieren, UseTurbidity, IsSedimentationVelocity) "
             "VALUES (?, ?, 0, 0, 0, 1, 0, 0, 0, 0, 0)",
             {m, QString("method %1").arg(m)});
    // Both steps belong to method 8 and none to 5, so the row count of 2 after the move shows that
    // the grid follows the navigator.
    Exec("INSERT INTO Steps (MethodID, RotorSpeed) VALUES (8, 40000), (8, 3000)");
    TMethodXMLFrm methods;
    EXPECT_EQ(methods.ProposedName(), "MethodType5.XML");
    methods.DBNavigator1->findChild<QAction *>("Nav2")->trigger();
    EXPECT_EQ(methods.ProposedName(), "MethodType8.XML");
    EXPECT_TRUE(methods.Lines().join("\n").contains("method 8"));
    EXPECT_EQ(methods.DBGrid1->model()->rowCount(), 2);

    Exec("DELETE FROM Experiment");
    // The second experiment is there for the end of the test: once 12 is deleted, a browser that
    // fell back to another row would show 14.
    Exec("INSERT INTO Experiment (ExperimentNumber, ExperimentName, MethodIndex, SetupID, UserID, ExperimentDate) "
         "VALUES (12, 'BSA run', 5, 1, 1, '2024-01-02 10:00:00'), (14, 'last one', 5, 1, 1, '2024-01-03 10:00:00')");
    TExpXMLFrm experiments;
    EXPECT_EQ(experiments.ProposedName(), "Experiment12.XML");
    QTemporaryDir dir;
    Prompt.Prompt.FileAnswers = {dir.filePath("Experiment12.XML")};
    ASSERT_TRUE(experiments.WriteBtnClick());
    const QString text = Text(dir.filePath("Experiment12.XML"));
    // Unlike the cell file, the experiment file carries no XML header.
    EXPECT_FALSE(text.contains("<?xml"));
    EXPECT_TRUE(text.contains("BSA run"));
    // The row vanished meanwhile: nothing is shown, not the last experiment's XML.
    Exec("DELETE FROM Experiment WHERE ExperimentNumber = 12");
    // The browser still stands on the deleted experiment, and Rebuild has to clear both the lines
    // and the tree instead of keeping the old ones.
    experiments.Rebuild();
    EXPECT_TRUE(experiments.Lines().isEmpty());
    EXPECT_EQ(experiments.tree->topLevelItemCount(), 0);
}

TEST_F(XmlExportTest, SaveStartsInTheCurrentDataFolder)
{
    TXMLCellDataFrm form;
    const QString name = form.ProposedName();
    // No experiment folder yet: the default data folder, made when first needed.
    const QString fallback = TExperiment::DefaultDataFolder();
    // Noted before the save can make the folder, so that the end of the test removes only a folder
    // it made and leaves one that was there before.
    const bool existed = QFileInfo(fallback).isDir();
    // No file answer is queued, so the save counts as cancelled. The path it proposed is recorded
    // all the same, and the folder is made even though nothing is written.
    EXPECT_FALSE(form.WriteBtnClick()); // cancelled
    EXPECT_EQ(Prompt.Prompt.StartPaths, QStringList{QDir(fallback).filePath(name)});
    EXPECT_TRUE(QFileInfo(fallback).isDir());

    // The current experiment's folder once it exists.
    QTemporaryDir data;
    TExperiment current;
    // From here the save finds a current experiment and has to prefer its folder. The pointer is
    // cleared again after the save, before the local object goes out of scope.
    Experiment = &current;
    current.SetDataPath(data.path());
    EXPECT_FALSE(form.WriteBtnClick());
    Experiment = nullptr;
    // Entry 0 is the path of the first save. value(1) gives an empty string if the second save
    // proposed none, so the check fails without reading past the end of the list.
    EXPECT_EQ(Prompt.Prompt.StartPaths.value(1), QDir(data.path()).filePath(name));
    if (!existed)
        QDir(fallback).removeRecursively();
}

TEST_F(XmlExportTest, EveryExportIsXmlWhateverItsNamesHold)
{
    // Pasted names and notes can hold control characters, which no XML file
    // can: they are left out.
    const QString typed = QString("bad\x01name\x1f & <tab>\there\x0b");
    // What has to arrive: the characters 0x01, 0x1f and 0x0b are gone, while the tab stays,
    // because XML allows it. The & and < are also kept; they are escaped in the file and come back
    // when it is parsed.
    const QString written = "badname & <tab>\there";
    // Without a WHERE every row gets the text, so it doesn't matter which cell type or set-up a
    // browser opens on.
    Exec("UPDATE CellTypes SET CellName = ?", {typed});
    Exec("UPDATE Setup SET Description = ?", {typed});
    Exec("DELETE FROM Method");
    Exec("INSERT INTO Method (MethodID, MethodName, WaitForTemp, WaitForVacuum, ShutDownAtEnd, UseFluorescence, "
         "UseAbsorbance, UseInterference, UseSchlieren, UseTurbidity, IsSedimentationVelocity) "
         "VALUES (5, ?, 0, 0, 0, 1, 0, 0, 0, 0, 0)",
         {typed});
    Exec("INSERT INTO Steps (MethodID, RotorSpeed) VALUES (5, 3000)");
    Exec("DELETE FROM Experiment");
    // The set-up is looked up, not assumed, so the experiment refers to one that exists and its
    // export can include it.
    Exec("INSERT INTO Experiment (ExperimentNumber, ExperimentName, MethodIndex, SetupID, UserID, ExperimentDate) "
         "VALUES (12, ?, 5, (SELECT MIN(SetupID) FROM Setup), 1, '2024-01-02 10:00:00')",
         {typed});

    // The forms are held through their common base, so one loop can save and check all of them.
    // The unique_ptr makes an Export movable but not copyable; that is why the array is filled by
    // assignment.
    struct Export {
        std::unique_ptr<TXMLBrowserFrm> form;
        QStringList names; // the elements that hold the typed text
    };
    Export exports[4];
    exports[0] = {std::make_unique<TXMLCellDataFrm>(), {"CellName"}};
    exports[1] = {std::make_unique<TMethodXMLFrm>(), {"MethodName"}};
    exports[2] = {std::make_unique<TSetupXMLForm>(), {"SetupDescription"}};
    // The experiment's file also contains its set-up, method and cells, so the typed text has to
    // be right in four elements of the one file.
    exports[3] = {std::make_unique<TExpXMLFrm>(), {"ExperimentName", "SetupDescription", "MethodName", "CellName"}};
    QTemporaryDir dir;
    for (const Export &e : exports) {
        const QString file = dir.filePath(e.form->ProposedName());
        Prompt.Prompt.FileAnswers = {file};
        // The save goes through the file answer set just before; each form gets its own, named
        // after its record.
        ASSERT_TRUE(e.form->WriteBtnClick()) << file.toStdString();
        EXPECT_GT(e.form->tree->topLevelItemCount(), 0) << file.toStdString();
        for (const QString &name : e.names) {
            // ElementTexts also fails the test if the file doesn't parse. An empty list is ruled
            // out next, since the loop over the texts would otherwise pass without having checked
            // anything.
            const QStringList texts = ElementTexts(file, name);
            ASSERT_FALSE(texts.isEmpty()) << file.toStdString() << " " << name.toStdString();
            for (const QString &text : texts)
                EXPECT_EQ(text, written) << file.toStdString() << " " << name.toStdString();
        }
    }
    EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty()) << Prompt.Prompt.Messages.value(0).text.toStdString();
}

TEST_F(XmlExportTest, EmailFromABrowserAndExitClosesOnlyTheBrowser)
{
    RegisterAllMenuWindows();
    QTemporaryDir dir;
    QStringList subjects;
    // One handler serves both dialogs, and it is entered again from within itself: the menu runs
    // the browser, whose EmailBtnClick runs the mail window. The inner call adds subject, body and
    // attachments to the list, and only then does the outer one add "open" or "closed", so entry 3
    // is the browser's.
    Prompt.Prompt.OnExec = [&](QDialog *dialog) {
        if (auto *mail = qobject_cast<TEmailFrm *>(dialog)) {
            subjects << mail->SubjEd->text() << mail->Body() << mail->Attachments();
            mail->ToEd->setText("ann@lab.org");
            mail->SendBtnClick();
            return int(QDialog::Rejected);
        }
        auto *browser = qobject_cast<TXMLBrowserFrm *>(dialog);
        if (!browser)
            return int(QDialog::Rejected);
        browser->show();
        // Cancelled save: the unsaved name is left out of the message and logged.
        Prompt.Prompt.FileAnswers = {""};
        browser->EmailBtnClick();
        browser->findChild<QAction *>("FileExit1")->trigger();
        subjects << (browser->isVisible() ? "open" : "closed");
        return browser->result();
    };
    TMenuOpen open = FindMenuWindow("CellXML1");
    ASSERT_TRUE(open);
    // The browser has already run and closed as a modal dialog, so there is no window to hand
    // back.
    EXPECT_EQ(open(nullptr), nullptr);
    ASSERT_EQ(subjects.size(), 4);
    // The type's number is cut out of the attachment's name, so the test needn't know which type
    // the browser opened on: for CellType7.XML the first cut leaves "7.XML" and the second "7".
    EXPECT_EQ(subjects[0], "XML for Cell type " + subjects[2].section("CellType", 1).section(".XML", 0, 0));
    EXPECT_EQ(subjects[1], "The XML File is attached");
    EXPECT_EQ(subjects[3], "closed");
    ASSERT_EQ(Mail.Mailer.Sent.size(), 1);
    // The mail still goes out. The window had listed the file, but as it was never written it is
    // dropped on sending, with one line in the log.
    EXPECT_TRUE(Mail.Mailer.Sent[0].Attachments.isEmpty());
    EXPECT_EQ(Log.Matching("attachment not found").size(), 1);
    for (const char *item : {"ExperimentXML1", "MethodXML1", "SetupXML1"})
        EXPECT_TRUE(FindMenuWindow(item)) << item;
}

TEST_F(XmlExportTest, UnreadableCellTypeClosesTheWindow)
{
    TXMLCellDataFrm form;
    form.show();
    ASSERT_TRUE(Prompt.Prompt.Messages.isEmpty());
    // Read before the row is deleted, because the message has to name this ID.
    const int id = form.CurrentKey();
    Exec("DELETE FROM CellTypes WHERE CellTypeID = ?", {id});
    form.Rebuild();
    ASSERT_EQ(Prompt.Prompt.Messages.size(), 1);
    EXPECT_EQ(Prompt.Prompt.Messages[0].text, QString("Error reading cell type: %1").arg(id));
    EXPECT_EQ(Prompt.Prompt.Messages[0].title, "Error- Form will close");
    // Gives events posted during Rebuild their turn before the window is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.isVisible());
}

TEST(EmailFrm, SendHandsOverOneRecipientAndTheAttachmentsInOrder)
{
    TScriptedPromptScope prompt;
    TRecordingMailerScope mail;
    QTemporaryDir dir;
    QStringList files;
    // The names are out of alphabetical order on purpose: a list that was sorted on the way would
    // come out as a, b, c and fail. The files are really created, since a missing attachment is
    // left out of the mail.
    for (const char *n : {"c.XML", "a.XML", "b.XML"}) {
        QFile f(dir.filePath(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        files << f.fileName();
    }
    // ChooseFiles is static and shared by all mail windows, so the replacement would outlast this
    // test; the last line puts the saved one back.
    const auto saved = TEmailFrm::ChooseFiles;
    TEmailFrm::ChooseFiles = [&](QWidget *, const QString &) { return files.mid(1); };
    TEmailFrm form;
    EXPECT_EQ(form.SubjEd->text(), "ZEV report");
    // The first file is added directly and the other two through the button, so the order has to
    // hold across both ways.
    form.AddAttachment(files[0]);
    form.AttBtnClick();
    EXPECT_EQ(form.AttachmentList->count(), 3);
    form.AddBodyLine("first line");
    form.AddBodyLine("second & last");
    form.ToEd->setText("ann@lab.org");
    form.SendBtnClick();
    // Sending leaves the window's contents alone, so a second click sends the same message again,
    // with nothing added twice or lost.
    form.SendBtnClick();
    ASSERT_EQ(mail.Mailer.Sent.size(), 2);
    for (const TMailMessage &m : mail.Mailer.Sent) {
        EXPECT_EQ(m.Recipient, "ann@lab.org");
        EXPECT_EQ(m.Attachments, files);
        EXPECT_EQ(m.Subject, "ZEV report");
        EXPECT_EQ(m.Body, "first line\nsecond & last");
    }
    EXPECT_TRUE(prompt.Prompt.Messages.isEmpty());

    // A refused address is shown and nothing is sent.
    form.ToEd->setText("-x@y");
    form.SendBtnClick();
    // Still the two mails from before: the address is checked before anything is handed to the
    // mailer.
    EXPECT_EQ(mail.Mailer.Sent.size(), 2);
    ASSERT_EQ(prompt.Prompt.Messages.size(), 1);
    EXPECT_TRUE(prompt.Prompt.Messages[0].text.contains("not an e-mail address"));
    TEmailFrm::ChooseFiles = saved;
}

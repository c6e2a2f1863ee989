/*
 * Drives TZEVUpdateFrm, which reads an XML update file and stores the cell types its commands
 * name, and checks what ends up in the database, the log, the scripted prompt and the static
 * StartupRefusal. Updates run in two ways: StartupUpdate, called directly or through the
 * XLMTables->DatabaseUpdate hook by CheckDatabaseVersion, keeps its work only when each command
 * succeeds, while a window that has run LoadUpdateFile applies what it can. Most tests first write
 * their files with UseXmlFolder, which points ZEV_PROGRAM_DIR at a temporary folder. That variable
 * and StartupRefusal outlive a test, so TearDown puts them back.
 */
#include "RecordsFixture.h"

#include "core/Utility.h"
#include "setup/Celldata.h"
#include "setup/Channeldata.h"
#include "setup/ZEVUpdateFrm.h"
#include "support/ColumnsFit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

// googletest builds a new fixture object for each test, so Program and the saved variable start
// afresh each time. The files of one test can't be seen by the next.
class DatabaseUpdateTest : public RecordsTest
{
protected:
    // Both things undone here belong to the process and not to this object: a refusal text left
    // behind would be read by the next test, and the variable would name a folder that is deleted
    // along with Program. The base class cleans up last, after the derived part is finished.
    void TearDown() override
    {
        TZEVUpdateFrm::StartupRefusal.clear();
        // A test that never called UseXmlFolder has nothing saved, and restoring then would
        // overwrite the variable with an empty value.
        if (FSaved)
            qputenv("ZEV_PROGRAM_DIR", FProgramDir);
        RecordsTest::TearDown();
    }
    // A program folder of the test's own, whose XML folder holds these files.
    void UseXmlFolder(const QMap<QString, QString> &files)
    {
        // A failed ASSERT returns from this helper only, which is also why it has to be void; the
        // calling test carries on after it.
        ASSERT_TRUE(Program.isValid());
        if (!FSaved) // the folder as the test found it, however often this runs
            FProgramDir = qgetenv("ZEV_PROGRAM_DIR");
        FSaved = true;
        // The folder is not emptied between calls. A second call in the same test replaces the
        // files it names and leaves the others in place, which several tests rely on and one has
        // to undo with QFile::remove.
        qputenv("ZEV_PROGRAM_DIR", Program.path().toUtf8());
        QDir().mkpath(Program.filePath("XML"));
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            const QString path = Program.filePath("XML/" + it.key());
            // A key may hold a subfolder, as "sub/inner.xml" does, and opening a file for writing
            // does not create its folder.
            QDir().mkpath(QFileInfo(path).path());
            // The file lives for one pass of the loop, so its destructor flushes and closes it
            // before the code under test reads it. WriteOnly also truncates, so a shorter text
            // leaves no tail of a longer one.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(it.value().toUtf8());
        }
    }
    // Builds the text of one cell file. Only a count of 1 gets a matching Channel element; with
    // another count the file announces channels it does not contain, as huge.xml does with 100000.
    static QString Cell(int id, const QString &name, int channels = 1)
    {
        // The name goes in unescaped and before the channel count is filled in, so it must hold
        // neither XML markup nor a place marker such as %3.
        QString text = QString("<Cell><CellTypeID>%1</CellTypeID><CellID>0</CellID><CellNumber>0</CellNumber>"
                               "<CellAngle>0</CellAngle><Thickness>12</Thickness><Material>Epon</Material>"
                               "<ChannelDepth>12</ChannelDepth><MaximumSpeed>42000</MaximumSpeed>"
                               "<CellName>%2</CellName><SerialNumber>1</SerialNumber>"
                               "<NumberOfChannels>%3</NumberOfChannels>")
                           .arg(id)
                           .arg(name)
                           .arg(channels);
        if (channels == 1)
            text += "<Channel><ChannelID>1</ChannelID><ChannelNumber>0</ChannelNumber><ChannelName>A</ChannelName>"
                    "<Top>6</Top><Bottom>7</Bottom><SectorWidth>2</SectorWidth><SectorOffset>0</SectorOffset>"
                    "<FluorescenceDataAngle>0.5</FluorescenceDataAngle><AbsorbanceDataAngle>0.5</AbsorbanceDataAngle>"
                    "<TurbidityDataAngle>0.5</TurbidityDataAngle></Channel>";
        return text + "</Cell>";
    }
    // The attribute order and spacing matter: the log quotes a failed command as it stands in the
    // file, and the tests compare against that text. Passing another type, as in Command("c.xml",
    // "DropTable"), makes a command that is well formed but unknown.
    static QString Command(const QString &file, const QString &type = "AddCell")
    {
        return QString("<Command CommandType=\"%1\" XMLFileName=\"%2\"/>").arg(type, file);
    }
    // The tests read an empty string from here as "no such cell type is stored".
    QString TypeName(int id) { return Value("SELECT CellName FROM CellTypes WHERE CellTypeID = ?", {id}).toString(); }

    QTemporaryDir Program;
    // Meaningful only while FSaved is true. The flag is separate because an empty value can't tell
    // a variable that was empty from one not yet saved.
    QByteArray FProgramDir;
    bool FSaved = false;
};

} // namespace

TEST_F(DatabaseUpdateTest, TheShippedFileInstallsItsCellTypesWithoutAWindow)
{
    // UseXmlFolder is not called, so the update file comes from the program folder the test run
    // was started with.
    ASSERT_TRUE(TZEVUpdateFrm::StartupUpdate());
    EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty());
    EXPECT_TRUE(Prompt.Prompt.Shown.isEmpty());
    EXPECT_EQ(TypeName(1), "Velocity");
    EXPECT_EQ(TypeName(4), "Blank");
    EXPECT_EQ(TypeName(8), "Empty");
    EXPECT_EQ(TypeName(9), "Unknown");
    EXPECT_EQ(TypeName(10), "Calibration");
    CellData calibration;
    // Reads the type back through CellData, so the channels are checked as the program itself
    // would load them and not just as table rows.
    ASSERT_TRUE(calibration.ReadCellType(10));
    EXPECT_EQ(calibration.GetNumberOfChannels(), 4);
    EXPECT_DOUBLE_EQ(calibration.GetChannel(0)->GetSectorWidth(), 4.0);
    CellData unknown;
    ASSERT_TRUE(unknown.ReadCellType(9));
    EXPECT_EQ(unknown.GetNumberOfChannels(), 0);

    // Applied again at the next version change, nothing is doubled.
    const int channels = Count("SELECT count(*) FROM Channels");
    ASSERT_TRUE(TZEVUpdateFrm::StartupUpdate());
    EXPECT_EQ(Count("SELECT count(*) FROM Channels"), channels);
    // The total includes the two seeded types, "Unknown" and "Calibration", which the update
    // replaces and does not add to: ids 9 and 10 exist once each.
    EXPECT_EQ(Count("SELECT count(*) FROM CellTypes"), 7);
}

TEST_F(DatabaseUpdateTest, CommandsRunOnceEachInDocumentOrderAtAnyDepth)
{
    // What makes a version is the VersionNumber attribute, whatever the element is called: 1.0,
    // 1.1, 1.2 and the <Later> element with 2.0 give four, while <Note/> gives none. The command
    // for b.xml sits one level deeper, inside <Group>, and must still run after a.xml.
    UseXmlFolder({{"ZEVUpdate.xml", "<ZEVUpdate><Note/>"
                                    "<ZEVVersion VersionNumber=\"1.0\">" + Command("a.xml") + "<Group>" +
                                        Command("b.xml") + "</Group></ZEVVersion>"
                                    "<ZEVVersion VersionNumber=\"1.1\"><Command CommandType=\"AddCell\"/>" +
                                        Command("0") + Command("c.xml", "DropTable") + "</ZEVVersion>"
                                    "<ZEVVersion VersionNumber=\"1.2\"/>"
                                    "<Later VersionNumber=\"2.0\">" + Command("d.xml") + "</Later></ZEVUpdate>"},
                  {"a.xml", Cell(30, "First")},
                  {"b.xml", Cell(30, "Second")},
                  {"c.xml", Cell(31, "Never")},
                  {"d.xml", Cell(32, "Last")}});
    TZEVUpdateFrm window;
    ASSERT_TRUE(window.LoadUpdateFile());
    EXPECT_EQ(window.GetVersions().size(), 4);
    // After loading, the box shows the number of the last version in the file.
    EXPECT_EQ(window.VerTxt->text(), "2.0");
    window.UpdateAllClick();
    // a.xml and b.xml both carry id 30, so the name left standing tells which ran last. One
    // channel, not two, shows that the second store replaced the first cell's channel.
    EXPECT_EQ(TypeName(30), "Second");
    EXPECT_EQ(Count("SELECT count(*) FROM Channels WHERE CellTypeID = 30"), 1);
    // c.xml exists and would store type 31, so its absence comes from the unknown command type and
    // not from a file that can't be found.
    EXPECT_EQ(Count("SELECT count(*) FROM CellTypes WHERE CellTypeID = 31"), 0);
    EXPECT_EQ(TypeName(32), "Last");
    EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty());
    // The broken commands of 1.1 are logged by name; the window's run goes on.
    EXPECT_EQ(Errors("the command <Command CommandType=\"AddCell\"/> of version 1.1 has no XMLFileName").size(), 1);
    // A file name of "0" is treated like a missing attribute.
    EXPECT_EQ(Errors("the command <Command CommandType=\"AddCell\" XMLFileName=\"0\"/> of version 1.1 has no "
                     "XMLFileName").size(), 1);
    EXPECT_EQ(Errors("the command <Command CommandType=\"DropTable\" XMLFileName=\"c.xml\"/> of version 1.1 has "
                     "the unknown CommandType \"DropTable\"").size(), 1);
}

// A command the program does not know, or one with an attribute missing or
// misspelt, fails the start-up's update as a bad cell file does: the error
// log names it, nothing of the update is kept and the version is not stored.
TEST_F(DatabaseUpdateTest, AnUnknownOrHalfCommandFailsTheUpdateByName)
{
    // Each case pairs a command with the log line it must cause. The last two differ from a good
    // command only in the case of one letter, which is enough because XML attribute names are
    // case-sensitive.
    const struct {
        const char *Command;
        const char *Logged;
    } cases[] = {
        {"<Command CommandType=\"FormatDisk\" XMLFileName=\"good.xml\"/>",
         "the command <Command CommandType=\"FormatDisk\" XMLFileName=\"good.xml\"/> of version 1 has the unknown "
         "CommandType \"FormatDisk\""},
        {"<Command CommandType=\"AddCell\"/>", "the command <Command CommandType=\"AddCell\"/> of version 1 has no XMLFileName"},
        {"<Command CommandType=\"AddCell\" XMLFilename=\"good.xml\"/>",
         "the command <Command CommandType=\"AddCell\" XMLFilename=\"good.xml\"/> of version 1 has no XMLFileName"},
        {"<Command Commandtype=\"AddCell\" XMLFileName=\"good.xml\"/>",
         "the command <Command Commandtype=\"AddCell\" XMLFileName=\"good.xml\"/> of version 1 has no CommandType"},
    };
    // With this hook set, CheckDatabaseVersion runs the update when the stored version is not the
    // program's. The test sets it back to nullptr at its end.
    XLMTables->DatabaseUpdate = &TZEVUpdateFrm::StartupUpdate;
    const QString stored = "SELECT count(*) FROM Versions WHERE WhatItem = 'OperatingSoftware' AND Version = ?";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Command);
        // good.xml comes before the bad command, so its type has already been handled when the
        // failure happens. Finding no type 83 afterwards shows that finished work is undone too.
        UseXmlFolder({{"ZEVUpdate.xml", "<ZEVUpdate><ZEVVersion VersionNumber=\"1\">" + Command("good.xml") +
                                            QString(c.Command) + "</ZEVVersion></ZEVUpdate>"},
                      {"good.xml", Cell(83, "Good")}});
        // Limits the count of log lines, and the log printed on a failure, to the present case.
        Logged.clear();
        // True means that an update was due, not that it succeeded; UpdateApplied tells that. It
        // is true again on each pass because a failed update leaves the version unstored.
        ASSERT_TRUE(XLMTables->CheckDatabaseVersion());
        EXPECT_FALSE(XLMTables->UpdateApplied());
        EXPECT_EQ(Errors(c.Logged).size(), 1) << qPrintable(Logged.join('\n'));
        EXPECT_TRUE(TZEVUpdateFrm::StartupRefusal.contains("1 of its commands failed"))
            << qPrintable(TZEVUpdateFrm::StartupRefusal);
        EXPECT_EQ(TypeName(83), "");
        EXPECT_EQ(Count(stored, {TXLMTables::ProgramVersion()}), 0);
    }
    XLMTables->DatabaseUpdate = nullptr;
}

// A narrow window scrolls across the commands rather than cutting their file
// names (CellType1.XML and CellType10.XML read alike once cut).
TEST_F(DatabaseUpdateTest, TheWindowShowsEveryCommandWhole)
{
    TZEVUpdateFrm window;
    ASSERT_TRUE(window.LoadUpdateFile());
    window.resize(260, 300);
    window.show();
    // The commands are children of the version items, so they have to be expanded for their long
    // file names to count in the check.
    window.tree->expandAll();
    EXPECT_TRUE(ColumnsFit(window.tree));
}

TEST_F(DatabaseUpdateTest, TheApplyButtonRunsTheLaterOfTwoEqualVersions)
{
    // The empty version 3.0 stands last, so that the button can't pass the test by simply running
    // the last version in the file.
    UseXmlFolder({{"ZEVUpdate.xml", "<ZEVUpdate><ZEVVersion VersionNumber=\"1.0\">" + Command("a.xml") +
                                        "</ZEVVersion><ZEVVersion VersionNumber=\"1.0\">" + Command("b.xml") +
                                        "</ZEVVersion><ZEVVersion VersionNumber=\"3.0\"/></ZEVUpdate>"},
                  {"a.xml", Cell(40, "Early")},
                  {"b.xml", Cell(41, "Late")}});
    TZEVUpdateFrm window;
    window.LoadUpdateFile();
    // No version is called 9.9, so the click must run nothing. With 1.0, two versions match and
    // only the second runs: type 41 is stored and type 40 is not.
    window.VerTxt->setText("9.9");
    window.SpeedButton2Click();
    EXPECT_EQ(Count("SELECT count(*) FROM CellTypes WHERE CellTypeID IN (40, 41)"), 0);
    window.VerTxt->setText("1.0");
    window.SpeedButton2Click();
    EXPECT_EQ(TypeName(41), "Late");
    EXPECT_EQ(Count("SELECT count(*) FROM CellTypes WHERE CellTypeID = 40"), 0);
}

TEST_F(DatabaseUpdateTest, OnlyBareFileNamesOfTheXmlFolderAreRead)
{
    // Six commands, of which five are refused: a parent path, an absolute path, a subfolder, a
    // parent path with a backslash, and "..". Only good.xml is a bare file name.
    UseXmlFolder({{"ZEVUpdate.xml", "<ZEVUpdate><ZEVVersion VersionNumber=\"1\">" + Command("../outside.xml") +
                                        Command(Program.filePath("outside.xml")) + Command("sub/inner.xml") +
                                        Command("..\\outside.xml") + Command("..") + Command("good.xml") +
                                        "</ZEVVersion></ZEVUpdate>"},
                  {"sub/inner.xml", Cell(50, "Inner")},
                  {"good.xml", Cell(51, "Good")}});
    // Written one level above the XML folder, where "../outside.xml" and the absolute path really
    // lead. The files exist, so it is the names that are refused and not a failed open.
    QFile outside(Program.filePath("outside.xml"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write(Cell(52, "Outside").toUtf8());
    // This object stays in scope during the update, so it must be closed by hand for its text to
    // reach the disk first.
    outside.close();
    // Refused names are failed commands: the update is not kept, good.xml's
    // type with it, and the next start tries again.
    EXPECT_FALSE(TZEVUpdateFrm::StartupUpdate());
    EXPECT_EQ(Errors("TZEVUpdateFrm::AddCell, refused the file name ").size(), 5);
    EXPECT_EQ(Count("SELECT count(*) FROM CellTypes WHERE CellTypeID IN (50, 51, 52)"), 0);
    EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty());
}

// Each cell file that can't be used is logged and the next command runs;
// at the start none of them holds it on a box, and the update is kept only
// whole.
TEST_F(DatabaseUpdateTest, CellFilesThatCantBeUsedAreLoggedAndTheNextCommandRuns)
{
    // Four of the five commands fail at different stages: missing.xml can't be opened, broken.xml
    // ends in mid-element, setup.xml parses but has another root, and huge.xml is a cell that
    // can't be stored. The last command, good.xml, shows that the run got past them all.
    UseXmlFolder({{"ZEVUpdate.xml", "<ZEVUpdate><ZEVVersion VersionNumber=\"1\">" + Command("missing.xml") +
                                        Command("broken.xml") + Command("setup.xml") + Command("huge.xml") +
                                        Command("good.xml") + "</ZEVVersion></ZEVUpdate>"},
                  {"broken.xml", "<Cell><CellTypeID>60"},
                  {"setup.xml", "<Setup><CellTypeID>61</CellTypeID></Setup>"},
                  {"huge.xml", Cell(62, "Huge", 100000)},
                  {"good.xml", Cell(63, "Good")}});
    EXPECT_FALSE(TZEVUpdateFrm::StartupUpdate());
    const QString folder = Program.filePath("XML/");
    EXPECT_EQ(Errors("Cannot parse " + folder + "missing.xml TZEVUpdateFrm::AddCell").size(), 1);
    EXPECT_EQ(Errors("Cannot parse " + folder + "broken.xml TZEVUpdateFrm::AddCell").size(), 1);
    EXPECT_EQ(Errors("setup.xml holds no cell").size(), 1);
    EXPECT_EQ(Errors("huge.xml was not stored").size(), 1);
    // The range takes in 63, the type of good.xml, so this also checks that the one successful
    // command was not kept.
    EXPECT_EQ(Count("SELECT count(*) FROM CellTypes WHERE CellTypeID BETWEEN 60 AND 63"), 0);
    EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty());
    EXPECT_TRUE(TZEVUpdateFrm::StartupRefusal.contains("4 of its commands failed")) << qPrintable(TZEVUpdateFrm::StartupRefusal);

    // The window's run applies what it can, and says so in its boxes.
    Prompt.Prompt.Messages.clear();
    TZEVUpdateFrm window;
    ASSERT_TRUE(window.LoadUpdateFile());
    window.UpdateAllClick();
    EXPECT_EQ(TypeName(63), "Good");
    EXPECT_EQ(Prompt.Prompt.Messages.size(), 2); // one box per file that can't be parsed
}

TEST_F(DatabaseUpdateTest, AMissingUpdateFileIsReportedAndTriedAgainLater)
{
    // No files, but the XML folder is still created and the variable set, so the update file is
    // looked for in an empty folder.
    UseXmlFolder({});
    EXPECT_FALSE(TZEVUpdateFrm::StartupUpdate());
    EXPECT_EQ(Errors("Cannot parse " + Program.filePath("XML/ZEVUpdate.xml") + " TZEVUpdateFrm::GetUpdateZEVXML").size(),
              1);
    EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty());
    EXPECT_TRUE(TZEVUpdateFrm::StartupRefusal.contains("cannot be read")) << qPrintable(TZEVUpdateFrm::StartupRefusal);
}

TEST_F(DatabaseUpdateTest, ClickingAVersionItemShowsItsVersionNumber)
{
    // Author stands before VersionNumber, so the number has to be found by its name and not by its
    // position. a.xml is never written, as this test loads the file without running its commands.
    UseXmlFolder({{"ZEVUpdate.xml", "<ZEVUpdate><ZEVVersion Author=\"x\" VersionNumber=\"1.2.3\">" + Command("a.xml") +
                                        "</ZEVVersion><ZEVVersion VersionNumber=\"4.5\"/></ZEVUpdate>"}});
    TZEVUpdateFrm window;
    window.LoadUpdateFile();
    EXPECT_EQ(window.VerTxt->text(), "4.5");
    // The tree has one root item, the versions below it and their commands below them.
    QTreeWidgetItem *root = window.tree->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    QTreeWidgetItem *first = root->child(0);
    ASSERT_NE(first, nullptr);
    window.treeClick(first->child(0)); // the command: nothing changes
    EXPECT_EQ(window.VerTxt->text(), "4.5");
    window.treeClick(first);
    EXPECT_EQ(window.VerTxt->text(), "1.2.3");
}

TEST_F(DatabaseUpdateTest, TheVersionCheckAppliesTheUpdateOnceThenStoresTheVersion)
{
    XLMTables->DatabaseUpdate = &TZEVUpdateFrm::StartupUpdate;
    EXPECT_EQ(Count("SELECT count(*) FROM CellTypes"), 2); // the seeded "Unknown" and "Calibration"
    ASSERT_TRUE(XLMTables->CheckDatabaseVersion());
    EXPECT_EQ(Count("SELECT count(*) FROM CellTypes"), 7);
    EXPECT_EQ(Value("SELECT Version FROM Versions WHERE WhatItem = 'OperatingSoftware'").toString(),
              TXLMTables::ProgramVersion());
    // The next start finds its own version: no update, nothing changed.
    Exec("DELETE FROM CellTypes WHERE CellTypeID = 1");
    // Type 1 was deleted to make a second run visible: if the update ran again it would bring the
    // type back and the count would be 7, not 6.
    EXPECT_FALSE(XLMTables->CheckDatabaseVersion());
    EXPECT_EQ(Count("SELECT count(*) FROM CellTypes"), 6);
    XLMTables->DatabaseUpdate = nullptr;
}

// A file that parses but is no update (another root, no version, a version
// without its number) is refused with the reason: nothing of it runs, the
// version is not stored, and the next start tries again and applies the
// right file.
TEST_F(DatabaseUpdateTest, AFileThatIsNoUpdateIsRefusedAndTriedAgainAtTheNextStart)
{
    // The command inside is a good one and a.xml is written on each pass, so in the wrong-root
    // case only the refusal of the whole file keeps type 70 out.
    const QString version = "<ZEVVersion VersionNumber=\"1\">" + Command("a.xml") + "</ZEVVersion>";
    const struct {
        QString Text;
        const char *Reason;
    } cases[] = {{"<Foo><Bar/>" + version + "</Foo>", "its root element is <Foo>, not <ZEVUpdate>"},
                 {"<ZEVUpdate><Note/></ZEVUpdate>", "it names no version (no <ZEVVersion> with a VersionNumber)"},
                 {"<ZEVUpdate><ZEVVersion>" + Command("a.xml") + "</ZEVVersion></ZEVUpdate>",
                  "a <ZEVVersion> has no VersionNumber"}};
    XLMTables->DatabaseUpdate = &TZEVUpdateFrm::StartupUpdate;
    const QString stored = "SELECT count(*) FROM Versions WHERE WhatItem = 'OperatingSoftware' AND Version = ?";
    for (const auto &c : cases) {
        UseXmlFolder({{"ZEVUpdate.xml", c.Text}, {"a.xml", Cell(70, "Seventy")}});
        // The checks below expect exactly one line each, so the lines of the previous pass must be
        // gone.
        Logged.clear();
        Prompt.Prompt.Messages.clear();
        ASSERT_TRUE(XLMTables->CheckDatabaseVersion()) << c.Reason;
        EXPECT_EQ(Count("SELECT count(*) FROM CellTypes WHERE CellTypeID = 70"), 0) << c.Reason;
        EXPECT_EQ(Count(stored, {TXLMTables::ProgramVersion()}), 0) << c.Reason;
        const QString file = Program.filePath("XML/ZEVUpdate.xml");
        EXPECT_EQ(Errors(file + " is not an update file: " + c.Reason).size(), 1) << c.Reason;
        EXPECT_EQ(Errors("the database update was not applied; it is tried again at the next start").size(), 1);
        EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty()) << c.Reason;
        EXPECT_TRUE(TZEVUpdateFrm::StartupRefusal.contains(c.Reason)) << qPrintable(TZEVUpdateFrm::StartupRefusal);
        EXPECT_FALSE(XLMTables->UpdateApplied());
    }
    // The right file at the next start.
    UseXmlFolder({{"ZEVUpdate.xml", "<ZEVUpdate>" + version + "</ZEVUpdate>"}, {"a.xml", Cell(70, "Seventy")}});
    // The second call in the same process stands for the next start. Nothing was stored by the
    // refused files, so the update is still due.
    ASSERT_TRUE(XLMTables->CheckDatabaseVersion());
    EXPECT_EQ(TypeName(70), "Seventy");
    EXPECT_EQ(Count(stored, {TXLMTables::ProgramVersion()}), 1);
    XLMTables->DatabaseUpdate = nullptr;
}

// Update and cell files beyond what any real one holds are refused at once
// with the reason, and the start goes on: nesting, size, and a flood of
// failing commands, whose errors are logged up to a cap and then counted.
TEST_F(DatabaseUpdateTest, FilesBeyondTheLimitsAreRefusedAndErrorsCapped)
{
    // The elements are never closed, yet the reason must be the depth and not a premature end. At
    // 30 bytes each, 30000 of them come to about 900,000 bytes, which keeps the file under the
    // size limit of 1048576 so that this check can't answer first.
    const QByteArray deep = "<ZEVUpdate>" + QByteArray("<ZEVVersion VersionNumber=\"1\">").repeated(30000);
    QString refused, missing;
    // These and the 30 below make 5032 failures together with deepcell.xml and big.xml: 2 + 5000 +
    // 30.
    for (int i = 0; i < 5000; ++i)
        refused += Command("../x" + QString::number(i) + ".xml");
    for (int i = 0; i < 30; ++i)
        missing += Command("missing" + QString::number(i) + ".xml");
    // big.xml is 13 bytes over the limit, the length of its two tags. deepcell.xml, at 600,000
    // bytes, is under it and fails for its depth alone.
    UseXmlFolder({{"ZEVUpdate.xml", QString::fromLatin1(deep)},
                  {"deepcell.xml", QString("<Cell>").repeated(100000)},
                  {"big.xml", "<Cell>" + QString(Utility::MaxXMLFileSize, ' ') + "</Cell>"}});
    EXPECT_FALSE(TZEVUpdateFrm::StartupUpdate());
    EXPECT_EQ(Errors("ZEVUpdate.xml TZEVUpdateFrm::GetUpdateZEVXML: it is nested more than 64 levels deep").size(), 1);

    // Replaces only the update file; deepcell.xml and big.xml are still there from the call above.
    UseXmlFolder({{"ZEVUpdate.xml", "<ZEVUpdate><ZEVVersion VersionNumber=\"1\">" + Command("deepcell.xml") +
                                        Command("big.xml") + refused + missing + Command("good.xml") +
                                        "</ZEVVersion></ZEVUpdate>"},
                  {"good.xml", Cell(71, "Good")}});
    Logged.clear();
    Prompt.Prompt.Messages.clear();
    EXPECT_FALSE(TZEVUpdateFrm::StartupUpdate());
    EXPECT_EQ(Errors("deepcell.xml TZEVUpdateFrm::AddCell: it is nested more than 64 levels deep").size(), 1);
    EXPECT_EQ(Errors("big.xml TZEVUpdateFrm::AddCell: it is larger than 1048576 bytes").size(), 1);
    // The first two of the logged errors are spent on deepcell.xml and big.xml, and the refused
    // names use up the rest of the cap. The missing files come later and are only counted, so the
    // closing line reports 5032 minus the cap.
    EXPECT_EQ(Errors("refused the file name").size(), TZEVUpdateFrm::MaxErrorsPerFile - 2);
    EXPECT_EQ(Errors("missing").size(), 0);
    EXPECT_EQ(Errors(QString("TZEVUpdateFrm: %1 more errors in ").arg(5032 - TZEVUpdateFrm::MaxErrorsPerFile)).size(), 1)
        << qPrintable(Logged.join('\n').right(400));
    EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty()); // none holds the start
    EXPECT_EQ(TypeName(71), ""); // not kept: the update failed in part
}


namespace {

// Every kind of bad update file is refused at the start with its reason, and
// told without a box (the start goes on); the version is not stored, so the
// next start tries again.
TEST_F(DatabaseUpdateTest, ABadUpdateFileIsRefusedWithItsReasonAndNoBox)
{
    const QString version = "<ZEVVersion VersionNumber=\"1\">" + Command("a.xml") + "</ZEVVersion>";
    // Each entity repeats the one before ten times: a is 10 characters, b 100, c 1000, d 10,000
    // and e 100,000. The four uses of e would turn a few hundred characters into 400,000.
    const QString laughs = "<!DOCTYPE ZEVUpdate [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                           "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                           "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]><ZEVUpdate>&e;&e;&e;&e;</ZEVUpdate>";
    // The two entity cases give just "it" as their reason, which leaves the wording open.
    // "truncated" stops inside the first version tag, after "VersionN". The bytes of "binary" are
    // given with their length, 5, because they begin with a zero that would otherwise end the
    // string at once.
    const struct {
        const char *Name;
        QString Text; // empty with Missing: no file at all
        bool Missing;
        const char *Reason;
    } cases[] = {
        {"wrong root", "<Foo>" + version + "</Foo>", false, "its root element is <Foo>"},
        {"no version", "<ZEVUpdate/>", false, "it names no version"},
        {"over 1 MiB", "<ZEVUpdate>" + version + QString(Utility::MaxXMLFileSize, ' ') + "</ZEVUpdate>", false,
         "it is larger than 1048576 bytes"},
        {"100,000 deep", "<ZEVUpdate>" + QString("<a>").repeated(100000), false, "it is nested more than 64 levels deep"},
        {"entity expansion", laughs, false, "it"},
        {"external entity", "<!DOCTYPE ZEVUpdate [<!ENTITY x SYSTEM \"/etc/passwd\">]><ZEVUpdate>&x;</ZEVUpdate>", false,
         "it"},
        {"truncated", "<ZEVUpdate>" + version.left(20), false, "it cannot be read"},
        {"binary", QString::fromLatin1(QByteArray("\x00\x01\xff\xfe\x80", 5).repeated(50)), false, "it cannot be read"},
        {"empty", "", false, "it cannot be read"},
        {"missing", "", true, "it cannot be read"},
    };
    XLMTables->DatabaseUpdate = &TZEVUpdateFrm::StartupUpdate;
    const QString stored = "SELECT count(*) FROM Versions WHERE WhatItem = 'OperatingSoftware' AND Version = ?";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        UseXmlFolder({{"a.xml", Cell(80, "Eighty")}});
        // UseXmlFolder does not delete files, so without this the "missing" case would find the
        // update file of the pass before.
        QFile::remove(Program.filePath("XML/ZEVUpdate.xml"));
        if (!c.Missing)
            UseXmlFolder({{"ZEVUpdate.xml", c.Text}});
        Prompt.Prompt.Messages.clear();
        ASSERT_TRUE(XLMTables->CheckDatabaseVersion());
        EXPECT_FALSE(XLMTables->UpdateApplied());
        EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty());
        EXPECT_TRUE(TZEVUpdateFrm::StartupRefusal.contains(QLatin1String(c.Reason)))
            << qPrintable(TZEVUpdateFrm::StartupRefusal);
        EXPECT_TRUE(TZEVUpdateFrm::StartupRefusal.contains("it is tried again at the next start"));
        EXPECT_EQ(Count(stored, {TXLMTables::ProgramVersion()}), 0);
        EXPECT_EQ(Count("SELECT count(*) FROM CellTypes WHERE CellTypeID = 80"), 0);
        // The window refuses it too, with no version to apply.
        TZEVUpdateFrm window;
        EXPECT_FALSE(window.LoadUpdateFile());
        EXPECT_TRUE(window.GetVersions().isEmpty());
        // The load failed and left no versions, so running them all must do nothing, even though
        // a.xml is there to be read.
        window.UpdateAllClick();
        EXPECT_EQ(Count("SELECT count(*) FROM CellTypes WHERE CellTypeID = 80"), 0);
    }
    TZEVUpdateFrm::StartupRefusal.clear();
    XLMTables->DatabaseUpdate = nullptr;
}

// A cell file that is refused, missing or unparseable fails the update: none
// of it is kept and the version is not stored, so that the next start, with
// the file mended, stores every cell type.
TEST_F(DatabaseUpdateTest, AnUpdateWithABadCellFileIsNotKeptAndIsRetried)
{
    // The first three are refused by name, before anything is opened; /dev/zero would deliver
    // bytes without end. The last two are bare names that get as far as reading: missing.xml is
    // never written, and broken.xml is cut off.
    const char *const bad[] = {"../../SECRET.XML", "/etc/passwd", "/dev/zero", "missing.xml", "broken.xml"};
    XLMTables->DatabaseUpdate = &TZEVUpdateFrm::StartupUpdate;
    const QString stored = "SELECT count(*) FROM Versions WHERE WhatItem = 'OperatingSoftware' AND Version = ?";
    for (const char *name : bad) {
        SCOPED_TRACE(name);
        UseXmlFolder({{"ZEVUpdate.xml", "<ZEVUpdate><ZEVVersion VersionNumber=\"1\">" + Command("good.xml") + Command(name) +
                                            "</ZEVVersion></ZEVUpdate>"},
                      {"good.xml", Cell(81, "Good")},
                      {"broken.xml", "<Cell><CellTypeID>82"}});
        // An update is due on each of the five passes because none of the earlier ones stored the
        // version.
        ASSERT_TRUE(XLMTables->CheckDatabaseVersion());
        EXPECT_FALSE(XLMTables->UpdateApplied());
        EXPECT_EQ(TypeName(81), "");
        EXPECT_EQ(Count(stored, {TXLMTables::ProgramVersion()}), 0);
        EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty());
    }
    // Mended: applied whole and stored.
    UseXmlFolder({{"ZEVUpdate.xml", "<ZEVUpdate><ZEVVersion VersionNumber=\"1\">" + Command("good.xml") + Command("broken.xml") +
                                        "</ZEVVersion></ZEVUpdate>"},
                  {"broken.xml", Cell(82, "Mended")}});
    // broken.xml now holds a whole cell, while good.xml is still the file written in the last pass
    // of the loop.
    ASSERT_TRUE(XLMTables->CheckDatabaseVersion());
    EXPECT_TRUE(XLMTables->UpdateApplied());
    EXPECT_EQ(TypeName(81), "Good");
    EXPECT_EQ(TypeName(82), "Mended");
    EXPECT_EQ(Count(stored, {TXLMTables::ProgramVersion()}), 1);
    // The failed passes filled this text and the test never clears it, so a successful update must
    // have emptied it.
    EXPECT_TRUE(TZEVUpdateFrm::StartupRefusal.isEmpty());
    XLMTables->DatabaseUpdate = nullptr;
}

} // namespace

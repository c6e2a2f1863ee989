// The rich-text editor window: lines appended by reports, open, edit, save,
// find and replace, print and font, under the offscreen platform.
#include "core/Prompt.h"
#include "core/Texteditor.h"
#include "core/RtfReader.h"
#include "core/RtfWriter.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFontDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextList>
#include <gtest/gtest.h>
#include <utility>

namespace {

// Members are built in the order declared and destroyed in reverse, so the scripted prompt is in
// place before the editor exists and until after it is gone. Keep Prompt above Editor, or the
// editor could outlive the script that answers its dialogs.
class TexteditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Editor.show();
        Editor.activateWindow(); // shortcuts need an active window
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Editor));
        Editor.RichEdit1->setFocus();
    }
    // Paragraphs in document order. Even an empty document has one block, so the list is never
    // empty. Tests call this again after a change instead of keeping an old list.
    QList<QTextBlock> Blocks() const
    {
        QList<QTextBlock> blocks;
        for (QTextBlock b = Editor.RichEdit1->document()->begin(); b.isValid(); b = b.next())
            blocks << b;
        return blocks;
    }
    // The character format of the block's first character.
    static QTextCharFormat FirstFormat(const QTextBlock &block)
    {
        // An empty paragraph has no fragment to read, so callers pass only blocks that hold text.
        return block.begin().fragment().charFormat();
    }
    QString Selected() const { return Editor.RichEdit1->textCursor().selectedText(); }

    QTemporaryDir Dir;
    TScriptedPromptScope Prompt;
    TRTFfrm Editor;
};

} // namespace

TEST_F(TexteditorTest, WindowHasItsCaptionAndMenus)
{
    EXPECT_EQ(Editor.windowTitle(), "Editor ");
    EXPECT_EQ(Editor.FileOpen1->text(), "&Open...");
    EXPECT_EQ(Editor.SearchFindNext1->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_EQ(Editor.RichEditBold1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));
    EXPECT_FALSE(Editor.BoldOn || Editor.ItalicOn || Editor.UnderlineOn);
}

TEST_F(TexteditorTest, AddLineSwitchesEachStyleOnlyWhenAsked)
{
    struct Line {
        const char *text;
        bool italic, bold, underline, centred;
    };
    // The order of the rows matters, since each line follows the styles of the one before. Bold
    // goes on, stays on, then goes off; underline goes on and then off; italic comes on only at
    // the end. Centring also goes off and on again.
    const QList<Line> lines = {
        {"title", false, true, true, true},
        {"bold again", false, true, false, false},
        {"plain", false, false, false, false},
        {"italic", true, false, false, true},
    };
    for (const Line &l : lines)
        Editor.AddLine(l.text, 14, l.italic, l.bold, l.underline, l.centred);
    const QList<QTextBlock> blocks = Blocks();
    ASSERT_EQ(blocks.size(), lines.size()); // the first line fills the empty text's paragraph
    for (int i = 0; i < lines.size(); ++i) {
        const QTextCharFormat f = FirstFormat(blocks[i]);
        EXPECT_EQ(blocks[i].text(), lines[i].text);
        EXPECT_EQ(f.font().bold(), lines[i].bold) << lines[i].text;
        EXPECT_EQ(f.fontItalic(), lines[i].italic) << lines[i].text;
        EXPECT_EQ(f.fontUnderline(), lines[i].underline) << lines[i].text;
        // The mask drops the vertical bits, so only the horizontal placement is compared.
        EXPECT_EQ(blocks[i].blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                  lines[i].centred ? Qt::AlignHCenter : Qt::AlignLeft);
        EXPECT_FALSE(f.hasProperty(QTextFormat::FontPointSize)); // the size is not used
    }
    // The flags keep the state of the last line added, which was italic only.
    EXPECT_TRUE(Editor.ItalicOn);
    EXPECT_FALSE(Editor.BoldOn);
    EXPECT_FALSE(Editor.UnderlineOn);
}

TEST_F(TexteditorTest, BlankLinesHoldOneBlankEach)
{
    // A count of zero adds no paragraph and leaves the document empty.
    Editor.AddBlankLines(0);
    EXPECT_TRUE(Editor.RichEdit1->document()->isEmpty());
    Editor.AddLine("", 12, false, false, false, false); // an empty first line stays a line of its own
    Editor.AddBlankLines(2);
    Editor.AddLine("end", 12, false, false, false, false);
    QStringList texts;
    for (const QTextBlock &b : Blocks())
        texts << b.text();
    // The empty string comes from AddLine, the two single blanks from AddBlankLines(2). Neither
    // the blanks nor "end" may be merged into the empty first paragraph.
    EXPECT_EQ(texts, QStringList({"", " ", " ", "end"}));
}

TEST_F(TexteditorTest, OpenEditAndSaveAs)
{
    QTextDocument source;
    source.setPlainText("alpha\nbeta");
    ASSERT_TRUE(TRtfWriter::WriteFile(&source, Dir.filePath("in.rtf")));

    // Opened by name without the extension.
    Prompt.Prompt.FileAnswers = {Dir.filePath("in")};
    Editor.FileOpen1->trigger();
    EXPECT_EQ(Editor.RichEdit1->toPlainText(), "alpha\nbeta");
    EXPECT_FALSE(Editor.RichEdit1->document()->isUndoAvailable()); // loading is no step to undo

    // Typed at the end, in bold by its shortcut.
    Editor.RichEdit1->moveCursor(QTextCursor::End);
    // Return opens a third paragraph before bold is switched on. With nothing selected, Ctrl+B
    // then affects only what is typed next, so "gamma" is bold and "alpha" stays plain.
    QTest::keyClick(Editor.RichEdit1, Qt::Key_Return);
    QTest::keyClick(Editor.RichEdit1, Qt::Key_B, Qt::ControlModifier);
    // Braces mark groups in RTF, so the writer has to escape them for this text to survive the
    // round trip.
    QTest::keyClicks(Editor.RichEdit1, "gamma {x}");

    QString folderAsked;
    // The folder callback is static and so shared by all editors. The test's version holds
    // references to local variables, so the old one must be put back before the test returns.
    // Assigning inside the return records that the editor really asked.
    const auto savedFolder = std::exchange(TRTFfrm::ExperimentDataFolder, [&] { return folderAsked = Dir.path(); });
    Prompt.Prompt.FileAnswers = {Dir.filePath("out")};
    Editor.FileSaveAs1->trigger();
    TRTFfrm::ExperimentDataFolder = savedFolder;
    EXPECT_EQ(folderAsked, Dir.path());
    ASSERT_TRUE(QFile::exists(Dir.filePath("out.RTF"))); // the default extension
    EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty());

    QTextDocument back;
    // The file is read into a separate document, so the checks see what was stored and not what
    // the editor still holds.
    ASSERT_TRUE(TRtfReader::ReadFile(Dir.filePath("out.RTF"), &back));
    EXPECT_EQ(back.toPlainText(), "alpha\nbeta\ngamma {x}");
    EXPECT_TRUE(back.lastBlock().begin().fragment().charFormat().font().bold());
    EXPECT_FALSE(back.firstBlock().begin().fragment().charFormat().font().bold());

    // Saving again under the same short name: the save dialog gives it the
    // suffix (and asks itself before replacing), so nothing more is asked.
    Editor.RichEdit1->setPlainText("replaced");
    Prompt.Prompt.FileAnswers = {Dir.filePath("out")};
    Editor.FileSaveAs1->trigger();
    EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty());
    // Reading into the same document again replaces its text; otherwise the earlier three
    // paragraphs would still show in the comparison.
    ASSERT_TRUE(TRtfReader::ReadFile(Dir.filePath("out.RTF"), &back));
    EXPECT_EQ(back.toPlainText(), "replaced");
}

TEST_F(TexteditorTest, FailuresToOpenOrSaveAreToldAndChangeNothing)
{
    Editor.RichEdit1->setPlainText("kept");
    QFile plain(Dir.filePath("plain.rtf"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("not rich text");
    plain.close();
    // Answers are used up in order: the open takes the file without RTF content, the save takes
    // the path whose folder doesn't exist.
    Prompt.Prompt.FileAnswers = {Dir.filePath("plain.rtf"), Dir.filePath("no/such/folder/x.rtf")};
    Editor.FileOpen1->trigger();
    Editor.FileSaveAs1->trigger();
    ASSERT_EQ(Prompt.Prompt.Messages.size(), 2);
    EXPECT_TRUE(Prompt.Prompt.Messages[0].text.startsWith("Cannot read "));
    EXPECT_TRUE(Prompt.Prompt.Messages[1].text.startsWith("Cannot write "));
    // The failed open must not clear or replace the text that was there.
    EXPECT_EQ(Editor.RichEdit1->toPlainText(), "kept");

    // Both answers are used up by now, so this dialog returns no file name.
    Editor.FileOpen1->trigger(); // cancelled: nothing
    EXPECT_EQ(Prompt.Prompt.Messages.size(), 2);
}

TEST_F(TexteditorTest, FindThroughTheDialogAndAgainWithF3)
{
    // Positions count the line break as one character: "Beta" starts at 6, the first small "beta"
    // at 11 and the last one at 22. The expected selection starts below come from these.
    Editor.RichEdit1->setPlainText("alpha Beta\nbeta gamma\nbeta");
    QTest::keyClick(Editor.RichEdit1, Qt::Key_F, Qt::ControlModifier);
    ASSERT_NE(Editor.FindDialog1, nullptr);
    ASSERT_EQ(Prompt.Prompt.Shown, QList<QWidget *>{Editor.FindDialog1});
    EXPECT_FALSE(Editor.FindDialog1->ReplaceText->isVisibleTo(Editor.FindDialog1));

    QTest::keyClicks(Editor.FindDialog1->FindText, "beta");
    QTest::mouseClick(Editor.FindDialog1->FindNextBtn, Qt::LeftButton);
    EXPECT_EQ(Editor.RichEdit1->textCursor().selectionStart(), 6); // the case is not matched
    Editor.FindDialog1->MatchCase->setChecked(true);
    // Back at the start, the search passes "Beta" at 6 again, so landing on 11 shows that the case
    // option works and not merely that the search went on.
    Editor.RichEdit1->moveCursor(QTextCursor::Start);
    QTest::mouseClick(Editor.FindDialog1->FindNextBtn, Qt::LeftButton);
    EXPECT_EQ(Editor.RichEdit1->textCursor().selectionStart(), 11);

    Editor.RichEdit1->setFocus();
    // F3 takes the text and the case option from the dialog, and goes on from the match at 11.
    QTest::keyClick(Editor.RichEdit1, Qt::Key_F3);
    EXPECT_EQ(Editor.RichEdit1->textCursor().selectionStart(), 22);
    EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty());
    QTest::keyClick(Editor.RichEdit1, Qt::Key_F3); // past the last: told, the selection stays
    ASSERT_EQ(Prompt.Prompt.Messages.size(), 1);
    EXPECT_EQ(Prompt.Prompt.Messages[0].text, "Cannot find \"beta\"");
    EXPECT_EQ(Editor.RichEdit1->textCursor().selectionStart(), 22);

    // Find-first starts from the top whatever the cursor position. It still matches the case, or
    // it would stop at 6.
    Editor.SearchFindFirst1->trigger();
    EXPECT_EQ(Editor.RichEdit1->textCursor().selectionStart(), 11);
}

TEST_F(TexteditorTest, ReplaceOneThenAll)
{
    Editor.RichEdit1->setPlainText("cat dog cat\ncat");
    Editor.SearchReplace1->trigger();
    ASSERT_NE(Editor.FindDialog1, nullptr);
    EXPECT_TRUE(Editor.FindDialog1->ReplaceText->isVisibleTo(Editor.FindDialog1));
    QTest::keyClicks(Editor.FindDialog1->FindText, "cat");
    QTest::keyClicks(Editor.FindDialog1->ReplaceText, "cow");
    // The first press finds, the second replaces what it found and finds the next.
    QTest::mouseClick(Editor.FindDialog1->ReplaceBtn, Qt::LeftButton);
    // Nothing was selected yet, so the first press must leave the text alone.
    EXPECT_EQ(Editor.RichEdit1->toPlainText(), "cat dog cat\ncat");
    QTest::mouseClick(Editor.FindDialog1->ReplaceBtn, Qt::LeftButton);
    EXPECT_EQ(Editor.RichEdit1->toPlainText(), "cow dog cat\ncat");
    // The next match is already selected, ready for a further press.
    EXPECT_EQ(Selected(), "cat");
    QTest::mouseClick(Editor.FindDialog1->ReplaceAllBtn, Qt::LeftButton);
    EXPECT_EQ(Editor.RichEdit1->toPlainText(), "cow dog cow\ncow");
    // No "cat" is left, so the count is 0. This call must not add an undo step of its own, or the
    // undo below would not reach the real replace-all.
    EXPECT_EQ(Editor.ReplaceAll("cat", "x", {}), 0);
    Editor.RichEdit1->undo(); // replace-all is one step
    // One undo brings back both words that replace-all changed, while the "cow" from the single
    // replacement stays.
    EXPECT_EQ(Editor.RichEdit1->toPlainText(), "cow dog cat\ncat");
}

TEST_F(TexteditorTest, FormatActionsApplyToTheSelection)
{
    // Two paragraphs show that alignment and bullets reach every paragraph of the selection, not
    // just the one with the cursor.
    Editor.RichEdit1->setPlainText("one\ntwo");
    Editor.RichEdit1->selectAll();
    Editor.RichEditItalic1->trigger();
    Editor.RichEditStrikeOut1->trigger();
    Editor.RichEditAlignCenter1->trigger();
    Editor.RichEditBullets1->trigger();
    const QList<QTextBlock> blocks = Blocks();
    ASSERT_EQ(blocks.size(), 2);
    for (const QTextBlock &b : blocks) {
        EXPECT_TRUE(FirstFormat(b).fontItalic());
        EXPECT_TRUE(FirstFormat(b).fontStrikeOut());
        EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        ASSERT_NE(b.textList(), nullptr);
    }
    EXPECT_TRUE(Editor.RichEditBullets1->isChecked());
    // The same action works as a switch: a second trigger takes both paragraphs out of the list.
    Editor.RichEditBullets1->trigger();
    EXPECT_EQ(Blocks()[0].textList(), nullptr);
    EXPECT_EQ(Blocks()[1].textList(), nullptr);

    // The font dialog's choice.
    Prompt.Prompt.OnExec = [](QDialog *dialog) {
        // The handler plays the user: it gets the dialog while it is being run, makes a choice in
        // it, and its return value becomes the dialog's result.
        auto *fonts = qobject_cast<QFontDialog *>(dialog);
        EXPECT_NE(fonts, nullptr);
        QFont font("Courier New");
        font.setPointSize(20);
        fonts->setCurrentFont(font);
        return int(QDialog::Accepted);
    };
    Editor.RichEdit1->selectAll();
    Editor.FontEdit1->trigger();
    EXPECT_EQ(Prompt.Prompt.Executed, QStringList{"FontDialog1"});
    // The second paragraph is checked, so the size must have reached beyond the first one.
    EXPECT_EQ(FirstFormat(Blocks()[1]).font().pointSize(), 20);
}

TEST_F(TexteditorTest, PrintGoesToThePrinterChosen)
{
    Editor.AddLine("printed line", 12, false, true, false, true);
    const QString pdf = Dir.filePath("out.pdf");
    Prompt.Prompt.OnExec = [&](QDialog *dialog) {
        auto *print = qobject_cast<QPrintDialog *>(dialog);
        if (!print)
            return int(QDialog::Rejected);
        // The printer is turned into a PDF writer while the dialog runs, before the editor prints,
        // so the output lands in a file the test can look at and no real printer is needed.
        print->printer()->setOutputFormat(QPrinter::PdfFormat);
        print->printer()->setOutputFileName(pdf);
        return int(QDialog::Accepted);
    };
    Editor.FilePrint1->trigger();
    EXPECT_EQ(Prompt.Prompt.Executed, QStringList{"PrintDialog1"});
    ASSERT_TRUE(QFile::exists(pdf));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Every PDF file begins with these five characters, so an empty or foreign file would fail
    // here.
    EXPECT_TRUE(file.read(5) == "%PDF-");

    // Cancelled: nothing printed.
    QFile::remove(pdf);
    // With no handler the dialog is not accepted. The earlier PDF has been removed, so a file
    // found below could only come from this second trigger.
    Prompt.Prompt.OnExec = nullptr;
    Editor.FilePrint1->trigger();
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(TexteditorTest, EmbeddedInAPanel)
{
    QWidget window;
    auto *panel = new QWidget(&window);
    // The editor begins as a child of the outer window, so the parent check below can only pass if
    // EmbedIn moved it to the panel.
    auto *editor = new TRTFfrm(&window);
    editor->EmbedIn(panel);
    EXPECT_EQ(editor->parentWidget(), panel);
    // Embedded, it must be a plain child widget; a widget that kept its window flag would open on
    // its own instead of inside the panel.
    EXPECT_FALSE(editor->isWindow());
    editor->AddLine("body", 10, false, false, false, false);
    EXPECT_EQ(editor->RichEdit1->toPlainText(), "body");
}

/*
 * Puts a rich-text editor with menus, searching, printing and file access around one QTextEdit,
 * whose document holds all the text. Menu actions and the find dialog call methods of TRTFfrm,
 * which change the document through text cursors; UpdateActions then copies the state at the
 * cursor back to the menu ticks. A report can instead append lines in code, with the last style
 * kept between calls. The last search is remembered as well, so that it can be repeated without
 * the dialog. User dialogs go through TPrompt.
 */
#include "core/Texteditor.h"

#include "core/Prompt.h"
#include "core/RtfReader.h"
#include "core/RtfWriter.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QVBoxLayout>

namespace {

const QString RtfFilter = QStringLiteral("Rich text (*.rtf)");
// Saving: the first pattern's suffix is the one the save dialog adds.
const QString RtfSaveFilter = QStringLiteral("Rich text (*.RTF *.rtf)");

// A name typed without an extension gets the default one.
QString WithDefaultExtension(const QString &name, bool forOpening)
{
    // An empty name, which the callers take as a cancelled dialog, stays empty, and a name with
    // any suffix is kept as typed.
    if (name.isEmpty() || !QFileInfo(name).suffix().isEmpty())
        return name;
    // For opening, "run" is tried as it stands, then as "run.rtf"; if neither exists the result is
    // "run.RTF". The two spellings are different files where the file system tells case apart.
    if (forOpening) {
        if (QFileInfo::exists(name))
            return name;
        if (QFileInfo::exists(name + QStringLiteral(".rtf")))
            return name + QStringLiteral(".rtf");
    }
    return name + QStringLiteral(".RTF");
}

} // namespace

// Holds only the entry fields: each button hands their present contents to the editor, which does
// the searching. The editor is also the parent, so it outlives the dialog and the captured pointer
// stays valid.
TRTFFindDialog::TRTFFindDialog(TRTFfrm *editor) : QDialog(editor)
{
    setObjectName(QStringLiteral("FindDialog1"));
    FindText = new QLineEdit(this);
    FindText->setObjectName(QStringLiteral("FindText"));
    ReplaceText = new QLineEdit(this);
    ReplaceText->setObjectName(QStringLiteral("ReplaceText"));
    MatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    MatchCase->setObjectName(QStringLiteral("MatchCase"));
    WholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    WholeWord->setObjectName(QStringLiteral("WholeWord"));
    FindNextBtn = new QPushButton(QStringLiteral("&Find Next"), this);
    FindNextBtn->setObjectName(QStringLiteral("FindNextBtn"));
    FindNextBtn->setDefault(true);
    ReplaceBtn = new QPushButton(QStringLiteral("&Replace"), this);
    ReplaceBtn->setObjectName(QStringLiteral("ReplaceBtn"));
    ReplaceAllBtn = new QPushButton(QStringLiteral("Replace &All"), this);
    ReplaceAllBtn->setObjectName(QStringLiteral("ReplaceAllBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    FReplaceLabel = new QLabel(QStringLiteral("Re&place with:"), this);
    FReplaceLabel->setBuddy(ReplaceText);
    auto *findLabel = new QLabel(QStringLiteral("Fi&nd what:"), this);
    findLabel->setBuddy(FindText);

    auto *grid = new QGridLayout(this);
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(FindText, 0, 1);
    grid->addWidget(FindNextBtn, 0, 2);
    grid->addWidget(FReplaceLabel, 1, 0);
    grid->addWidget(ReplaceText, 1, 1);
    grid->addWidget(ReplaceBtn, 1, 2);
    grid->addWidget(MatchCase, 2, 0, 1, 2);
    grid->addWidget(ReplaceAllBtn, 2, 2);
    grid->addWidget(WholeWord, 3, 0, 1, 2);
    grid->addWidget(CancelBtn, 3, 2);

    // Hiding rather than closing for good keeps the texts and ticks for the next time the dialog
    // is shown.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::hide);
    // The search goes on from the end of the selection, so repeated clicks walk forward through
    // the matches.
    connect(FindNextBtn, &QPushButton::clicked, this,
            [this, editor] { editor->FindText(FindText->text(), Flags(), false); });
    connect(ReplaceBtn, &QPushButton::clicked, this,
            [this, editor] { editor->ReplaceText(FindText->text(), ReplaceText->text(), Flags()); });
    connect(ReplaceAllBtn, &QPushButton::clicked, this,
            [this, editor] { editor->ReplaceAll(FindText->text(), ReplaceText->text(), Flags()); });
}

// One dialog serves both tasks. Hidden fields keep their contents, so a replacement text is still
// there after switching to Find and back.
void TRTFFindDialog::SetReplacing(bool on)
{
    setWindowTitle(on ? QStringLiteral("Replace") : QStringLiteral("Find"));
    FReplaceLabel->setVisible(on);
    ReplaceText->setVisible(on);
    ReplaceBtn->setVisible(on);
    ReplaceAllBtn->setVisible(on);
}

// With neither box ticked the flags are empty, which means a forward search that ignores case and
// also matches inside words.
QTextDocument::FindFlags TRTFFindDialog::Flags() const
{
    QTextDocument::FindFlags flags;
    if (MatchCase->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    if (WholeWord->isChecked())
        flags |= QTextDocument::FindWholeWords;
    return flags;
}

TRTFfrm::TRTFfrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RTFfrm"));
    setWindowTitle(QStringLiteral("Editor "));

    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setTabChangesFocus(false); // tabs are typed into the text
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(false);
    // Push buttons in a QDialog are auto-default unless told otherwise; without this, Enter could
    // be taken as OK and close the editor.
    OKBtn->setAutoDefault(false);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    auto add = [this](QMenu *menu, const QString &text, const char *name, const QKeySequence &keys = QKeySequence()) {
        QAction *action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        if (!keys.isEmpty()) {
            action->setShortcut(keys);
            // The keys work only while the focus is in this editor or its children, so several
            // editors embedded in one window don't compete for the same shortcut.
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        addAction(action); // shortcuts work while the menu bar is hidden in a panel too
        return action;
    };

    QMenu *file = MainMenu1->addMenu(QStringLiteral("&File"));
    FileOpen1 = add(file, QStringLiteral("&Open..."), "FileOpen1", QKeySequence(Qt::CTRL | Qt::Key_O));
    FileSaveAs1 = add(file, QStringLiteral("Save &As..."), "FileSaveAs1");
    FilePrint1 = add(file, QStringLiteral("&Print..."), "FilePrint1");
    FilePrintSetup1 = add(file, QStringLiteral("Print Set&up..."), "FilePrintSetup1");

    QMenu *edit = MainMenu1->addMenu(QStringLiteral("&Edit"));
    EditUndo1 = add(edit, QStringLiteral("&Undo"), "EditUndo1", QKeySequence(Qt::CTRL | Qt::Key_Z));
    edit->addSeparator();
    EditCut1 = add(edit, QStringLiteral("Cu&t"), "EditCut1", QKeySequence(Qt::CTRL | Qt::Key_X));
    EditCopy1 = add(edit, QStringLiteral("&Copy"), "EditCopy1", QKeySequence(Qt::CTRL | Qt::Key_C));
    EditPaste1 = add(edit, QStringLiteral("&Paste"), "EditPaste1", QKeySequence(Qt::CTRL | Qt::Key_V));
    edit->addSeparator();
    SearchFind1 = add(edit, QStringLiteral("&Find..."), "SearchFind1", QKeySequence(Qt::CTRL | Qt::Key_F));
    SearchFindFirst1 = add(edit, QStringLiteral("F&ind First"), "SearchFindFirst1");
    SearchFindNext1 = add(edit, QStringLiteral("Find &Next"), "SearchFindNext1", QKeySequence(Qt::Key_F3));
    SearchReplace1 = add(edit, QStringLiteral("&Replace"), "SearchReplace1");
    edit->addSeparator();
    EditSelectAll1 = add(edit, QStringLiteral("Select &All"), "EditSelectAll1", QKeySequence(Qt::CTRL | Qt::Key_A));

    QMenu *format = MainMenu1->addMenu(QStringLiteral("F&ormat"));
    RichEditAlignLeft1 = add(format, QStringLiteral("Align &Left"), "RichEditAlignLeft1");
    RichEditAlignRight1 = add(format, QStringLiteral("Align &Right"), "RichEditAlignRight1");
    RichEditAlignCenter1 = add(format, QStringLiteral("&Center"), "RichEditAlignCenter1");
    format->addSeparator();
    RichEditBold1 = add(format, QStringLiteral("&Bold"), "RichEditBold1", QKeySequence(Qt::CTRL | Qt::Key_B));
    RichEditItalic1 = add(format, QStringLiteral("&Italic"), "RichEditItalic1", QKeySequence(Qt::CTRL | Qt::Key_I));
    RichEditUnderline1 =
        add(format, QStringLiteral("&Underline"), "RichEditUnderline1", QKeySequence(Qt::CTRL | Qt::Key_U));
    RichEditStrikeOut1 = add(format, QStringLiteral("&Strikeout"), "RichEditStrikeOut1");
    RichEditBullets1 = add(format, QStringLiteral("&Bullets"), "RichEditBullets1");
    format->addSeparator();
    FontEdit1 = add(format, QStringLiteral("Select &Font..."), "FontEdit1");

    // The group is exclusive, so ticking one alignment clears the other two.
    auto *alignments = new QActionGroup(this);
    for (QAction *a : {RichEditAlignLeft1, RichEditAlignRight1, RichEditAlignCenter1}) {
        a->setCheckable(true);
        alignments->addAction(a);
    }
    for (QAction *a : {RichEditBold1, RichEditItalic1, RichEditUnderline1, RichEditStrikeOut1, RichEditBullets1})
        a->setCheckable(true);

    connect(FileOpen1, &QAction::triggered, this, &TRTFfrm::FileOpen1Click);
    connect(FileSaveAs1, &QAction::triggered, this, &TRTFfrm::FileSaveAs1Click);
    connect(FilePrint1, &QAction::triggered, this, &TRTFfrm::FilePrint1Click);
    connect(FilePrintSetup1, &QAction::triggered, this, &TRTFfrm::FilePrintSetup1Click);
    connect(EditUndo1, &QAction::triggered, RichEdit1, &QTextEdit::undo);
    connect(EditCut1, &QAction::triggered, RichEdit1, &QTextEdit::cut);
    connect(EditCopy1, &QAction::triggered, RichEdit1, &QTextEdit::copy);
    connect(EditPaste1, &QAction::triggered, RichEdit1, &QTextEdit::paste);
    connect(EditSelectAll1, &QAction::triggered, RichEdit1, &QTextEdit::selectAll);
    connect(SearchFind1, &QAction::triggered, this, &TRTFfrm::SearchFind1Click);
    connect(SearchFindFirst1, &QAction::triggered, this, &TRTFfrm::SearchFindFirst1Click);
    connect(SearchFindNext1, &QAction::triggered, this, &TRTFfrm::SearchFindNext1Click);
    connect(SearchReplace1, &QAction::triggered, this, &TRTFfrm::SearchReplace1Click);
    connect(RichEditAlignLeft1, &QAction::triggered, this, [this] { Align(Qt::AlignLeft); });
    connect(RichEditAlignRight1, &QAction::triggered, this, [this] { Align(Qt::AlignRight); });
    connect(RichEditAlignCenter1, &QAction::triggered, this, [this] { Align(Qt::AlignHCenter); });
    connect(RichEditBold1, &QAction::triggered, this, &TRTFfrm::RichEditBold1Click);
    connect(RichEditItalic1, &QAction::triggered, this, &TRTFfrm::RichEditItalic1Click);
    connect(RichEditUnderline1, &QAction::triggered, this, &TRTFfrm::RichEditUnderline1Click);
    connect(RichEditStrikeOut1, &QAction::triggered, this, &TRTFfrm::RichEditStrikeOut1Click);
    connect(RichEditBullets1, &QAction::triggered, this, &TRTFfrm::RichEditBullets1Click);
    connect(FontEdit1, &QAction::triggered, this, &TRTFfrm::FontEdit1Click);
    // Both signals are needed: moving to a paragraph with the same character style but another
    // alignment or a bullet changes no character format.
    connect(RichEdit1, &QTextEdit::currentCharFormatChanged, this, &TRTFfrm::UpdateActions);
    connect(RichEdit1, &QTextEdit::cursorPositionChanged, this, &TRTFfrm::UpdateActions);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(MainMenu1);
    layout->addWidget(RichEdit1, 1);
    layout->addLayout(buttons);
    resize(640, 480);
    UpdateActions();
}

// Defined here because the header only declares QPrinter, and the unique_ptr needs the complete
// type to delete it.
TRTFfrm::~TRTFfrm() = default;

// Writes through a cursor of its own at the end of the document, so text the user has selected
// isn't replaced. The requested style stays in BoldOn, UnderlineOn and ItalicOn, where
// AddBlankLines picks it up.
void TRTFfrm::AddLine(const QString &text, int size, bool italic, bool bold, bool underline, bool centred)
{
    Q_UNUSED(size);
    // Each style changes only when the request differs from the state remembered.
    auto bring = [](bool wanted, bool &on) {
        if (wanted && !on)
            on = true;
        else if (!wanted && on)
            on = false;
    };
    bring(bold, BoldOn);
    bring(underline, UnderlineOn);
    bring(italic, ItalicOn);

    QTextDocument *doc = RichEdit1->document();
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    QTextBlockFormat block;
    block.setAlignment(centred ? Qt::AlignHCenter : Qt::AlignLeft);
    // The first line goes into the empty text's one paragraph.
    if (doc->isEmpty() && !FEmptyLineAdded)
        cursor.setBlockFormat(block);
    else
        cursor.insertBlock(block, QTextCharFormat());
    QTextCharFormat style;
    style.setFontWeight(BoldOn ? QFont::Bold : QFont::Normal);
    style.setFontItalic(ItalicOn);
    style.setFontUnderline(UnderlineOn);
    // The paragraph gets the style too, so that a line without characters also carries it.
    cursor.setBlockCharFormat(style);
    cursor.insertText(text, style);
    FEmptyLineAdded = doc->isEmpty();
}

// Passes the remembered style back in, so AddLine changes none of it. The lines are left-aligned,
// and zero or a negative n adds nothing.
void TRTFfrm::AddBlankLines(int n)
{
    for (int i = 0; i < n; ++i)
        AddLine(QStringLiteral(" "), 0, ItalicOn, BoldOn, UnderlineOn, false);
}

bool TRTFfrm::OpenFile(const QString &fileName, QString *error)
{
    if (!TRtfReader::ReadFile(fileName, RichEdit1->document(), error))
        return false;
    // The loaded document starts afresh: if it is empty, the next AddLine uses its first
    // paragraph. A failed read returns before this and leaves the flag and the cursor alone.
    FEmptyLineAdded = false;
    RichEdit1->moveCursor(QTextCursor::Start);
    return true;
}

bool TRTFfrm::SaveFile(const QString &fileName, QString *error) const
{
    return TRtfWriter::WriteFile(RichEdit1->document(), fileName, error);
}

void TRTFfrm::FileOpen1Click()
{
    const QString name = WithDefaultExtension(
        TPrompt::Current().OpenFileName(this, QStringLiteral("Read report file"), QString(), RtfFilter), true);
    if (name.isEmpty())
        return;
    QString error;
    if (!OpenFile(name, &error))
        TPrompt::Error(QStringLiteral("Cannot read ") + name + QStringLiteral(": ") + error);
}

void TRTFfrm::FileSaveAs1Click()
{
    // Calling an empty std::function throws, so it is tested first; until it is set, the dialog
    // gets an empty folder.
    const QString folder = ExperimentDataFolder ? ExperimentDataFolder() : QString();
    const QString chosen = TPrompt::Current().SaveFileName(this, QStringLiteral("Save Report"), folder, RtfSaveFilter);
    if (chosen.isEmpty())
        return;
    const QString name = WithDefaultExtension(chosen, false);
    // The dialog asked about the name it returned; a name with the added
    // extension is asked about here.
    if (name != chosen && QFileInfo::exists(name) &&
        !TPrompt::YesNo(name + QStringLiteral(" already exists.\nDo you want to replace it?"),
                        QStringLiteral("Save Report")))
        return;
    QString error;
    if (!SaveFile(name, &error))
        TPrompt::Error(QStringLiteral("Cannot write ") + name + QStringLiteral(": ") + error);
}

// Made on first use and then kept, so that choices from the print setup still hold when the text
// is printed.
QPrinter &TRTFfrm::Printer()
{
    if (!FPrinter)
        FPrinter = std::make_unique<QPrinter>();
    return *FPrinter;
}

void TRTFfrm::FilePrint1Click()
{
    QPrinter &printer = Printer();
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("PrintDialog1"));
    // Printing just the selection is offered only when there is one; print() then follows the
    // range chosen in the dialog.
    if (RichEdit1->textCursor().hasSelection())
        dialog.setOption(QAbstractPrintDialog::PrintSelection);
    if (TPrompt::Current().Exec(&dialog) != QDialog::Accepted)
        return;
    printer.setDocName(windowTitle().trimmed());
    RichEdit1->print(&printer);
}

void TRTFfrm::FilePrintSetup1Click()
{
    // The result needs no check: an accepted dialog writes its settings into the shared printer
    // itself.
    QPageSetupDialog dialog(&Printer(), this);
    dialog.setObjectName(QStringLiteral("PrinterSetupDialog1"));
    TPrompt::Current().Exec(&dialog);
}

bool TRTFfrm::FindText(const QString &text, QTextDocument::FindFlags flags, bool fromStart)
{
    if (text.isEmpty())
        return false;
    // Remembered before searching, so Find Next repeats even a search that found nothing.
    FLastFind = text;
    FLastFlags = flags;
    const QTextCursor current = RichEdit1->textCursor();
    // In "abab" with the first "ab" selected the search starts at 2 and selects 2 to 4. The next
    // one starts at 4, finds nothing and says so; it doesn't wrap round to the start.
    const int from = fromStart ? 0 : current.selectionEnd();
    const QTextCursor found = RichEdit1->document()->find(text, from, flags);
    if (found.isNull()) {
        NotFound(text);
        return false;
    }
    RichEdit1->setTextCursor(found);
    return true;
}

// Before any search there is nothing to repeat, so the find dialog opens instead and the result is
// false.
bool TRTFfrm::FindNextText()
{
    if (FLastFind.isEmpty()) {
        ShowFindDialog(false);
        return false;
    }
    return FindText(FLastFind, FLastFlags, false);
}

// The first click usually just selects a match, as nothing fitting is selected yet; the next one
// replaces it and moves on. The return value tells about the replacement only, not whether another
// match follows.
bool TRTFfrm::ReplaceText(const QString &text, const QString &replacement, QTextDocument::FindFlags flags)
{
    if (text.isEmpty())
        return false;
    QTextCursor selection = RichEdit1->textCursor();
    bool replaced = false;
    if (selection.hasSelection()) {
        // The selection is the text sought when a search from its start finds it there.
        const QTextCursor match = RichEdit1->document()->find(text, selection.selectionStart(), flags);
        // Both ends must agree, and the flags count as well: with case matching on, a selected
        // "Cat" is not replaced when "cat" is sought.
        if (!match.isNull() && match.selectionStart() == selection.selectionStart() &&
            match.selectionEnd() == selection.selectionEnd()) {
            // This leaves the cursor behind the new text. Making it the editor's cursor lets the
            // search below go on from there, so a replacement that contains the text sought isn't
            // matched again.
            selection.insertText(replacement);
            RichEdit1->setTextCursor(selection);
            replaced = true;
        }
    }
    FindText(text, flags, false);
    return replaced;
}

// Works through the whole document from its start, wherever the cursor is, and leaves the
// remembered search unchanged.
int TRTFfrm::ReplaceAll(const QString &text, const QString &replacement, QTextDocument::FindFlags flags)
{
    if (text.isEmpty())
        return 0;
    QTextDocument *doc = RichEdit1->document();
    QTextCursor edit(doc);
    // The block covers changes made through any cursor of the document, so those made through
    // "found" belong to it.
    edit.beginEditBlock(); // one step to undo
    int count = 0;
    QTextCursor found = doc->find(text, 0, flags);
    while (!found.isNull()) {
        found.insertText(replacement);
        ++count;
        // Going on behind the inserted text makes the loop end even when the replacement contains
        // the text sought: "a" to "aa" turns "aba" into "aabaa" with a count of 2.
        found = doc->find(text, found.position(), flags);
    }
    // Closed before the message below, so the document isn't left in an open edit while the user
    // is asked to read it.
    edit.endEditBlock();
    if (count == 0)
        NotFound(text);
    return count;
}

void TRTFfrm::NotFound(const QString &text)
{
    TPrompt::Info(QStringLiteral("Cannot find \"") + text + QStringLiteral("\""), windowTitle().trimmed());
}

void TRTFfrm::ShowFindDialog(bool replacing)
{
    // Made once and then reused, so MatchCaseAtFirst counts only the first time; later the user's
    // own tick stays.
    if (!FindDialog1) {
        FindDialog1 = new TRTFFindDialog(this);
        FindDialog1->MatchCase->setChecked(MatchCaseAtFirst);
    }
    FindDialog1->SetReplacing(replacing);
    // A selection comes first, then what the field already holds, and the last search only when
    // the field is empty.
    if (RichEdit1->textCursor().hasSelection())
        FindDialog1->FindText->setText(RichEdit1->textCursor().selectedText());
    else if (FindDialog1->FindText->text().isEmpty())
        FindDialog1->FindText->setText(FLastFind);
    FindDialog1->FindText->selectAll();
    TPrompt::Current().Show(FindDialog1);
}

void TRTFfrm::SearchFind1Click()
{
    ShowFindDialog(false);
}

void TRTFfrm::SearchFindFirst1Click()
{
    // Needs an earlier search, as it repeats that text and its flags from the start of the
    // document.
    if (FLastFind.isEmpty()) {
        ShowFindDialog(false);
        return;
    }
    FindText(FLastFind, FLastFlags, true);
}

void TRTFfrm::SearchFindNext1Click()
{
    FindNextText();
}

void TRTFfrm::SearchReplace1Click()
{
    ShowFindDialog(true);
}

// The ticks are refreshed by hand because a change of alignment doesn't by itself change the
// character format or move the cursor.
void TRTFfrm::Align(Qt::Alignment alignment)
{
    RichEdit1->setAlignment(alignment);
    UpdateActions();
}

// Merging changes only the properties set in the format, so the callers fill a fresh one with just
// what they change: making italic text bold keeps it italic.
void TRTFfrm::MergeFormat(const QTextCharFormat &format)
{
    RichEdit1->mergeCurrentCharFormat(format);
    UpdateActions();
}

void TRTFfrm::RichEditBold1Click()
{
    QTextCharFormat f;
    // The format at the cursor decides for the whole selection, so mixed text becomes uniform.
    // font().bold() is true for any weight above medium, so a heavier one than Bold also goes back
    // to Normal.
    f.setFontWeight(RichEdit1->currentCharFormat().font().bold() ? QFont::Normal : QFont::Bold);
    MergeFormat(f);
}

void TRTFfrm::RichEditItalic1Click()
{
    QTextCharFormat f;
    f.setFontItalic(!RichEdit1->currentCharFormat().fontItalic());
    MergeFormat(f);
}

void TRTFfrm::RichEditUnderline1Click()
{
    QTextCharFormat f;
    f.setFontUnderline(!RichEdit1->currentCharFormat().fontUnderline());
    MergeFormat(f);
}

void TRTFfrm::RichEditStrikeOut1Click()
{
    QTextCharFormat f;
    f.setFontStrikeOut(!RichEdit1->currentCharFormat().fontStrikeOut());
    MergeFormat(f);
}

// Switches on whether the cursor's paragraph is in a list: if so the bullets are taken away,
// otherwise a new disc list is made. The edit block makes either one a single step to undo.
void TRTFfrm::RichEditBullets1Click()
{
    QTextCursor cursor = RichEdit1->textCursor();
    cursor.beginEditBlock();
    if (QTextList *list = cursor.currentList()) {
        // Every paragraph of the selection leaves the list.
        QTextBlock block = RichEdit1->document()->findBlock(cursor.selectionStart());
        const QTextBlock last = RichEdit1->document()->findBlock(cursor.selectionEnd());
        // Runs up to and including the paragraph where the selection ends. Without a selection,
        // start and end lie in the same paragraph and there is one pass.
        while (block.isValid()) {
            if (block.textList() == list)
                list->remove(block);
            QTextCursor c(block);
            QTextBlockFormat f = block.blockFormat();
            // Removing a paragraph from a list adds the list's indent to the paragraph, so it is
            // set to zero after the removal; the other way round the text would stay shifted.
            f.setIndent(0);
            c.setBlockFormat(f);
            if (block == last)
                break;
            block = block.next();
        }
    } else {
        QTextListFormat format;
        format.setStyle(QTextListFormat::ListDisc);
        cursor.createList(format);
    }
    cursor.endEditBlock();
    UpdateActions();
}

void TRTFfrm::FontEdit1Click()
{
    QFontDialog dialog(RichEdit1->currentFont(), this);
    dialog.setObjectName(QStringLiteral("FontDialog1"));
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    if (TPrompt::Current().Exec(&dialog) != QDialog::Accepted)
        return;
    QTextCharFormat f;
    // Sets every font property, so family, size, bold and italic all follow the dialog, while
    // colours and other non-font properties stay.
    f.setFont(dialog.currentFont());
    MergeFormat(f);
}

// setChecked doesn't emit triggered, the signal the handlers are connected to, so refreshing the
// ticks never changes the text.
void TRTFfrm::UpdateActions()
{
    const QTextCharFormat f = RichEdit1->currentCharFormat();
    RichEditBold1->setChecked(f.font().bold());
    RichEditItalic1->setChecked(f.fontItalic());
    RichEditUnderline1->setChecked(f.fontUnderline());
    RichEditStrikeOut1->setChecked(f.fontStrikeOut());
    const Qt::Alignment a = RichEdit1->alignment() & Qt::AlignHorizontal_Mask;
    RichEditAlignCenter1->setChecked(a == Qt::AlignHCenter);
    RichEditAlignRight1->setChecked(a == Qt::AlignRight);
    // Anything neither centred nor right, justified text included, counts as left, so one of the
    // three is ticked in every case.
    RichEditAlignLeft1->setChecked(a != Qt::AlignHCenter && a != Qt::AlignRight);
    RichEditBullets1->setChecked(RichEdit1->textCursor().currentList() != nullptr);
}

// The panel becomes the parent and so owns the editor from here on. Qt::Widget drops the dialog's
// window flags, which makes it an ordinary child. A layout the panel already has is used as it is.
void TRTFfrm::EmbedIn(QWidget *panel)
{
    setParent(panel, Qt::Widget);
    if (!panel->layout()) {
        auto *layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    panel->layout()->addWidget(this);
    // OK would accept the dialog and so hide the editor inside its panel.
    OKBtn->setVisible(false);
    // setParent hides a widget, so it has to be shown again.
    show();
}

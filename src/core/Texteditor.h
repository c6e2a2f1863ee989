#pragma once
#include <QDialog>
#include <QString>
#include <QTextDocument>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPrinter;
class QPushButton;
class QTextCharFormat;
class QTextEdit;
class TRTFfrm;

// The editor's find and replace dialog (not modal).
class TRTFFindDialog : public QDialog
{
public:
    explicit TRTFFindDialog(TRTFfrm *editor);
    void SetReplacing(bool on);
    QTextDocument::FindFlags Flags() const;

    QLineEdit *FindText = nullptr;
    QLineEdit *ReplaceText = nullptr;
    QCheckBox *MatchCase = nullptr;
    QCheckBox *WholeWord = nullptr;
    QPushButton *FindNextBtn = nullptr;
    QPushButton *ReplaceBtn = nullptr;
    QPushButton *ReplaceAllBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

private:
    QLabel *FReplaceLabel = nullptr;
};

// The rich-text editor window from which report windows derive: a rich
// edit with the standard file, edit and format actions, and the operations
// with which a report fills it line by line. It opens and saves rich text
// (TRtfReader, TRtfWriter) and prints. Other windows embed it in a panel
// (EmbedIn) or show it modally through the prompt.
class TRTFfrm : public QDialog
{
    Q_OBJECT
public:
    explicit TRTFfrm(QWidget *parent = nullptr);
    ~TRTFfrm() override;

    // Appends n lines holding one blank each (in the style last set).
    void AddBlankLines(int n);
    // Appends the text as a new line, centred or left-aligned, with italic,
    // bold and underline switched to the states asked; the size is not used.
    void AddLine(const QString &text, int size, bool italic, bool bold, bool underline, bool centred);

    // Replaces the text with a rich-text file; false, with the reason, when it cannot.
    bool OpenFile(const QString &fileName, QString *error = nullptr);
    // Saves the whole text as rich text.
    bool SaveFile(const QString &fileName, QString *error = nullptr) const;

    // Searches for the text and selects it: from the start of the text, or
    // from the end of the selection (the cursor when nothing is selected).
    bool FindText(const QString &text, QTextDocument::FindFlags flags, bool fromStart);
    // Repeats the last search from the end of the selection.
    bool FindNextText();
    // Replaces the selection when it is the text sought, then selects the
    // next occurrence. Returns whether a replacement was made. A window that
    // replaces by other rules (the report) gives its own.
    virtual bool ReplaceText(const QString &text, const QString &replacement, QTextDocument::FindFlags flags);
    // Replaces every occurrence; returns how many.
    int ReplaceAll(const QString &text, const QString &replacement, QTextDocument::FindFlags flags);

    // Places the editor in a panel of another window, filling it.
    void EmbedIn(QWidget *panel);

    // The current experiment's data folder, where "Save As" starts (empty:
    // the dialog's own choice). A way up, set by the experiment report.
    static inline std::function<QString()> ExperimentDataFolder;

    // Whether "Match case" is ticked when the find dialog first opens.
    bool MatchCaseAtFirst = false;

    // The character style last set for appended text.
    bool UnderlineOn = false;
    bool BoldOn = false;
    bool ItalicOn = false;

    QMenuBar *MainMenu1 = nullptr;
    QTextEdit *RichEdit1 = nullptr;
    QPushButton *OKBtn = nullptr;
    TRTFFindDialog *FindDialog1 = nullptr;

    QAction *FileOpen1 = nullptr;
    QAction *FileSaveAs1 = nullptr;
    QAction *FilePrint1 = nullptr;
    QAction *FilePrintSetup1 = nullptr;
    QAction *EditUndo1 = nullptr;
    QAction *EditCut1 = nullptr;
    QAction *EditCopy1 = nullptr;
    QAction *EditPaste1 = nullptr;
    QAction *SearchFind1 = nullptr;
    QAction *SearchFindFirst1 = nullptr;
    QAction *SearchFindNext1 = nullptr;
    QAction *SearchReplace1 = nullptr;
    QAction *EditSelectAll1 = nullptr;
    QAction *RichEditAlignLeft1 = nullptr;
    QAction *RichEditAlignRight1 = nullptr;
    QAction *RichEditAlignCenter1 = nullptr;
    QAction *RichEditBold1 = nullptr;
    QAction *RichEditItalic1 = nullptr;
    QAction *RichEditUnderline1 = nullptr;
    QAction *RichEditStrikeOut1 = nullptr;
    QAction *RichEditBullets1 = nullptr;
    QAction *FontEdit1 = nullptr;

public Q_SLOTS:
    void FileOpen1Click();
    void FileSaveAs1Click();
    void FilePrint1Click();
    void FilePrintSetup1Click();
    void SearchFind1Click();
    void SearchFindFirst1Click();
    void SearchFindNext1Click();
    void SearchReplace1Click();
    void RichEditBold1Click();
    void RichEditItalic1Click();
    void RichEditUnderline1Click();
    void RichEditStrikeOut1Click();
    void RichEditBullets1Click();
    void FontEdit1Click();

private:
    void Align(Qt::Alignment alignment);
    void MergeFormat(const QTextCharFormat &format);
    void ShowFindDialog(bool replacing);
    void FindDialogNext();
    void NotFound(const QString &text);
    void UpdateActions();
    QPrinter &Printer();

    QString FLastFind;
    QTextDocument::FindFlags FLastFlags;
    bool FEmptyLineAdded = false;
    std::unique_ptr<QPrinter> FPrinter;
};

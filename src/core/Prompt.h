#pragma once
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QWidget;

// Every message box, question, file or folder dialog and modal window goes
// through the installed prompt, so that a test answers it in code.
class TPrompt
{
public:
    enum Kind { Information, Warning, Critical, Question };

    virtual ~TPrompt() = default;
    // A message or question; returns the button pressed (buttons as QMessageBox).
    virtual QMessageBox::StandardButton Message(Kind kind, const QString &title, const QString &text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) = 0;
    // File and folder choices; an empty text when cancelled.
    virtual QString OpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter) = 0;
    virtual QString SaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter) = 0;
    virtual QString ExistingDirectory(QWidget *parent, const QString &caption, const QString &dir) = 0;
    // Several files at once; none when cancelled. By default the one file of OpenFileName.
    virtual QStringList OpenFileNames(QWidget *parent, const QString &caption, const QString &dir,
                                      const QString &filter);
    // Runs a modal window and returns its result (QDialog::Accepted or Rejected).
    virtual int Exec(QDialog *dialog) = 0;
    // Shows a non-modal window (the error pop-up).
    virtual void Show(QWidget *window) = 0;

    static TPrompt &Current();
    // Installs a prompt; nullptr restores the one that shows real windows. The caller keeps ownership.
    static void Install(TPrompt *prompt);

    // Shorthands.
    static void Info(const QString &text, const QString &title = QString());
    static void Error(const QString &text, const QString &title = QString());
    static bool YesNo(const QString &text, const QString &title = QString());
};

// Shows real windows; a modal one above every window of the program.
class TWidgetPrompt : public TPrompt
{
public:
    QMessageBox::StandardButton Message(Kind kind, const QString &title, const QString &text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override;
    QString OpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter) override;
    QString SaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter) override;
    QString ExistingDirectory(QWidget *parent, const QString &caption, const QString &dir) override;
    QStringList OpenFileNames(QWidget *parent, const QString &caption, const QString &dir,
                              const QString &filter) override;
    int Exec(QDialog *dialog) override;
    void Show(QWidget *window) override;
};

// Answers from a script and records what was asked; never blocks. For tests.
class TScriptedPrompt : public TPrompt
{
public:
    struct Asked {
        Kind kind;
        QString title;
        QString text;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton; // the button Return presses
    };
    QList<Asked> Messages;          // every message and question, in order
    QList<QMessageBox::StandardButton> Answers; // answers to questions, taken in order
    QMessageBox::StandardButton DefaultAnswer = QMessageBox::Yes;
    QStringList FileAnswers;        // answers to file and folder dialogs, taken in order
                                    // (several files of one dialog separated by "\n")
    QStringList StartPaths;         // the folder or file each file and folder dialog starts at
    QList<QWidget *> Shown;         // non-modal windows shown
    QStringList Executed;           // objectName of every modal window run
    // Called for each modal window before it "returns"; its result is returned.
    std::function<int(QDialog *)> OnExec;

    QMessageBox::StandardButton Message(Kind kind, const QString &title, const QString &text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override;
    QString OpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter) override;
    QString SaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter) override;
    QString ExistingDirectory(QWidget *parent, const QString &caption, const QString &dir) override;
    QStringList OpenFileNames(QWidget *parent, const QString &caption, const QString &dir,
                              const QString &filter) override;
    int Exec(QDialog *dialog) override;
    void Show(QWidget *window) override;

private:
    QString NextFile(const QString &start);
};

// Installs a scripted prompt for the life of a scope.
class TScriptedPromptScope
{
public:
    TScriptedPromptScope() { TPrompt::Install(&Prompt); }
    ~TScriptedPromptScope() { TPrompt::Install(nullptr); }
    TScriptedPrompt Prompt;
};

/*
 * Routes messages, file choices and windows through one replaceable object. The static shorthands
 * and other callers reach it through Current, which picks the installed prompt or, without one,
 * the prompt that opens real Qt dialogs. The scripted prompt opens nothing: it records each
 * request and takes its reply from queues that the test fills beforehand, so the order of the
 * answers must follow the order of the requests.
 */
#include "core/Prompt.h"
#include "core/WindowStacking.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeView>
#include <QRegularExpression>

namespace {
TWidgetPrompt WidgetPrompt;
// Null means that WidgetPrompt is used. The pointer is not owned, so a prompt must be uninstalled
// before it is destroyed.
TPrompt *Installed = nullptr;

QString TitleOr(const QString &title)
{
    return title.isEmpty() ? QApplication::applicationDisplayName() : title;
}

// The suffix of a filter's first pattern: "csv" for "Data (*.csv *.txt)";
// none for "All files (*)".
QString FilterSuffix(const QString &filter)
{
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9_]+)"));
    // Only the first filter of the list counts: "All files (*);;Data (*.csv)" gives no suffix.
    const QString first = filter.section(QStringLiteral(";;"), 0, 0);
    return pattern.match(first).captured(1);
}

// A file dialog whose list shows its Size, Type and Date columns whole; the
// name takes the rest of the width.
void FitFileColumns(QFileDialog &dialog)
{
    // Only enlarges: a dialog already wider or higher than this keeps that dimension.
    dialog.resize(dialog.size().expandedTo(QSize(780, 460)));
    // The list is looked up by its object name inside Qt's own dialog; when it is not found, the
    // columns stay as they are.
    auto *list = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!list)
        return;
    QHeaderView *header = list->header();
    // Otherwise the last column would take spare width too, instead of leaving it to the name in
    // column 0.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

int ExecFileDialog(QFileDialog &dialog)
{
    FitFileColumns(dialog);
    return dialog.exec();
}

// A name typed without a suffix gets the filter's, as the file dialog adds it.
QString WithFilterSuffix(const QString &name, const QString &filter)
{
    const QString suffix = FilterSuffix(filter);
    // With "Data (*.csv *.txt)", "run" becomes "run.csv" while "run.txt" stays. Only the file name
    // is searched for a dot, so one in a folder name does not count. An empty name stays empty and
    // still means cancelled.
    if (name.isEmpty() || suffix.isEmpty() || QFileInfo(name).fileName().contains(QLatin1Char('.')))
        return name;
    return name + QLatin1Char('.') + suffix;
}
}

TPrompt &TPrompt::Current()
{
    return Installed ? *Installed : WidgetPrompt;
}

void TPrompt::Install(TPrompt *prompt)
{
    Installed = prompt;
}

void TPrompt::Info(const QString &text, const QString &title)
{
    Current().Message(Information, TitleOr(title), text);
}

void TPrompt::Error(const QString &text, const QString &title)
{
    Current().Message(Critical, TitleOr(title), text);
}

bool TPrompt::YesNo(const QString &text, const QString &title)
{
    // No is the default button, and any result other than Yes counts as no.
    return Current().Message(Question, TitleOr(title), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

// Fallback for a prompt that does not override it: one file at most, with an empty answer turned
// into an empty list rather than a list holding an empty name.
QStringList TPrompt::OpenFileNames(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    const QString file = OpenFileName(parent, caption, dir, filter);
    return file.isEmpty() ? QStringList() : QStringList{file};
}

QMessageBox::StandardButton TWidgetPrompt::Message(Kind kind, const QString &title, const QString &text,
                                                   QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton)
{
    // Every box opens above every window of the program, stay-on-top ones included.
    TTopMostSuspension suspension;
    // Null when no window of the program is active; the box then opens without a parent.
    QWidget *parent = QApplication::activeWindow();
    switch (kind) {
    case Information:
        return QMessageBox::information(parent, title, text, buttons, defaultButton);
    case Warning:
        return QMessageBox::warning(parent, title, text, buttons, defaultButton);
    case Critical:
        return QMessageBox::critical(parent, title, text, buttons, defaultButton);
    case Question:
        // Leaves the switch, so that the question box below is also the return for a value outside
        // the enum.
        break;
    }
    return QMessageBox::question(parent, title, text, buttons, defaultButton);
}

QString TWidgetPrompt::OpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    TTopMostSuspension suspension;
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (ExecFileDialog(dialog) != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

QString TWidgetPrompt::SaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    TTopMostSuspension suspension;
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The dialog adds the chosen filter's suffix (and asks about replacing
    // the file of that name).
    dialog.setDefaultSuffix(FilterSuffix(dialog.selectedNameFilter()));
    // The suffix has to follow the filter while the dialog is open. After a change from "Data
    // (*.csv)" to "All files (*)" it becomes empty, and a name is then left as typed.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString &chosen) { dialog.setDefaultSuffix(FilterSuffix(chosen)); });
    if (ExecFileDialog(dialog) != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

QString TWidgetPrompt::ExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    TTopMostSuspension suspension;
    QFileDialog dialog(parent, caption, dir);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (ExecFileDialog(dialog) != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

QStringList TWidgetPrompt::OpenFileNames(QWidget *parent, const QString &caption, const QString &dir,
                                         const QString &filter)
{
    // Lives until the function returns, so it covers the whole time the dialog is open.
    TTopMostSuspension suspension;
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (ExecFileDialog(dialog) != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

int TWidgetPrompt::Exec(QDialog *dialog)
{
    TTopMostSuspension suspension(dialog);
    return dialog->exec();
}

void TWidgetPrompt::Show(QWidget *window)
{
    window->show();
}

QMessageBox::StandardButton TScriptedPrompt::Message(Kind kind, const QString &title, const QString &text,
                                                     QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton defaultButton)
{
    Messages.append({kind, title, text, defaultButton});
    // A plain notice uses up no scripted answer: it returns its default button, or Ok when it has
    // none. A warning that offers Yes or No is answered like a question.
    if (kind != Question && !(buttons & (QMessageBox::Yes | QMessageBox::No)))
        return defaultButton == QMessageBox::NoButton ? QMessageBox::Ok : defaultButton;
    if (!Answers.isEmpty())
        return Answers.takeFirst();
    // Used once the script has run out; the default button passed by the caller plays no part
    // here, it is only recorded.
    return DefaultAnswer;
}

QString TScriptedPrompt::NextFile(const QString &start)
{
    StartPaths.append(start);
    // The start path is recorded even when no answer is left; an exhausted script acts like a
    // cancelled dialog.
    return FileAnswers.isEmpty() ? QString() : FileAnswers.takeFirst();
}

QString TScriptedPrompt::OpenFileName(QWidget *, const QString &, const QString &dir, const QString &)
{
    return NextFile(dir);
}

QString TScriptedPrompt::SaveFileName(QWidget *, const QString &, const QString &dir, const QString &filter)
{
    // Does what the real dialog does with its default suffix, so scripted names come out alike. It
    // uses the first filter, as no other can be chosen here.
    return WithFilterSuffix(NextFile(dir), filter);
}

QString TScriptedPrompt::ExistingDirectory(QWidget *, const QString &, const QString &dir)
{
    return NextFile(dir);
}

QStringList TScriptedPrompt::OpenFileNames(QWidget *, const QString &, const QString &dir, const QString &)
{
    const QString answer = NextFile(dir);
    // "a.csv\nb.csv" gives two files. The empty answer is tested first because splitting it would
    // give one empty name.
    return answer.isEmpty() ? QStringList() : answer.split(QLatin1Char('\n'));
}

int TScriptedPrompt::Exec(QDialog *dialog)
{
    Executed.append(dialog->objectName());
    // OnExec gets the live dialog and can fill in its fields before the result is returned;
    // without it every modal window counts as cancelled.
    return OnExec ? OnExec(dialog) : QDialog::Rejected;
}

void TScriptedPrompt::Show(QWidget *window)
{
    // The window is only noted, not made visible. The list does not own it, so an entry is valid
    // only as long as the window exists.
    Shown.append(window);
}

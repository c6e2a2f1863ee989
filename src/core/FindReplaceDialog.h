#pragma once
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// The find and replace dialog of a text pane: "Find what:" with "&Find Next",
// and in its replace form "Replace with:" with "&Replace". It only asks; the
// pane's owner searches and replaces.
class TFindReplaceDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TFindReplaceDialog(QWidget *parent);

    // Titles the dialog "Replace" or "Find" and shows or hides the replace row.
    void SetReplacing(bool on);
    // Shows it (through the prompt interface) at the pane's top right corner.
    void ShowAt(QWidget *pane, bool replacing);

    std::function<void(const QString &text)> OnFindNext;
    std::function<void(const QString &text, const QString &replacement)> OnReplace;

    QLineEdit *FindText = nullptr;
    QLineEdit *ReplaceText = nullptr;
    QLabel *ReplaceLabel = nullptr;
    QPushButton *FindNextBtn = nullptr;
    QPushButton *ReplaceBtn = nullptr;
};

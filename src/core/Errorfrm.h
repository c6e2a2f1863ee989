#pragma once
#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;
class QStatusBar;
class QTextEdit;
class QTimer;
class TPopupPlacement;

// The "Error detected" pop-up: every error since the program started, the
// latest on the status line. It hides itself 5 s after it was first shown.
class TErrorForm : public QDialog
{
    Q_OBJECT
public:
    explicit TErrorForm(QWidget *parent = nullptr);

    // Adds one line to the list and shows it on the status line; then shows
    // the pop-up unless "Hide this box" is ticked or popUp is false.
    void AddLine(const QString &line, bool popUp = true);

    // The status line's text.
    QString StatusText() const;
    // The lines of the list, the heading first.
    QStringList Lines() const;

    QTextEdit *ErrorMemo = nullptr;
    QStatusBar *StatusBar = nullptr;
    QLabel *InfoLabel = nullptr;
    QPushButton *OKBtn = nullptr;
    QCheckBox *HideCheckBox = nullptr;
    QTimer *Timer1 = nullptr;
    TPopupPlacement *Placement = nullptr; // above an open modal window
    bool HideBox = false;

public Q_SLOTS:
    void Timer1Timer();
    void OKBtnClick();
    void HideCheckBoxClick();

protected:
    void showEvent(QShowEvent *event) override;
};

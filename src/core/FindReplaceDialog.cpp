/*
 * Keeps one dialog for both finding and replacing: the widgets of both forms are built once, and
 * ShowAt picks the form, fits the size, places the window and shows it. A click reads the edits at
 * that moment and passes their text to OnFindNext or OnReplace. No search state is kept here.
 */
#include "core/FindReplaceDialog.h"

#include "core/Prompt.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFindReplaceDialog::TFindReplaceDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FindDialog1"));
    FindText = new QLineEdit(this);
    FindText->setObjectName(QStringLiteral("FindText"));
    ReplaceText = new QLineEdit(this);
    ReplaceText->setObjectName(QStringLiteral("ReplaceText"));
    ReplaceLabel = new QLabel(QStringLiteral("Replace with:"), this);
    FindNextBtn = new QPushButton(QStringLiteral("&Find Next"), this);
    FindNextBtn->setObjectName(QStringLiteral("FindNextBtn"));
    FindNextBtn->setDefault(true);
    ReplaceBtn = new QPushButton(QStringLiteral("&Replace"), this);
    ReplaceBtn->setObjectName(QStringLiteral("ReplaceBtn"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Find what:"), this), 0, 0);
    grid->addWidget(FindText, 0, 1);
    grid->addWidget(FindNextBtn, 0, 2);
    grid->addWidget(ReplaceLabel, 1, 0);
    grid->addWidget(ReplaceText, 1, 1);
    grid->addWidget(ReplaceBtn, 1, 2);
    grid->addWidget(cancel, 2, 2);
    // A callback may be left unset; calling an empty std::function would throw, hence the test in
    // both handlers.
    connect(FindNextBtn, &QPushButton::clicked, this, [this] {
        if (OnFindNext)
            OnFindNext(FindText->text());
    });
    connect(ReplaceBtn, &QPushButton::clicked, this, [this] {
        if (OnReplace)
            OnReplace(FindText->text(), ReplaceText->text());
    });
    // Only hidden, so the typed texts and the callbacks are still there at the next ShowAt.
    connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
}

void TFindReplaceDialog::SetReplacing(bool on)
{
    setWindowTitle(on ? QStringLiteral("Replace") : QStringLiteral("Find"));
    ReplaceLabel->setVisible(on);
    ReplaceText->setVisible(on);
    ReplaceBtn->setVisible(on);
}

void TFindReplaceDialog::ShowAt(QWidget *pane, bool replacing)
{
    SetReplacing(replacing);
    // Must follow SetReplacing, which changes the rows, and precede move, which needs the final
    // width: for a pane 800 wide and a dialog 300 wide, the left edge lands 500 into the pane.
    adjustSize();
    const QPoint corner = pane->mapToGlobal(QPoint(pane->width(), 0));
    move(corner.x() - width(), corner.y());
    TPrompt::Current().Show(this);
}

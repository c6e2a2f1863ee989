/*
 * Keeps a running list of error lines in a small window and decides when that window appears and
 * goes. AddLine writes to the list and the status line even when no showing follows, so lines held
 * back by HideBox or popUp are there at the next showing. Showing starts the one-shot timer; its
 * timeout or the OK button hides the window, and the list survives both.
 */
#include "core/Errorfrm.h"

#include "core/PopupPlacement.h"
#include "core/Prompt.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

TErrorForm::TErrorForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("ErrorForm"));
    setWindowTitle(QStringLiteral("Error detected"));
    setModal(false);

    InfoLabel = new QLabel(QStringLiteral("This error has been added to the list below and will be written to the log file"), this);
    InfoLabel->setObjectName(QStringLiteral("Label1"));
    InfoLabel->setWordWrap(true);

    ErrorMemo = new QTextEdit(this);
    ErrorMemo->setObjectName(QStringLiteral("ErrorMemo"));
    ErrorMemo->setReadOnly(true);
    ErrorMemo->setAcceptRichText(false);
    ErrorMemo->setPlainText(QStringLiteral("The following errors have been detected since the program started:"));

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    HideCheckBox = new QCheckBox(QStringLiteral("Hide this box"), this);
    HideCheckBox->setObjectName(QStringLiteral("HideCheckBox"));

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar->setSizeGripEnabled(false);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(5000);
    Placement = new TPopupPlacement(this);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(HideCheckBox);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(InfoLabel);
    layout->addWidget(ErrorMemo, 1);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar);
    resize(520, 300);

    connect(Timer1, &QTimer::timeout, this, &TErrorForm::Timer1Timer);
    connect(OKBtn, &QPushButton::clicked, this, &TErrorForm::OKBtnClick);
    // The signal clicked comes from the user's click but not from setChecked, so code that ticks
    // the box must set HideBox too.
    connect(HideCheckBox, &QCheckBox::clicked, this, &TErrorForm::HideCheckBoxClick);
}

void TErrorForm::AddLine(const QString &line, bool popUp)
{
    // The line is plain text: nothing in an error text is read as markup.
    QTextCursor cursor(ErrorMemo->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    // A line break inside the text starts a further block, so such an error comes back from
    // Lines() as several entries.
    cursor.insertText(line);
    StatusBar->showMessage(line);
    // Shown while already visible, the window stays so and its timer keeps
    // running from the first showing.
    if (!HideBox && popUp) {
        Placement->Place();
        TPrompt::Current().Show(this);
    }
}

QString TErrorForm::StatusText() const
{
    return StatusBar->currentMessage();
}

QStringList TErrorForm::Lines() const
{
    QStringList lines;
    for (QTextBlock block = ErrorMemo->document()->begin(); block.isValid(); block = block.next())
        lines.append(block.text());
    return lines;
}

void TErrorForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Calling start() on a running timer begins its interval again. Done in AddLine instead, a
    // steady stream of errors would keep the window open.
    Timer1->start();
}

void TErrorForm::Timer1Timer()
{
    Timer1->stop();
    hide();
    // After a timeout StatusText() is empty until the next AddLine; after OK the last message
    // stays.
    StatusBar->clearMessage();
}

void TErrorForm::OKBtnClick()
{
    Timer1->stop();
    hide();
}

void TErrorForm::HideCheckBoxClick()
{
    // Ticking the box leaves the window open for now; AddLine reads the flag at the next error.
    HideBox = HideCheckBox->isChecked();
}

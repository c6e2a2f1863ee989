/*
 * Shows a short notice that goes away by itself or on OK. Notify fills in the texts, places the
 * box and shows it; the show event then starts Timer1, and either its timeout or the OK button
 * hides the box again. Hiding stops the timer whatever the cause, so the countdown runs only while
 * the box is on screen. The box is reused, not destroyed, between notices.
 */
#include "core/FlashBox.h"

#include "core/PopupPlacement.h"
#include "core/Prompt.h"
#include "core/Resources.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TFlashBox::TFlashBox(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // Comes before the pixmaps below, which are loaded from ":/" resource paths as soon as they
    // are constructed.
    InitProgramResources();
    setObjectName(QStringLiteral("FlashBox"));
    setWindowTitle(QStringLiteral("Information"));
    setModal(false);

    Text = new QLabel(this);
    Text->setObjectName(QStringLiteral("Text"));
    Text->setAlignment(Qt::AlignCenter);
    Text->setWordWrap(true);
    Text->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Text->setAutoFillBackground(true);
    Text->setBackgroundRole(QPalette::ToolTipBase);
    Text->setForegroundRole(QPalette::ToolTipText);
    Text->setMinimumSize(240, 60);

    InfoAVI = new QLabel(this);
    InfoAVI->setObjectName(QStringLiteral("InfoAVI"));
    InfoAVI->setPixmap(QPixmap(QStringLiteral(":/msoinfo")));
    ExcAVI = new QLabel(this);
    ExcAVI->setObjectName(QStringLiteral("ExcAVI"));
    ExcAVI->setPixmap(QPixmap(QStringLiteral(":/msoexcalmation")));

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    NoShow = new QCheckBox(QStringLiteral("Do not show again"), this);
    NoShow->setObjectName(QStringLiteral("NoShow"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(10000);
    // A repeating timer, so it runs on until stopped; Timer1Timer and hideEvent both do that.
    Timer1->setSingleShot(false);
    Placement = new TPopupPlacement(this);

    auto *top = new QHBoxLayout;
    top->addWidget(InfoAVI);
    top->addWidget(Text, 1);
    top->addWidget(ExcAVI);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(NoShow);
    bottom->addStretch();
    bottom->addWidget(OKBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bottom);

    connect(OKBtn, &QPushButton::clicked, this, &TFlashBox::OKBtnClick);
    connect(Timer1, &QTimer::timeout, this, &TFlashBox::Timer1Timer);
}

bool TFlashBox::Notify(const QString &caption, const QString &text)
{
    // The tick lives only in this check box: it silences every later notice of this object,
    // whatever its caption, and a new object starts unticked. The old texts stay untouched when
    // the notice is refused.
    if (NoShow->isChecked())
        return false;
    setWindowTitle(caption);
    Text->setText(text);
    Placement->Place();
    TPrompt::Current().Show(this);
    return true;
}

void TFlashBox::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Timer1->start(); // restarts the 10 s when shown again
}

void TFlashBox::hideEvent(QHideEvent *event)
{
    // Also covers the OK button, so that a countdown left over from one notice can't cut the next
    // one short.
    Timer1->stop();
    QDialog::hideEvent(event);
}

void TFlashBox::Timer1Timer()
{
    Timer1->stop();
    hide();
}

void TFlashBox::OKBtnClick()
{
    hide();
}

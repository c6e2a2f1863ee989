/*
 * Builds a dialog with a Yes button, a No button and a wait time, and ends with the code of the
 * button pressed as its result. The wait is held only as text in TimeSetTxt. A click there reaches
 * TimeSetTxtClick through the event filter, and WaitSeconds parses whatever text stands there when
 * the caller asks.
 */
#include "run/ZeroSpeed.h"

#include "core/Prompt.h"
#include "core/Utility.h"
#include "setup/SetFullTimeFrm.h"

#include <QEvent>
#include <algorithm>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

TZeroSpeed::TZeroSpeed(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ZeroSpeed"));
    setWindowTitle(QStringLiteral("Set rotor speed to 0 rpm?"));
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Machine is running- do you want to reset it to 0 rpm?"), this), 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Yes = Reset to 0 rpm  (must be done if the temperature is not OK)"), this), 1, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("No = Method determines rpm (available if the temperature is OK)  "), this), 2, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Wait before continuing method:"), this), 3, 0);
    TimeSetTxt = new QLineEdit(QStringLiteral("00:01:00"), this);
    TimeSetTxt->setObjectName(QStringLiteral("TimeSetTxt"));
    // Typing is blocked, so the user changes the text only through the entry dialog, in the form
    // WaitSeconds parses.
    TimeSetTxt->setReadOnly(true);
    TimeSetTxt->setToolTip(QStringLiteral("Click to set the wait"));
    TimeSetTxt->installEventFilter(this);
    grid->addWidget(TimeSetTxt, 3, 1);
    YesBtn = new QPushButton(QStringLiteral("Yes"), this);
    YesBtn->setObjectName(QStringLiteral("YesBtn"));
    NoBtn = new QPushButton(QStringLiteral("No"), this);
    NoBtn->setObjectName(QStringLiteral("NoBtn"));
    grid->addWidget(YesBtn, 4, 0);
    grid->addWidget(NoBtn, 4, 1);
    // A hurried Return leaves the rotor to the method.
    YesBtn->setAutoDefault(false);
    NoBtn->setDefault(true);
    NoBtn->setFocus();
    connect(YesBtn, &QPushButton::clicked, this, [this] { done(QMessageBox::Yes); });
    connect(NoBtn, &QPushButton::clicked, this, [this] { done(QMessageBox::No); });
}

// QLineEdit has no clicked signal, so the mouse release is caught here; the event still goes on to
// the base class.
bool TZeroSpeed::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TimeSetTxt && event->type() == QEvent::MouseButtonRelease)
        TimeSetTxtClick();
    return QDialog::eventFilter(watched, event);
}

void TZeroSpeed::TimeSetTxtClick()
{
    TSetFullTimeFrm entry(this);
    entry.SetTimeText(TimeSetTxt->text());
    // Cancel keeps the old text. A negative entry becomes 0, and 90 seconds come back as 00:01:30.
    if (TPrompt::Current().Exec(&entry) == QDialog::Accepted)
        TimeSetTxt->setText(Utility::SecondsToHMS(std::max(entry.GetSeconds(), 0)));
}

int TZeroSpeed::WaitSeconds() const
{
    return Utility::TimeStringToSeconds(TimeSetTxt->text()).value_or(0);
}

/*
 * Lays out the window and sets up its timer without starting it; showing takes the first reading
 * through FormShow and only then starts the ticks.
 */
#include "core/WatchDialog.h"

#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TWatchDialog::TWatchDialog(QWidget *owner, const char *objectName, const QString &title, int intervalMs)
    : QDialog(owner)
{
    setObjectName(QString::fromLatin1(objectName));
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose);
    FLayout = new QVBoxLayout(this);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(intervalMs);
    // The call is virtual, so each tick runs the derived window's own reading.
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

void TWatchDialog::AddCloseButton()
{
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("BitBtn1"));
    FLayout->addWidget(close, 0, Qt::AlignHCenter);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

void TWatchDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
    // Starting a timer that already runs begins its interval anew.
    Timer1->start();
}

/*
 * Builds a small dialog of two rows, each a millisecond edit with a check box, and guards what is
 * typed there through one shared number checker. An event filter on both edits ties the checker to
 * the edit that gains focus. OK and Cancel only end the dialog; the values stay in the widgets for
 * the caller to read.
 */
#include "instrument/TThreadBalance.h"

#include "core/Numberedit.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TTThreadBalance::TTThreadBalance(QWidget *parent) : QDialog(parent), Number(new TNumberEdit(this))
{
    setObjectName(QStringLiteral("TThreadBalance"));
    setWindowTitle(QStringLiteral("Thread balance"));
    auto *grid = new QGridLayout(this);
    auto row = [&](int r, const char *caption, QLineEdit *&edit, const char *editName, QCheckBox *&box, const char *boxName) {
        grid->addWidget(new QLabel(QLatin1String(caption), this), r, 0);
        grid->addWidget(new QLabel(QStringLiteral("0"), this), r, 1);
        edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(editName));
        edit->installEventFilter(this);
        grid->addWidget(edit, r, 2);
        grid->addWidget(new QLabel(QStringLiteral("10"), this), r, 3);
        grid->addWidget(new QLabel(QStringLiteral("milliseconds"), this), r, 4);
        box = new QCheckBox(QStringLiteral("Release thread during time"), this);
        box->setObjectName(QLatin1String(boxName));
        grid->addWidget(box, r, 5);
    };
    row(0, "Pre-write", PreEd, "PreEd", PreCB, "PreCB");
    row(1, "Post-write", PostEd, "PostEd", PostCB, "PostCB");
    OKbtn = new QPushButton(QStringLiteral("OK"), this);
    OKbtn->setObjectName(QStringLiteral("OKbtn"));
    // With auto-default on, Enter in an edit would press a button and close the dialog.
    OKbtn->setAutoDefault(false);
    Cancelbtn = new QPushButton(QStringLiteral("Cancel"), this);
    Cancelbtn->setObjectName(QStringLiteral("Cancelbtn"));
    Cancelbtn->setAutoDefault(false);
    grid->addWidget(OKbtn, 2, 4);
    grid->addWidget(Cancelbtn, 2, 5);
    connect(OKbtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cancelbtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TTThreadBalance::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FShown = true;
}

bool TTThreadBalance::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == PreEd || watched == PostEd) {
        // The checker serves one edit at a time, so each gain of focus attaches it anew with the
        // limits 0 and 10.
        if (event->type() == QEvent::FocusIn)
            Number->Attach(watched, 0, 10, true);
        else if (event->type() == QEvent::FocusOut && watched == PostEd && FShown && Number->Edit == PostEd)
            Number->Exit(); // out of range: back to the text it had on entry
    }
    return QDialog::eventFilter(watched, event);
}

int TTThreadBalance::Milliseconds(const QLineEdit *edit)
{
    bool ok = false;
    // " 7 " gives 7, while an empty text or "2.5" gives 0. The range is not checked here, so "12"
    // comes back as 12.
    const int value = edit->text().trimmed().toInt(&ok);
    return ok ? value : 0;
}

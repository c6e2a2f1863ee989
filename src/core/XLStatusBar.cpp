/*
 * Hands the text to the bound control by its actual type, status bar, label or line edit, then
 * repaints it; a control of another type is left alone.
 */
#include "core/XLStatusBar.h"

#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>

TXLStatusBar::TXLStatusBar(QObject *owner) : QObject(owner) {}

void TXLStatusBar::SetStatusBar(QWidget *control)
{
    FControl = control;
}

void TXLStatusBar::SetText(const QString &text)
{
    // Null once the control has been destroyed.
    QWidget *control = FControl.data();
    if (!control)
        return;
    if (auto *bar = qobject_cast<QStatusBar *>(control))
        bar->showMessage(text);
    else if (auto *label = qobject_cast<QLabel *>(control))
        label->setText(text);
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setText(text);
    else
        return;
    control->repaint();
}

/*
 * Keeps the menu actions and their availability by name, so that SetItemEnabled can hold back an
 * item that has nothing to run.
 */
#include "run/MenuItems.h"

#include <QAction>

void TMenuItems::AddItem(const QString &name, QAction *action, bool available)
{
    if (action)
        FActions.insert(name, action);
    FItemsAvailable.insert(name, available);
}

void TMenuItems::AddButton(const QString &button, bool available)
{
    FButtonsAvailable.insert(button, available);
}

QAction *TMenuItems::MenuAction(const QString &name) const
{
    return FActions.value(name);
}

bool TMenuItems::MenuItemAvailable(const QString &name) const
{
    return FItemsAvailable.value(name, false);
}

bool TMenuItems::ButtonAvailable(const QString &button) const
{
    // An unknown button counts as available, whereas an unknown menu item counts as having nothing
    // to run.
    return FButtonsAvailable.value(button, true);
}

void TMenuItems::SetItemEnabled(const QString &name, bool on)
{
    if (QAction *action = MenuAction(name))
        action->setEnabled(on && MenuItemAvailable(name));
}

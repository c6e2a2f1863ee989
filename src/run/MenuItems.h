#pragma once
#include <QHash>
#include <QString>

class QAction;

// The main window's menu items and tool buttons by their object names, each
// with whether it has something to run (its handler or its window's opener):
// the menu bar adds them as it makes the items, and whoever shows which
// controls may be pressed enables them by name. An item with nothing to run
// stays disabled; a tool button not added runs a handler of its own.
class TMenuItems
{
public:
    // An item of the menu table (action: none for a row the menus do not
    // show), and a tool button that runs a row or an opener.
    void AddItem(const QString &name, QAction *action, bool available);
    void AddButton(const QString &button, bool available);

    // Every item by its objectName (also the entries under Bring to front).
    QAction *MenuAction(const QString &name) const;
    bool MenuItemAvailable(const QString &name) const;
    bool ButtonAvailable(const QString &button) const;
    // Enables an item that has something to run; one without stays off.
    void SetItemEnabled(const QString &name, bool on);

private:
    QHash<QString, QAction *> FActions;
    QHash<QString, bool> FItemsAvailable;
    QHash<QString, bool> FButtonsAvailable;
};

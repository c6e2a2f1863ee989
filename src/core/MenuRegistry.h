#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// What a main-menu item or tool button opens, found by the object name of
// the item's row in the menu table ("Rotorsetup1", "FloGains1") or by the
// button's ("CellBtn"). Each group of windows registers its own openers in
// one file of its own, so the main window's menu table holds only names,
// captions, open modes and timer letters, and an item whose window is not
// registered stays disabled.
//
// An opener either runs a modal window through TPrompt::Current().Exec and
// deletes it before returning (it then returns nullptr), or shows a window
// through TPrompt::Current().Show and returns it, so that the main window
// lists it under Window > "Bring to front" and clears the item's open flag
// when the window is destroyed. An item that is an action rather than a
// window does its action and returns nullptr.
using TMenuOpen = std::function<QWidget *(QWidget *parent)>;

// An object name made from a caption, as the menu names the entries under
// Window > "Bring to front": the caption's letters and digits with "1"
// appended ("&Machine flags..." gives "Machineflags1", "Ed&it
// solution/sample information..." gives "Editsolutionsampleinformation1").
QString MenuItemName(const QString &caption);

void RegisterMenuWindow(const QString &itemName, TMenuOpen open);
// The opener of an item; an empty function when none is registered.
TMenuOpen FindMenuWindow(const QString &itemName);
QStringList RegisteredMenuWindows();

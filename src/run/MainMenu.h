#pragma once
#include <QString>
#include <functional>
#include <vector>

class TMainForm;

// How an item of the main menu opens its window and what it does around it.
enum TMenuFlag : unsigned {
    MenuModal = 1u << 0,     // M: the opener runs the window modally
    MenuShown = 1u << 1,     // S: shown without waiting; brought to the front while open
    MenuPause = 1u << 2,     // P: a running method is paused first
    MenuPoll = 1u << 3,      // U: the drive's polling is off while the window is open
    MenuPollScan = 1u << 4,  // US: the polling and the step sequencer are off
    MenuButtons = 1u << 5,   // B: the Start and Stop buttons are refreshed afterwards
    MenuNoReset = 1u << 6,   // the laser's idle time is not reset
    MenuCheckable = 1u << 7, // a check mark the item toggles
    MenuChecked = 1u << 8,   // ticked when the window is made
    MenuSubmenu = 1u << 9,   // a submenu (Name is its objectName)
};

// The window an item keeps open: its name in the menu bar's list of open
// windows (rows that open one window share it), and the caption and place
// (first 1) of its entry under Window > "Bring to front", which is shown while
// the window is shown.
struct TMenuOpenWindow
{
    const char *Window = nullptr;
    const char *Caption = nullptr; // none: the entry of another row with the flag
    int Place = 0;
    // The opener runs at every use rather than the open window being brought
    // to the front: a new window each time (the newest is listed), or the
    // program's own window shown again.
    bool EveryUse = false;
    // The program's own window (a global): closing only hides it, and it is
    // never deleted by the list.
    bool Kept = false;
};

// One row of the menu: the menu it is in (an objectName), its objectName,
// the caption, the flags, the window it keeps open (an S window, or the
// undocked graphs), and either the window's own handler or nothing: the item
// then runs the opener registered under its objectName (MenuWindows*.cpp);
// without one it stays disabled. Window names an opener a handler needs.
struct TMenuItem {
    const char *Menu;
    const char *Name;
    const char *Caption;
    unsigned Flags = 0;
    TMenuOpenWindow Open = {};
    std::function<void(TMainForm &)> Action = {};
    std::function<void(TMainForm &)> Before = {};
    std::function<void(TMainForm &)> After = {};
    const char *Window = nullptr; // an opener the handler needs (enables the item)
    const char *Button = nullptr; // the tool button that runs the item

    QString ObjectName() const;
    // The objectName of its entry under Window > Bring to front (empty when it has none).
    QString FrontName() const;
};

// Every item of the menu bar in the order the menus show them.
const std::vector<TMenuItem> &MainMenuItems();
// The rows listed under Window > Bring to front, in their places.
std::vector<const TMenuItem *> FrontItems();
// The row of an item, nullptr when there is none.
const TMenuItem *FindMainMenuItem(const QString &name);
// The row a tool button runs, nullptr when it runs none.
const TMenuItem *FindButtonMenuItem(const QString &button);

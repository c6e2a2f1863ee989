#pragma once

class QAbstractItemView;
class QRect;
class QString;
class QWidget;

// Sizes that keep texts whole: a window wide enough for its title in the
// window manager's frame, and grid columns as wide as their headers and
// contents (the grid scrolls past its width rather than cutting them).
class TWindowFit
{
public:
    // The window width that shows the title whole beside the frame's icon and buttons.
    static int TitleWidth(const QString &title);
    // Raises the window's minimum width to TitleWidth of its title.
    static void FitTitle(QWidget *window);
    // A shown window that reaches past its screen's free area with its frame
    // is made smaller and moved to the area's corner (a maximised one only
    // made smaller); one that fits stays.
    static void KeepOnScreen(QWidget *window);
    // A window about to be shown (or shown) is placed with its frame inside
    // room: made smaller where it is larger, and centred there (Keep: unless
    // it is inside already). A frame not drawn yet is allowed for as window
    // managers draw them.
    enum TPlacement { Keep, Centre };
    static void PlaceInside(QWidget *window, const QRect &room, TPlacement placement = Keep);
    // Columns of a table or tree follow their headers and contents from now on.
    static void FitColumns(QAbstractItemView *grid);
};

#pragma once

class QAbstractItemView;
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
    // is made smaller and moved to the area's corner; one that fits stays.
    static void KeepOnScreen(QWidget *window);
    // Columns of a table or tree follow their headers and contents from now on.
    static void FitColumns(QAbstractItemView *grid);
};

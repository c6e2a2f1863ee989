/*
 * Common ground for the window openers: it runs the group registrations, finds the settings store
 * among the main window's direct children, and places tool windows over their owner.
 */
#include "run/MenuWindows.h"

#include "core/Prompt.h"
#include "core/Registryfrm.h"
#include "core/WindowFit.h"
#include "core/WindowStacking.h"

#include <QMainWindow>
#include <QScreen>
#include <algorithm>

void RegisterAllMenuWindows()
{
    static bool done = false;
    if (done)
        return;
    // Set before the registrations, so a call made from within one of them returns at once.
    done = true;
    RegisterMainWindows();
    RegisterSetupWindows();
    RegisterMethodWindows();
    RegisterCellSetupWindows();
    RegisterOpticsWindows();
    RegisterReportWindows();
}

QRect ToolWindowRoom(const QWidget *mainWindow)
{
    const QScreen *screen = mainWindow->screen();
    QRect room = screen ? screen->availableGeometry() : QRect();
    const auto *main = qobject_cast<const QMainWindow *>(mainWindow);
    // Both tops are in screen coordinates: a free area from 0 and a central widget at 110 give
    // 110. Without a central widget the whole free area stays.
    if (const QWidget *client = main ? main->centralWidget() : nullptr)
        room.setTop(std::max(room.top(), client->mapToGlobal(QPoint(0, 0)).y()));
    return room;
}

TRegFrm *WindowSettings(QWidget *mainWindow)
{
    return mainWindow ? mainWindow->findChild<TRegFrm *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

Qt::WindowFlags ToolWindowFlags()
{
    // A tool window with an owner is kept above it by the window manager; an
    // ordinary window with one is not, on X.
    return Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
         | Qt::WindowCloseButtonHint;
}

void ShowToolWindow(QWidget *window, QWidget *mainWindow)
{
    if (window->isVisible()) {
        WindowStacking::BringToFront(window);
        return;
    }
    // setParent hides the window it moves, which is why a visible one has already returned above.
    if (mainWindow && (window->parentWidget() != mainWindow || window->windowType() != Qt::Tool))
        window->setParent(mainWindow, ToolWindowFlags());
    if (mainWindow)
        TWindowFit::PlaceInside(window, ToolWindowRoom(mainWindow));
    TPrompt::Current().Show(window);
}

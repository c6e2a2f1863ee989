/*
 * Registers the openers for the rotor, cell, drawing and cell note windows. The modal ones make
 * their window on the stack, so it lives just as long as TPrompt runs it, and return nullptr. The
 * fluorescence cell selection is made on the heap, shown without waiting and returned while still
 * open.
 */
#include "run/MenuWindows.h"
#include "core/Prompt.h"
#include "setup/Cellnoteonly.h"
#include "setup/Cellselect.h"
#include "setup/Celltypedb.h"
#include "setup/Createnewcell.h"
#include "setup/Doodleform.h"
#include "setup/Rotordatafrm.h"
#include "setup/Rotortypedb.h"

// The openers of the main-menu items for rotor set-ups, rotor and cell types, drawings, cell notes.
void RegisterSetupWindows()
{
    // The main window's rotor handler does the rest (the tool button RtrBtn too).
    RegisterMenuWindow(QStringLiteral("Rotorsetup1"), [](QWidget *parent) -> QWidget * {
        TRotorFrm::OpenChooseOnly(parent);
        return nullptr;
    });

    // One opener serves both note items below, so they behave alike.
    const auto cellNotes = [](QWidget *parent) -> QWidget * {
        TCellNote window(parent);
        // Set before Exec, which returns only after the window has closed.
        window.CellNumber = 1;
        TPrompt::Current().Exec(&window);
        return nullptr;
    };
    RegisterMenuWindow(QStringLiteral("Addcellsamplenote1"), cellNotes);
    RegisterMenuWindow(QStringLiteral("Cellnotes1"), cellNotes);

    RegisterMenuWindow(QStringLiteral("FloSelCells1"), [](QWidget *parent) -> QWidget * {
        auto *window = new TSelectCells(parent);
        // The opener returns while the window is still open, so no code here can delete it.
        // Without this attribute a closed window would only be hidden and stay in memory until its
        // parent goes, one more for each use.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->OpticalSystem = 2;
        window->setWindowTitle(QStringLiteral("Fluorescence: Select cells and add notes"));
        window->CellNumber = 1;
        TPrompt::Current().Show(window);
        return window;
    });

    RegisterMenuWindow(QStringLiteral("Definenewrotorcharacteristics1"), [](QWidget *parent) -> QWidget * {
        TRotorType window(parent);
        TPrompt::Current().Exec(&window);
        return nullptr;
    });
    RegisterMenuWindow(QStringLiteral("Definenewcellcharacterisitics1"), [](QWidget *parent) -> QWidget * {
        TCellType window(parent);
        TPrompt::Current().Exec(&window);
        return nullptr;
    });
    RegisterMenuWindow(QStringLiteral("Draw1"), [](QWidget *parent) -> QWidget * {
        TDoodleForm window(parent);
        TPrompt::Current().Exec(&window);
        return nullptr;
    });
    RegisterMenuWindow(QStringLiteral("Createeditdeletecells1"), [](QWidget *parent) -> QWidget * {
        TCreateNewCellFrm window(parent);
        TPrompt::Current().Exec(&window);
        return nullptr;
    });
}

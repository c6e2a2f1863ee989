// The main window's menu items and the tool buttons of their rows, made
// from the menu table; the open windows under Window > Bring to front.
#include "run/MainMenuBar.h"

#include "acquisition/Cellgraphs.h"
#include "acquisition/Flolaser.h"
#include "acquisition/Magnetangle.h"
#include "acquisition/Opticalsystems.h"
#include "core/Options.h"
#include "core/RunState.h"
#include "core/WindowStacking.h"
#include "instrument/Machine.h"
#include "run/MainMenu.h"
#include "run/MenuWindows.h"
#include "run/Openingform.h"
#include "run/RunControl.h"
#include "setup/Experiment.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <algorithm>
#include <optional>

// The form becomes the QObject parent and so deletes this object with itself. Nothing is made
// here: the menus stay empty until Build is called.
TMainMenuBar::TMainMenuBar(TMainForm &form) : QObject(&form), FForm(form)
{
}

// Walks the table once for the items, then adds the Bring to front entries, the opening rules and
// last the tool buttons. It is meant to run once for a form, since a second call would add the
// items and connect the signals again.
void TMainMenuBar::Build()
{
    // The openers have to be registered first: Runs looks them up for the rows below to decide
    // what is enabled.
    RegisterAllMenuWindows();
    QHash<QString, QMenu *> menus;
    TMainForm &f = FForm;
    for (QMenu *m : {f.File1, f.View1, f.Method1, f.Fluorescence1, f.Hardware2, f.Administration1, f.Service1, f.N14,
                     f.Help1})
        menus.insert(m->objectName(), m);
    auto *graphPlaces = new QActionGroup(this);
    // A submenu's row has to stand before the rows inside it, because its menu is put into the map
    // only when its own row is reached.
    for (const TMenuItem &item : MainMenuItems()) {
        const QString name = item.ObjectName();
        QMenu *in = menus.value(QString::fromLatin1(item.Menu));
        // A row whose menu is not in the map gets no action, yet its name is still registered
        // along with whether it can run.
        if (!in) {
            f.MenuItems.AddItem(name, nullptr, Runs(item));
            continue;
        }
        const QString caption = QString::fromLatin1(item.Caption);
        QAction *action = nullptr;
        if (item.Flags & MenuSubmenu) {
            QMenu *sub = in->addMenu(caption);
            // The menu gets the suffix so that the plain objectName belongs to its action alone;
            // the map still finds the menu under the plain name.
            sub->setObjectName(name + QStringLiteral("Menu"));
            menus.insert(name, sub);
            action = sub->menuAction();
        } else {
            action = in->addAction(caption);
            // Connected to triggered, not toggled: the setChecked calls below and in the opening
            // rules change the tick without running the item.
            connect(action, &QAction::triggered, this, [this, name] { RunMenuItem(name); });
        }
        action->setObjectName(name);
        action->setCheckable(item.Flags & MenuCheckable);
        action->setChecked(item.Flags & MenuChecked);
        // An action group is exclusive by default, so ticking one checkable item of this submenu
        // unticks the one ticked before.
        if (QString::fromLatin1(item.Menu) == QLatin1String("Viewdatagraphs1"))
            graphPlaces->addAction(action);
        f.MenuItems.AddItem(name, action, Runs(item));
        // A submenu's action is left enabled, or the items inside could not be reached.
        if (!(item.Flags & MenuSubmenu))
            action->setEnabled(Runs(item));
    }
    // Window > Bring to front: an entry for each row of a window with an
    // open flag, in the entries' places, shown while that window is open.
    if (QMenu *front = menus.value(QStringLiteral("Bringtofront1"))) {
        for (const TMenuItem *row : FrontItems()) {
            const TMenuItem &item = *row;
            QAction *entry = front->addAction(QString::fromLatin1(item.Open.Caption));
            entry->setObjectName(item.FrontName());
            entry->setVisible(false);
            // The lambda keeps this pointer and not a copy of the text, so the table's window
            // names have to live as long as the entries.
            const char *window = item.Open.Window;
            connect(entry, &QAction::triggered, this, [this, window] { BringToFront(window); });
            f.MenuItems.AddItem(entry->objectName(), entry, false);
        }
        QAction *none = front->addAction(QStringLiteral("(None available)"));
        none->setObjectName(QStringLiteral("Noneavailable1"));
        none->setEnabled(false);
        f.MenuItems.AddItem(none->objectName(), none, false);
        // Which entries show is worked out at each opening of the menu, so opening or closing a
        // window need not touch them.
        connect(front, &QMenu::aboutToShow, this, &TMainMenuBar::FillBringToFront);
    }
    // A greyed item's tool tip says why it is greyed.
    for (QMenu *menu : std::as_const(menus))
        menu->setToolTipsVisible(true);
    connect(f.View1, &QMenu::aboutToShow, this, &TMainMenuBar::View1Click);
    if (QMenu *graphs = menus.value(QStringLiteral("Viewdatagraphs1")))
        connect(graphs, &QMenu::aboutToShow, this, &TMainMenuBar::Viewdatagraphs1Click);
    connect(f.Method1, &QMenu::aboutToShow, this, &TMainMenuBar::Method1Click);
    connect(f.Administration1, &QMenu::aboutToShow, this, &TMainMenuBar::Administration1Click);
    connect(f.Service1, &QMenu::aboutToShow, this, &TMainMenuBar::Service1Click);

    // The tool buttons of rows go through their items' handlers; the method's
    // and the cells' buttons run their own, when their windows are there.
    for (const TMenuItem &item : MainMenuItems()) {
        if (!item.Button)
            continue;
        // Registered whether or not the form has a button of that name; the click is connected
        // only when one is found.
        f.MenuItems.AddButton(QLatin1String(item.Button), Runs(item));
        if (auto *b = f.findChild<QToolButton *>(QLatin1String(item.Button))) {
            const QString name = item.ObjectName();
            connect(b, &QToolButton::clicked, this, [this, name] { RunMenuItem(name); });
        }
    }
    // These two are looked up under the button's own objectName, while a click goes to the form's
    // slot and not through RunMenuItem.
    for (const char *button : {"MetBtn", "CellBtn"})
        f.MenuItems.AddButton(QLatin1String(button), bool(FindMenuWindow(QLatin1String(button))));
    connect(f.MetBtn, &QToolButton::clicked, &f, &TMainForm::Showavailablemethods1Click);
    connect(f.CellBtn, &QToolButton::clicked, &f, &TMainForm::Setupcells1Click);
}

// The order of the tests matters: a row that names a Window depends on that opener even when it
// has an Action, and only a row with neither falls back to the opener under its own objectName.
bool TMainMenuBar::Runs(const TMenuItem &item)
{
    if (item.Flags & MenuSubmenu)
        return true;
    if (item.Window)
        return bool(FindMenuWindow(QString::fromLatin1(item.Window)));
    if (item.Action)
        return true;
    return bool(FindMenuWindow(item.ObjectName()));
}

// Runs a row in a fixed order: laser reset, pause of the run, Before, the handler or opener with
// polling held, After, button refresh, and the message that the run stays paused. An unknown name,
// or a row with nothing to run, does nothing at all.
void TMainMenuBar::RunMenuItem(const QString &name)
{
    const TMenuItem *item = FindMainMenuItem(name);
    if (!item || !Runs(*item))
        return;
    const unsigned flags = item->Flags;
    if (!(flags & MenuNoReset))
        if (TFloLaser *laser = OpticalSystems ? OpticalSystems->FluorescenceLaser() : nullptr)
            laser->ResetIdleTime();
    // An S window already open is only brought to the front.
    const char *openFlag = (flags & MenuShown) ? item->Open.Window : nullptr;
    // Leaves before the pause, so using the item of an already open window again neither pauses
    // the run nor calls Before or After. The laser's idle time has been reset by then.
    if (openFlag && IsOpen(openFlag) && !item->Open.EveryUse) {
        BringToFront(openFlag);
        return;
    }
    // The mnemonic mark is dropped for messages: "&Speed" is told as "Speed".
    const QString caption = QString::fromLatin1(item->Caption).remove(QLatin1Char('&'));
    // Becomes true only when the row asks for a pause and PauseForWindow reports one; otherwise no
    // message about a paused run follows.
    bool paused = (flags & MenuPause) && FForm.Run->Commands().PauseForWindow(caption);
    if (item->Before)
        item->Before(FForm);
    {
        // The inner block sets how long this object lives: it is destroyed before After and the
        // button refresh. It therefore spans a modal window's whole life, but for a window shown
        // without waiting only the opening itself.
        std::optional<TPollingPause> pause;
        if (flags & MenuPollScan) {
            pause.emplace(*FForm.Run, TPollingPause::PollingAndScan);
            FForm.Run->UpdateBanner();
        } else if (flags & MenuPoll) {
            pause.emplace(*FForm.Run, TPollingPause::Polling);
        }
        QWidget *shown = nullptr;
        // A handler returns no window, so shown stays null and the message about the pause comes
        // at the end of this call.
        if (item->Action)
            item->Action(FForm);
        else
            shown = OpenMenuWindow(name, openFlag);
        // A shown window's close, or the modal one's return, tells that the run stays paused.
        if (paused && shown && (flags & MenuShown)) {
            // The window can outlive the run control, so the lambda holds a guarded pointer and
            // tests it.
            QPointer<TRunControl> run = FForm.Run;
            connect(shown, &QObject::destroyed, this, [run, caption] {
                if (run)
                    run->Commands().TellPausedForWindow(caption);
            });
            // The message now belongs to the window's destruction; without this it would also be
            // given below, while the window is still open.
            paused = false;
        }
        if (flags & MenuPollScan)
            FForm.Run->UpdateBanner();
    }
    if (item->After)
        item->After(FForm);
    if (flags & MenuButtons)
        FForm.Run->UpdateRunButtons();
    if (paused)
        FForm.Run->Commands().TellPausedForWindow(caption);
}

// The opener runs on every call; the check for a window already open is RunMenuItem's. Without a
// listed name the window is neither put on the list nor set to delete itself on close. Returns
// nullptr when no opener is registered.
QWidget *TMainMenuBar::OpenMenuWindow(const QString &name, const char *listed)
{
    const TMenuOpen open = FindMenuWindow(name);
    if (!open)
        return nullptr;
    QWidget *window = open(&FForm);
    if (window && listed) {
        // The window is listed under Bring to front until it is gone; the
        // program's own is listed while it is shown.
        const TMenuItem *item = FindMainMenuItem(name);
        const bool kept = item && item->Open.Kept;
        // Closing a window normally only hides it. With this attribute the close destroys it,
        // which is what the destroyed handlers wait for; the program's own window has to survive
        // its close.
        if (!kept)
            window->setAttribute(Qt::WA_DeleteOnClose);
        ListOpenWindow(listed, window, !kept);
    }
    return window;
}

// Keeps one window under a name. A different window takes the place of the one listed before,
// which stays open but is no longer offered.
void TMainMenuBar::ListOpenWindow(const char *name, QWidget *window, bool owned)
{
    // Listing the same window twice would connect its destroyed signal a second time.
    if (OpenWindow(name) == window)
        return;
    UnlistOpenWindow(name);
    // The list and the lambda hold their own copy of the name, so the caller's string need not
    // outlive the call.
    const QByteArray key(name);
    FOpenWindows.push_back({key, window, owned});
    connect(window, &QObject::destroyed, this, [this, key, window] {
        const auto it = std::find_if(FOpenWindows.begin(), FOpenWindows.end(),
                                     [&key](const TOpenWindow &w) { return w.Name == key; });
        if (it != FOpenWindows.end() && it->Window == window)
            FOpenWindows.erase(it);
    });
}

void TMainMenuBar::UnlistOpenWindow(const char *name)
{
    const auto it = std::find_if(FOpenWindows.begin(), FOpenWindows.end(),
                                 [name](const TOpenWindow &w) { return w.Name == name; });
    if (it == FOpenWindows.end())
        return;
    // The guarded pointer is null once the window has been destroyed, and then there is no
    // connection left to undo.
    if (it->Window)
        disconnect(it->Window, &QObject::destroyed, this, nullptr);
    FOpenWindows.erase(it);
}

// An entry whose window has been destroyed gives nullptr through its guarded pointer, the same as
// a name not listed, so IsOpen is false for both.
QWidget *TMainMenuBar::OpenWindow(const char *name) const
{
    for (const TOpenWindow &w : FOpenWindows)
        if (w.Name == name)
            return w.Window;
    return nullptr;
}

void TMainMenuBar::BringToFront(const char *name)
{
    if (QWidget *window = OpenWindow(name))
        WindowStacking::BringToFront(window);
}

// Shows the entries of the windows now on screen and the placeholder when there are none. Build
// must have made the entries, as the actions are used without a test.
void TMainMenuBar::FillBringToFront()
{
    bool any = false;
    for (const TMenuItem &item : MainMenuItems()) {
        if (!item.Open.Caption)
            continue;
        // A window hidden (the data graphs closed) is not open.
        QWidget *window = OpenWindow(item.Open.Window);
        const bool open = window && window->isVisible();
        FForm.MenuItems.MenuAction(item.FrontName())->setVisible(open);
        any = any || open;
    }
    FForm.MenuItems.MenuAction(QStringLiteral("Noneavailable1"))->setVisible(!any);
}

void TMainMenuBar::CloseOpenWindows()
{
    // While the services they show and the registry their destruction would
    // update still exist.
    std::vector<TOpenWindow> open;
    // The list is emptied before the first delete, so code that runs during a window's destruction
    // finds no listed windows and cannot disturb the loop.
    open.swap(FOpenWindows);
    for (const TOpenWindow &w : open) {
        // Deleting one window may take another with it, as a child for instance; the guarded
        // pointer is then null and the entry is skipped.
        if (w.Window) {
            // Cuts every connection from the window to this object, including the one that would
            // tell of a paused run.
            disconnect(w.Window, nullptr, this, nullptr);
            if (w.Owned)
                delete w.Window.data();
        }
    }
}

// ---------------------------------------------------------------- menu openings

void TMainMenuBar::View1Click()
{
    // isHidden reads the panel's own state, so a panel merely covered by a parent not yet shown
    // still counts as shown.
    FForm.MenuItems.MenuAction(QStringLiteral("Machinesettings1"))->setChecked(!FForm.MachineDisplayPanel->isHidden());
    FForm.MenuItems.MenuAction(QStringLiteral("Experiment1"))->setChecked(!FForm.StatusPanel->isHidden());
    FForm.MenuItems.MenuAction(QStringLiteral("Monitor1"))->setChecked(!FForm.MonitorPanel->isHidden());
}

// Corrects the menu in one direction only: with the graphs visible, the tick and the name panel
// are left as they are.
void TMainMenuBar::Viewdatagraphs1Click()
{
    // The graphs closed or hidden elsewhere: the menu says so.
    if (!FForm.Graphs() || !FForm.Graphs()->isVisible()) {
        FForm.MenuItems.MenuAction(QStringLiteral("Hide1"))->setChecked(true);
        FForm.NamePanel->show();
    }
}

void TMainMenuBar::Method1Click()
{
    // Without an Options object the program counts as having no fluorescence: the gains item is
    // greyed, and the cell selection disappears from the menu.
    const bool fluorescence = Options && Options->HasFluorescence;
    FForm.MenuItems.SetItemEnabled(QStringLiteral("FloGains1"), fluorescence);
    FForm.MenuItems.MenuAction(QStringLiteral("FloSelCells1"))->setVisible(fluorescence);
}

void TMainMenuBar::Administration1Click()
{
    if (Options)
        FForm.MenuItems.MenuAction(QStringLiteral("Userloginrequired1"))->setChecked(Options->LoginRequired);
}

// Sets the items again at each opening, from the rotor, the magnet angle and the run as they are
// at that moment.
void TMainMenuBar::Service1Click()
{
    FForm.MenuItems.SetItemEnabled(QStringLiteral("Hardware1"), true);
    FForm.MenuItems.SetItemEnabled(QStringLiteral("Detectors1"), true);
    FForm.MenuItems.SetItemEnabled(QStringLiteral("Commport1"), true);
    const bool spinning = Machine && Machine->bRotorSpinning;
    const TMagnetAngle *engine = ProgramMagnetAngle();
    const bool angleDone = engine && engine->bAngleChecked;
    const bool started = Experiment && CurrentRun().ExperimentStarted;
    // Needs all three: with the rotor spinning and the angle checked it is offered, and the start
    // of an experiment greys it again.
    FForm.MenuItems.SetItemEnabled(QStringLiteral("IntensityCal"), spinning && angleDone && !started);
    if (started)
        FForm.MenuItems.MenuAction(QStringLiteral("IntensityCal"))
            ->setToolTip(QStringLiteral("Not while an experiment is in progress."));
    FForm.MenuItems.SetItemEnabled(QStringLiteral("ForceMagnetAngle1"), spinning);
}


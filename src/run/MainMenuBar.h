#pragma once
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

class QAction;
class QWidget;
class TMainForm;
struct TMenuItem;

// The main window's menu items and the tool buttons of their rows, made from
// the menu table (MainMenu.h) into the menus of the window's layout: an item
// runs its row's handler or the window registered under its objectName, with
// the row's conventions (pause, polling pause, laser reset, Start/Stop
// refresh). It keeps the list of the open windows, by the names their rows
// give them, that Window > "Bring to front" offers, and sets what the menus
// offer as they open.
class TMainMenuBar : public QObject
{
    Q_OBJECT
public:
    explicit TMainMenuBar(TMainForm &form);

    // Every item of the table into its menu, the Bring to front entries, the
    // menus' opening rules and the tool buttons of rows.
    void Build();
    // The items and buttons by name go into the window's MenuItems, each
    // with whether it has a handler or an opener to run.
    void RunMenuItem(const QString &name);
    // Runs the item's registered opener; an S window its row names is
    // listed under Window > Bring to front until it is gone.
    QWidget *OpenMenuWindow(const QString &name, const char *window = nullptr);

    // The listed window of that name, and whether there is one.
    QWidget *OpenWindow(const char *window) const;
    bool IsOpen(const char *window) const { return OpenWindow(window) != nullptr; }
    // Lists a window under Bring to front (owned: deleted with the main
    // window), and takes it off the list.
    void ListOpenWindow(const char *name, QWidget *window, bool owned);
    void UnlistOpenWindow(const char *window);
    void BringToFront(const char *window);
    void FillBringToFront();
    // The main window goes: the windows still listed are taken off, their
    // flags cleared, and those it owns deleted.
    void CloseOpenWindows();

    // What the menus offer as they open.
    void View1Click();
    void Viewdatagraphs1Click();
    void Method1Click();
    void Administration1Click();
    void Service1Click();

private:
    // A row has something to run: its handler, or its window's opener.
    static bool Runs(const TMenuItem &item);

    TMainForm &FForm;
    struct TOpenWindow {
        QByteArray Name;
        QPointer<QWidget> Window;
        bool Owned = true;
    };
    std::vector<TOpenWindow> FOpenWindows;
};

#include "run/MenuWindows.h"

#include <QHash>

namespace {
QHash<QString, TMenuOpen> &Openers()
{
    static QHash<QString, TMenuOpen> openers;
    return openers;
}
} // namespace

void RegisterMenuWindow(const QString &itemName, TMenuOpen open)
{
    Openers().insert(itemName, std::move(open));
}

TMenuOpen FindMenuWindow(const QString &itemName)
{
    return Openers().value(itemName);
}

QStringList RegisteredMenuWindows()
{
    QStringList names = Openers().keys();
    names.sort();
    return names;
}

void RegisterAllMenuWindows()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterMainWindows();
    RegisterSetupWindows();
    RegisterMethodWindows();
    RegisterCellSetupWindows();
    RegisterOpticsWindows();
    RegisterReportWindows();
}

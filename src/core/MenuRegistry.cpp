/*
 * Keeps a table from item names to the functions that open their windows, shared by registration
 * and lookup.
 */
#include "core/MenuRegistry.h"

#include <QHash>

namespace {
QHash<QString, TMenuOpen> &Openers()
{
    // Built on first use, so openers can be registered even during static initialisation.
    static QHash<QString, TMenuOpen> openers;
    return openers;
}
} // namespace

QString MenuItemName(const QString &caption)
{
    QString name;
    // Letters outside ASCII are dropped: "Größe" gives "Gre1".
    for (const QChar c : caption)
        if (c.isLetterOrNumber() && c.unicode() < 128)
            name += c;
    return name + QLatin1Char('1');
}

void RegisterMenuWindow(const QString &itemName, TMenuOpen open)
{
    // A second registration under the same name replaces the first.
    Openers().insert(itemName, std::move(open));
}

TMenuOpen FindMenuWindow(const QString &itemName)
{
    return Openers().value(itemName);
}

QStringList RegisteredMenuWindows()
{
    QStringList names = Openers().keys();
    // QHash keeps no fixed order, so sorting makes the list repeatable.
    names.sort();
    return names;
}

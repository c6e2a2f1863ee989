/*
 * Collects the hardware map from three database tables into one list, inputs first, then outputs,
 * then digital lines. The system and function names are loaded into maps beforehand, so each row
 * is resolved in memory without a further query. A query that fails leaves its part empty and the
 * rest is still read.
 */
#include "instrument/HardwareMap.h"

#include "core/Datamod.h"

#include <QMap>
#include <QSqlQuery>

namespace {
QMap<int, QString> Names(QSqlDatabase &db, const QString &table, const QString &id)
{
    QMap<int, QString> names;
    QSqlQuery q(db);
    // Table and column names cannot be bound as query values, so they are put into the text; both
    // come from literals in ReadHardwareMap. If an id occurs twice, the later name replaces the
    // earlier.
    if (q.exec(QStringLiteral("SELECT %1, String FROM %2").arg(id, table)))
        while (q.next())
            names.insert(q.value(0).toInt(), q.value(1).toString());
    return names;
}
} // namespace

QList<THardwareMapRow> ReadHardwareMap()
{
    QList<THardwareMapRow> rows;
    if (!XLMTables || !XLMTables->Connected())
        return rows;
    QSqlDatabase db = XLMTables->Mdb();
    const QMap<int, QString> systems = Names(db, QStringLiteral("SystemDefinitions"), QStringLiteral("SystemID"));
    const QMap<int, QString> functions = Names(db, QStringLiteral("FunctionDefinitions"), QStringLiteral("FunctionID"));
    // The three queries must list their columns in the same order, because the loop below reads
    // them by position, 0 to 4.
    const struct
    {
        TBoardLibrary::TUse Use;
        const char *Sql;
    } tables[] = {
        {TBoardLibrary::AnalogInput, "SELECT System, Function, BoardNumber, ChannelNumber, Range FROM ADFunctions"},
        {TBoardLibrary::AnalogOutput, "SELECT System, Function, Board, Channel, Range FROM DAFunctions"},
        {TBoardLibrary::DigitalLine, "SELECT System, Function, Board, Port, Bit FROM DIOFunctions"},
    };
    for (const auto &t : tables) {
        QSqlQuery q(db);
        if (!q.exec(QLatin1String(t.Sql)))
            continue;
        while (q.next()) {
            THardwareMapRow row;
            row.Use = t.Use;
            const int system = q.value(0).toInt(), function = q.value(1).toInt();
            row.System = systems.value(system, QString::number(system));
            row.Function = functions.value(function, QString::number(function));
            row.Board = q.value(2).toInt();
            row.ChannelOrPort = q.value(3).toInt();
            row.RangeOrBit = q.value(4).toInt();
            rows.append(row);
        }
    }
    return rows;
}

/*
 * Moves rows of ADFunctions from one input to another as an XML element tells. The overload for a
 * file loads the document and hands its root element to the other overload, which checks every
 * value before it touches the database and then runs a single update.
 */
#include "setup/HardwareMapUpdate.h"

#include "core/Datamod.h"
#include "core/ErrorLog.h"
#include "core/Utility.h"

#include <QDomDocument>

#include <QSqlError>
#include <QSqlQuery>

namespace {
// A missing attribute reads as empty text, which toInt refuses, and a null element has no
// attributes. A missing From or To therefore fails here without a check of its own.
bool Integer(const QDomElement &e, const QString &name, int &value)
{
    bool ok = false;
    value = e.attribute(name).trimmed().toInt(&ok);
    return ok;
}
} // namespace

int UpdateADFunction(const QDomElement &element, const QString &source)
{
    const QDomElement from = element.firstChildElement(QStringLiteral("From"));
    const QDomElement to = element.firstChildElement(QStringLiteral("To"));
    int system = 0, function = 0, fb = 0, fc = 0, fr = 0, tb = 0, tc = 0, tr = 0;
    const QString board = QStringLiteral("BoardNumber"), channel = QStringLiteral("ChannelNumber"),
                  range = QStringLiteral("Range");
    if (element.tagName() != QLatin1String("ADFunction") || !Integer(element, QStringLiteral("System"), system)
        || !Integer(element, QStringLiteral("Function"), function) || !Integer(from, board, fb)
        || !Integer(from, channel, fc) || !Integer(from, range, fr) || !Integer(to, board, tb)
        || !Integer(to, channel, tc) || !Integer(to, range, tr)) {
        AddError(QStringLiteral("UpdateADFunction, ") + source + QStringLiteral(" holds no ADFunction move"));
        return -1;
    }
    if (!XLMTables || !XLMTables->Connected()) {
        AddError(QStringLiteral("UpdateADFunction, no machine database"));
        return -1;
    }
    QSqlQuery q(XLMTables->Mdb());
    q.prepare(QStringLiteral("UPDATE ADFunctions SET BoardNumber = ?, ChannelNumber = ?, Range = ? WHERE System = ?"
                             " AND Function = ? AND BoardNumber = ? AND ChannelNumber = ? AND Range = ?"));
    // The order has to match the placeholders: new input, system and function, old input. With
    // From 0/3/1 and To 1/2/1 the first run changes the row to 1/2/1; a second finds nothing on
    // 0/3/1 and returns 0, which is no failure.
    for (const int v : {tb, tc, tr, system, function, fb, fc, fr})
        q.addBindValue(v);
    if (!q.exec()) {
        AddError(QStringLiteral("UpdateADFunction, ") + source + QStringLiteral(": ") + q.lastError().text());
        return -1;
    }
    return q.numRowsAffected();
}

int UpdateADFunction(const QString &fileName, bool tell)
{
    const QString path = Utility::XMLFolder() + fileName;
    QDomDocument document;
    QString reason;
    if (!Utility::LoadXMLFile(document, path, &reason, tell)) {
        // tell covers only a file that can't be loaded; one that loads but holds no valid move is
        // logged by the other overload either way.
        if (tell)
            AddError(QStringLiteral("Cannot parse ") + path + QStringLiteral(" UpdateADFunction: ") + reason);
        return -1;
    }
    return UpdateADFunction(document.documentElement(), fileName);
}

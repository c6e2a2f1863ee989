// XML text of Utility: the element writers, the header line, the node readers,
// loading a file and showing a document as a tree.
#include "core/Utility.h"

#include "core/MachineFolder.h"
#include "core/Prompt.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QMap>
#include <QTreeWidget>
#include <QXmlStreamReader>
#include <vector>

namespace {
const QString HeaderLine = QStringLiteral("<?xml version='1.0' encoding='UTF-8'?>");

void XmlError(const QString &text)
{
    TPrompt::Current().Message(TPrompt::Critical, QStringLiteral("XML error"), text, QMessageBox::Ok);
}

// The text of the first child element of that name, or no value (after the
// "not found" message).
std::optional<QString> ChildText(const QDomNode &parent, const QString &name, const char *reader)
{
    const QDomElement child = parent.firstChildElement(name);
    if (child.isNull()) {
        XmlError(QStringLiteral("Utility::%1 Node: ").arg(QLatin1String(reader)) + name
                 + QStringLiteral(" not found"));
        return std::nullopt;
    }
    return child.text();
}

bool IsTextElement(const QDomNode &node)
{
    if (!node.isElement())
        return false;
    const QDomNodeList children = node.childNodes();
    return children.count() == 1 && (children.at(0).isText() || children.at(0).isCDATASection());
}

QString TreeText(const QDomNode &node)
{
    QString text = node.nodeName();
    // The document object keeps no attribute order; sorted by name, the tree
    // reads the same every time.
    const QDomNamedNodeMap attributes = node.attributes();
    QMap<QString, QString> sorted;
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        sorted.insert(attribute.name(), attribute.value());
    }
    for (auto it = sorted.cbegin(); it != sorted.cend(); ++it)
        text += QLatin1Char(' ') + it.key() + QStringLiteral("=\"") + it.value() + QLatin1Char('"');
    if (IsTextElement(node))
        text += QLatin1Char(' ') + node.toElement().text();
    return text;
}
}

// --- Writers ---

namespace {
// The entity a character is written as, or null where it stands as itself.
const char *Entity(char16_t c, bool attribute)
{
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    // A raw carriage return would read back as a line feed.
    case '\r': return "&#13;";
    }
    if (!attribute)
        return nullptr;
    // Attribute values read back with white space normalised otherwise.
    switch (c) {
    case '"': return "&quot;";
    case '\n': return "&#10;";
    case '\t': return "&#9;";
    }
    return nullptr;
}

// Whether XML 1.0 can hold the character at i at all, even as a reference:
// not the control characters other than tab, line feed and carriage return,
// not U+FFFE and U+FFFF, not half a surrogate pair.
bool Writable(const QString &value, qsizetype i)
{
    const char16_t c = value[i].unicode();
    if (c < 0x20)
        return c == '\t' || c == '\n' || c == '\r';
    if (c == 0xFFFE || c == 0xFFFF)
        return false;
    if (QChar::isHighSurrogate(c))
        return i + 1 < value.size() && value[i + 1].isLowSurrogate();
    if (QChar::isLowSurrogate(c))
        return i > 0 && value[i - 1].isHighSurrogate();
    return true;
}

// The value without the characters that no XML file can hold: a name or note
// with a stray control character still gives a file that other programs read.
QString WritableOnly(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i)
        if (Writable(value, i))
            out += value[i];
    return out;
}

QString Escaped(const QString &value, bool attribute)
{
    QString out;
    out.reserve(value.size());
    for (const QChar ch : WritableOnly(value)) {
        if (const char *entity = Entity(ch.unicode(), attribute))
            out += QLatin1String(entity);
        else
            out += ch;
    }
    return out;
}

// <name attributes>content</name>, content already escaped.
QString Element(const QString &name, const QString &attributeText, const QString &content)
{
    return QLatin1Char('<') + name + attributeText + QLatin1Char('>') + content + QStringLiteral("</") + name
           + QLatin1Char('>');
}
}

QString Utility::XMLEscapeText(const QString &value)
{
    // The parser drops text made of white space alone; in a CDATA section it
    // reads back.
    const QString text = WritableOnly(value);
    if (!text.isEmpty() && text.trimmed().isEmpty() && !text.contains(QLatin1Char('\r')))
        return QStringLiteral("<![CDATA[") + text + QStringLiteral("]]>");
    return Escaped(text, false);
}

QString Utility::XMLEscapeAttribute(const QString &value)
{
    return Escaped(value, true);
}

QString Utility::XMLIntElement(const QString &name, int32_t value)
{
    return Element(name, QString(), QString::number(value));
}

QString Utility::XMLStringElement(const QString &name, const QString &value)
{
    return Element(name, QString(), XMLEscapeText(value));
}

QString Utility::XMLBoolElement(const QString &name, bool value)
{
    return Element(name, QString(), value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString Utility::XMLAttributeText(const QString &attributeName, const QString &value)
{
    return QLatin1Char(' ') + attributeName + QStringLiteral("=\"") + XMLEscapeAttribute(value) + QLatin1Char('"');
}

QString Utility::XMLElementWithAttributes(const QString &name, const QString &attributeText, const QString &value)
{
    return Element(name, attributeText, XMLEscapeText(value));
}

// --- Header line ---

QString Utility::XMLHeader()
{
    return HeaderLine;
}

bool Utility::HasXMLHeader(const QStringList &lines)
{
    return !lines.isEmpty() && lines.first() == HeaderLine;
}

bool Utility::HasSingleXMLHeader(const QStringList &lines)
{
    return lines.count(HeaderLine) == 1;
}

void Utility::RemoveXMLHeaders(QStringList &lines)
{
    lines.removeAll(HeaderLine);
}

void Utility::InsertXMLHeader(QStringList &lines)
{
    lines.insert(0, HeaderLine);
}

void Utility::ReplaceXMLHeader(QStringList &lines)
{
    RemoveXMLHeaders(lines);
    InsertXMLHeader(lines);
}

void Utility::EnsureXMLHeader(QStringList &lines)
{
    if (HasXMLHeader(lines) && HasSingleXMLHeader(lines))
        return;
    ReplaceXMLHeader(lines);
}

// --- Node readers ---

int32_t Utility::GetXMLNodeInteger(const QDomNode &parent, const QString &name)
{
    const auto text = ChildText(parent, name, "GetXMLNodeInteger");
    if (!text)
        return 0;
    bool ok = false;
    const int value = text->trimmed().toInt(&ok, 10);
    if (!ok) {
        XmlError(QStringLiteral("Utility::GetXMLNodeInteger Node: ") + name + QStringLiteral(" cannot convert to integer"));
        return 0;
    }
    return value;
}

double Utility::GetXMLNodeDouble(const QDomNode &parent, const QString &name)
{
    const auto text = ChildText(parent, name, "GetXMLNodeDouble");
    if (!text)
        return 0.0;
    bool ok = false;
    // Files carry numbers in the C form ("."), whatever the user's locale.
    const double value = text->trimmed().toDouble(&ok);
    if (!ok) {
        XmlError(QStringLiteral("Utility::GetXMLNodeDouble Node: ") + name + QStringLiteral(" cannot convert to double"));
        return 0.0;
    }
    return value;
}

QString Utility::GetXMLNodeString(const QDomNode &parent, const QString &name)
{
    const auto text = ChildText(parent, name, "GetXMLNodeString");
    return text ? *text : QStringLiteral("0");
}

QString Utility::GetXMLNodeAttribute(const QDomNode &node, const QString &attributeName)
{
    if (!node.hasAttributes())
        return QStringLiteral("0");
    const QDomNode attribute = node.attributes().namedItem(attributeName);
    if (attribute.isNull() || !attribute.isAttr()) {
        XmlError(QStringLiteral("Utility::GetXMLNodeAttribute Node: ") + attributeName + QStringLiteral(" not found"));
        return QStringLiteral("0");
    }
    return attribute.toAttr().value();
}

// --- Files and folders ---

namespace {
// Why the text is refused unparsed; empty when it is not. Read with the stream reader, whose time and memory do not grow with
// the nesting.
QString RefusedXML(const QByteArray &text)
{
    QXmlStreamReader reader(text);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > Utility::MaxXMLDepth)
            return QStringLiteral("it is nested more than %1 levels deep").arg(Utility::MaxXMLDepth);
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    // A text that does not parse is the document reader's to tell.
    return QString();
}
}

bool Utility::LoadXMLFile(QDomDocument &document, const QString &fileName, QString *reason, bool tell)
{
    document.clear();
    QFile file(fileName);
    QString why;
    QByteArray text;
    bool refused = true;
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString();
        refused = false;
    } else if (file.size() > MaxXMLFileSize)
        why = QStringLiteral("it is larger than %1 bytes").arg(MaxXMLFileSize);
    else if (text = file.read(MaxXMLFileSize + 1); text.size() > MaxXMLFileSize)
        why = QStringLiteral("it is larger than %1 bytes").arg(MaxXMLFileSize);
    else if (why = RefusedXML(text); why.isEmpty()) {
        // External entities are never fetched and no DTD is processed beyond
        // what the parser does by itself.
        QString error;
        int line = 0;
        if (document.setContent(text, &error, &line))
            return true;
        why = QStringLiteral("line %1: %2").arg(line).arg(error);
        refused = false;
    }
    document.clear();
    if (reason)
        *reason = why;
    if (!tell)
        return false;
    // What no file of the program holds is named; a file that does not parse is
    // told as always (its reason goes to the caller's log).
    TPrompt::Current().Message(TPrompt::Critical, QStringLiteral("Error"),
                               QStringLiteral("Cannot parse ") + fileName + QStringLiteral(" as an XML Document") +
                                   (refused ? QStringLiteral(": ") + why : QString()),
                               QMessageBox::Ok);
    return false;
}

QString Utility::XMLFolder()
{
    QString folder = MachineFolder::ProgramDir();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("XML/");
}

// --- Tree display ---

void Utility::ShowXMLTree(QTreeWidget *tree, const QDomDocument &document)
{
    if (!tree)
        return;
    tree->clear();
    for (QDomNode node = document.firstChild(); !node.isNull(); node = node.nextSibling())
        AddXMLNodeToTree(tree, node, nullptr);
}

void Utility::AddXMLNodeToTree(QTreeWidget *tree, const QDomNode &node, QTreeWidgetItem *parentItem)
{
    if (!tree || node.isNull())
        return;
    // Walked with an explicit stack: a deeply nested file must not exhaust the
    // call stack.
    struct Pending {
        QDomNode node;
        QTreeWidgetItem *parent;
    };
    std::vector<Pending> pending{{node, parentItem}};
    while (!pending.empty()) {
        const Pending current = pending.back();
        pending.pop_back();
        auto *item = current.parent ? new QTreeWidgetItem(current.parent) : new QTreeWidgetItem(tree);
        item->setText(0, TreeText(current.node));
        if (IsTextElement(current.node))
            continue;
        // Pushed last child first, so that children are added in document order.
        std::vector<QDomNode> children;
        for (QDomNode child = current.node.firstChild(); !child.isNull(); child = child.nextSibling())
            children.push_back(child);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.push_back({*it, item});
    }
}

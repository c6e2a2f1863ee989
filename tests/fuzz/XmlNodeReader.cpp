// Feeds arbitrary bytes to the XML node readers as a document, and as a text
// value that the writers must escape so that it reads back unchanged.
#include "FuzzPrompt.h"
#include "core/Utility.h"

#include <QDomDocument>
#include <cstdlib>
#include <vector>

namespace {

// Tells whether XML can carry the text at all. Control characters other than tab and line ends,
// 0xFFFE, 0xFFFF and lone surrogates are not allowed even when escaped, so no writer could bring
// them back.
bool IsXmlText(const QString &s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
        if (c == 0xFFFE || c == 0xFFFF)
            return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= s.size() || !QChar::isLowSurrogate(s[i + 1].unicode()))
                return false;
            // Steps over the low half of a valid pair, which the next turn would otherwise take
            // for a lone one.
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

// Keeps its own stack instead of recursing, so deep nesting cannot exhaust the call stack. The
// caps on elements, attributes and children bound the time one input takes.
void ReadEverything(const QDomDocument &doc)
{
    std::vector<QDomElement> pending{doc.documentElement()};
    int visited = 0;
    while (!pending.empty() && visited++ < 2000) {
        const QDomElement element = pending.back();
        pending.pop_back();
        if (element.isNull())
            continue;
        const QDomNamedNodeMap attributes = element.attributes();
        for (int i = 0; i < attributes.count() && i < 16; ++i)
            Utility::GetXMLNodeAttribute(element, attributes.item(i).nodeName());
        Utility::GetXMLNodeAttribute(element, QStringLiteral("missing"));
        int children = 0;
        for (QDomElement child = element.firstChildElement(); !child.isNull() && children < 64;
             child = child.nextSiblingElement(), ++children) {
            // The same child is read as integer, double and string, so the number readers also
            // meet text that is no number.
            Utility::GetXMLNodeInteger(element, child.tagName());
            Utility::GetXMLNodeDouble(element, child.tagName());
            Utility::GetXMLNodeString(element, child.tagName());
            pending.push_back(child);
        }
        Utility::GetXMLNodeString(element, QStringLiteral("missing"));
    }
}

void RoundTrip(const QString &value)
{
    // A value of white space alone that holds a carriage return is left out; next to other
    // characters a carriage return has to survive.
    if (!IsXmlText(value) || (value.trimmed().isEmpty() && value.contains(QLatin1Char('\r'))))
        return;
    // Sends the value through three places: the text of V, and both the attribute and the text of
    // W.
    const QString text = QStringLiteral("<R>") + Utility::XMLStringElement(QStringLiteral("V"), value)
                         + Utility::XMLElementWithAttributes(QStringLiteral("W"),
                                                             Utility::XMLAttributeText(QStringLiteral("a"), value), value)
                         + QStringLiteral("</R>");
    QDomDocument doc;
    if (!doc.setContent(text))
        std::abort();
    const QDomElement root = doc.documentElement();
    if (Utility::GetXMLNodeString(root, QStringLiteral("V")) != value
        || Utility::GetXMLNodeString(root, QStringLiteral("W")) != value
        || Utility::GetXMLNodeAttribute(root.firstChildElement(QStringLiteral("W")), QStringLiteral("a")) != value)
        std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    TScriptedPrompt &prompt = FuzzPrompt();
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QDomDocument doc;
    if (doc.setContent(bytes))
        ReadEverything(doc);
    RoundTrip(QString::fromUtf8(bytes));
    // The prompt lives for the whole run, so its messages are dropped here or they would pile up
    // from input to input.
    prompt.Messages.clear();
    return 0;
}

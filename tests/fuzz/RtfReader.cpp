// Fuzzes the rich-text reader: any input must read without a crash, and what
// it reads must write out and read back to the same text.
#include "core/RtfReader.h"
#include "core/RtfWriter.h"

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <cstdint>
#include <cstdlib>

namespace {

QString Text(const QTextDocument &doc)
{
    QString text;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        text += b.text() + QLatin1Char('\n');
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_RtfReader";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;

    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    // Most inputs are taken as the body of a document, so that the parser,
    // not the opening check, gets the work.
    for (const QByteArray &rtf : {input, QByteArray("{\\rtf1 ") + input}) {
        QTextDocument doc;
        if (!TRtfReader::Read(rtf, &doc))
            continue;
        const QString text = Text(doc);
        QTextDocument again;
        if (!TRtfReader::Read(TRtfWriter::Write(&doc), &again))
            std::abort(); // our own output is always rich text
        if (Text(again) != text)
            std::abort();
    }
    return 0;
}

#include "acquisition/ScanFileSource.h"

#include <QFile>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>

namespace {
// A whole field as a finite number in the C form ("." and an optional
// exponent); false for anything else, an empty field among them.
bool Number(QByteArrayView field, double &value)
{
    if (field.isEmpty())
        return false;
    const char *end = field.data() + field.size();
    const auto [stop, error] = std::from_chars(field.data(), end, value, std::chars_format::general);
    return error == std::errc() && stop == end && std::isfinite(value);
}
} // namespace

bool TScanFileSource::ParseRow(QByteArrayView row, QPointF &point)
{
    while (row.endsWith('\r') || row.endsWith('\n'))
        row.chop(1);
    QByteArrayView fields[FieldY];
    int field = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= row.size() && field < FieldY; ++i) {
        if (i == row.size() || row[i] == ' ') {
            fields[field++] = row.sliced(start, i - start);
            start = i + 1;
        }
    }
    double x = 0.0, y = 0.0;
    if (field < FieldY || !Number(fields[FieldX - 1], x) || !Number(fields[FieldY - 1], y))
        return false;
    point = QPointF(x, y);
    return true;
}

bool TScanFileSource::Read(const QString &fileName, QList<QPointF> &points)
{
    points.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The file is read in large chunks and cut into lines in place; a line
    // is parsed when it fits the bound (as a bounded line read would return
    // it whole), a longer one is passed over to its end and still counts.
    constexpr qint64 Chunk = 1 << 16;
    constexpr qsizetype Longest = MaxLineLength - 2; // without its line end
    if (const qint64 size = file.size(); size > 0)
        points.reserve(static_cast<qsizetype>(std::min<qint64>(size / 40 + 1, 1 << 20)));
    QByteArray buffer;
    qsizetype begin = 0;     // the unread part of the buffer starts here
    bool overlong = false;   // the current line has gone past the bound
    int lineNumber = 0;
    auto take = [&](QByteArrayView line) {
        if (lineNumber++ < HeaderLines)
            return;
        QPointF point;
        if (ParseRow(line, point))
            points << point;
    };
    for (;;) {
        const qsizetype kept = buffer.size() - begin;
        if (begin > 0) {
            std::memmove(buffer.data(), buffer.constData() + begin, static_cast<size_t>(kept));
            begin = 0;
        }
        buffer.resize(kept + Chunk);
        const qint64 got = file.read(buffer.data() + kept, Chunk);
        buffer.resize(kept + std::max<qint64>(got, 0));
        const bool atEnd = got <= 0;
        for (;;) {
            const char *from = buffer.constData() + begin;
            const char *stop = static_cast<const char *>(
                std::memchr(from, '\n', static_cast<size_t>(buffer.size() - begin)));
            if (!stop)
                break;
            const QByteArrayView line(from, stop - from);
            if (overlong || line.size() > Longest)
                ++lineNumber;
            else
                take(line);
            overlong = false;
            begin = stop - buffer.constData() + 1;
        }
        // A line without its end yet: past the bound it is dropped as it comes.
        if (buffer.size() - begin > Longest) {
            overlong = true;
            begin = buffer.size();
        }
        if (atEnd)
            break;
    }
    if (overlong)
        ++lineNumber;
    else if (buffer.size() > begin)
        take(QByteArrayView(buffer.constData() + begin, buffer.size() - begin));
    return true;
}

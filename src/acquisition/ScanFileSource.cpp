#include "acquisition/ScanFileSource.h"

#include <QFile>
#include <charconv>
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
    int lineNumber = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(MaxLineLength);
        // A line longer than the bound is passed over to its end.
        if (line.size() >= MaxLineLength - 1 && !line.endsWith('\n')) {
            while (!file.atEnd() && !file.readLine(MaxLineLength).endsWith('\n')) {
            }
            ++lineNumber;
            continue;
        }
        if (lineNumber++ < HeaderLines)
            continue;
        QPointF point;
        if (ParseRow(line, point))
            points << point;
    }
    return true;
}

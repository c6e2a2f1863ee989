/*
 * Keeps the listed rows as pieces, each a grid block with its column layout, and builds a line's
 * text only on request. FFirstLines runs parallel to FPieces and FCount totals the rows, so a line
 * number leads by binary search to its piece and row. Both single-line reading and searching build
 * text through LineInto.
 */
#include "reports/PaneLines.h"

#include <QStringMatcher>

#include <algorithm>

void TPaneLines::Append(const TLogRows::TBlock &block, int columns, std::array<int, 3> lineColumns)
{
    // A block without one whole row is dropped, so no piece is empty and FFirstLines rises
    // strictly, as the binary searches need.
    if (columns <= 0 || block.Ends.size() < columns)
        return;
    FFirstLines << FCount;
    FPieces << TPiece{block, columns, lineColumns};
    FCount += int(block.Ends.size() / columns);
}

void TPaneLines::Clear()
{
    // Fresh lists give up their storage, which clear() could keep for reuse.
    FPieces = QList<TPiece>();
    FFirstLines = QList<int>();
    FCount = 0;
}

void TPaneLines::LineInto(qsizetype piece, int row, QString &into) const
{
    const TPiece &p = FPieces[piece];
    const qsizetype first = qsizetype(row) * p.Columns;
    const auto [a, b, c] = p.LineColumns;
    const auto room = [&](int column) { return column >= 0 && column < p.Columns ? p.Block.FieldRoom(first + column) : 0; };
    // The 7 is the separators' length, 3 + 4; room left unused is cut by the truncate at the end.
    into.resize(room(a) + room(b) + room(c) + 7);
    QChar *out = into.data();
    const auto field = [&](int column) {
        if (column >= 0 && column < p.Columns)
            out = p.Block.FieldInto(first + column, out);
    };
    const auto text = [&](QLatin1StringView separator) {
        for (const char c : separator)
            *out++ = QLatin1Char(c);
    };
    field(a);
    text(QLatin1StringView("   "));
    field(b);
    text(QLatin1StringView(":   "));
    field(c);
    into.truncate(out - into.constData());
}

QString TPaneLines::Line(int line) const
{
    if (line < 0 || line >= FCount)
        return QString();
    const qsizetype p = std::upper_bound(FFirstLines.cbegin(), FFirstLines.cend(), line) - FFirstLines.cbegin() - 1;
    QString text;
    LineInto(p, line - FFirstLines[p], text);
    return text;
}

std::pair<int, int> TPaneLines::Find(const QString &text, int line, int column) const
{
    if (text.isEmpty() || line < 0 || line >= FCount)
        return {-1, -1};
    const QStringMatcher matcher(text);
    QString buffer;
    qsizetype p = std::upper_bound(FFirstLines.cbegin(), FFirstLines.cend(), line) - FFirstLines.cbegin() - 1;
    for (; p < FPieces.size(); ++p) {
        const int rows = int(FPieces[p].Block.Ends.size() / FPieces[p].Columns);
        for (int row = std::max(0, line - FFirstLines[p]); row < rows; ++row) {
            const int at = FFirstLines[p] + row;
            LineInto(p, row, buffer);
            // The column counts only on the starting line; later lines are searched from their
            // beginning.
            const qsizetype found = matcher.indexIn(buffer, at == line ? column : 0);
            if (found >= 0)
                return {at, int(found)};
        }
    }
    return {-1, -1};
}

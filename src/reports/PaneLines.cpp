#include "reports/PaneLines.h"

#include <algorithm>

void TPaneLines::Append(const TLogRows::TBlock &block, int columns, std::array<int, 3> lineColumns)
{
    if (columns <= 0 || block.Ends.size() < columns)
        return;
    FFirstLines << FCount;
    FPieces << TPiece{block, columns, lineColumns};
    FCount += int(block.Ends.size() / columns);
}

void TPaneLines::Clear()
{
    FPieces = QList<TPiece>();
    FFirstLines = QList<int>();
    FCount = 0;
}

QString TPaneLines::Line(int line) const
{
    if (line < 0 || line >= FCount)
        return QString();
    const qsizetype p = std::upper_bound(FFirstLines.cbegin(), FFirstLines.cend(), line) - FFirstLines.cbegin() - 1;
    const TPiece &piece = FPieces[p];
    const qsizetype first = qsizetype(line - FFirstLines[p]) * piece.Columns;
    const auto field = [&](int column) {
        return column >= 0 && column < piece.Columns ? piece.Block.Field(first + column) : QString();
    };
    const auto [a, b, c] = piece.LineColumns;
    return field(a) + QLatin1String("   ") + field(b) + QLatin1String(":   ") + field(c);
}

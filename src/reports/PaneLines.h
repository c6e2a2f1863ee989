#pragma once
#include "reports/LogRows.h"

#include <QList>
#include <QString>
#include <array>
#include <utility>

// The lines of a viewer's pane as long as they are the rows listed: the
// grid's blocks shared (their text is not copied), each line made from its
// row's fields when it is asked for. A million lines cost what their rows do.
class TPaneLines
{
public:
    // A line: field a, three blanks, field b, a colon and three blanks, field c.
    void Append(const TLogRows::TBlock &block, int columns, std::array<int, 3> lineColumns);
    void Clear();
    int Count() const { return FCount; }
    QString Line(int line) const;
    // The first place at or after column of line where text is, case-sensitive;
    // {-1, -1} when there is none.
    std::pair<int, int> Find(const QString &text, int line, int column) const;

private:
    // Writes the line over into, which keeps its room for the next.
    void LineInto(qsizetype piece, int row, QString &into) const;
    struct TPiece
    {
        TLogRows::TBlock Block;
        int Columns = 0;
        std::array<int, 3> LineColumns{};
    };
    QList<TPiece> FPieces;
    // The number of the first line of each piece.
    QList<int> FFirstLines;
    int FCount = 0;
};

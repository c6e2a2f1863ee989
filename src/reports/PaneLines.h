#pragma once
#include "reports/LogRows.h"

#include <QList>
#include <QString>
#include <array>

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

private:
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

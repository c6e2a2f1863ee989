// The viewers' grid rows, kept in the blocks they were read in: every field
// found by its row and column across the blocks, nothing outside them.
#include "reports/LogRows.h"

#include <gtest/gtest.h>

TEST(LogRowsTest, FieldsAcrossTheBlocksTheyCameIn)
{
    TLogRows rows;
    rows.SetColumns({"Step", "Time", "Event"});
    int next = 0;
    for (const int count : {2, 1, 3}) {
        TLogRows::TBlock block;
        for (int r = 0; r < count; ++r, ++next)
            for (const char *column : {"s", "t", "Ereignis \xc3\xa4"})
                block.Add(QString::fromUtf8(column) + QString::number(next));
        rows.Append(std::move(block));
    }
    ASSERT_EQ(rows.rowCount(), 6);
    for (int r = 0; r < 6; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(rows.Field(r, 0), "s" + QString::number(r));
        EXPECT_EQ(rows.Field(r, 1), "t" + QString::number(r));
        EXPECT_EQ(rows.data(rows.index(r, 2)).toString(), QString::fromUtf8("Ereignis \xc3\xa4") + QString::number(r));
    }
    for (const auto &[row, column] : {std::pair{-1, 0}, {6, 0}, {0, 3}, {0, -1}})
        EXPECT_TRUE(rows.Field(row, column).isNull()) << row << "," << column;
    // New columns start an empty listing.
    rows.SetColumns({"Date/Time", "Note", "NoteType"});
    EXPECT_EQ(rows.rowCount(), 0);
    EXPECT_TRUE(rows.Field(0, 0).isNull());
}

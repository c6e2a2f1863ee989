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

// A time stamp is kept in fewer bytes than its text; every field comes back
// as it went in, those that only look like a stamp too.
TEST(LogRowsTest, TimeStampsKeptSmallAndEveryFieldAsItWas)
{
    const QString fields[] = {
        "2024-01-02 10:00:05", "0000-00-00 00:00:00", "9999-12-31 23:59:59", "2024-01-02 10:00:5", "2024-01-02T10:00:05",
        "2024-01-02 10:00:05.1", "2024-01-02 10:0a:05", QString::fromUtf8("\xef\xbc\x92" "024-01-02 10:00:05"), "", "12345678",
    };
    TLogRows::TBlock block;
    for (const QString &field : fields)
        block.Add(field);
    for (int i = 0; i < int(std::size(fields)); ++i)
        EXPECT_EQ(block.Field(i), fields[i]) << i;
    EXPECT_EQ(block.Ends[0], 8);
    EXPECT_EQ(block.Ends[3] - block.Ends[2], 18) << "a text that is no stamp is kept as it is";
}

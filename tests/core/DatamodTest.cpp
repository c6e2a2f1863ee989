#include "core/Datamod.h"
#include "core/DBSeed.h"
#include "core/ErrorLog.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Collects what is logged, so a test can see it.
class TRecordingLog : public TErrorLog
{
public:
    TRecordingLog() { ErrorLog = this; }
    ~TRecordingLog() override { ErrorLog = nullptr; }
};

class DatamodTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        File = Dir.filePath("MachineDB.sqlite");
    }
    std::unique_ptr<TXLMTables> OpenDb()
    {
        auto db = std::make_unique<TXLMTables>();
        EXPECT_TRUE(db->Open(File)) << db->OpenError().toStdString();
        return db;
    }
    QTemporaryDir Dir;
    QString File;
};

} // namespace

TEST_F(DatamodTest, FreshDatabaseHoldsSeedRows)
{
    auto db = OpenDb();
    EXPECT_TRUE(db->CreatedNew());
    db->SetTableFilter(db->Options, "");
    EXPECT_EQ(db->Options->RecordCount(), 1);
    EXPECT_EQ(db->Options->FieldByName("HighChan").AsInteger(), 3);
    db->ClearTableFilter(db->Options);
    EXPECT_TRUE(db->SetTableFilter(db->SystemDefinitions, "String = 'FloFocus'"));
    EXPECT_FALSE(db->SystemDefinitions->IsEmpty());
}

// The hardware map of a fresh machine against the boards Comedi's drivers
// make of the default board table, and the database update that moves a
// machine seeded before the vacuum gauge had its input.
#include "ComediFake.h"
#include "InstrumentFixture.h"

#include "instrument/Adboard.h"
#include "instrument/HardwareMap.h"
#include "instrument/TimingEnvironment.h"
#include "platform/ComediBoardLibrary.h"
#include "platform/ComediSettings.h"
#include "setup/ZEVUpdateFrm.h"

#include <QSqlQuery>

namespace {

class HardwareMap : public InstrumentTest
{
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        Comedi.AddInstrumentBoards();
        ASSERT_EQ(Layer.Open({"/dev/comedi0", "/dev/comedi1", "/dev/comedi2"}, TComediSettings::DefaultBoardTypes(),
                             [this](const QString &text) { Logged << text; }),
                  3);
    }
    QList<int> VacuumRow()
    {
        QSqlQuery q(Db.Mdb());
        EXPECT_TRUE(q.exec("SELECT BoardNumber, ChannelNumber, Range FROM ADFunctions WHERE System = 30"));
        EXPECT_TRUE(q.next());
        return {q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()};
    }

    TComediFake Comedi;
    TComediBoardLibrary Layer{TComediFake::Table};
    QStringList Logged;
};

} // namespace

// Every row of a fresh machine's map is on a channel, port and range its
// board has; the vacuum gauge on a free input of the counter/timer board.
TEST_F(HardwareMap, EveryRowOfAFreshMachineIsServedByTheDefaultBoards)
{
    EXPECT_TRUE(Logged.isEmpty()) << Logged.join(" | ").toStdString();
    const QList<THardwareMapRow> rows = ReadHardwareMap();
    ASSERT_GE(rows.size(), 11);
    for (const THardwareMapRow &row : rows)
        EXPECT_EQ(Layer.Lacks(row.Use, row.Board, row.ChannelOrPort, row.RangeOrBit), QString())
            << row.System.toStdString() << " " << row.Function.toStdString();
    EXPECT_EQ(VacuumRow(), QList<int>({1, 1, 1}));
    // Where it was: an input the fast board does not have, and a range it has not.
    EXPECT_EQ(Layer.Lacks(TBoardLibrary::AnalogInput, 0, 4, 1),
              "analog input 4 at range code 1 is not there: board 0 (\"pci-das4020/12\" on /dev/comedi0) has analog"
              " inputs 0-3 (+/-5 V, +/-1 V), analog outputs 0-1 (+/-5 V, +/-10 V), 1 8255 port(s)");
}

// The board object checks the machine's map as it is made: a row no board
// serves is logged then, and reads as unavailable without a call to Comedi.
TEST_F(HardwareMap, TheBoardChecksTheMapWhenItIsMade)
{
    QSqlQuery q(Db.Mdb());
    ASSERT_TRUE(q.exec("UPDATE ADFunctions SET BoardNumber = 0, ChannelNumber = 4, Range = 1 WHERE System = 30"));
    TTimingEnvironment env;
    env.BoardNames = {{201, "Fast A/D board"}, {202, "Counter/timer board"}, {203, "Digital I/O board"}};
    env.BoardFunctions = {{201, 3}, {202, 4}, {203, 12}};
    env.FunctionIds = {{"High_SpeedAD", 3}, {"Counter_Timer", 4}};
    env.Settings.Testing = false;
    TADBoard board(nullptr, &Layer, &env);
    ASSERT_FALSE(env.Settings.Testing);
    const QStringList map = env.Errors.filter("Hardware map:");
    ASSERT_EQ(map.size(), 1) << env.Errors.join(" | ").toStdString();
    EXPECT_TRUE(map[0].startsWith("Hardware map: Vacuum Get_Data on board 0 analog input channel 4 range 1 cannot be"
                                  " served"))
        << map[0].toStdString();
    Comedi.Calls.clear();
    EXPECT_EQ(board.GetAnalogIn(0, 4, 1), 0);
    EXPECT_TRUE(Comedi.Calls.isEmpty()) << Comedi.Calls.join(" | ").toStdString();
    EXPECT_FALSE(board.ErrorReported);
}

// The update of every version, as the start after a program update runs it:
// the vacuum row still where it was seeded moves, once, and nothing else.
TEST_F(HardwareMap, TheDatabaseUpdateMovesTheVacuumGaugeOfAnOlderMachine)
{
    const QByteArray programDir = qgetenv("ZEV_PROGRAM_DIR");
    qputenv("ZEV_PROGRAM_DIR", ZEV_SOURCE_RESOURCES);
    QSqlQuery q(Db.Mdb());
    ASSERT_TRUE(q.exec("UPDATE ADFunctions SET BoardNumber = 0, ChannelNumber = 4, Range = 1 WHERE System = 30"));
    ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM ADFunctions WHERE NOT (System = 30)") && q.next());
    const int others = q.value(0).toInt();

    EXPECT_TRUE(TZEVUpdateFrm::StartupUpdate());
    EXPECT_EQ(VacuumRow(), QList<int>({1, 1, 1}));
    // A gauge the installation put elsewhere stays there.
    ASSERT_TRUE(q.exec("UPDATE ADFunctions SET ChannelNumber = 2 WHERE System = 30"));
    EXPECT_TRUE(TZEVUpdateFrm::StartupUpdate());
    EXPECT_EQ(VacuumRow(), QList<int>({1, 2, 1}));
    ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM ADFunctions WHERE NOT (System = 30) AND BoardNumber = 1 AND"
                       " ChannelNumber = 1 AND Range = 1") &&
                q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM ADFunctions WHERE NOT (System = 30)") && q.next());
    EXPECT_EQ(q.value(0).toInt(), others);
    EXPECT_TRUE(Errors.Lines.filter("UpdateADFunction").isEmpty()) << Errors.Lines.join(" | ").toStdString();
    if (programDir.isNull())
        qunsetenv("ZEV_PROGRAM_DIR");
    else
        qputenv("ZEV_PROGRAM_DIR", programDir);
}

#pragma once
// The acquisition tests' set-up: the machine database, options and
// definitions of the instrument tests, the virtual clock, a stepper
// controller that records the frames it writes, and the drive model whose
// optics vacuum and machine state a test sets.
#include "instrument/InstrumentFixture.h"

#include "instrument/Machine.h"
#include "core/Clock.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"
#include "setup/Celldata.h"
#include "setup/Channeldata.h"
#include "setup/Rotordata.h"
#include "support/SqlStatements.h"

#include <QList>
#include <cstring>
#include <memory>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

struct TFrame {
    int Unit, Command;
    int32_t Data;
    bool operator==(const TFrame &) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const TFrame &f)
{
    return os << "{" << f.Unit << "," << f.Command << "," << f.Data << "}";
}

// The stepper controller with its port replaced by a record of the frames.
class TRecordingMotors : public TSteppingMotors
{
public:
    int Write(const uint8_t *bytes, int count) override
    {
        int32_t data;
        std::memcpy(&data, bytes + 2, 4);
        Frames.append({bytes[0], bytes[1], data});
        return FailCommand == bytes[1] ? 0 : count;
    }
    QList<int> Commands() const
    {
        QList<int> c;
        for (const TFrame &f : Frames)
            c << f.Command;
        return c;
    }
    QList<TFrame> Frames;
    int FailCommand = -1; // frames of this command are not written
};

// The radial positioner of these tests: unit 1, 5.6 to 7.3 cm, 5.85 cm at
// position 10000 µm, 1 µm = 0.0001 cm.
inline void SetUpRadialPositioner(Stepper &axis)
{
    axis.SetUnitNumber(1);
    axis.SetCalibrationPoint(10000.0);
    axis.SetOffset(5.85);
    axis.SetSlope(0.0001);
    axis.SetMinimum(5.6);
    axis.SetMaximum(7.3);
}

// Two holes whose channels run from 6.0 to 6.3 cm, at their cells' angles.
inline void SetUpTwoHoles(RotorData &rotor)
{
    rotor.SetNumberOfHoles(2);
    for (int hole = 0; hole < 2; ++hole)
        for (ChannelData *ch : rotor.GetCell(hole)->GetChannelList()) {
            ch->SetTop(6.0);
            ch->SetBottom(6.3);
        }
    rotor.SetCellAngles();
}

class OpticsTest : public InstrumentTest
{
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        Motors = std::make_unique<TRecordingMotors>();
        SteppingMotors = Motors.get();
        Drive = std::make_unique<TMachine>();
        Machine = Drive.get();
        SetVacuum(true);
        SetStarted(true);
        Errors.Lines.clear(); // a fresh machine has no vacuum-gauge rows
    }
    void TearDown() override
    {
        Machine = nullptr;
        Drive.reset();
        SteppingMotors = nullptr;
        Motors.reset();
        InstrumentTest::TearDown();
    }

    // The drive's optics-vacuum flag and machine-started flag.
    void SetVacuum(bool good) { Drive->VacuumSystem->bBelow175 = good; }
    void SetStarted(bool started) { Drive->bMachineStarted = started; }

    TVirtualClockScope Clock;
    std::unique_ptr<TRecordingMotors> Motors;
    std::unique_ptr<TMachine> Drive;
};

#include "instrument/Adboard.h"
#include "instrument/TimingEnvironment.h"
#include "instrument/TimingFixture.h"
#include "platform/FakeBoardLibrary.h"

#include <QSqlQuery>

// The optics with the fake board: testing mode off unless a test sets it,
// every analog and digital output recorded.
class BoardOpticsTest : public OpticsTest
{
protected:
    void SetUp() override
    {
        OpticsTest::SetUp();
        KnowFakeBoards(Env.Environment);
        Board = std::make_unique<TADBoard>();
        ADBoard = Board.get();
        ASSERT_FALSE(Env.Environment.Settings.Testing);
        Options->Testing = false;
        Fake.Library.AnalogOutputs.clear();
        Fake.Library.BitOutputs.clear();
        // The hardware map and light sources start empty, also when one process runs every test.
        for (const char *table : {"DAFunctions", "ADFunctions", "DIOFunctions", "LightSources"})
            Exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    }
    void TearDown() override
    {
        ADBoard = nullptr;
        Board.reset();
        OpticsTest::TearDown();
    }
    void SetTesting(bool on)
    {
        Options->Testing = on;
        Env.Environment.Settings.Testing = on;
    }
    void Exec(const QString &sql, const QVariantList &binds = {}) { ExecSql(Db.Mdb(), sql, binds); }
    // The fluorescence detector's map: PMT on D/A channel 0 of board 1, the
    // signal on input 1, the gain bits 0 and 1 of port FIRSTPORTCL (12).
    void MapDetector()
    {
        Exec("INSERT INTO DAFunctions (System, Function, Board, Channel, DefaultValue, Range) VALUES (2, 6, 1, 0, 0, 1)");
        Exec("INSERT INTO ADFunctions (System, Function, BoardNumber, ChannelNumber, Range) VALUES (2, 5, 0, 1, 4)");
        Exec("INSERT INTO DIOFunctions (System, Function, Board, Port, IsOutput, Bit, DefaultValue) "
             "VALUES (2, 7, 1, 12, 1, 0, 0)");
        Exec("INSERT INTO DIOFunctions (System, Function, Board, Port, IsOutput, Bit, DefaultValue) "
             "VALUES (2, 8, 1, 12, 1, 1, 1)");
    }
    QList<TFakeBoardLibrary::AnalogOutput> &Analog() { return Fake.Library.AnalogOutputs; }
    QList<TFakeBoardLibrary::BitOutput> &Bits() { return Fake.Library.BitOutputs; }

    TTimingEnvironmentScope Env;
    TFakeBoardScope Fake;
    std::unique_ptr<TADBoard> Board;
};

inline std::ostream &operator<<(std::ostream &os, const TFakeBoardLibrary::AnalogOutput &o)
{
    return os << "{board " << o.Board << " ch " << o.Channel << " range " << o.Range << " = " << o.Value << "}";
}
inline std::ostream &operator<<(std::ostream &os, const TFakeBoardLibrary::BitOutput &o)
{
    return os << "{board " << o.Board << " port " << o.Port << " bit " << o.Bit << " = " << o.Value << "}";
}

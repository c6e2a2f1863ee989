/*
 * Drives the centrifuge model through link supervision, speed and settings requests, start and
 * stop, vacuum, temperature and gauge handling. The fixture builds a machine over a fresh database
 * and collects what it reports through static hooks: run log codes, client notices, PMT and laser
 * switch-offs. Time is virtual, so a test moves it by hand and reads waits back as numbers. Most
 * tests stay in testing mode, where the model simulates its readings; those about real replies
 * switch the mode off first. A typical test sets requests and readings, calls one update, then
 * compares the collected lists, which grow over the whole test.
 */
#include "InstrumentFixture.h"
#include "core/Clock.h"
#include "core/Notices.h"
#include "instrument/Adboard.h"
#include "instrument/Machine.h"
#include "instrument/Signalsimulator.h"
#include "support/DriveFrames.h"
#include "support/StagedRun.h"

#include <QSqlQuery>

namespace {
// The drive model with its neighbours recorded and the clock virtual.
class MachineTest : public InstrumentTest
{
protected:
    void SetUp() override
    {
        // The base class comes first because the database, options and definitions must be
        // installed before the machine is built.
        InstrumentTest::SetUp();
        TMachine::RunLogAdd = [this](int code) { Events << code; };
        ::Notices::ClientHook = [this](const QString &n) { Notices << n; };
        TMachine::PMTOff = [this] { ++PmtOffs; };
        TMachine::LaserOffFor = [this](int system) { LaserOffs << system; };
        // Built after the hooks, so whatever it reports from here on is caught. The error lines
        // are then cleared, and a test counts only its own.
        M = std::make_unique<TMachine>();
        Errors.Lines.clear();
    }
    void TearDown() override
    {
        // The machine goes while the hooks and globals still stand. The hooks are static and
        // capture this fixture, so each must be emptied, or a later test would call into a
        // destroyed object.
        M.reset();
        TMachine::RunLogAdd = nullptr;
        ::Notices::ClientHook = nullptr;
        TMachine::PMTOff = nullptr;
        TMachine::LaserOffFor = nullptr;
        InstrumentTest::TearDown();
    }
    // The gauge gives this reading at the simulated 4.6 V.
    void SetReading(int reading)
    {
        // The pressure follows VacParam1 * (volts - VacParam2) ^ VacParam3 - VacParam4, cut to a
        // whole number. At 4.6 V that is 1000 * 0.1 - (99.5 - reading) = reading + 0.5, and the
        // half keeps rounding errors from dropping it to the next lower number. A negative reading
        // puts VacParam2 above 4.6 V, which the gauge reports as -1.
        TVacuumSystem &vs = *M->VacuumSystem;
        vs.Gauge.VacParam1 = 1000;
        vs.Gauge.VacParam2 = reading < 0 ? 5.0 : 4.5;
        vs.Gauge.VacParam3 = 1;
        vs.Gauge.VacParam4 = 99.5 - reading;
        vs.SimulatedInput = 0;
        vs.PumpDownStart = 0;
    }
    int SettingsSent() const { return int(Notices.count("<Machine,Settings Sent>")); }

    // Stands in for the program's clock as long as the fixture lives: sleeps are recorded in
    // Sleeps and take no real time.
    TVirtualClockScope Clock;
    QList<int> Events;
    // Hides the namespace of the same name inside the class, which is why the hook is written with
    // a leading ::.
    QStringList Notices;
    int PmtOffs = 0;
    QList<int> LaserOffs;
    std::unique_ptr<TMachine> M;
};

// The machine start's waits (the steppers' 5.5 s, the focus move's 3 s) send
// nothing and hold the replies: only the time around them is silence.
TEST_F(MachineTest, TheProgramsOwnWaitsAreNoSilenceOfTheDrive)
{
    Options->Testing = false;
    // The first status frame starts the supervision; until one has come, CheckLink reports
    // nothing.
    M->DecodeMessage(DriveFrame("SXS300001302001231299"));
    TClock &clock = TClock::Current();
    // The waits come to 8510 ms. Counted as silence, they would make 11010 ms with the 2500 below
    // and pass the 10 s limit.
    clock.Sleep(5500);
    clock.Sleep(3000);
    clock.BusyWait(10);
    Clock.Clock.Advance(2500); // to the first polling tick
    EXPECT_FALSE(M->CheckLink());
    EXPECT_EQ(M->SilentMs(), 2500u);
    // The polling starts the clock afresh.
    M->StartSilenceClock();
    // The limit is inclusive: one millisecond short of it is still fine, and the next one trips
    // it.
    Clock.Clock.Advance(TMachine::SilenceLimitMs - 1);
    EXPECT_FALSE(M->CheckLink());
    Clock.Clock.Advance(1);
    EXPECT_TRUE(M->CheckLink());
    EXPECT_EQ(Errors.Lines.filter(QLatin1String("No reply from the centrifuge drive")).size(), 1);
    Options->Testing = true;
}

TEST_F(MachineTest, ASilentDriveLinkIsLoggedOnceAndCountsAsNotConnected)
{
    // Testing mode would suppress the supervision altogether.
    Options->Testing = false;
    const auto status = [this] { M->DecodeMessage(DriveFrame("SXS300001302001231299")); };
    const auto logged = [this](const char *text) { return Errors.Lines.filter(QLatin1String(text)).size(); };
    // Before the first reply the machine start waits for the drive.
    Clock.Clock.Advance(60000);
    EXPECT_FALSE(M->CheckLink());
    status();
    // Connected is asked with both a status frame decoded and the desired values marked as
    // received.
    M->Desired->SetDesiredReceived(true);
    ASSERT_TRUE(M->Connected());

    Clock.Clock.Advance(TMachine::SilenceLimitMs - 1);
    EXPECT_FALSE(M->CheckLink());
    Clock.Clock.Advance(1);
    EXPECT_TRUE(M->CheckLink());
    // Asking again gives the same answer but must not log again; the count below stays at 1.
    EXPECT_TRUE(M->CheckLink());
    EXPECT_FALSE(M->Connected());
    EXPECT_TRUE(M->CommunicationsOK()); // what was received stays
    EXPECT_EQ(logged("No reply from the centrifuge drive for 10 s"), 1);

    // One new frame ends the silence, restores the connection and logs the recovery once.
    status();
    EXPECT_FALSE(M->CheckLink());
    EXPECT_TRUE(M->Connected());
    EXPECT_EQ(logged("The centrifuge drive replies again"), 1);

    // In testing mode no drive answers, and none is missed.
    Options->Testing = true;
    Clock.Clock.Advance(60000);
    EXPECT_FALSE(M->CheckLink());
}

TEST_F(MachineTest, TestingModeCountsAsConnected)
{
    // No frame has been decoded here; testing mode alone makes the communications count as good.
    EXPECT_TRUE(M->CommunicationsOK());
    EXPECT_EQ(M->GetActualTemperature(), 0.0);
    EXPECT_EQ(M->Omega2TText, "0");
}

TEST_F(MachineTest, SpeedRequestEvents)
{
    SetReading(1200); // no pump-down: the testing-mode update logs no vacuum event
    M->SetSpeed(3000);
    // Going from 3000 to 5000 changes a request that already stands, so code 21 is not logged a
    // second time. A request of 0 with the rotor spinning adds code 23.
    M->SetSpeed(5000);
    EXPECT_EQ(Events, QList<int>{21});
    M->bRotorSpinning = true;
    M->SetSpeed(0);
    EXPECT_EQ(Events, (QList<int>{21, 23}));
    EXPECT_EQ(M->RequestedSpeed, "0");
    EXPECT_EQ(M->Desired->GetSpeed(), "0");
}

TEST_F(MachineTest, SettingsAreSentOnlyWhenTheyChanged)
{
    M->RequestedSpeed = "3000";
    M->RequestedTemperature = "20";
    // The requests equal the model's initial desired values, 3000 rpm and 200 tenths of a degree,
    // so with the pending flag cleared there is nothing to send.
    M->Desired->SendPending = false;
    M->SendSettings();
    EXPECT_EQ(SettingsSent(), 0);
    // The flag forces a send even though the values match. The send waits 100 ms and clears the
    // flag, so the next check is quiet again.
    M->Desired->SendPending = true;
    M->SendSettings();
    EXPECT_EQ(SettingsSent(), 1);
    EXPECT_EQ(Clock.Clock.Sleeps, QList<uint32_t>{100});
    EXPECT_FALSE(M->Desired->SendPending);

    M->RequestedTemperature = "20.5"; // still 20 whole degrees
    M->SendSettings();
    EXPECT_EQ(SettingsSent(), 1);
    M->RequestedTemperature = "21";
    M->SendSettings();
    EXPECT_EQ(SettingsSent(), 2);
    EXPECT_EQ(M->Desired->GetTemperature(), "210");

    // a speed that is not a multiple of 100 is sent once, not at every check
    M->RequestedSpeed = "3050";
    // The desired speed is held in steps of 100, so 3050 becomes 3100. The comparison has to use
    // the rounded request, since 3050 against 3100 would differ at every check.
    M->SendSettings();
    M->SendSettings();
    EXPECT_EQ(SettingsSent(), 3);
    EXPECT_EQ(M->Desired->GetSpeed(), "3100");
}

TEST_F(MachineTest, NothingRequestedYetSendsNoDefaults)
{
    // Empty requests must not be read as 0 or overwrite the desired values.
    M->Desired->SendPending = false;
    M->SendSettings();
    EXPECT_EQ(SettingsSent(), 0);
    EXPECT_EQ(M->Desired->GetSpeed(), "3000");
    EXPECT_EQ(M->Desired->GetTemperature(), "200");
}

TEST_F(MachineTest, StartTwiceAndStop)
{
    M->RequestedSpeed = "3000";
    M->RequestedTemperature = "20";
    M->Desired->SendPending = false;
    EXPECT_TRUE(M->Start());
    EXPECT_TRUE(M->bMachineStarted);
    // The second start is refused and sends no notice: after both calls there is one start notice
    // and two waits of 100 ms.
    EXPECT_FALSE(M->Start());
    EXPECT_EQ(Clock.Clock.Sleeps, (QList<uint32_t>{100, 100}));
    EXPECT_EQ(Notices, QStringList{"<Machine,Start Machine>"});
    EXPECT_TRUE(M->Stop());
    EXPECT_TRUE(M->bStopping);
    EXPECT_FALSE(M->bMachineStarted);
    EXPECT_EQ(M->RequestedSpeed, "0");
    EXPECT_EQ(Notices.last(), "<Machine,Stop Machine>");
    EXPECT_EQ(Clock.Clock.Sleeps.size(), 3);
}

TEST_F(MachineTest, VacuumEventsAndFlags)
{
    // Events holds the whole log expected so far, not just what the step adds.
    struct Step {
        int Reading;
        QList<int> Events;
        bool VacuumOK;
    };
    // Code 33 comes on the way from 600 to 400, code 32 on reaching 40, and 30 repeats neither.
    // The rise to 1200 logs nothing but arms the events again, so the next 400 adds another 33.
    const QList<Step> steps = {{600, {}, false}, {400, {33}, false}, {40, {33, 32}, true}, {30, {33, 32}, true}, {1200, {33, 32}, false}, {400, {33, 32, 33}, false}};
    for (const Step &s : steps) {
        SetReading(s.Reading);
        M->UpdateVacuum();
        EXPECT_EQ(Events, s.Events) << s.Reading;
        EXPECT_EQ(M->VacuumSystem->bVacuumOK, s.VacuumOK) << s.Reading;
    }
    EXPECT_TRUE(M->bPowerOn);
    // System 2 is switched off at each update whose vacuum is not good; the two good ones, 40 and
    // 30, add nothing.
    EXPECT_EQ(LaserOffs, (QList<int>{2, 2, 2, 2})); // 600, 400, 1200, 400
}

TEST_F(MachineTest, VacuumTexts)
{
    SetReading(1200);
    M->UpdateVacuum();
    // The same reading of 1200 shows as a pressure only once the machine is started or the rotor
    // spins.
    EXPECT_EQ(M->VacuumText, "Pumps off");
    M->bMachineStarted = true;
    M->UpdateVacuum();
    EXPECT_EQ(M->VacuumText, ">1000");
    M->bMachineStarted = false;
    M->bRotorSpinning = true;
    M->UpdateVacuum();
    EXPECT_EQ(M->VacuumText, ">1000");
    SetReading(123);
    M->UpdateVacuum();
    EXPECT_EQ(M->VacuumText, "123");
    EXPECT_TRUE(M->VacuumSystem->bBelow175);
    SetReading(-1);
    // Earlier updates may have switched the PMT off too, so only the increase is checked.
    const int offs = PmtOffs;
    M->UpdateVacuum();
    EXPECT_EQ(M->VacuumText, "Unavailable");
    EXPECT_FALSE(M->bPowerOn);
    EXPECT_EQ(PmtOffs, offs + 1);
    EXPECT_EQ(M->StateText(), "Power on"); // testing mode: vacuum not good
    Options->Testing = false;
    EXPECT_EQ(M->StateText(), "No power");
}

TEST_F(MachineTest, PumpDownInTestingMode)
{
    M->RequestedSpeed = "3000";
    TVacuumGauge &g = M->VacuumSystem->Gauge;
    // By the gauge's formula 12 * 3.1^4 is about 1108, and 12 * 0.1^4 is about 0.001.
    g.VacParam1 = 12; // 4.6 V is far above 1000, 1.6 V below 50
    g.VacParam2 = 1.5;
    g.VacParam3 = 4;
    g.VacParam4 = 0;
    Clock.Clock.Advance(1000000);
    M->StartPumpDown();
    EXPECT_EQ(Events, (QList<int>{31}));
    EXPECT_TRUE(M->VacuumSystem->bPumpDown);
    M->StartPumpDown(); // once only
    EXPECT_EQ(Events, (QList<int>{31}));
    M->UpdateVacuum();
    EXPECT_EQ(M->VacuumText, ">1000");
    Clock.Clock.Advance(90000);
    M->UpdateVacuum();
    EXPECT_TRUE(M->VacuumSystem->bVacuumOK);
    EXPECT_FALSE(M->VacuumSystem->bPumpDown);
    // This single update falls from above 1000 to almost 0, so both thresholds are passed at once
    // and logged in falling order, 33 before 32.
    EXPECT_EQ(Events, (QList<int>{31, 33, 32}));
}

TEST_F(MachineTest, StateTextsFromTheDrive)
{
    Options->Testing = false;
    // Without power the text would be "No power" whatever letter the drive sent. An unlisted
    // letter such as X falls back to "Unknown".
    M->bPowerOn = true;
    const QList<QPair<char, QString>> cases = {{'R', "Power on"}, {'S', "Running"}, {'A', "Accelerating"}, {'D', "Decelerating"}, {'X', "Unknown"}};
    for (const auto &[letter, text] : cases) {
        M->Actual->SetStatusLetter(QLatin1Char(letter));
        EXPECT_EQ(M->StateText(), text) << letter;
    }
}

TEST_F(MachineTest, StateTextsInTestingMode)
{
    M->VacuumSystem->bVacuumOK = true;
    M->RequestedSpeed = "30000";
    M->Actual->SetSpeed("10000");
    EXPECT_EQ(M->StateText(), "Accelerating");
    // Stopping wins over the speed comparison: 10000 is still below the requested 30000.
    M->bStopping = true;
    EXPECT_EQ(M->StateText(), "Decelerating");
    M->RequestedSpeed = "0";
    M->Actual->SetSpeed("0");
    M->bStopping = false;
    EXPECT_EQ(M->StateText(), "Decelerating"); // no simulator: not the at-rest text
    M->VacuumSystem->bPumpDown = true;
    EXPECT_EQ(M->StateText(), "Power on");

    // At rest, and stopping at rest while the simulator still runs: one text
    // for the state, as the drive reports it.
    M->VacuumSystem->bPumpDown = false;
    TSignalSimulator simulator;
    TADBoard board;
    // The global board pointer is put back at the end, because the board is a local and would
    // leave it dangling.
    TADBoard *const kept = ADBoard;
    ADBoard = &board;
    board.SetSimulator(&simulator);
    simulator.TargetRpm = 0;
    EXPECT_EQ(M->StateText(), "Power on");
    // The simulator still has a target and the request is 30000, yet the actual speed of 0 while
    // stopping decides the text.
    simulator.TargetRpm = 30000;
    M->RequestedSpeed = "30000";
    M->bStopping = true;
    EXPECT_EQ(M->StateText(), "Power on");
    M->bStopping = false;
    ADBoard = kept;
}

TEST_F(MachineTest, TemperatureTolerance)
{
    struct Case {
        const char *Requested;
        double Actual;
        bool OK;
    };
    // A full tenth off is already outside. In binary 4.1 - 4.0 comes out just under 0.1, so a
    // plain comparison with 0.1 would wrongly accept it. A comma is read as a decimal point, and
    // half a tenth still passes.
    const QList<Case> cases = {{"20.0", 20.0, true}, {"20.0", 19.9, false}, {"4.1", 4.0, false}, {"4,0", 4.0, true}, {"20.05", 20.0, true}};
    // In testing mode the update would move the actual temperature itself and spoil the cases.
    Options->Testing = false;
    for (const Case &c : cases) {
        M->Actual->SetTemperature(c.Actual);
        M->RequestedTemperature = c.Requested;
        M->UpdateTemperature();
        EXPECT_EQ(M->TemperatureSystem->IsTemperatureOK(), c.OK) << c.Requested << " " << c.Actual;
    }
}

TEST_F(MachineTest, SimulatedTemperatureMovesATenthEveryThirdUpdate)
{
    M->VacuumSystem->bVacuumOK = true;
    M->VacuumSystem->bPumpDown = false;
    M->Actual->SetTemperature(20.0);
    M->RequestedTemperature = "4";
    QStringList seen;
    for (int i = 0; i < 7; ++i) {
        M->UpdateTemperature();
        seen << M->Actual->GetTemperature();
    }
    // Temperatures read back in tenths: the third and sixth updates each take one off, the others
    // leave it.
    EXPECT_EQ(seen, (QStringList{"200", "200", "199", "199", "199", "198", "198"}));
    EXPECT_FALSE(M->TemperatureSystem->IsTemperatureOK());
}

// After the creep of an acceleration, while a paused or starting experiment
// waits, the simulated temperature comes back into the tolerance and stays:
// it is held at the request, not on the edge of the band.
TEST_F(MachineTest, SimulatedTemperatureComesBackIntoTheToleranceAndStays)
{
    TStagedRun run;
    run.State.ExperimentStarted = true;
    M->VacuumSystem->bVacuumOK = true;
    M->VacuumSystem->bPumpDown = false;
    M->RequestedSpeed = "0"; // at rest: not accelerating
    M->RequestedTemperature = "20";
    // Approached from above and from below. At a tenth every third update, 0.4 degrees take about
    // 12 of the 30 updates; the rest show that it stays.
    for (const double start : {20.4, 19.6}) {
        SCOPED_TRACE(start);
        M->Actual->SetTemperature(start);
        int inside = -1;
        for (int i = 0; i < 30; ++i) {
            M->UpdateTemperature();
            // Remembers the first update inside the tolerance; from that one on, every update must
            // be inside.
            if (inside < 0 && M->TemperatureSystem->IsTemperatureOK())
                inside = i;
            if (inside >= 0) {
                EXPECT_TRUE(M->TemperatureSystem->IsTemperatureOK()) << i << " " << M->Actual->GetTemperature().toStdString();
            }
        }
        EXPECT_GE(inside, 0) << M->Actual->GetTemperature().toStdString();
        EXPECT_EQ(M->Actual->GetTemperature(), "200");
    }
}

TEST_F(MachineTest, GaugeConversions)
{
    TVacuumGauge g;
    g.VacParam1 = 1;
    g.VacParam2 = 1.5;
    g.VacParam3 = 1;
    g.VacParam4 = 0;
    EXPECT_EQ(g.ConvertToPressure(2.5), 1);
    // A voltage that does not exceed VacParam2 gives no valid pressure, reported as -1.
    EXPECT_EQ(g.ConvertToPressure(1.5), -1);
    g.VacParam1 = 5000;
    // 5000 is capped at 1001, the value shown as ">1000"; below, 5000 - 6000 is raised to 0.
    EXPECT_EQ(g.ConvertToPressure(2.5), 1001);
    g.VacParam4 = 6000;
    EXPECT_EQ(g.ConvertToPressure(2.5), 0);
    g.Volts = 1.49;
    EXPECT_EQ(g.ReadVacuum(), -1);
    // Reading uses the voltage up: it is back at 0 afterwards, even when the result was invalid.
    EXPECT_EQ(g.Volts, 0.0);

    TVacuumSystem &vs = *M->VacuumSystem;
    // The simulated voltage holds 4.6 V up to input 11, falls by 3/69 V per unit and stays at 1.6
    // V from 80 on. At 46 it has fallen 35 units, to about 3.08 V.
    const QList<QPair<double, double>> inputs = {{0, 4.6}, {11, 4.6}, {12, 4.6 - 3.0 / 69}, {46, 4.6 - 35 * 3.0 / 69}, {80, 1.6}, {81, 1.6}, {90, 1.6}};
    for (const auto &[x, volts] : inputs) {
        vs.SimulatedInput = x;
        vs.SimulateGauge();
        EXPECT_NEAR(vs.Gauge.Volts, volts, 1e-12) << x;
    }
}

TEST_F(MachineTest, GaugeSettingsFromTheDatabase)
{
    // A fresh machine has the gauge's rows: nothing to log at start.
    EXPECT_TRUE(M->VacuumSystem->Gauge.ReadDB());
    EXPECT_TRUE(Errors.Lines.isEmpty()) << qPrintable(Errors.Lines.join('\n'));
    EXPECT_EQ(M->VacuumSystem->Gauge.VacParam1, 12.0);

    QSqlQuery q(Db.Mdb());
    ASSERT_TRUE(q.exec("DELETE FROM VacuumGauge"));
    ASSERT_TRUE(q.exec("DELETE FROM ADFunctions"));
    TVacuumGauge missing;
    // Missing rows are no failure: the read still returns true but logs one line for each table.
    EXPECT_TRUE(missing.ReadDB());
    EXPECT_EQ(Errors.Lines, (QStringList{"VaccuumGauge::ReadDB, reading VacParams", "VaccuumGauge::ReadDB, reading ADSettings"}));
    Errors.Lines.clear();

    ASSERT_TRUE(q.exec("INSERT INTO VacuumGauge (VacParam1, VacParam2, VacParam3, VacParam4) VALUES (11, 1.5, 4, 0)"));
    ASSERT_TRUE(q.prepare("INSERT INTO ADFunctions (System, Function, BoardNumber, ChannelNumber, Range) VALUES (?, ?, 1, 5, 4)"));
    // Values bind by position, so the system must come before the function, as in the column list.
    q.addBindValue(Definitions->GetSystemInt("Vacuum"));
    q.addBindValue(Definitions->GetFunctionInt("Get_Data"));
    ASSERT_TRUE(q.exec());
    // A new gauge, with 11 in place of the fresh database's 12, proves that the values come from
    // the inserted rows.
    TVacuumGauge g;
    EXPECT_TRUE(g.ReadDB());
    EXPECT_EQ(g.VacParam1, 11.0);
    EXPECT_EQ(g.VacParam3, 4.0);
    EXPECT_EQ(g.BoardNumber, 1);
    EXPECT_EQ(g.ChannelNumber, 5);
    EXPECT_EQ(g.Range, 4);
    EXPECT_TRUE(Errors.Lines.isEmpty()) << qPrintable(Errors.Lines.join('\n'));
}
}

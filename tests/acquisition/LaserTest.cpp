#include "OpticsFixture.h"

#include "acquisition/Flolaser.h"
#include "acquisition/LightSourceForm.h"
#include "acquisition/Opticalsystems.h"
#include "core/Prompt.h"
#include "core/Utility.h"
#include "support/ColumnsFit.h"

#include <QLabel>
#include <QTableView>

using BO = TFakeBoardLibrary::BitOutput;

namespace {
const QString NoVacuum = "Fluorescence Laser OFF - Waiting On Vacuum";
const QString Stopped = "Fluorescence Laser OFF - Machine stopped";
const QString Idle = "Fluorescence Laser OFF - Laser Shutdown Machine Idle";
const QString Enabled = "Fluorescence Laser Power Enabled";
const QString Stable = "Fluorescence Laser On - Light Level Stable";
}

class LaserTest : public BoardOpticsTest
{
protected:
    void TearDown() override
    {
        Laser.reset();
        OpticalSystems = nullptr;
        BoardOpticsTest::TearDown();
    }
    TFloLaser &Create()
    {
        Laser = std::make_unique<TFloLaser>(nullptr);
        Bits().clear();
        return *Laser;
    }
    // One update at the present time of the virtual clock.
    bool Update() { return Laser->UpdateStatus(Utility::GetSeconds()); }
    void Wait(int seconds) { Clock.Clock.Advance(uint64_t(seconds) * 1000); }

    std::unique_ptr<TFloLaser> Laser;
};

// Outside testing mode the laser is switched through bit 16 of FIRSTPORTA on
// the counter/timer board; the machine start clears bit 7 of the aux port.
TEST_F(LaserTest, OnOffLines)
{
    TFloLaser &laser = Create();
    EXPECT_EQ(laser.Board, Options->CTRBoard);
    laser.TurnOn();
    EXPECT_TRUE(laser.bOn);
    laser.TurnOff();
    EXPECT_FALSE(laser.bOn);
    laser.ResetControlBit();
    const int b = Options->CTRBoard;
    EXPECT_EQ(Bits(), (QList<BO>{{b, 10, 16, 1}, {b, 10, 16, 0}, {b, 1, 7, 0}}));

    SetTesting(true);
    Bits().clear();
    laser.TurnOn();
    laser.TurnOff();
    laser.ResetControlBit();
    EXPECT_TRUE(Bits().isEmpty());
}

struct SupervisionCase {
    const char *Name;
    bool Vacuum, Started, Override;
    bool Result;
    QString Status;
};

class LaserSupervision : public LaserTest, public ::testing::WithParamInterface<SupervisionCase>
{
};

// An update of a laser that is on: vacuum and machine state decide, unless
// the mirror-alignment wizard's override is set.
TEST_P(LaserSupervision, UpdateOfAnOnLaser)
{
    const SupervisionCase &c = GetParam();
    SetTesting(true);
    TOpticalSystems systems(nullptr, false);
    OpticalSystems = &systems;
    TFloLaser &laser = Create();
    ASSERT_TRUE(Update());
    ASSERT_TRUE(laser.bOn);
    SetVacuum(c.Vacuum);
    SetStarted(c.Started);
    systems.SetManualOverride(c.Override);
    Wait(10);
    EXPECT_EQ(Update(), c.Result);
    EXPECT_EQ(laser.bOn, c.Result);
    EXPECT_EQ(laser.GetStatusText(), c.Status);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LaserSupervision,
    ::testing::Values(SupervisionCase{"Running", true, true, false, true, Enabled},
                      SupervisionCase{"VacuumLost", false, true, false, false, NoVacuum},
                      SupervisionCase{"VacuumLostStopped", false, false, false, false, NoVacuum},
                      SupervisionCase{"MachineStopped", true, false, false, false, Stopped},
                      SupervisionCase{"OverrideWithoutVacuum", false, false, true, true, Enabled}),
    [](const auto &info) { return std::string(info.param.Name); });

// In testing mode the light is stable once a minute of on-time is counted;
// temperature and power climb within that minute.
TEST_F(LaserTest, WarmUpInTestingMode)
{
    SetTesting(true);
    TFloLaser &laser = Create();
    SetVacuum(false);
    EXPECT_FALSE(Update());
    EXPECT_EQ(laser.GetStatusText(), NoVacuum);
    SetVacuum(true);
    EXPECT_TRUE(Update());
    EXPECT_EQ(laser.GetStatusText(), Enabled);
    EXPECT_DOUBLE_EQ(laser.OnTime, 0.0);

    Wait(30);
    EXPECT_TRUE(Update());
    EXPECT_FALSE(laser.bLightStable);
    EXPECT_DOUBLE_EQ(laser.OnTime, 30.0);
    const double t = laser.GetTemperature();
    EXPECT_TRUE(std::fabs(t - 27.1) < 1e-9 || std::fabs(t - 27.8) < 1e-9) << t;
    const double p = laser.GetPower();
    EXPECT_TRUE(std::fabs(p - 5.1) < 1e-9 || std::fabs(p - 5.8) < 1e-9) << p;

    Wait(30);
    Update();
    EXPECT_FALSE(laser.bLightStable);
    Wait(1);
    Update();
    EXPECT_TRUE(laser.bLightStable);
    EXPECT_EQ(laser.GetStatusText(), Stable);
    EXPECT_DOUBLE_EQ(laser.GetTemperature(), 30.1);
    EXPECT_DOUBLE_EQ(laser.GetPower(), 10.2);
    EXPECT_DOUBLE_EQ(laser.RunTime, 61.0);
    EXPECT_DOUBLE_EQ(laser.WarmupTime, 120.0);
}

// Thirty minutes on without activity switch the laser off until some activity
// resets the idle time; the override keeps it on.
TEST_F(LaserTest, IdleShutDown)
{
    SetTesting(true);
    TOpticalSystems systems(nullptr, false);
    OpticalSystems = &systems;
    TFloLaser &laser = Create();
    ASSERT_DOUBLE_EQ(laser.MaxIdleTime, 1800.0);
    ASSERT_TRUE(Update());
    for (int minute = 1; minute < 30; ++minute) {
        Wait(60);
        ASSERT_TRUE(Update()) << minute;
    }
    Wait(60);
    EXPECT_FALSE(Update());
    EXPECT_FALSE(laser.bOn);
    EXPECT_TRUE(laser.bIdle);
    EXPECT_EQ(laser.GetStatusText(), Idle);
    Wait(600);
    EXPECT_FALSE(Update());
    EXPECT_EQ(laser.GetStatusText(), Idle);

    laser.ResetIdleTime(); // a menu command
    EXPECT_TRUE(Update());
    EXPECT_TRUE(laser.bOn);
    EXPECT_EQ(laser.GetStatusText(), Enabled);

    systems.SetManualOverride(true);
    Wait(3600);
    EXPECT_TRUE(Update());
    EXPECT_TRUE(laser.bOn);
}

// The locked input is active low; an error input switches the laser off, and
// it stays off while the error is reported.
TEST_F(LaserTest, ErrorInputSwitchesOffAndKeepsOff)
{
    TFloLaser &laser = Create();
    const int b = laser.Board;
    Fake.Library.BitInputs[{b, 10, 11}] = 1; // not locked
    ASSERT_TRUE(Update());
    EXPECT_FALSE(laser.bLightStable);
    Fake.Library.BitInputs[{b, 10, 11}] = 0;
    Wait(1);
    EXPECT_TRUE(Update());
    EXPECT_TRUE(laser.bLightStable);

    Fake.Library.AnalogInputs[{b, 0}] = 3072; // 2500 mV
    Fake.Library.BitInputs[{b, 10, 12}] = 1;
    Bits().clear();
    Wait(1);
    EXPECT_FALSE(Update());
    EXPECT_FALSE(laser.bOn);
    EXPECT_FALSE(laser.bLightStable);
    const QString error = "Fluorescence Laser Error. Temperature: 61.0C. Turning Off";
    EXPECT_EQ(laser.GetStatusText(), error);
    EXPECT_EQ(Errors.Lines, QStringList{error});
    EXPECT_EQ(Bits(), (QList<BO>{{b, 10, 16, 0}}));

    Wait(1);
    EXPECT_FALSE(Update());
    EXPECT_FALSE(laser.bOn);

    Fake.Library.BitInputs[{b, 10, 12}] = 0;
    Wait(1);
    EXPECT_TRUE(Update());
    EXPECT_TRUE(laser.bOn);

    // A later error switches it off again; the log keeps the first of the run.
    Fake.Library.BitInputs[{b, 10, 12}] = 1;
    Wait(1);
    EXPECT_FALSE(Update());
    EXPECT_FALSE(laser.bOn);
    EXPECT_EQ(Errors.Lines.size(), 1);
}

TEST_F(LaserTest, AnalogReadings)
{
    TFloLaser &laser = Create();
    const int b = laser.Board;
    ASSERT_EQ(laser.ADRange, 0); // +/-5 V on the fake: count 3072 is 2500 mV
    Fake.Library.AnalogInputs[{b, 0}] = 3072;
    Fake.Library.AnalogInputs[{b, 3}] = 2048 + 410; // about 1000 mV
    EXPECT_NEAR(laser.GetTemperature(), 2500 * 0.024414063, 1e-3);
    EXPECT_NEAR(laser.GetPower(), 410 / 2048.0 * 5000 * 0.01, 1e-3);
    // 2048 mV is 50 degrees.
    EXPECT_NEAR(2048 * 0.024414063, 50.0, 1e-5);
}

// The hardware map and the light-source row replace the defaults; the run
// time goes back into the row when the laser object ends.
TEST_F(LaserTest, SettingsFromTheDatabaseAndRunTimeBack)
{
    Exec("INSERT INTO DIOFunctions (System, Function, Board, Port, IsOutput, Bit, DefaultValue) VALUES (31, 1, 2, 11, 0, 0, 0)");
    Exec("INSERT INTO DIOFunctions (System, Function, Board, Port, IsOutput, Bit, DefaultValue) VALUES (31, 11, 2, 11, 1, 5, 0)");
    Exec("INSERT INTO DIOFunctions (System, Function, Board, Port, IsOutput, Bit, DefaultValue) VALUES (31, 9, 2, 11, 0, 3, 1)");
    Exec("INSERT INTO ADFunctions (System, Function, BoardNumber, ChannelNumber, Range) VALUES (32, 2, 2, 6, 1)");
    Exec("INSERT INTO LightSources (System, SourceDescription, RunTime, MaxIdleTime, WarmupTime, CriticalTemperature, "
         "RestartTemperature) VALUES (2, 'Laser', 100.0, 600.0, 30.0, 40.0, 32.0)");
    TFloLaser &laser = Create();
    EXPECT_EQ(laser.Board, 2);
    EXPECT_EQ(laser.Port, 11);
    EXPECT_EQ(laser.OnOffBit, 5);
    EXPECT_EQ(laser.LockedBit, 3);
    EXPECT_TRUE(laser.LockedInput);
    EXPECT_EQ(laser.ErrorBit, 12); // no row: the default stays
    EXPECT_EQ(laser.TemperatureChannel, 6);
    EXPECT_EQ(laser.ADRange, 1);
    EXPECT_EQ(laser.PowerChannel, 3);
    EXPECT_DOUBLE_EQ(laser.MaxIdleTime, 600.0);
    EXPECT_DOUBLE_EQ(laser.WarmupTime, 30.0);
    EXPECT_DOUBLE_EQ(laser.CriticalTemperature, 40.0);
    EXPECT_DOUBLE_EQ(laser.RestartTemperature, 32.0);
    EXPECT_TRUE(Errors.Lines.isEmpty());

    ASSERT_TRUE(Update());
    Wait(50);
    Update();
    Bits().clear();
    Laser.reset(); // switched off and its run time stored
    EXPECT_EQ(Bits(), (QList<BO>{{2, 11, 5, 0}}));
    QSqlQuery q(Db.Mdb());
    ASSERT_TRUE(q.exec("SELECT RunTime, COUNT(*) FROM LightSources WHERE System = 2"));
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 150.0);
    EXPECT_EQ(q.value(1).toInt(), 1);
}

// With no light-source row the run time is not lost: a row is added that
// keeps the settings in force.
TEST_F(LaserTest, MissingRowIsAddedWithTheRunTime)
{
    SetTesting(true);
    Create();
    ASSERT_TRUE(Update());
    Wait(40);
    Update();
    Laser.reset();
    QSqlQuery q(Db.Mdb());
    ASSERT_TRUE(q.exec("SELECT RunTime, MaxIdleTime, WarmupTime FROM LightSources WHERE System = 2"));
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 40.0);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 1800.0);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 120.0);
    Create();
    EXPECT_DOUBLE_EQ(Laser->RunTime, 40.0);
}

TEST_F(LaserTest, FormShowsTheSystemsRows)
{
    Exec("INSERT INTO LightSources (System, SourceDescription, RunTime) VALUES (2, 'Laser', 5.0)");
    Exec("INSERT INTO LightSources (System, SourceDescription, RunTime) VALUES (1, 'Lamp', 7.0)");
    TScriptedPrompt prompt;
    TPrompt::Install(&prompt);
    QString label;
    int rows = -1;
    prompt.OnExec = [&](QDialog *d) {
        auto *form = qobject_cast<TLightSourceForm *>(d);
        form->show();
        EXPECT_TRUE(ColumnsFit(form->DBGrid1)); // "SourceDescription" and the rest whole
        label = form->Label1->text();
        rows = form->DBGrid1->model()->rowCount();
        return int(QDialog::Rejected);
    };
    Create().ShowForm();
    TPrompt::Install(nullptr);
    EXPECT_EQ(prompt.Executed, QStringList{"LightSourceForm"});
    EXPECT_EQ(label, "Light source for the Fluorescence system.");
    EXPECT_EQ(rows, 1);
}

// The optical systems switch the laser off for system 2 only, and not while
// the mirror-alignment wizard's override is set; they report its stable light.
TEST_F(LaserTest, OpticalSystemsSwitchTheLaserOff)
{
    SetTesting(true);
    TOpticalSystems systems;
    OpticalSystems = &systems;
    TFloLaser &laser = *systems.FluorescenceLaser();
    ASSERT_TRUE(laser.UpdateStatus(Utility::GetSeconds()));
    Wait(61);
    laser.UpdateStatus(Utility::GetSeconds());
    Wait(1);
    laser.UpdateStatus(Utility::GetSeconds());
    EXPECT_TRUE(systems.IsLightStable(2));
    EXPECT_FALSE(systems.IsLightStable(1));

    systems.LaserOffFor(1);
    systems.SetManualOverride(true);
    systems.LaserOff();
    systems.LaserOffFor(2);
    EXPECT_TRUE(laser.bOn);
    systems.SetManualOverride(false);
    systems.LaserOffFor(2);
    EXPECT_FALSE(laser.bOn);
    EXPECT_FALSE(systems.IsLightStable(2));
}

// A whole method with testing mode off on the board layer over Comedi, the
// boards laid out as Comedi's drivers lay out the default table's (the fast
// board's driver running the scan period rounded to its clock), the drive and
// the stepping motors the emulator's. The fast board's blocks come from the
// signal simulator's model at the rate the board runs.
#include "../instrument/ComediFake.h"
#include "../instrument/TimingFixture.h"
#include "EmulatorHarness.h"
#include "RunFixture.h"
#include "core/ErrorLog.h"

#include "core/Options.h"
#include "instrument/Adboard.h"
#include "instrument/Machine.h"
#include "instrument/Rotortiming.h"
#include "instrument/Signalsimulator.h"
#include "platform/ComediBoardLibrary.h"
#include "platform/ComediSettings.h"
#include "setup/Experiment.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <cmath>

namespace {

class ComediRun : public RunFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Instrument.Created) << qPrintable(Instrument.Emulator->ErrorText());
        OpenDatabase();
        // One step of one scan of hole 2 alone, a short channel at a coarse increment.
        AddSetupAndMethod({{3000, 0, 0, 1}}, true, false, true);
        Exec("UPDATE Detectors SET DoScan = 0 WHERE CellID <> 2");
        Exec("UPDATE Channels SET Bottom = 6.2 WHERE CellTypeID = 20");
        Exec("UPDATE DefaultRadialIncrement SET RadialIncrement = 250");
        Exec("UPDATE ExperimentalRadialIncrement SET RadialIncrement = 250");
        Exec("UPDATE COMPorts SET CentrifugeCOM = ?, StepperCOM = ?", {Instrument.DrivePath(), Instrument.StepperPath()});
        Exec("UPDATE LightSources SET WarmupTime = 0");

        Comedi.AddInstrumentBoards();
        // The gauge at 2 V on the counter/timer board's input 1 (+/-10 V, 16 bits),
        // the laser's temperature and the other inputs at 0 V.
        TFakeDevice &counter = *Comedi.Device("/dev/comedi1");
        counter.Inputs = {{0, 32768}, {1, 39321}, {2, 32768}, {3, 32768}};
        TFakeDevice &fast = *Comedi.Device("/dev/comedi0");
        fast.Inputs = {{0, 2048}, {1, 2048}, {2, 2048}, {3, 2048}};
        fast.Fill = [](uint16_t *s, size_t n, double rate) {
            if (!ProgramSignalSimulator() ||
                !ProgramSignalSimulator()->DrawBlock(s, static_cast<int32_t>(n), static_cast<int32_t>(std::lround(rate))))
                std::fill(s, s + n, uint16_t(2048));
        };
        ASSERT_EQ(Layer.Open({"/dev/comedi0", "/dev/comedi1", "/dev/comedi2"}, TComediSettings::DefaultBoardTypes(),
                             [this](const QString &text) { Opened << text; }),
                  3);
        TBoardLibrary::Install(&Layer);
        // Everything the program logs, from the board scan on.
        TErrorLog::Observer = [this](const QString &text) { Errors << text; };
        ScriptPrompt();
        RecordFrames();
        MakeRun();
        ASSERT_FALSE(Options->Testing);
    }
    void TearDown() override
    {
        TearDownWindow();
        TErrorLog::Observer = nullptr;
        TBoardLibrary::Install(nullptr);
    }
    TEmulatorHarness Instrument;
    TComediFake Comedi;
    TComediBoardLibrary Layer{TComediFake::Table};
    QStringList Opened, Errors;
};

TEST_F(ComediRun, AMethodRunsToTheEndOnTheBoardsAsTheirDriversLayThemOut)
{
    EXPECT_TRUE(Opened.isEmpty()) << Opened.join(" | ").toStdString();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Services->StartUpPending && !Services->MachineStartPending; },
                                30000));
    Watch->UpdateTimer->setInterval(1000);
    Run->Commands().StartBtnClick();
    ASSERT_TRUE(Run->State.TakeScans);
    const QDir data(Experiment->GetDataPath());
    // While it scans, the rotor timing reads the drive's speed: the rate the
    // board ran is the rate it was handed.
    int worst = 0, measured = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const int drive = Machine->GetActualSpeed();
            if (TheRotorTiming && TheRotorTiming->SpeedValid && drive == 3000) {
                worst = std::max(worst, std::abs(TheRotorTiming->Rpm - drive));
                ++measured;
            }
            return Banner() == QLatin1String("** Protocol Complete **");
        },
        120000))
        << "speed " << Machine->GetActualSpeed() << " banner " << Banner().toStdString() << " "
        << LastShown();
    EXPECT_FALSE(Options->Testing);
    EXPECT_GT(measured, 0);
    EXPECT_LE(worst, 3);

    // The scan file, its speed the drive's.
    const QString file = data.filePath(QStringLiteral("A00001.FI2"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text)) << file.toStdString();
    const QStringList lines = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 5);
    EXPECT_TRUE(lines[1].split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(QStringLiteral("03000")))
        << lines[1].toStdString();

    // The vacuum read from the counter/timer board's input 1 at +/-10 V.
    EXPECT_FALSE(Comedi.CallsOf("comedi_data_read").filter("comedi_data_read /dev/comedi1 0 1 0 0").isEmpty());
    EXPECT_NE(Machine->VacuumText, QStringLiteral("Unavailable"));
    EXPECT_TRUE(Errors.filter(QStringLiteral("Critical interface error")).isEmpty()) << Errors.join(" | ").toStdString();
    EXPECT_TRUE(Errors.filter(QStringLiteral("Hardware map:")).isEmpty()) << Errors.join(" | ").toStdString();
}

} // namespace

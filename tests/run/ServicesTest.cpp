// The program's service objects after the deferred start-up, made as the
// main window makes them but without it: made in the program's order, freed
// in the reverse order with their globals cleared, and the program's timing
// environment in use only while they exist.
#include "acquisition/Cellgraphs.h"
#include "acquisition/Colortable.h"
#include "acquisition/Magnetangle.h"
#include "acquisition/Opticalsystems.h"
#include "core/Clock.h"
#include "core/Datamod.h"
#include "core/Definitions.h"
#include "core/ErrorLog.h"
#include "core/Errorfrm.h"
#include "core/FlashBox.h"
#include "core/GraphUtil.h"
#include "core/Options.h"
#include "core/Prompt.h"
#include "core/Registryfrm.h"
#include "core/Utility.h"
#include "core/XLStatusBar.h"
#include "core/XLUser.h"
#include "instrument/Adboard.h"
#include "instrument/COMPorts.h"
#include "instrument/Machine.h"
#include "instrument/MonitorForm.h"
#include "instrument/Rotortiming.h"
#include "instrument/Signalsimulator.h"
#include "instrument/SpeedFactor.h"
#include "instrument/Steppingmotors.h"
#include "run/ProgramTimingEnvironment.h"
#include "run/ZEVsocket.h"
#include "setup/Averaging.h"
#include "setup/Detectorangles.h"
#include "setup/Experiment.h"
#include "setup/Notes.h"
#include "setup/Rotordata.h"
#include "setup/Runlog.h"
#include "setup/Samples.h"
#include "setup/Steps.h"
#include "setup/Xlmethod.h"
#include "support/RunHarness.h"

#include <QDialog>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

namespace {

class ServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Db = std::make_unique<TXLMTables>();
        ASSERT_TRUE(Db->Open(Dir.filePath(QStringLiteral("MachineDB.sqlite")))) << Db->OpenError().toStdString();
        XLMTables = Db.get();
        Prompt.Prompt.OnExec = [](QDialog *) { return int(QDialog::Rejected); };
        StartUp();
    }

    void TearDown() override
    {
        Harness.reset();
        XLMTables = nullptr;
        Db.reset();
    }

    TVirtualClockScope Clock;
    TScriptedPromptScope Prompt;
    QTemporaryDir Dir;
    std::unique_ptr<TXLMTables> Db;
    std::unique_ptr<TRunHarness> Harness;

    // The services made, and the deferred start-up on the first tick.
    void StartUp()
    {
        Harness = std::make_unique<TRunHarness>();
        Clock.Clock.Advance(2500);
        Harness->Watch->UpdateTimerTimer();
        ASSERT_FALSE(Harness->Services->StartUpPending);
    }
};

using TGlobal = std::function<QObject *()>;

// Every service that is an object, by the name the services give it.
const std::vector<std::pair<QString, TGlobal>> &ServiceGlobals()
{
    static const std::vector<std::pair<QString, TGlobal>> globals = {
        {"Definitions", [] { return Definitions; }},
        {"ErrorLog", [] { return ErrorLog; }},
        {"Options", [] { return Options; }},
        {"ADBoard", [] { return ADBoard; }},
        {"XLUser", [] { return XLUser; }},
        {"XLMethod", [] { return XLMethod; }},
        {"Steps", [] { return Steps; }},
        {"Notes", [] { return Notes; }},
        {"Machine", [] { return Machine; }},
        {"SteppingMotors", [] { return SteppingMotors; }},
        {"TheRotorData", [] { return TheRotorData; }},
        {"TheRotorTiming", [] { return TheRotorTiming; }},
        {"Experiment", [] { return Experiment; }},
        {"OpticalSystems", [] { return OpticalSystems; }},
        {"MagnetAngle", [] { return ProgramMagnetAngle(); }},
    };
    return globals;
}

// The services that are no globals, by their name: the context holds them.
std::vector<std::pair<QString, QObject *>> ContextServices(const TRunContext &context)
{
    return {
        {"SpeedFactor", context.SpeedFactor},
        {"RegFrm", context.Settings},
        {"FlashBox", context.FlashBox},
        {"COMPorts", context.COMPorts},
        {"SignalSimulator", context.SignalSimulator},
        {"MonitorForm", context.MonitorForm},
        {"DataGraphs", context.DataGraphs},
    };
}

TEST_F(ServicesTest, AreFreedInTheReverseOrderOfMakingWithTheirGlobalsCleared)
{
    // The services made with the window, then the deferred start-up's.
    const QStringList made = Harness->Services->MadeServices();
    EXPECT_EQ(made,
              (QStringList{"Definitions",    "Averaging",       "ErrorForm",   "ErrorLog",       "RegFrm",
                           "Options",        "BoardLibrary",    "ADBoard",     "XLUser",         "XLMethod",
                           "Steps",          "XLStatusBar",     "SpeedFactor", "FlashBox",       "DetectorAngles",
                           "GraphUtil",      "Notes",           "RunLog",      "ColorTable",     "SimpleZEVSocket",
                           "Machine",        "SteppingMotors",  "COMPorts",    "TheRotorData",   "TheSamples",
                           "TheRotorTiming", "SignalSimulator", "Experiment",  "OpticalSystems", "MonitorForm",
                           "DataGraphs",     "MagnetAngle"}));

    QStringList freed;
    QStringList expected;
    for (const auto &[name, global] : ServiceGlobals()) {
        QObject *object = global();
        ASSERT_NE(object, nullptr) << name.toStdString();
        QObject::connect(object, &QObject::destroyed, [&freed, name = name] { freed << name; });
    }
    // The remote server, the picture rotation, the errors' pop-up, the
    // colour table, the detectors' offsets and the revolutions averaged are
    // no globals: the services hold them.
    ASSERT_NE(Harness->Services->Server, nullptr);
    QObject::connect(Harness->Services->Server, &QObject::destroyed, [&freed] { freed << "SimpleZEVSocket"; });
    ASSERT_NE(Harness->Services->GraphUtil, nullptr);
    QObject::connect(Harness->Services->GraphUtil, &QObject::destroyed, [&freed] { freed << "GraphUtil"; });
    ASSERT_NE(Harness->Services->ErrorForm, nullptr);
    QObject::connect(Harness->Services->ErrorForm, &QObject::destroyed, [&freed] { freed << "ErrorForm"; });
    ASSERT_NE(Harness->Services->ColorTable, nullptr);
    QObject::connect(Harness->Services->ColorTable, &QObject::destroyed, [&freed] { freed << "ColorTable"; });
    ASSERT_NE(Harness->Services->DetectorAngles, nullptr);
    EXPECT_EQ(TheRotorData->GetDetectorAngles(), Harness->Services->DetectorAngles);
    QObject::connect(Harness->Services->DetectorAngles, &QObject::destroyed, [&freed] { freed << "DetectorAngles"; });
    ASSERT_NE(Harness->Services->Averaging, nullptr);
    EXPECT_EQ(Experiment->GetAveraging(), Harness->Services->Averaging);
    QObject::connect(Harness->Services->Averaging, &QObject::destroyed, [&freed] { freed << "Averaging"; });
    // The run log is the context's, which the current experiment is handed.
    ASSERT_NE(Harness->Services->Context.RunLog, nullptr);
    EXPECT_EQ(Experiment->GetRunLog(), Harness->Services->Context.RunLog);
    QObject::connect(Harness->Services->Context.RunLog, &QObject::destroyed, [&freed] { freed << "RunLog"; });
    // The samples are the context's, which the rotor set-up is handed.
    ASSERT_NE(Harness->Services->Context.TheSamples, nullptr);
    EXPECT_EQ(TheRotorData->GetSamples(), Harness->Services->Context.TheSamples);
    QObject::connect(Harness->Services->Context.TheSamples, &QObject::destroyed, [&freed] { freed << "TheSamples"; });
    // Nor are the status line (the services hold it), the data graphs and
    // the rest that only the services' context holds.
    ASSERT_NE(Harness->Services->StatusLine, nullptr);
    QObject::connect(Harness->Services->StatusLine, &QObject::destroyed, [&freed] { freed << "XLStatusBar"; });
    EXPECT_EQ(TheRotorData->GetSpeedFactors(), Harness->Services->Context.SpeedFactor);
    EXPECT_EQ(ProgramSignalSimulator(), Harness->Services->Context.SignalSimulator);
    for (const auto &[name, service] : ContextServices(Harness->Services->Context)) {
        ASSERT_NE(service, nullptr) << name.toStdString();
        QObject::connect(service, &QObject::destroyed, [&freed, name = name] { freed << name; });
    }
    for (auto it = made.crbegin(); it != made.crend(); ++it)
        if (*it != QLatin1String("BoardLibrary"))
            expected << *it;

    Harness.reset();
    EXPECT_EQ(freed, expected);
    for (const auto &[name, global] : ServiceGlobals())
        EXPECT_EQ(global(), nullptr) << name.toStdString();
}

TEST_F(ServicesTest, TheProgramsTimingEnvironmentIsInUseWhileTheServicesExist)
{
    ASSERT_EQ(&TTimingEnvironment::Current(), &ProgramTimingEnvironment());
    Options->LowChan = 2; // the program's environment reads the options
    EXPECT_EQ(TTimingEnvironment::Current().ReadOptions().LowChan, 2);

    Harness.reset();
    EXPECT_NE(&TTimingEnvironment::Current(), &ProgramTimingEnvironment());
    EXPECT_EQ(TTimingEnvironment::Current().ReadOptions().LowChan, TTimingOptions().LowChan);
}

// A fresh machine has no method yet: neither its first start nor the next
// writes per-method defaults for one; the first method made gets its own once.
TEST_F(ServicesTest, NoMethodDefaultsAreWrittenForAMethodThatDoesNotExist)
{
    const auto count = [this](const char *table) {
        QSqlQuery q(Db->Mdb());
        return q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))) && q.next() ? q.value(0).toInt()
                                                                                                         : -1;
    };
    ASSERT_EQ(count("Method"), 0);
    EXPECT_EQ(count("DefaultAveraging"), 0);
    EXPECT_EQ(count("DefaultRadialIncrement"), 0);

    Harness.reset(); // the second start
    StartUp();
    EXPECT_EQ(count("DefaultAveraging"), 0);
    EXPECT_EQ(count("DefaultRadialIncrement"), 0);

    ASSERT_TRUE(XLMethod->CreateNewMethod());
    Experiment->ReadLast();
    EXPECT_EQ(count("DefaultAveraging"), 1);
    EXPECT_EQ(count("DefaultRadialIncrement"), 2); // one per detector type
}

} // namespace

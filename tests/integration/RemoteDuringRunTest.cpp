// The remote server through a whole method on a busy disk: while every sync
// of the machine database takes a quarter of a second, as on a disk shared
// with heavy writers, a client asking every 100 ms from another program is
// answered within three of its intervals in each phase of the run; and the
// window's thread syncs nothing, whatever the run writes.
#include "MethodRunFixture.h"

#include "acquisition/Fluorescencesystem.h"
#include "core/Notices.h"
#include "support/AskingClient.h"
#include "support/SlowSyncDisk.h"

#include <QEventLoop>

namespace {

using Steady = std::chrono::steady_clock;

constexpr int AskEveryMs = 100;
constexpr int SyncMs = 250;

enum TPhase { PumpDown, Acceleration, AtSpeed, Scans, EndOfRun, PhaseCount };
const char *const PhaseNames[PhaseCount] = {"the pump-down", "the acceleration", "the delay at speed",
                                            "the scans and their files", "the end and the report"};

class RemoteDuringRun : public MethodRun
{
protected:
    // Runs work inside an event loop of its own, as the program's handlers
    // run: the fixed waits of the program serve the clients only there.
    static void InLoop(const std::function<void()> &work)
    {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            work();
            loop.quit();
        });
        loop.exec();
    }

    // Made first and gone last: every connection is opened on it.
    TSlowSyncDisk Disk;
};

TEST_F(RemoteDuringRun, EveryPhaseAnswersWithinThreeIntervalsWhileTheDiskIsSlow)
{
    ASSERT_TRUE(StartUp());
    Services->Server->ServerAddress->setText(QStringLiteral("127.0.0.1"));
    Services->Server->ServerPort->setText(QStringLiteral("0"));
    Services->Server->StartButtonClick();
    ASSERT_NE(Services->Server->ListeningPort(), 0);

    // Each phase begins at what the clients are told or the drive shows.
    Steady::time_point begins[PhaseCount] = {};
    const auto begun = [&](TPhase p) { return begins[p] != Steady::time_point{}; };
    TPhase phase = PumpDown;
    int files = 0;
    const auto serverHook = Notices::ClientHook;
    Notices::ClientHook = [&](const QString &notice) {
        if (notice.startsWith(QLatin1String("<Experiment,Start Taking Data>")) && !begun(Scans))
            begins[phase = Scans] = Steady::now();
        serverHook(notice);
    };
    // Two steps of two scans of the two cells.
    const QMetaObject::Connection written =
        QObject::connect(Services->Context.FluorescenceSystem(), &TFluorescenceSystem::PassWritten,
                         [&](const QStringList &names) {
                             for (qsizetype i = 0; i < names.size(); ++i)
                                 if (++files == 8)
                                     begins[phase = EndOfRun] = Steady::now();
                         });

    TAskingClient client(Services->Server->ListeningPort(), AskEveryMs);
    client.Plan.AnswerWithinMs = 60000; // a late answer is counted, not given up on
    client.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.LoggedIn.load(); }, 5000));
    // A few asks of each phase answered at its start, whatever its length in
    // real time. The client asks one at a time: the first answer may be of
    // an ask made before the phase began, the three after it are of asks
    // made in the phase.
    int seen = -1;
    const auto served = [&] {
        if (seen != int(phase)) {
            seen = int(phase);
            const int from = client.Answered;
            (void)QTest::qWaitFor([&] { return client.Answered >= from + 4 || client.Done; }, 5000);
        }
    };
    const auto follow = [&] {
        QCoreApplication::processEvents();
        if (!begun(Acceleration) && Machine->VacuumSystem->bVacuumOK)
            begins[phase = Acceleration] = Steady::now();
        if (begun(Acceleration) && !begun(AtSpeed) && TheRotorTiming && TheRotorTiming->NearRpm(3000, 100))
            begins[phase = AtSpeed] = Steady::now();
        served();
    };

    const int syncsBefore = Disk.SyncsOnThisThread();
    Disk.SetSyncMs(SyncMs);
    bool complete = false;
    InLoop([&] {
        begins[PumpDown] = Steady::now();
        Run->Commands().StartBtnClick();
        complete = Pump.RunUntil([this] { return Banner() == QLatin1String("** Protocol Complete **"); },
                                 2 * 3600 * 1000, follow);
        served();
    });
    const int syncsInRun = Disk.SyncsOnThisThread() - syncsBefore;
    Disk.SetSyncMs(0);
    client.Stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.Done.load(); }, 10000));
    client.Join();
    Notices::ClientHook = serverHook;
    QObject::disconnect(written);

    ASSERT_TRUE(complete);
    ASSERT_FALSE(client.Failed);
    EXPECT_EQ(syncsInRun, 0);
    for (int p = 0; p < PhaseCount; ++p) {
        ASSERT_TRUE(begun(TPhase(p))) << PhaseNames[p];
        const Steady::time_point to = p + 1 < PhaseCount ? begins[p + 1] : Steady::time_point::max();
        int asks = 0;
        for (const TAskingClient::TAsk &a : client.Asks)
            asks += a.Asked >= begins[p] && a.Asked < to;
        EXPECT_GE(asks, 3) << PhaseNames[p];
        EXPECT_EQ(client.LateAnswers(3, begins[p], to), 0) << PhaseNames[p];
    }
}

} // namespace

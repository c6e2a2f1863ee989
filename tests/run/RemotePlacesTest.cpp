// The places of logged-in connections: with every place taken, a login is
// served by a holder that has sent nothing for the idle limit (whatever its
// level), else by one of a lower level; either side is told.
#include "RemoteFixture.h"

#include "core/Clock.h"
#include "core/SettingRows.h"


#include <string>

namespace {

class RemotePlacesTest : public RemoteTest
{
protected:
    void DropAll()
    {
        for (const auto &client : Clients)
            Window->ZEVServerClientDisconnect(client.get());
        Clients.clear();
    }
    TVirtualClockScope Clock;
};

TEST_F(RemotePlacesTest, ASilentHolderGivesWayAtTheIdleLimitWhateverItsLevel)
{
    Store->WriteNumber(Setting::ServerIdleLimit, 20);
    constexpr uint32_t limit = 20000;
    const struct {
        const char *Name;
        QByteArray Holders, Newcomer;
        uint32_t Idle; // of the longest-idle holder when the newcomer logs in
        bool Admitted;
        const char *Told; // to the holder that gives way
    } cases[] = {
        {"service holders under the limit", "Service", "Operator", limit - 1, false, nullptr},
        {"service holders at the limit", "Service", "Operator", limit, true,
         "Service disconnected: it sent nothing for 20 s, and its place went to Operator."},
        {"administrators at the limit", "Administrator", "Operator", limit, true,
         "Administrator disconnected: it sent nothing for 20 s, and its place went to Operator."},
        {"even for a remote account", "Service", "Remote", limit + 5000, true,
         "Service disconnected: it sent nothing for 20 s, and its place went to Remote."},
        {"a lower level at once", "Remote", "Operator", 7000, true,
         "Remote disconnected: its place went to Operator, an account of a higher access level."},
        {"the same level under the limit", "Operator", "Operator", limit - 1, false, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<QBuffer *> holders;
        for (int i = 0; i < TSimpleZEVSocket::MaxConnections; ++i) {
            holders.push_back(LoggedIn(c.Holders));
            Clock.Clock.Advance(1000);
        }
        // The first asks now; the second is then the longest idle.
        Send(holders[0], "<ZEV,Get DB Version>");
        Taken(holders[0]);
        Clock.Clock.Advance(c.Idle - 7000);

        QBuffer *newcomer = Connect();
        const QByteArray got = Taken(newcomer).append(Ask(newcomer, "UserName=" + c.Newcomer));
        if (c.Admitted) {
            EXPECT_EQ(got, c.Newcomer + " has connected.");
            EXPECT_EQ(Taken(holders[1]).toStdString(), c.Told + std::string(c.Holders) + " has disconneted.");
        } else {
            EXPECT_EQ(got, c.Newcomer + " refused: all 8 places are taken by accounts of the same or a higher "
                                        "access level; a place silent for 20 s is given up to a new login."
                                        "127.0.0.1 has disconneted.");
        }
        for (size_t i = 0; i < holders.size(); ++i) {
            if (i != 1 || !c.Admitted) {
                EXPECT_EQ(Taken(holders[i]), "") << i;
            }
        }
        EXPECT_EQ(Window->ConnectionCount(), TSimpleZEVSocket::MaxConnections);
        DropAll();
    }
}

// A limit written by hand outside its range: logged, and the default used,
// as the refusal tells.
TEST_F(RemotePlacesTest, AnIdleLimitOutsideItsRangeIsLoggedAndTheDefaultUsed)
{
    const QString byHand = QStringLiteral("1e9");
    Store->Change(Setting::ServerIdleLimit, &byHand);
    for (int i = 0; i < TSimpleZEVSocket::MaxConnections; ++i)
        LoggedIn("Service");
    EXPECT_EQ(Ask(Connect(), "UserName=Operator"),
              "Operator refused: all 8 places are taken by accounts of the same or a higher access level; a place "
              "silent for 30 s is given up to a new login.127.0.0.1 has disconneted.");
    EXPECT_FALSE(Log.Matching(QStringLiteral("RegFrm::GetServerIdleLimit, 1e9 is outside 5 to 3600")).isEmpty())
        << Log.Texts.join(u'\n').toStdString();
}

} // namespace

// The request table: every row answered by its handler, every press a row
// with a level, the list replies made from the rows.
#include "RemoteFixture.h"

#include "core/XLUser.h"
#include "run/RemoteRequests.h"

#include <QSet>
#include <string>

namespace {

using TControl = TRemoteQueries::TControl;

class RemoteRequestsTest : public RemoteTest
{
protected:
    // What is wrong with a table: a row without a handler, a name used
    // twice, a row that presses without a level (or has one and never
    // presses), a control that no row presses.
    QStringList Faults(std::span<const TRemoteRow> rows)
    {
        QStringList faults;
        QSet<QString> names;
        std::map<TControl, int> pressedBy;
        QBuffer *client = LoggedIn("Service");
        Controls.EnableAll(TXLUser::RemoteAccount);
        for (const TRemoteRow &row : rows) {
            const QString name = QStringLiteral("%1,%2").arg(QLatin1String(row.Target), QLatin1String(row.Name));
            if (names.contains(name))
                faults << name + QStringLiteral(": twice");
            names.insert(name);
            if (!row.Handler) {
                faults << name + QStringLiteral(": no handler");
                continue;
            }
            const TRemoteMessage message{"<" + name.toUtf8() + ">", row.Target, row.Name, {}};
            Controls.Pressed.clear();
            row.Handler(TRemoteRequest{*Window, row, client, message, QStringLiteral("Service"),
                                       TXLUser::ServiceAccount, &Controls, &Controls});
            Taken(client);
            if (Controls.Pressed.empty() != !row.IsPress())
                faults << name + (row.IsPress() ? QStringLiteral(": a level and no press")
                                                : QStringLiteral(": a press without a level"));
            for (TControl control : Controls.Pressed)
                ++pressedBy[control];
        }
        for (TControl control : TRemoteQueries::Controls)
            if (pressedBy[control] != 1)
                faults << QStringLiteral("control %1 pressed by %2 rows").arg(int(control)).arg(pressedBy[control]);
        return faults;
    }
};

TEST_F(RemoteRequestsTest, TheTableTiesEveryRequestToItsHandlerAndEveryPressToALevel)
{
    const std::span<const TRemoteRow> table = RemoteRequestTable();
    EXPECT_EQ(Faults(table), QStringList());

    // The check itself catches each fault.
    std::vector<TRemoteRow> rows(table.begin(), table.end());
    const auto row = [&](const char *name) {
        return std::find_if(rows.begin(), rows.end(), [&](const TRemoteRow &r) { return qstrcmp(r.Name, name) == 0; });
    };
    row("Get Data Path")->Handler = nullptr;
    row("Stop/Pause")->PressLevel = -1;
    rows.push_back(*row("Get Setup ID"));
    rows.erase(row("Start/Resume"));
    EXPECT_EQ(Faults(rows), (QStringList{"Experiment,Stop/Pause: a press without a level",
                                         "Experiment,Get Data Path: no handler", "Experiment,Get Setup ID: twice",
                                         QStringLiteral("control %1 pressed by 0 rows").arg(int(TControl::StartBtn))}));
}

TEST_F(RemoteRequestsTest, TheListRepliesAreTheListedRowsInTableOrder)
{
    QBuffer *client = LoggedIn();
    std::string systems;
    std::map<std::string, std::string> lists;
    for (const TRemoteRow &row : RemoteRequestTable()) {
        const std::string target = row.Target;
        if (!lists.count(target))
            systems += "<ZEV, " + target + ">";
        lists[target] += row.Listed ? "<" + target + ", " + row.Name + ">" : "";
    }
    EXPECT_EQ(Ask(client, "<ZEV,Get Systems>"), systems);
    EXPECT_EQ(systems, "<ZEV, ZEV><ZEV, Machine><ZEV, Experiment><ZEV, Optics>");
    // The framing knows the same targets (a bad frame ends where one begins).
    QStringList framed;
    for (const char *target : TRemoteFraming::Targets)
        framed << QString::fromLatin1(target);
    EXPECT_EQ(framed, RemoteTargets());
    for (const auto &[target, list] : lists)
        EXPECT_EQ(Ask(client, QByteArray::fromStdString("<" + target + ",Get Command List>")), list) << target;
}

// A press needs the row's level before the control's own rules are asked.
TEST_F(RemoteRequestsTest, APressBelowTheRowsLevelIsRefusedUnasked)
{
    Controls.EnableAll(TXLUser::RemoteAccount);
    QBuffer *remote = LoggedIn("Remote");
    for (const TRemoteRow &row : RemoteRequestTable()) {
        if (!row.IsPress())
            continue;
        EXPECT_GT(row.PressLevel, int(TXLUser::RemoteAccount)) << row.Name;
        const QByteArray request = QByteArray("<") + row.Target + "," + row.Name + ">";
        EXPECT_EQ(Ask(remote, request), (request.chopped(1) + ",False>").toStdString());
    }
    EXPECT_TRUE(Controls.Asked.empty());
    EXPECT_TRUE(Controls.Pressed.empty());
}

}

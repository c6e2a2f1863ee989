/*
 * Exercises the remote-control server through in-memory QBuffer clients, comparing the text sent
 * back, the controls pressed and the records written. A test connects or logs in a client, sends
 * framed requests such as <ZEV,Get DB Version> and checks what that client's buffer then holds.
 * The fake Controls object is set up before a request (Enabled, MaxValue, State) and inspected
 * after it (Pressed, Values, Asked). Login has to come first, because requests from a connection
 * without an account are dropped. The second fixture adds drive and experiment objects for the
 * requests that read them, and a virtual clock for the tests that depend on elapsed time.
 */
#include "RemoteFixture.h"

#include <optional>

#include "core/Clock.h"
#include "core/LogCapture.h"
#include "core/Utility.h"
#include "core/XLUser.h"
#include "instrument/Fxldata.h"
#include "instrument/Machine.h"
#include "setup/Experiment.h"
#include "setup/Notes.h"
#include "setup/Rotordata.h"
#include "setup/Steps.h"
#include "setup/Xlmethod.h"

#include <QPushButton>
#include <QHostAddress>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTest>
#include <string>

namespace {

using TControl = TRemoteQueries::TControl;

// Reply is a std::string rather than a literal because some expected answers, such as the product
// version, are put together at run time.
struct TReplyCase
{
    const char *Request;
    std::string Reply; // everything sent back, in order; empty: no reply
};

// Requests whose answers need no drive or experiment record.
TEST_F(RemoteTest, CommandsAnswerExactly)
{
    // Testing selects the word that Get Operating Mode answers. AtSpeed is the speed at which the
    // fake calls the rotor stable, so 30000 gives True below and 29000 gives False.
    Options->Testing = true;
    Controls.Banner = QStringLiteral("Experiment in progress");
    Controls.AtSpeed = 30000;
    const QByteArray version = Utility::GetProductVersion().toUtf8();
    // Spaces around the system and the command are ignored, but letter case must match. Text ahead
    // of the first < is skipped even when it holds a >. List entries have a space after the comma,
    // while answers with a value have none. An unknown system, an unknown command or a bad
    // argument gets no reply at all, not an error text.
    const TReplyCase cases[] = {
        {"<ZEV,Get Command List>",
         "<ZEV, Get Command List><ZEV, Get Systems><ZEV, Get ZEV Version><ZEV, Get DB Version>"
         "<ZEV, Get Operating Mode><ZEV, Get Connection List><ZEV, Write Status Bar><ZEV, Get ZEV Status>"},
        {"  <ZEV , Get Systems >", "<ZEV, ZEV><ZEV, Machine><ZEV, Experiment><ZEV, Optics>"},
        {"<zev,Get Systems>", ""},
        {"<ZEV,get systems>", ""},
        {"x>y<ZEV,Get Systems>", "<ZEV, ZEV><ZEV, Machine><ZEV, Experiment><ZEV, Optics>"},
        {"<ZEV,Get ZEV Version>", ("<ZEV,Get ZEV Version," + version + ">").toStdString()},
        {"<ZEV,Get DB Version>", "<ZEV,Get DB Version,1.0>"},
        {"<ZEV,Get Operating Mode>", "<ZEV,Get Operating Mode,Testing>"},
        {"<ZEV,Get Connection List>", "<ZEV, Operator>"},
        {"<ZEV,Get ZEV Status>", "<ZEV,Get ZEV Status,Experiment in progress>"},
        {"<ZEV,Write Status Bar,hello>", ""},
        {"<ZEV,Get Operating Mode><ZEV,Get DB Version><Optics,Get Command List>",
         "<ZEV,Get Operating Mode,Testing><ZEV,Get DB Version,1.0>"
         "<Optics, Get Command List><Optics, Get Available Optics>"},
        {"<Optics,Get Available Optics>", ""},
        {"<Optics,Nothing>", ""},
        {"<Optics,>", ""},
        {"<Optics>", ""},
        {"<Cells,Get Command List>", ""},
        {"<Machine,Is Stable State,30000>", "<Machine,Is Stable State,True>"},
        {"<Machine,Is Stable State, 29000 >", "<Machine,Is Stable State,False>"},
        {"<Machine,Is Stable State>", ""},
        {"<Machine,Is Stable State,fast>", ""},
        {"<Machine,Is Stable State,30000.5>", ""},
        {"<Machine,Is Stable State,-1>", ""},
    };
    // One client serves the whole table, so a request that is refused must leave nothing behind
    // that would spoil the answer to the next one.
    QBuffer *client = LoggedIn();
    for (const TReplyCase &c : cases)
        EXPECT_EQ(Ask(client, c.Request), c.Reply) << c.Request;
    // Just two speeds got as far as the control. The missing value, "fast", "30000.5" and "-1" are
    // turned away before it is asked, and " 29000 " arrives trimmed.
    EXPECT_EQ(Controls.SpeedsAsked, (std::vector<int>{30000, 29000}));
}

// Checks the long lists by entry count and by their two ends. Each entry starts with the system
// name, a comma and a space, so counting that prefix counts the entries.
TEST_F(RemoteTest, CommandListsNameEveryCommandInOrder)
{
    QBuffer *client = LoggedIn();
    const QByteArray machine = QByteArray::fromStdString(Ask(client, "<Machine,Get Command List>"));
    EXPECT_EQ(machine.count("<Machine, "), 18);
    EXPECT_TRUE(machine.startsWith("<Machine, Get Command List><Machine, Get Actual Temperature>"));
    EXPECT_TRUE(machine.endsWith("<Machine, Is Machine Started><Machine, Is XLA Connected>"));
    const QByteArray experiment = QByteArray::fromStdString(Ask(client, "<Experiment,Get Command List>"));
    EXPECT_EQ(experiment.count("<Experiment, "), 30);
    // Get Method ID is answered, as the records test below shows, but the list does not announce
    // it.
    EXPECT_FALSE(experiment.contains("Get Method ID"));
    EXPECT_TRUE(experiment.endsWith("<Experiment, Is Experiment Paused><Experiment, Is Experiment Done>"));
    Options->Testing = false;
    // An empty banner is answered with a single space, so the reply still carries a third field.
    Controls.Banner.clear();
    EXPECT_EQ(Ask(client, "<ZEV,Get Operating Mode>"), "<ZEV,Get Operating Mode,Tesk>");
    EXPECT_EQ(Ask(client, "<ZEV,Get ZEV Status>"), "<ZEV,Get ZEV Status, >");
}

// Head stops before the last comma, so one case serves both outcomes: the test appends ",True>" or
// ",False>". The reply doesn't echo a value sent with the request.
struct TPressCase
{
    const char *Request;
    TControl Control;
    QByteArray Head; // the reply up to its value
};

// Enabled maps a control to the lowest access level that may press it, and a control with no entry
// is disabled for everyone. Each case tries no entry first, then level 1 with an account below it
// and one above it.
TEST_F(RemoteTest, PressesRunTheControlOnlyWhereTheAccountsLevelWouldEnableIt)
{
    const TPressCase cases[] = {
        {"<Machine,Set Desired Temperature,20>", TControl::TBtn, "<Machine,Set Desired Temperature"},
        {"<Machine,Set Desired Rotor Speed,40000>", TControl::RpmBtn, "<Machine,Set Desired Rotor Speed"},
        {"<Experiment,Show Setup>", TControl::RtrBtn, "<Experiment,Show Setup"},
        {"<Experiment,Show Method>", TControl::MetBtn, "<Experiment,Show Method"},
        {"<Experiment,Start/Resume>", TControl::StartBtn, "<Experiment,Start/Resume"},
        {"<Experiment,Stop/Pause>", TControl::StopBtn, "<Experiment,Stop/Pause"},
        {"<Experiment,Set Login>", TControl::Login1, "<Experiment,Set Login"},
    };
    QBuffer *remote = LoggedIn("Remote"); // access level 0
    QBuffer *user = LoggedIn("User");     // access level 2
    for (const TPressCase &c : cases) {
        const QByteArray request(c.Request);
        const QByteArray &head = c.Head;
        // Without clearing, a press recorded for the previous case would make the check for no
        // presses fail on this one.
        Controls.Enabled.clear();
        Controls.Pressed.clear();
        // Disabled for everyone.
        EXPECT_EQ(Ask(user, request), (head + ",False>").toStdString()) << c.Request;
        // Enabled from access level 1 up: the remote account may not press it.
        Controls.Enabled[c.Control] = 1;
        // The refused account gets the same False as for a disabled control, so the reply doesn't
        // tell the two reasons apart.
        EXPECT_EQ(Ask(remote, request), (head + ",False>").toStdString()) << c.Request;
        EXPECT_TRUE(Controls.Pressed.empty());
        EXPECT_EQ(Ask(user, request), (head + ",True>").toStdString()) << c.Request;
        EXPECT_EQ(Controls.Pressed, std::vector<TControl>{c.Control});
        // The question is put with level 2, that of the connection that sent the request, even
        // though a level 0 client is connected too.
        EXPECT_EQ(Controls.Asked.back(), std::make_pair(c.Control, 2));
    }
}

// A value sent with a setting's press is what its dialog opens with; one
// the dialog does not take is refused and nothing opens.
TEST_F(RemoteTest, ASettingsValueReachesItsDialogOrIsRefused)
{
    // Operator has level 1, so no control is closed to this client and a refusal below can come
    // from nothing but the value.
    Controls.EnableAll(1);
    Controls.MaxValue = 50000; // the fake's dialogs take 0 to 50000
    // Both ends of the range count as inside: 50000 is taken and 50001 refused. Values must be
    // whole, so 3550.5 and 20.5 are refused although they lie in range. 1e999 is too large for a
    // double and is refused like nan.
    const struct {
        const char *Request;
        const char *Reply;
        std::optional<double> Value; // given to the dialog; none: not pressed
        // Separates the two cases without a value: a refusal, where Value is not compared, and a
        // press without an argument, where the dialog must be handed an empty optional and not 0.
        bool Pressed;
    } cases[] = {
        {"<Machine,Set Desired Rotor Speed,40000>", "<Machine,Set Desired Rotor Speed,True>", 40000, true},
        {"<Machine,Set Desired Rotor Speed,50000>", "<Machine,Set Desired Rotor Speed,True>", 50000, true},
        {"<Machine,Set Desired Rotor Speed,50001>", "<Machine,Set Desired Rotor Speed,False>", {}, false},
        {"<Machine,Set Desired Rotor Speed,70000>", "<Machine,Set Desired Rotor Speed,False>", {}, false},
        {"<Machine,Set Desired Rotor Speed,-1>", "<Machine,Set Desired Rotor Speed,False>", {}, false},
        {"<Machine,Set Desired Rotor Speed,3550.5>", "<Machine,Set Desired Rotor Speed,False>", {}, false},
        {"<Machine,Set Desired Rotor Speed,fast>", "<Machine,Set Desired Rotor Speed,False>", {}, false},
        // With no value the dialog opens with its own, as a click opens it.
        {"<Machine,Set Desired Rotor Speed>", "<Machine,Set Desired Rotor Speed,True>", std::nullopt, true},
        {"<Machine,Set Desired Temperature,20>", "<Machine,Set Desired Temperature,True>", 20, true},
        {"<Machine,Set Desired Temperature,20.5>", "<Machine,Set Desired Temperature,False>", {}, false},
        {"<Machine,Set Desired Temperature,nan>", "<Machine,Set Desired Temperature,False>", {}, false},
        {"<Machine,Set Desired Temperature,1e999>", "<Machine,Set Desired Temperature,False>", {}, false},
    };
    QBuffer *client = LoggedIn();
    for (const auto &c : cases) {
        Controls.Pressed.clear();
        Controls.Values.clear();
        EXPECT_EQ(Ask(client, c.Request), c.Reply) << c.Request;
        // An ASSERT rather than an EXPECT, so the test stops here instead of reading Values[0]
        // when no press took place.
        ASSERT_EQ(Controls.Pressed.size(), c.Pressed ? 1u : 0u) << c.Request;
        if (c.Pressed) {
            EXPECT_EQ(Controls.Values[0], c.Value) << c.Request;
        }
    }
}

// While one press is still running, a press from another connection is answered False, but reads
// go on being answered.
TEST_F(RemoteTest, NoSecondPressWhileAPressRunsItsDialogs)
{
    // Level 0 opens both controls to either account, so the False further down can't be a matter
    // of access.
    Controls.Enabled[TControl::StartBtn] = 0;
    Controls.Enabled[TControl::StopBtn] = 0;
    QBuffer *first = LoggedIn();
    QBuffer *second = LoggedIn("User");
    std::string nested;
    // The hook runs inside the first client's press, so the nested Ask is handled before that
    // press has returned. The check for StartBtn keeps the later Stop press from sending the
    // nested request again.
    Controls.OnPress = [&](TControl control) {
        // The dialog's event loop hands over another client's request.
        if (control == TControl::StartBtn)
            nested = Ask(second, "<Experiment,Stop/Pause><ZEV,Get DB Version>");
    };
    EXPECT_EQ(Ask(first, "<Experiment,Start/Resume>"), "<Experiment,Start/Resume,True>");
    EXPECT_EQ(nested, "<Experiment,Stop/Pause,False><ZEV,Get DB Version,1.0>");
    EXPECT_EQ(Controls.Pressed, std::vector<TControl>{TControl::StartBtn});
    // The same request that was refused during the press is taken once the press is over, so the
    // block ends with the press.
    EXPECT_EQ(Ask(second, "<Experiment,Stop/Pause>"), "<Experiment,Stop/Pause,True>");
}

// The hook disconnects the client in the middle of its own request, while a second request from
// the same send is still waiting.
TEST_F(RemoteTest, AConnectionThatGoesAwayDuringAPressGetsNothingMore)
{
    Controls.Enabled[TControl::StartBtn] = 0;
    QBuffer *client = LoggedIn();
    Controls.OnPress = [&](TControl) { Window->ZEVServerClientDisconnect(client); };
    Send(client, "<Experiment,Start/Resume><ZEV,Get DB Version>");
    EXPECT_EQ(Window->ConnectionCount(), 0);
    // The answer to the press stands ahead of the farewell, so it was in the buffer before the
    // connection went. The Get DB Version behind it is never answered.
    EXPECT_EQ(client->data(), "<Experiment,Start/Resume,True>Operator has disconneted.");
}

TEST_F(RemoteTest, RequestsBeforeLoginAreDropped)
{
    QBuffer *client = Connect();
    // These two requests are dropped, not held back: the successful login further down is followed
    // by the answer to its own request alone.
    EXPECT_EQ(Ask(client, "<ZEV,Get Systems><ZEV,Get DB Version>"), "");
    // Unknown account, and a known one in the wrong letter case: told, and
    // the request after it dropped.
    EXPECT_EQ(Ask(client, "UserName=nobody\r\n<ZEV,Get DB Version>"), "nobody refused: no account has that name.");
    EXPECT_EQ(Ask(client, "UserName=operator\r\n<ZEV,Get DB Version>"),
              "operator refused: no account has that name.");
    // An empty name is refused like an unknown one. The message begins with a space because the
    // name in front of it is empty.
    EXPECT_EQ(Ask(client, "UserName=\r\n<ZEV,Get DB Version>"), " refused: no account has that name.");
    // Refusals leave the connection open but not logged in, and it goes on being named by its
    // address.
    EXPECT_FALSE(Window->IsLoggedIn(0));
    EXPECT_EQ(Window->ConnectionName(0), "127.0.0.1");
    // A login and a request in one read: the login first.
    EXPECT_EQ(Ask(client, "UserName=Operator\r\n<ZEV,Get DB Version>"),
              "Operator has connected.<ZEV,Get DB Version,1.0>");
    // The text that greets the client is also shown on the program's status line.
    EXPECT_EQ(Status.text(), "Operator has connected.");
    EXPECT_TRUE(Window->IsLoggedIn(0));
    EXPECT_EQ(Window->ConnectionAccessID(0), 1);
    // A busy program reads a login and a request with no line end as one text.
    EXPECT_EQ(Ask(Connect(), "UserName=Operator<ZEV,Get DB Version>"),
              "Operator has connected.<ZEV,Get DB Version,1.0>");
    // A second login renames the connection; a refused one changes nothing.
    EXPECT_EQ(Ask(client, "UserName=Service"), "Service has connected.");
    EXPECT_EQ(Ask(client, "UserName=ghost"), "ghost refused: no account has that name.");
    // The refused "ghost" leaves both the name and the level of the last good login in place.
    // Index 0 is still the first client, although another one has connected meanwhile.
    EXPECT_EQ(Window->ConnectionName(0), "Service");
    EXPECT_EQ(Window->ConnectionAccessID(0), 4);
}

TEST_F(RemoteTest, NoticesReachOnlyLoggedInClientsWhileServing)
{
    // Until it logs in, a connection is known by its peer address, and that is the name used for
    // it in the connection list and in its farewell.
    QBuffer *anonymous = Connect(QStringLiteral("10.1.2.3"));
    QBuffer *operatorClient = LoggedIn();
    QBuffer *service = LoggedIn("Service");
    Window->SendToAllClients(QStringLiteral("<Machine,Start Machine>"));
    Window->SendToAllClients(QStringLiteral("<Optics,New Data File,/data/run 1/A1.FI1>"));
    EXPECT_EQ(Taken(anonymous), "");
    EXPECT_EQ(Taken(operatorClient), "<Machine,Start Machine><Optics,New Data File,/data/run 1/A1.FI1>");
    EXPECT_EQ(Taken(service), "<Machine,Start Machine><Optics,New Data File,/data/run 1/A1.FI1>");
    // The list follows the order of connecting and includes the client that is not logged in, even
    // though that client receives no notices.
    EXPECT_EQ(Ask(service, "<ZEV,Get Connection List>"), "<ZEV, 10.1.2.3><ZEV, Operator><ZEV, Service>");
    EXPECT_TRUE(Window->ServerSent.isEmpty()); // the window is hidden

    // Stopping closes every client (each told so first) and sends nothing more.
    Window->StopServer();
    // The farewell goes to the anonymous client as well, unlike the notices above.
    EXPECT_EQ(Taken(anonymous), "10.1.2.3 has disconneted.");
    // An exact match: this client reads its own farewell and not that of the client closed before
    // it.
    EXPECT_EQ(Taken(operatorClient), "Operator has disconneted.");
    EXPECT_FALSE(operatorClient->isOpen());
    EXPECT_EQ(Window->ConnectionCount(), 0);
    EXPECT_FALSE(Window->IsServing());
    // Nothing is compared after this call. It has to get through with the server stopped and the
    // client buffers closed.
    Window->SendToAllClients(QStringLiteral("<Machine,Stop Machine>"));
    EXPECT_TRUE(Window->StartButton->isEnabled());
    EXPECT_FALSE(Window->StopButton->isEnabled());
}

TEST_F(RemoteTest, ClientTextOnTheStatusLineIsCleanedAndCut)
{
    QBuffer *client = LoggedIn();
    // The line break and the escape character are removed without a space in their place, so
    // "Please" runs into what follows. The "[31m" is printable and stays.
    Send(client, "<ZEV,Write Status Bar,Please\r\n\x1b[31mleave the room>");
    EXPECT_EQ(Status.text(), "Please[31mleave the room");
    // 500 characters exceed the limit, and the line must hold exactly the first MaxStatusText of
    // them with no mark for the cut.
    Send(client, "<ZEV,Write Status Bar," + QByteArray(500, 'w') + ">");
    EXPECT_EQ(Status.text(), QString(TSimpleZEVSocket::MaxStatusText, QLatin1Char('w')));
    // A request without a text is not ignored: it clears the line.
    Send(client, "<ZEV,Write Status Bar>");
    EXPECT_EQ(Status.text(), "");
}

TEST_F(RemoteTest, VisibleWindowKeepsBoundedListsOfCleanedTexts)
{
    // The message lists fill while the window is visible. In the hidden window of the notices test
    // above, ServerSent stays empty.
    Window->show();
    QBuffer *client = LoggedIn();
    // This click empties both lists, so the texts exchanged at login don't count towards the sizes
    // checked below.
    Window->SpeedButton2Click();
    // Five requests more than a list may hold. Both lists must stop at the limit, and the stored
    // entry lacks the line end it was sent with.
    for (int i = 0; i < TSimpleZEVSocket::MaxListEntries + 5; ++i)
        Send(client, "<ZEV,Get DB Version>\r\n");
    EXPECT_EQ(Window->ServerReceived.size(), TSimpleZEVSocket::MaxListEntries);
    EXPECT_EQ(Window->ServerReceived.first(), "<ZEV,Get DB Version>");
    EXPECT_EQ(Window->ServerSent.size(), TSimpleZEVSocket::MaxListEntries);
    Window->ServerMessagesreceived1Click();
    EXPECT_EQ(Window->MemoTxt->text(), "Server: Messages received");
    Window->Connectionstoserver1Click();
    EXPECT_EQ(Window->MemoTxt->text(), "Connection to the server");
    Window->SpeedButton2Click();
    EXPECT_TRUE(Window->ServerReceived.isEmpty());
    EXPECT_TRUE(Window->ServerSent.isEmpty());
}

TEST_F(RemoteTest, EscapeClosesTheWindow)
{
    Window->show();
    Window->activateWindow();
    // The window system activates a window asynchronously, so the test waits for that before it
    // sends the key.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    QTest::keyClick(Window.get(), Qt::Key_Escape);
    EXPECT_FALSE(Window->isVisible());
}

TEST_F(RemoteTest, StartsOnTheConfiguredAddressAndAWholeNumberPort)
{
    // The address and port can be edited only while the server is stopped, so the running one is
    // stopped before the fields are used.
    Window->StopServer();
    EXPECT_TRUE(Window->ServerPort->isEnabled());
    // A text that is no port number starts on 10000 (which may be taken
    // here), and the log says so.
    for (const char *port : {"abc", "70000", "-1"}) {
        // One text that is no number, one above 65535, the highest port there is, and one below
        // zero.
        Window->ServerPort->setText(QString::fromLatin1(port));
        // A new capture for each port, so the single match expected below belongs to this start
        // alone.
        TLogCapture log;
        Window->StartButtonClick();
        EXPECT_EQ(Window->windowTitle(), "ZEV Server- 10000") << port;
        EXPECT_EQ(log.Matching("the port 10000 is used").size(), 1) << port;
        // Listening is checked only if the start succeeded, since another program may hold port
        // 10000. The title and the log entry have to be right either way.
        if (Window->ZEVServer->isListening()) {
            EXPECT_EQ(Window->ListeningPort(), 10000);
        }
        Window->StopServer();
    }
    // With port 0 the operating system picks a free port, so the successful start at the end
    // doesn't depend on 10000 being available.
    Window->ServerPort->setText(QStringLiteral("0"));
    Window->ServerAddress->setText(QStringLiteral("no address"));
    // Cleared so that the one message counted below comes from the failed start, whatever the loop
    // has left here.
    Prompt.Prompt.Messages.clear();
    Window->StartButtonClick();
    EXPECT_FALSE(Window->ZEVServer->isListening());
    ASSERT_EQ(Prompt.Prompt.Messages.size(), 1);
    // After the failure Start can be pressed again, so the user can correct the address and retry.
    EXPECT_TRUE(Window->StartButton->isEnabled());
    Window->ServerAddress->setText(QStringLiteral("127.0.0.1"));
    Window->StartButtonClick();
    EXPECT_EQ(Window->ZEVServer->serverAddress(), QHostAddress(QHostAddress::LocalHost));
    EXPECT_FALSE(Window->ServerAddress->isEnabled());
}

TEST_F(RemoteTest, SettingsComeFromAndGoToTheSettingsStore)
{
    // Two of the four settings are written here. The server address and the client port expected
    // below are whatever applies without a write from this test.
    Store->WriteText(Setting::ServerSocketPort, QStringLiteral("10123"));
    Store->WriteText(Setting::ClientSocketAddress, QStringLiteral("127.0.0.2"));
    // The window takes its fields from the store when it is built, so the settings must be written
    // before this line.
    TSimpleZEVSocket other(nullptr, Store);
    EXPECT_EQ(other.ServerAddress->text(), "127.0.0.1");
    EXPECT_EQ(other.ServerPort->text(), "10123");
    EXPECT_EQ(other.ClientAddress->text(), "127.0.0.2");
    EXPECT_EQ(other.ClientPort->text(), "10001");
    // The title names no port yet, because this window's server has not been started.
    EXPECT_EQ(other.windowTitle(), "Simple ZEV Socket");
    other.ServerAddress->setText(QStringLiteral("0.0.0.0"));
    other.ClientPort->setText(QStringLiteral("10000"));
    // Editing a field alone isn't enough to change the store. The two save actions together have
    // to bring both edits there.
    other.Saveserversettings1Click();
    other.Saveclientport1Click();
    EXPECT_EQ(Store->ReadText(Setting::ServerSocketAddress), "0.0.0.0");
    EXPECT_EQ(Store->ReadText(Setting::ClientSocketPort), "10000");
}

// The drive model and the experiment records behind the other commands.
class RemoteRecordsTest : public RemoteTest
{
protected:
    // Fills the pointers that requests read from and gives them distinct values, so a reply taken
    // from the wrong field shows up. TearDown has to release each object made here.
    void SetUp() override
    {
        RemoteTest::SetUp();
        Options->Testing = false;
        Machine = new TMachine;
        Experiment = new TExperiment;
        XLMethod = new TXLMethod;
        Steps = new TSteps;
        TheRotorData = new RotorData;
        Notes = new TNotes;
        XLUser = new TXLUser;

        Machine->RequestedTemperature = QStringLiteral("20");
        Machine->RequestedSpeed = QStringLiteral("0");
        Machine->Actual->SetSpeed(QStringLiteral("29900"));
        // The drive reports tenths of a degree: "205" is answered as 20.5.
        Machine->Actual->SetTemperature(QStringLiteral("205"));
        Machine->Actual->SetRunTime(QStringLiteral("1234"));
        // The last two digits are the exponent and the first three the mantissa, so "12309" is
        // answered as 1.2300E09.
        Machine->Actual->SetOmega2T(QStringLiteral("12309"));
        Machine->VacuumText = QStringLiteral("Pumps off");
        Machine->bRotorSpinning = true;
        Machine->bMachineStarted = true;

        Experiment->ExperimentNumber = 42;
        Experiment->ExperimentName = QStringLiteral("Run A");
        Experiment->UserID = 3;
        Experiment->DataPath = QStringLiteral("/data/Run A");
        Controls.State.ExperimentStarted = true;
        XLMethod->MethodName = QStringLiteral("Velocity");
        XLMethod->MethodID = 7;
        TheRotorData->Description = QStringLiteral("Four cells");
        TheRotorData->SetSetupID(2);
        // The lists run in parallel and are indexed from 0, with one entry for each of the Count
        // steps. Current = 1 therefore means the second step: 40000 rpm, 25 degrees, delay 60,
        // interval 60 and repetitions -3600.
        Steps->RotorSpeed = {3000, 40000, 50000};
        Steps->Temperature = {20, 25, 4};
        Steps->Delay = {0, 60, 120};
        Steps->Interval = {30, 60, 90};
        Steps->Repetitions = {5, -3600, 2};
        Steps->StepID = {1, 2, 3};
        Steps->Count = 3;
        Steps->Current = 1;
    }
    // Deletes in the reverse order of SetUp, so an object made later is gone before those it may
    // refer to, and leaves the base fixture until last.
    void TearDown() override
    {
        delete XLUser;
        delete Notes;
        delete TheRotorData;
        delete Steps;
        delete XLMethod;
        delete Experiment;
        delete Machine;
        RemoteTest::TearDown();
    }
    // As a member it is built before SetUp and destroyed after TearDown, so the drive model lives
    // entirely under virtual time.
    TVirtualClockScope Clock;
};

TEST_F(RemoteRecordsTest, ReadsAnswerFromTheDriveAndTheRecords)
{
    Clock.Clock.Advance(100000);
    // Get Run Time counts from the speed request: the clock stands at 100 seconds, the request was
    // at 40, and the answer is 0000060. Get Run Time String instead formats the drive's own "1234"
    // as 012:34.
    Machine->SpeedRequestTime = 40;
    // Without an index a method read uses the current step. An index that is empty or no number
    // counts as 0, so "x" gives 3000 and the empty one gives interval 30. Past the last step the
    // answer is -1, or 0 for repeats. For a negative index the Step forms don't reply, while plain
    // Get Method Rpm answers -1.
    const TReplyCase cases[] = {
        {"<Machine,Get Actual Temperature>", "<Machine,Get Actual Temperature,20.5>"},
        {"<Machine,Get Desired Temperature>", "<Machine,Get Desired Temperature,20>"},
        {"<Machine,Get Actual Rotor Speed>", "<Machine,Get Actual Rotor Speed,29900>"},
        {"<Machine,Get Desired Rotor Speed>", "<Machine,Get Desired Rotor Speed,0>"},
        {"<Machine,Get Vacuum Status>", "<Machine,Get Vacuum Status,Pumps off>"},
        {"<Machine,Get Omega Squared>", "<Machine,Get Omega Squared,1.2300E09>"},
        {"<Machine,Get Run Time>", "<Machine,Get Run Time,0000060>"},
        {"<Machine,Get Run Time String>", "<Machine,Get Run Time String,012:34>"},
        {"<Machine,Is Rotor Spinning>", "<Machine,Is Rotor Spinning,True>"},
        {"<Machine,Is Rotor Stopping>", "<Machine,Is Rotor Stopping,False>"},
        {"<Machine,Is Machine Started>", "<Machine,Is Machine Started,True>"},
        {"<Machine,Is XLA Connected>", "<Machine,Is XLA Connected,False>"},
        {"<Experiment,Get Setup Name>", "<Experiment,Get Setup Name,Four cells>"},
        {"<Experiment,Get Setup ID>", "<Experiment,Get Setup ID,2>"},
        {"<Experiment,Get Method Name>", "<Experiment,Get Method Name,Velocity>"},
        {"<Experiment,Get Method ID>", "<Experiment,Get Method ID,7>"},
        {"<Experiment,Get Experiment ID>", "<Experiment,Get Experiment ID,42>"},
        {"<Experiment,Get Experiment Name>", "<Experiment,Get Experiment Name,Run A>"},
        {"<Experiment,Get Login>", "<Experiment,Get Login,Operator>"},
        {"<Experiment,Get Number Of Steps>", "<Experiment,Get Number Of Steps,3>"},
        {"<Experiment,Get Step Number>", "<Experiment,Get Step Number,1>"},
        {"<Experiment,Get Method Rpm>", "<Experiment,Get Method Rpm,40000>"},
        {"<Experiment,Get Method Rpm,2>", "<Experiment,Get Method Rpm,50000>"},
        {"<Experiment,Get Method Rpm,x>", "<Experiment,Get Method Rpm,3000>"},
        {"<Experiment,Get Method Rpm,-1>", "<Experiment,Get Method Rpm,-1>"},
        {"<Experiment,Get Method Rpm Step,0>", "<Experiment,Get Method Rpm Step,3000>"},
        {"<Experiment,Get Method Rpm Step,-2>", ""},
        {"<Experiment,Get Method Temp>", "<Experiment,Get Method Temp,25>"},
        {"<Experiment,Get Method Temp Step,2>", "<Experiment,Get Method Temp Step,4>"},
        {"<Experiment,Get Method Temp Step,99>", "<Experiment,Get Method Temp Step,-1>"},
        {"<Experiment,Get Method Temp Step,-1>", ""},
        {"<Experiment,Get Method Delay>", "<Experiment,Get Method Delay,60>"},
        {"<Experiment,Get Method Delay Step,2>", "<Experiment,Get Method Delay Step,120>"},
        {"<Experiment,Get Method Interval>", "<Experiment,Get Method Interval,60>"},
        {"<Experiment,Get Method Interval Step,>", "<Experiment,Get Method Interval Step,30>"},
        {"<Experiment,Get Method Repeats>", "<Experiment,Get Method Repeats,-3600>"},
        {"<Experiment,Get Method Repeats Step,2>", "<Experiment,Get Method Repeats Step,2>"},
        {"<Experiment,Get Method Repeats Step,3>", "<Experiment,Get Method Repeats Step,0>"},
        {"<Experiment,Get Data Path>", "<Experiment,Get Data Path,/data/Run A>"},
        {"<Experiment,Is Experiment Started>", "<Experiment,Is Experiment Started,True>"},
        {"<Experiment,Is Protocol Started>", "<Experiment,Is Protocol Started,False>"},
        {"<Experiment,Is Experiment Paused>", "<Experiment,Is Experiment Paused,False>"},
        {"<Experiment,Is Experiment Done>", "<Experiment,Is Experiment Done,False>"},
    };
    QBuffer *client = LoggedIn();
    for (const TReplyCase &c : cases)
        EXPECT_EQ(Ask(client, c.Request), c.Reply) << c.Request;
    // The expected text is taken from StateText, so this checks that the status is passed on and
    // doesn't fix its wording.
    EXPECT_EQ(Ask(client, "<Machine,Get Machine Status>"),
              ("<Machine,Get Machine Status," + Machine->StateText().toUtf8() + ">").toStdString());

    // Past the last step the current-step reads give their outside values.
    Steps->Current = 3;
    EXPECT_EQ(Ask(client, "<Experiment,Get Method Rpm><Experiment,Get Method Repeats>"),
              "<Experiment,Get Method Rpm,-1><Experiment,Get Method Repeats,0>");
}

TEST_F(RemoteRecordsTest, TemperatureStableIsTheRunsToleranceTestAndRecordsNothing)
{
    QBuffer *client = LoggedIn();
    // The actual temperature is still 20.5 from SetUp, and half a degree off the requested 20 is
    // already outside the tolerance.
    Machine->TemperatureSystem->UpdateTemperature(QStringLiteral("20"));
    const int before = Notes->PendingCount();
    EXPECT_EQ(Ask(client, "<Machine,Is Temperature Stable>"), "<Machine,Is Temperature Stable,False>");
    Machine->Actual->SetTemperature(QStringLiteral("200"));
    Machine->TemperatureSystem->UpdateTemperature(QStringLiteral("20"));
    EXPECT_EQ(Ask(client, "<Machine,Is Temperature Stable>"), "<Machine,Is Temperature Stable,True>");
    // Outside the tolerance after the protocol started the run goes on: stable.
    Machine->Actual->SetTemperature(QStringLiteral("250"));
    Machine->TemperatureSystem->UpdateTemperature(QStringLiteral("20"));
    Controls.State.ProtocolStarted = true;
    EXPECT_EQ(Ask(client, "<Machine,Is Temperature Stable>"), "<Machine,Is Temperature Stable,True>");
    // The temperature is still 25.0. Resetting the flag alone turns the answer back to False,
    // which shows that the started protocol was the reason for the True.
    Controls.State.ProtocolStarted = false;
    EXPECT_EQ(Ask(client, "<Machine,Is Temperature Stable>"), "<Machine,Is Temperature Stable,False>");
    // Clients may ask often, so the question must add neither a pending note nor a row in RunLog.
    EXPECT_EQ(Notes->PendingCount(), before);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM RunLog").toInt(), 0);
}

TEST_F(RemoteRecordsTest, ASilentDriveLinkReadsAsNotConnected)
{
    QBuffer *client = LoggedIn();
    Options->Testing = false;
    // To count as connected, the drive must have sent actual and desired values and must not have
    // been silent for too long.
    Machine->Actual->SetActualReceived(true);
    Machine->Desired->SetDesiredReceived(true);
    Machine->StartSilenceClock();
    EXPECT_EQ(Ask(client, "<Machine,Is XLA Connected>"), "<Machine,Is XLA Connected,True>");
    // Advances by exactly the limit, so reaching it already counts as silence.
    Clock.Clock.Advance(TMachine::SilenceLimitMs);
    EXPECT_EQ(Ask(client, "<Machine,Is XLA Connected>"), "<Machine,Is XLA Connected,False>");
    Options->Testing = true;
}

TEST_F(RemoteRecordsTest, NotesFromClientsNameTheAccountAndAreWrittenAtOnce)
{
    QBuffer *client = LoggedIn();
    EXPECT_EQ(Ask(client, "<Experiment,Add Experimental Note,Sample 3 cloudy>"), "");
    // A note without a text is still stored, with nothing after the account's prefix.
    EXPECT_EQ(Ask(client, "<Experiment,Add Experimental Note>"), "");
    // Everything after the second comma is the note, further commas included. Control characters
    // are dropped, which joins "line" and "break".
    EXPECT_EQ(Ask(client, "<Experiment,Add Experimental Note,line\r\nbreak\x1b[0m," + QByteArray(400, 'n') + ">"), "");
    // Nothing may be left waiting: the notes must already be in the table when the request
    // returns.
    EXPECT_EQ(Notes->PendingCount(), 0);
    const QStringList notes = Column("SELECT Note FROM ExperimentNotes WHERE NoteType = 7 ORDER BY NotesID");
    ASSERT_EQ(notes.size(), 3);
    EXPECT_EQ(notes[0], "Added by Operator: Sample 3 cloudy");
    EXPECT_EQ(notes[1], "Added by Operator: ");
    EXPECT_TRUE(notes[2].startsWith("Added by Operator: linebreak[0m,nnn"));
    // The limit includes the prefix. Of 240 characters, "Added by Operator: " takes 19 and leaves
    // 221 for the client's text.
    EXPECT_EQ(notes[2].size(), TSimpleZEVSocket::MaxNoteText);
}

// A connection adds no more notes than a person could type: past 20 notes,
// or 4,000 characters of notes, in a minute the client is told once and its
// notes are refused. Its other requests and the other connections' notes go
// on, and once the minute has passed its notes are taken again.
TEST_F(RemoteRecordsTest, AConnectionsNotesAreBoundedByARateAndASize)
{
    const auto stored = [&] { return Value("SELECT COUNT(*) FROM ExperimentNotes WHERE NoteType = 7").toInt(); };
    const QByteArray told = "Add Experimental Note refused: a connection adds at most 20 notes and 4000 characters";
    QBuffer *flooder = LoggedIn();
    QBuffer *other = LoggedIn("Remote");
    QByteArray flood;
    for (int i = 0; i < 1000; ++i)
        flood += "<Experiment,Add Experimental Note,x" + QByteArray::number(i) + ">";
    Send(flooder, flood + "<ZEV,Get DB Version>");
    // The flood is not necessarily worked off within Send. The answer to the last request marks
    // the point at which all the notes before it have been dealt with.
    ASSERT_TRUE(QTest::qWaitFor([&] { return flooder->data().endsWith("<ZEV,Get DB Version,1.0>"); }, 20000));
    const QByteArray sent = Taken(flooder);
    EXPECT_EQ(stored(), TSimpleZEVSocket::MaxNotesPerMinute);
    EXPECT_EQ(sent.count(told), 1) << sent.left(600).toStdString();
    // The only < belongs to the version reply, so the refusal can't be mistaken for a framed
    // answer.
    EXPECT_EQ(sent.count('<'), 1) << "the refusal is unframed";
    // Notes x0 to x19 make up the 20 allowed, so the newest row must be x19: the first ones are
    // kept, not the latest.
    EXPECT_EQ(Value("SELECT Note FROM ExperimentNotes WHERE NoteType = 7 ORDER BY NotesID DESC").toString(),
              "Added by Operator: x19");
    EXPECT_EQ(Ask(other, "<Experiment,Add Experimental Note,mine>"), "");
    // The 20 of the flooder plus one. The other connection has an allowance of its own.
    EXPECT_EQ(stored(), 21);

    // The size: notes of 240 characters, sixteen of which make 3,840.
    Clock.Clock.Advance(60000);
    const QByteArray full = "<Experiment,Add Experimental Note," + QByteArray(400, 'n') + ">";
    // Seventeen notes stay below the limit of 20, so only the size can stop them: 16 make 3,840
    // characters and the 17th would make 4,080. The total stored becomes 21 + 16 = 37.
    Send(flooder, full.repeated(17));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored() == 37 && flooder->data().contains(told); }, 20000));
    // Handles events still waiting, so a 17th note taken late would show up in the count that
    // follows.
    QCoreApplication::processEvents();
    EXPECT_EQ(stored(), 37);
    EXPECT_EQ(Taken(flooder).count(told), 1);

    Clock.Clock.Advance(60000);
    EXPECT_EQ(Ask(flooder, "<Experiment,Add Experimental Note,later>"), "");
    EXPECT_EQ(stored(), 38);
}

TEST_F(RemoteRecordsTest, DriveNoticesReachTheClients)
{
    QBuffer *client = LoggedIn();
    QBuffer *anonymous = Connect();
    // SetUp marks the drive as started. The flag is taken back so that Start begins from a stopped
    // drive.
    Machine->bMachineStarted = false;
    Machine->Start();
    Machine->Stop();
    const std::string sent = Taken(client).toStdString();
    // Searched for rather than compared whole, because starting and stopping may send other
    // notices too. The stop notice has to be the last.
    EXPECT_NE(sent.find("<Machine,Start Machine>"), std::string::npos) << sent;
    EXPECT_TRUE(sent.ends_with("<Machine,Stop Machine>")) << sent;
    EXPECT_EQ(Taken(anonymous), "");
}

}

// The request table: every request the remote server answers, one row each,
// with its handler. The list replies and the dispatch are made from it.
#include "run/RemoteRequests.h"

#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/Options.h"
#include "core/Utility.h"
#include "core/XLUser.h"
#include "instrument/Fxldata.h"
#include "instrument/Machine.h"
#include "run/RemoteControls.h"
#include "run/ZEVsocket.h"
#include "setup/Experiment.h"
#include "setup/Notes.h"
#include "setup/Rotordata.h"
#include "setup/Steps.h"
#include "setup/Xlmethod.h"

#include <QHash>

namespace {

using R = const TRemoteRequest &;
using TControl = TRemoteQueries::TControl;

// An Unlisted row is left out of the command list only: FindRemoteRequest still finds it, so "Get
// Method ID" is answered all the same.
constexpr bool Listed = true, Unlisted = false;
// Both are negative, so IsPress() is false for either; Acts() tells them apart, being true for
// Writes and false for Read.
constexpr int Read = TRemoteRow::Read, Writes = TRemoteRow::Writes;
constexpr int Operator = TXLUser::OperatorAccount;

// A step index from a client: the argument as a whole number, 0 when it is none.
int StepIndex(const QByteArray &argument)
{
    // An empty argument, "abc" or "2.5" all become step 0 and are answered as such. A negative
    // number such as "-1" is a valid whole number and comes through unchanged, which is what lets
    // StepRead refuse it.
    bool ok = false;
    const int index = argument.toInt(&ok);
    return ok ? index : 0;
}

// At least seven digits, to the nearest whole second.
QByteArray SevenDigits(double seconds)
{
    const qint64 n = qRound64(seconds);
    // The padding goes on the magnitude and the sign in front of it, so 75.4 gives "0000075" and
    // -75.4 gives "-0000075". Longer numbers are not cut: 12345678 keeps its eight digits.
    const QByteArray digits = QByteArray::number(n < 0 ? -n : n).rightJustified(7, '0');
    return n < 0 ? "-" + digits : digits;
}

// The control is a template argument, as a handler is a plain function pointer and can carry no
// data of its own. Whether the account may press it is left to r.Press, which has the row and its
// level.
template <TControl control>
void Press(R r)
{
    r.Press(control);
}

// A setting's press: the value a client sends with it (whole rpm or
// degrees, as the dialogs take them) is what the dialog opens with; one
// that is no whole number the dialog takes is refused.
template <TControl control>
void SettingPress(R r)
{
    const QByteArray &argument = r.Message.Argument;
    // With no argument this is an ordinary press, and the dialog opens without a value from the
    // client.
    if (argument.isEmpty())
        return r.Press(control);
    bool ok = false;
    // "20" goes on to r.Press, while "20.5" or "fast" is answered "False" here and never reaches
    // the control. Whether the dialog takes a number that did parse is left to r.Press.
    const int value = argument.toInt(&ok);
    if (!ok)
        return r.ReplyBool(false);
    r.Press(control, value);
}

// The drive model exists once the start-up has made it; until then no answer.
template <typename F>
TRemoteHandler Drive(F)
{
    // This lambda captures nothing, so it converts to the function pointer a row holds. F{} makes
    // the wrapped lambda afresh on each call, which compiles only while that lambda captures
    // nothing either. Machine is tested at each request, not when the table is built, so a row
    // begins to answer as soon as the drive model exists.
    return [](R r) {
        if (Machine)
            F{}(r, *Machine);
    };
}

// A read of one step of the method; no answer for a negative index.
template <int (TSteps::*get)(int32_t) const>
void StepRead(R r)
{
    // An empty argument reads step 0, "3" reads index 3, and "-1" gets no reply.
    const int index = StepIndex(r.Message.Argument);
    if (Steps && index >= 0)
        r.Reply(qint64((Steps->*get)(index)));
}

// A read of the current step.
template <int (TSteps::*get)() const>
void CurrentStepRead(R r)
{
    // Without a method there is no reply at all, rather than a zero the client could take for a
    // setting.
    if (Steps)
        r.Reply(qint64((Steps->*get)()));
}

// The run as run control holds it.
const TRunState &Run(R r)
{
    // Queries is null until the main window has handed it over; until then the state comes from
    // CurrentRun(), so callers need no null check of their own.
    return r.Queries ? r.Queries->RunState() : CurrentRun();
}

// One template serves the four "Is Experiment ..." and "Is Protocol ..." rows, each naming its
// flag as a member pointer. With no Experiment the request goes unanswered, which differs from an
// answer of "False".
template <bool TRunFlags::*flag>
void ExperimentFlag(R r)
{
    if (Experiment)
        r.ReplyBool(Run(r).*flag);
}

// The target's name here must match the Target text of the rows letter for letter; a name that
// matches no row gives an empty list. The lists are read from Rows at each request, so a new row
// shows up without a change here.
void ZEVCommandList(R r) { r.ReplyList(RemoteCommandList(QStringLiteral("ZEV"))); }
void MachineCommandList(R r) { r.ReplyList(RemoteCommandList(QStringLiteral("Machine"))); }
void ExperimentCommandList(R r) { r.ReplyList(RemoteCommandList(QStringLiteral("Experiment"))); }
void OpticsCommandList(R r) { r.ReplyList(RemoteCommandList(QStringLiteral("Optics"))); }

void DBVersion(R r)
{
    // Stays empty when the tables are not connected or the entry is not found; the reply is sent
    // in each case.
    QString version;
    if (XLMTables && XLMTables->Connected()) {
        if (XLMTables->LocateTableEntry(XLMTables->Versions, QStringLiteral("VersionID"), 10))
            version = XLMTables->Versions->FieldByName(DBField::Versions::Version).AsString();
        // Cleared after the field has been read, and also when the entry was not found, so that
        // Versions is not left filtered for its next user.
        XLMTables->ClearTableFilter(XLMTables->Versions);
    }
    r.Reply(version);
}

void ConnectionList(R r)
{
    QStringList names;
    for (int i = 0; i < r.Server.ConnectionCount(); ++i)
        names << r.Server.ConnectionName(i);
    r.ReplyList(names);
}

void StatusBarText(R r)
{
    // The client gets no reply from this handler.
    r.Server.ShowStatus(QString::fromUtf8(r.Message.Argument));
}

void ZEVStatus(R r)
{
    const QString banner = r.Window ? r.Window->RunBannerText() : QString();
    // A single blank stands for "no banner", whether none is shown or the window has not been
    // handed over yet, so the reply's value is never empty.
    r.Reply(banner.isEmpty() ? QByteArray(" ") : banner.toUtf8());
}

void StableState(R r)
{
    bool ok = false;
    const int rpm = r.Message.Argument.toInt(&ok);
    // No reply for an argument that is no whole number, nor for -1. Other speeds, 0 included, are
    // answered, with "False" while there is no Queries to ask.
    if (!ok || rpm == -1)
        return;
    r.ReplyBool(r.Queries && r.Queries->IsAtSpeed(rpm));
}

void MethodRpm(R r)
{
    // Unlike the "... Step" reads, any index is answered here.
    if (Steps)
        r.Reply(qint64(r.Message.Argument.isEmpty() ? Steps->CurrentRotorSpeed()
                                                    : Steps->GetRotorSpeed(StepIndex(r.Message.Argument))));
}

void AddNote(R r)
{
    if (!Notes)
        return;
    // The prefix counts towards MaxNoteText, and the cut is made at the end: for an account "lab"
    // the prefix takes 14 characters, and a long argument loses its tail while the account's name
    // stays.
    const QString note = TRemoteFraming::CleanText(QStringLiteral("Added by ") + r.Account + QStringLiteral(": ")
                                                       + QString::fromUtf8(r.Message.Argument),
                                                   TSimpleZEVSocket::MaxNoteText);
    // Judged on the cleaned and cut text, so the length counted is that of the note as stored. It
    // must come before AddNote: a refused note leaves nothing buffered.
    if (!r.AdmitNote(note.size()))
        return;
    Notes->AddNote(note, TNotes::GeneralNote);
    // Written with the other notes of the read, once it is answered.
    r.NoteAdded();
}

// Gives a row without an action a handler that can be called, so Handler need not be null.
void Nothing(R) {}

using M = TMachine &;

// clang-format off
const TRemoteRow Rows[] = {
    // target, name as sent, in the command list, press level (Read, Writes), handler
    {"ZEV", "Get Command List", Listed, Read, ZEVCommandList},
    {"ZEV", "Get Systems", Listed, Read, [](R r) { r.ReplyList(RemoteTargets()); }},
    {"ZEV", "Get ZEV Version", Listed, Read, [](R r) { r.Reply(Utility::GetProductVersion()); }},
    {"ZEV", "Get DB Version", Listed, Read, DBVersion},
    // "Tesk" is what clients have always been answered outside testing mode.
    {"ZEV", "Get Operating Mode", Listed, Read,
     [](R r) { r.Reply(QByteArray(Options && Options->Testing ? "Testing" : "Tesk")); }},
    {"ZEV", "Get Connection List", Listed, Read, ConnectionList},
    {"ZEV", "Write Status Bar", Listed, Writes, StatusBarText},
    {"ZEV", "Get ZEV Status", Listed, Read, ZEVStatus},

    {"Machine", "Get Command List", Listed, Read, MachineCommandList},
    {"Machine", "Get Actual Temperature", Listed, Read,
     Drive([](R r, M m) { r.Reply(m.GetActualTemperatureText()); })},
    {"Machine", "Get Desired Temperature", Listed, Read, Drive([](R r, M m) { r.Reply(m.RequestedTemperature); })},
    {"Machine", "Set Desired Temperature", Listed, Operator, SettingPress<TControl::TBtn>},
    {"Machine", "Get Actual Rotor Speed", Listed, Read, Drive([](R r, M m) { r.Reply(m.Actual->GetSpeed()); })},
    {"Machine", "Get Desired Rotor Speed", Listed, Read, Drive([](R r, M m) { r.Reply(m.RequestedSpeed); })},
    {"Machine", "Set Desired Rotor Speed", Listed, Operator, SettingPress<TControl::RpmBtn>},
    {"Machine", "Get Vacuum Status", Listed, Read, Drive([](R r, M m) { r.Reply(m.VacuumText); })},
    {"Machine", "Get Machine Status", Listed, Read, Drive([](R r, M m) { r.Reply(m.StateText()); })},
    {"Machine", "Get Omega Squared", Listed, Read, Drive([](R r, M m) { r.Reply(m.Actual->FormatOmega2T()); })},
    {"Machine", "Get Run Time", Listed, Read,
     Drive([](R r, M m) { r.Reply(SevenDigits(double(Utility::GetSeconds()) - m.SpeedRequestTime)); })},
    {"Machine", "Get Run Time String", Listed, Read, Drive([](R r, M m) { r.Reply(m.Actual->FormatRunTime()); })},
    // The run's tolerance test on the last reading: asking records nothing.
    {"Machine", "Is Temperature Stable", Listed, Read, Drive([](R r, M m) {
         // Without an Experiment the run is not consulted and InSpec is asked with false.
         r.ReplyBool(m.TemperatureSystem->InSpec(Experiment && Run(r).ProtocolStarted));
     })},
    {"Machine", "Is Stable State", Listed, Read, StableState},
    {"Machine", "Is Rotor Spinning", Listed, Read, Drive([](R r, M m) { r.ReplyBool(m.bRotorSpinning); })},
    {"Machine", "Is Rotor Stopping", Listed, Read, Drive([](R r, M m) { r.ReplyBool(m.bStopping); })},
    {"Machine", "Is Machine Started", Listed, Read, Drive([](R r, M m) { r.ReplyBool(m.bMachineStarted); })},
    // A link fallen silent is not connected, whatever was received before.
    {"Machine", "Is XLA Connected", Listed, Read, Drive([](R r, M m) { r.ReplyBool(m.Connected()); })},

    {"Experiment", "Get Command List", Listed, Read, ExperimentCommandList},
    {"Experiment", "Show Setup", Listed, Operator, Press<TControl::RtrBtn>},
    {"Experiment", "Get Setup Name", Listed, Read, [](R r) { if (TheRotorData) r.Reply(TheRotorData->Description); }},
    {"Experiment", "Get Setup ID", Listed, Read,
     [](R r) { if (TheRotorData) r.Reply(qint64(TheRotorData->GetSetupID())); }},
    {"Experiment", "Show Method", Listed, Operator, Press<TControl::MetBtn>},
    {"Experiment", "Get Method Name", Listed, Read, [](R r) { if (XLMethod) r.Reply(XLMethod->MethodName); }},
    {"Experiment", "Get Experiment ID", Listed, Read,
     [](R r) { if (Experiment) r.Reply(qint64(Experiment->GetExperimentID())); }},
    {"Experiment", "Get Experiment Name", Listed, Read, [](R r) { if (Experiment) r.Reply(Experiment->GetName()); }},
    {"Experiment", "Start/Resume", Listed, Operator, Press<TControl::StartBtn>},
    {"Experiment", "Stop/Pause", Listed, Operator, Press<TControl::StopBtn>},
    {"Experiment", "Get Login", Listed, Read,
     [](R r) { if (Experiment && XLUser) r.Reply(XLUser->GetUserName(Experiment->GetUserID())); }},
    {"Experiment", "Set Login", Listed, Operator, Press<TControl::Login1>},
    {"Experiment", "Get Number Of Steps", Listed, Read, [](R r) { if (Steps) r.Reply(qint64(Steps->Count)); }},
    {"Experiment", "Get Step Number", Listed, Read, [](R r) { if (Steps) r.Reply(qint64(Steps->Current)); }},
    {"Experiment", "Get Method Rpm", Listed, Read, MethodRpm},
    {"Experiment", "Get Method Rpm Step", Listed, Read, StepRead<&TSteps::GetRotorSpeed>},
    {"Experiment", "Get Method Temp", Listed, Read, CurrentStepRead<&TSteps::CurrentTemperature>},
    {"Experiment", "Get Method Temp Step", Listed, Read, StepRead<&TSteps::GetTemperature>},
    {"Experiment", "Get Method Delay", Listed, Read, CurrentStepRead<&TSteps::CurrentDelay>},
    {"Experiment", "Get Method Delay Step", Listed, Read, StepRead<&TSteps::GetDelay>},
    {"Experiment", "Get Method Interval", Listed, Read, CurrentStepRead<&TSteps::CurrentInterval>},
    {"Experiment", "Get Method Interval Step", Listed, Read, StepRead<&TSteps::GetInterval>},
    {"Experiment", "Get Method Repeats", Listed, Read, CurrentStepRead<&TSteps::CurrentRepetitions>},
    {"Experiment", "Get Method Repeats Step", Listed, Read, StepRead<&TSteps::GetRepetitions>},
    {"Experiment", "Get Data Path", Listed, Read, [](R r) { if (Experiment) r.Reply(Experiment->GetDataPath()); }},
    {"Experiment", "Add Experimental Note", Listed, Writes, AddNote},
    {"Experiment", "Is Experiment Started", Listed, Read, ExperimentFlag<&TRunFlags::ExperimentStarted>},
    {"Experiment", "Is Protocol Started", Listed, Read, ExperimentFlag<&TRunFlags::ProtocolStarted>},
    {"Experiment", "Is Experiment Paused", Listed, Read, ExperimentFlag<&TRunFlags::ExperimentPaused>},
    {"Experiment", "Is Experiment Done", Listed, Read, ExperimentFlag<&TRunFlags::ExperimentDone>},
    {"Experiment", "Get Method ID", Unlisted, Read, [](R r) { if (XLMethod) r.Reply(qint64(XLMethod->MethodID)); }},

    {"Optics", "Get Command List", Listed, Read, OpticsCommandList},
    // Listed, with no action and no reply.
    {"Optics", "Get Available Optics", Listed, Read, Nothing},
};
// clang-format on

}

// The span views the static Rows array, so it and pointers to its rows stay valid while the
// program runs.
std::span<const TRemoteRow> RemoteRequestTable()
{
    return Rows;
}

const TRemoteRow *FindRemoteRequest(const QByteArray &target, const QByteArray &name)
{
    // Looked up once per message: one table per target.
    static const QHash<QByteArray, QHash<QByteArray, const TRemoteRow *>> table = [] {
        // Keyed by target first, because names repeat: "Get Command List" stands under all four
        // targets. Target and name together must be unique, as a second row with the same pair
        // would replace the first here while both still appeared in the command list.
        QHash<QByteArray, QHash<QByteArray, const TRemoteRow *>> t;
        for (const TRemoteRow &row : Rows)
            t[QByteArray(row.Target)].insert(QByteArray(row.Name), &row);
        return t;
    }();
    // constFind adds no entry for an unknown target, so requests from clients can't make the table
    // grow.
    const auto target_ = table.constFind(target);
    if (target_ == table.constEnd())
        return nullptr;
    return target_->value(name, nullptr);
}

QStringList RemoteTargets()
{
    QStringList targets;
    // Targets come in the order of their first row: ZEV, Machine, Experiment, Optics. A target
    // added to Rows belongs in TRemoteFraming::Targets too, or BeginsTarget won't see its messages
    // as the start of a new one after an unfinished message.
    for (const TRemoteRow &row : Rows)
        if (!targets.contains(QLatin1String(row.Target)))
            targets << QString::fromLatin1(row.Target);
    return targets;
}

QStringList RemoteCommandList(const QString &target)
{
    QStringList names;
    // For "Optics" this gives "Get Command List" and "Get Available Optics"; for "Experiment" it
    // leaves out "Get Method ID". An unknown target gives an empty list.
    for (const TRemoteRow &row : Rows)
        if (row.Listed && target == QLatin1String(row.Target))
            names << QString::fromLatin1(row.Name);
    return names;
}

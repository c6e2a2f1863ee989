// The remote control's commands and notices: the four targets and their
// commands, the dispatch of a logged-in connection's messages to them, the
// list replies and the press commands.
#include "run/ZEVsocket.h"

#include "core/DBFields.h"
#include "core/LiveWait.h"
#include "core/Datamod.h"
#include "core/Options.h"
#include "core/Utility.h"
#include "core/XLStatusBar.h"
#include "core/XLUser.h"
#include "instrument/Fxldata.h"
#include "instrument/Machine.h"
#include "setup/Experiment.h"
#include "setup/Notes.h"
#include "setup/Rotordata.h"
#include "setup/Steps.h"
#include "setup/Xlmethod.h"

#include <QHash>
#include <QPointer>
#include <QTcpSocket>

namespace {

const QString ZEVTarget = QStringLiteral("ZEV");
const QString MachineTarget = QStringLiteral("Machine");
const QString ExperimentTarget = QStringLiteral("Experiment");
const QString OpticsTarget = QStringLiteral("Optics");

const QByteArray TrueText("True");
const QByteArray FalseText("False");

// Commands of all four targets, looked up once per message.
enum TCommand {
    // ZEV
    ZevGetCommandList, ZevGetSystems, ZevGetZEVVersion, ZevGetDBVersion, ZevGetOperatingMode,
    ZevGetConnectionList, ZevWriteStatusBar, ZevGetZEVStatus,
    // Machine
    MacGetCommandList, MacGetActualTemperature, MacGetDesiredTemperature, MacSetDesiredTemperature,
    MacGetActualRotorSpeed, MacGetDesiredRotorSpeed, MacSetDesiredRotorSpeed, MacGetVacuumStatus,
    MacGetMachineStatus, MacGetOmegaSquared, MacGetRunTime, MacGetRunTimeString, MacIsTemperatureStable,
    MacIsStableState, MacIsRotorSpinning, MacIsRotorStopping, MacIsMachineStarted, MacIsXLAConnected,
    // Experiment
    ExpGetCommandList, ExpShowSetup, ExpGetSetupName, ExpGetSetupID, ExpShowMethod, ExpGetMethodName,
    ExpGetExperimentID, ExpGetExperimentName, ExpStartResume, ExpStopPause, ExpGetLogin, ExpSetLogin,
    ExpGetNumberOfSteps, ExpGetStepNumber, ExpGetMethodRpm, ExpGetMethodRpmStep, ExpGetMethodTemp,
    ExpGetMethodTempStep, ExpGetMethodDelay, ExpGetMethodDelayStep, ExpGetMethodInterval,
    ExpGetMethodIntervalStep, ExpGetMethodRepeats, ExpGetMethodRepeatsStep, ExpGetDataPath,
    ExpAddExperimentalNote, ExpIsExperimentStarted, ExpIsProtocolStarted, ExpIsExperimentPaused,
    ExpIsExperimentDone, ExpGetMethodID,
    // Optics
    OptGetCommandList, OptGetAvailableOptics
};

struct TCommandName
{
    const char *Name;
    TCommand Command;
};

// Each target's commands in the order of its command list.
const TCommandName ZEVNames[] = {
    {"Get Command List", ZevGetCommandList}, {"Get Systems", ZevGetSystems},
    {"Get ZEV Version", ZevGetZEVVersion}, {"Get DB Version", ZevGetDBVersion},
    {"Get Operating Mode", ZevGetOperatingMode}, {"Get Connection List", ZevGetConnectionList},
    {"Write Status Bar", ZevWriteStatusBar}, {"Get ZEV Status", ZevGetZEVStatus}};

const TCommandName MachineNames[] = {
    {"Get Command List", MacGetCommandList}, {"Get Actual Temperature", MacGetActualTemperature},
    {"Get Desired Temperature", MacGetDesiredTemperature}, {"Set Desired Temperature", MacSetDesiredTemperature},
    {"Get Actual Rotor Speed", MacGetActualRotorSpeed}, {"Get Desired Rotor Speed", MacGetDesiredRotorSpeed},
    {"Set Desired Rotor Speed", MacSetDesiredRotorSpeed}, {"Get Vacuum Status", MacGetVacuumStatus},
    {"Get Machine Status", MacGetMachineStatus}, {"Get Omega Squared", MacGetOmegaSquared},
    {"Get Run Time", MacGetRunTime}, {"Get Run Time String", MacGetRunTimeString},
    {"Is Temperature Stable", MacIsTemperatureStable}, {"Is Stable State", MacIsStableState},
    {"Is Rotor Spinning", MacIsRotorSpinning}, {"Is Rotor Stopping", MacIsRotorStopping},
    {"Is Machine Started", MacIsMachineStarted}, {"Is XLA Connected", MacIsXLAConnected}};

const TCommandName ExperimentNames[] = {
    {"Get Command List", ExpGetCommandList}, {"Show Setup", ExpShowSetup}, {"Get Setup Name", ExpGetSetupName},
    {"Get Setup ID", ExpGetSetupID}, {"Show Method", ExpShowMethod}, {"Get Method Name", ExpGetMethodName},
    {"Get Experiment ID", ExpGetExperimentID}, {"Get Experiment Name", ExpGetExperimentName},
    {"Start/Resume", ExpStartResume}, {"Stop/Pause", ExpStopPause}, {"Get Login", ExpGetLogin},
    {"Set Login", ExpSetLogin}, {"Get Number Of Steps", ExpGetNumberOfSteps}, {"Get Step Number", ExpGetStepNumber},
    {"Get Method Rpm", ExpGetMethodRpm}, {"Get Method Rpm Step", ExpGetMethodRpmStep},
    {"Get Method Temp", ExpGetMethodTemp}, {"Get Method Temp Step", ExpGetMethodTempStep},
    {"Get Method Delay", ExpGetMethodDelay}, {"Get Method Delay Step", ExpGetMethodDelayStep},
    {"Get Method Interval", ExpGetMethodInterval}, {"Get Method Interval Step", ExpGetMethodIntervalStep},
    {"Get Method Repeats", ExpGetMethodRepeats}, {"Get Method Repeats Step", ExpGetMethodRepeatsStep},
    {"Get Data Path", ExpGetDataPath}, {"Add Experimental Note", ExpAddExperimentalNote},
    {"Is Experiment Started", ExpIsExperimentStarted}, {"Is Protocol Started", ExpIsProtocolStarted},
    {"Is Experiment Paused", ExpIsExperimentPaused}, {"Is Experiment Done", ExpIsExperimentDone}};

const TCommandName OpticsNames[] = {{"Get Command List", OptGetCommandList},
                                    {"Get Available Optics", OptGetAvailableOptics}};

template <size_t N>
QStringList NameList(const TCommandName (&names)[N])
{
    QStringList list;
    for (const TCommandName &n : names)
        list << QString::fromLatin1(n.Name);
    return list;
}

template <size_t N>
QHash<QByteArray, TCommand> NameTable(const TCommandName (&names)[N])
{
    QHash<QByteArray, TCommand> table;
    for (const TCommandName &n : names)
        table.insert(QByteArray(n.Name), n.Command);
    return table;
}

const QHash<QByteArray, TCommand> &ZEVTable()
{
    static const QHash<QByteArray, TCommand> table = NameTable(ZEVNames);
    return table;
}

const QHash<QByteArray, TCommand> &MachineTable()
{
    static const QHash<QByteArray, TCommand> table = NameTable(MachineNames);
    return table;
}

const QHash<QByteArray, TCommand> &ExperimentTable()
{
    static const QHash<QByteArray, TCommand> table = [] {
        QHash<QByteArray, TCommand> t = NameTable(ExperimentNames);
        // Answered although the command list does not name it.
        t.insert(QByteArray("Get Method ID"), ExpGetMethodID);
        return t;
    }();
    return table;
}

const QHash<QByteArray, TCommand> &OpticsTable()
{
    static const QHash<QByteArray, TCommand> table = NameTable(OpticsNames);
    return table;
}

bool Lookup(const QHash<QByteArray, TCommand> &table, const QByteArray &command, TCommand &found)
{
    const auto it = table.constFind(command);
    if (it == table.constEnd())
        return false;
    found = it.value();
    return true;
}

// A request that does something rather than only read: the presses, the
// status line's text and a note.
bool Acts(const TRemoteMessage &message)
{
    TCommand command;
    if (message.Target == ZEVTarget.toLatin1())
        return Lookup(ZEVTable(), message.Command, command) && command == ZevWriteStatusBar;
    if (message.Target == MachineTarget.toLatin1())
        return Lookup(MachineTable(), message.Command, command)
               && (command == MacSetDesiredTemperature || command == MacSetDesiredRotorSpeed);
    if (message.Target == ExperimentTarget.toLatin1()) {
        if (!Lookup(ExperimentTable(), message.Command, command))
            return false;
        switch (command) {
        case ExpShowSetup:
        case ExpShowMethod:
        case ExpStartResume:
        case ExpStopPause:
        case ExpSetLogin:
        case ExpAddExperimentalNote:
            return true;
        default:
            return false;
        }
    }
    return false;
}

QByteArray Number(qint64 value)
{
    return QByteArray::number(value);
}

QByteArray Text(const QString &value)
{
    return value.toUtf8();
}

// A step index from a client: the argument as a whole number, 0 when it is none.
int StepIndex(const QByteArray &argument)
{
    bool ok = false;
    const int index = argument.toInt(&ok);
    return ok ? index : 0;
}

// At least seven digits, to the nearest whole second.
QByteArray SevenDigits(double seconds)
{
    const qint64 n = qRound64(seconds);
    const QByteArray digits = QByteArray::number(n < 0 ? -n : n).rightJustified(7, '0');
    return n < 0 ? "-" + digits : digits;
}

}

void TSimpleZEVSocket::RegisterCommands()
{
    TargetList = QStringList{ZEVTarget, MachineTarget, ExperimentTarget, OpticsTarget};
    ZEVCommands = NameList(ZEVNames);
    MachineCommands = NameList(MachineNames);
    ExperimentCommands = NameList(ExperimentNames);
    OpticsCommands = NameList(OpticsNames);
}

void TSimpleZEVSocket::Dispatch(QIODevice *socket, const std::vector<TRemoteMessage> &batch)
{
    static const QByteArray zev = ZEVTarget.toLatin1();
    static const QByteArray machine = MachineTarget.toLatin1();
    static const QByteArray experiment = ExperimentTarget.toLatin1();
    static const QByteArray optics = OpticsTarget.toLatin1();
    for (const TRemoteMessage &message : batch) {
        // A press may have run dialogs during which this connection went away.
        if (FindConnection(socket) < 0)
            return;
        // During a fixed wait of the program reads are answered at once; what
        // acts waits for the wait's end, as the operator's input does.
        if (Acts(message)) {
            const QPointer<QIODevice> from(socket);
            if (TLiveWait::RunAfterWait(this, [this, from, message] {
                    if (from)
                        Dispatch(from, {message});
                }))
                continue;
        }
        if (message.Target == zev)
            HandleZEV(socket, message);
        else if (message.Target == machine)
            HandleMachine(socket, message);
        else if (message.Target == experiment)
            HandleExperiment(socket, message);
        else if (message.Target == optics)
            HandleOptics(socket, message);
    }
}

void TSimpleZEVSocket::SendBool(QIODevice *socket, const TRemoteMessage &message, bool value)
{
    SendReply(socket, message.Target, message.Command, value ? TrueText : FalseText);
}

void TSimpleZEVSocket::SendList(QIODevice *socket, const QString &target, const QStringList &entries)
{
    const int index = FindConnection(socket);
    if (index < 0)
        return;
    for (const QString &entry : entries)
        SendTo(QStringLiteral("<%1, %2>").arg(target, entry), index);
}

void TSimpleZEVSocket::SendCommandList(QIODevice *socket, const QString &target)
{
    if (target == ZEVTarget)
        SendList(socket, target, ZEVCommands);
    else if (target == MachineTarget)
        SendList(socket, target, MachineCommands);
    else if (target == ExperimentTarget)
        SendList(socket, target, ExperimentCommands);
    else if (target == OpticsTarget)
        SendList(socket, target, OpticsCommands);
}

void TSimpleZEVSocket::SendSystems(QIODevice *socket, const QString &target)
{
    SendList(socket, target, TargetList);
}

void TSimpleZEVSocket::SendConnectionList(QIODevice *socket, const QString &target)
{
    QStringList names;
    for (const TConnection &connection : FConnections)
        names << connection.Name;
    SendList(socket, target, names);
}

// --- Press commands ---

void TSimpleZEVSocket::Press(QIODevice *socket, const TRemoteMessage &message, TRemoteControls::TControl control)
{
    const int index = FindConnection(socket);
    if (index < 0)
        return;
    const int access = FConnections[size_t(index)].AccessID;
    const bool enabled = FControls && !FPressing && FControls->IsControlEnabled(control, access);
    SendBool(socket, message, enabled);
    if (!enabled)
        return;
    // The answer goes out before the handler opens its dialogs.
    if (auto *tcp = qobject_cast<QTcpSocket *>(socket))
        tcp->flush();
    FPressing = true;
    FControls->PressControl(control, this);
    FPressing = false;
}

// --- Target handlers ---

void TSimpleZEVSocket::HandleZEV(QIODevice *socket, const TRemoteMessage &message)
{
    TCommand command;
    if (!Lookup(ZEVTable(), message.Command, command))
        return;
    switch (command) {
    case ZevGetCommandList:
        SendCommandList(socket, ZEVTarget);
        break;
    case ZevGetSystems:
        SendSystems(socket, ZEVTarget);
        break;
    case ZevGetZEVVersion:
        SendReply(socket, message.Target, message.Command, Utility::GetProductVersion().toUtf8());
        break;
    case ZevGetDBVersion: {
        QString version;
        if (XLMTables && XLMTables->Connected()) {
            if (XLMTables->LocateTableEntry(XLMTables->Versions, QStringLiteral("VersionID"), 10))
                version = XLMTables->Versions->FieldByName(DBField::Versions::Version).AsString();
            XLMTables->ClearTableFilter(XLMTables->Versions);
        }
        SendReply(socket, message.Target, message.Command, version.toUtf8());
        break;
    }
    case ZevGetOperatingMode:
        // "Tesk" is what clients have always been answered outside testing mode.
        SendReply(socket, message.Target, message.Command,
                  QByteArray(Options && Options->Testing ? "Testing" : "Tesk"));
        break;
    case ZevGetConnectionList:
        SendConnectionList(socket, ZEVTarget);
        break;
    case ZevWriteStatusBar:
        if (XLStatusBar)
            XLStatusBar->SetText(TRemoteFraming::CleanText(QString::fromUtf8(message.Argument), MaxStatusText));
        break;
    case ZevGetZEVStatus: {
        const QString banner = FControls ? FControls->RunBannerText() : QString();
        SendReply(socket, message.Target, message.Command, banner.isEmpty() ? QByteArray(" ") : banner.toUtf8());
        break;
    }
    default:
        break;
    }
}

void TSimpleZEVSocket::HandleMachine(QIODevice *socket, const TRemoteMessage &message)
{
    TCommand command;
    if (!Lookup(MachineTable(), message.Command, command))
        return;
    const auto reply = [&](const QByteArray &value) { SendReply(socket, message.Target, message.Command, value); };
    switch (command) {
    case MacGetCommandList:
        SendCommandList(socket, MachineTarget);
        return;
    case MacSetDesiredTemperature:
        Press(socket, message, TRemoteControls::TBtn);
        return;
    case MacSetDesiredRotorSpeed:
        Press(socket, message, TRemoteControls::RpmBtn);
        return;
    case MacIsStableState: {
        bool ok = false;
        const int rpm = message.Argument.toInt(&ok);
        if (!ok || rpm == -1)
            return;
        SendBool(socket, message, FControls && FControls->IsAtSpeed(rpm));
        return;
    }
    default:
        break;
    }

    // The rest read the drive model, which exists once the start-up has made it.
    if (!Machine)
        return;
    switch (command) {
    case MacGetActualTemperature:
        reply(Text(Machine->GetActualTemperatureText()));
        break;
    case MacGetDesiredTemperature:
        reply(Text(Machine->RequestedTemperature));
        break;
    case MacGetActualRotorSpeed:
        reply(Text(Machine->Actual->GetSpeed()));
        break;
    case MacGetDesiredRotorSpeed:
        reply(Text(Machine->RequestedSpeed));
        break;
    case MacGetVacuumStatus:
        reply(Text(Machine->VacuumText));
        break;
    case MacGetMachineStatus:
        reply(Text(Machine->StateText()));
        break;
    case MacGetOmegaSquared:
        reply(Text(Machine->Actual->FormatOmega2T()));
        break;
    case MacGetRunTime:
        reply(SevenDigits(double(Utility::GetSeconds()) - Machine->SpeedRequestTime));
        break;
    case MacGetRunTimeString:
        reply(Text(Machine->Actual->FormatRunTime()));
        break;
    case MacIsTemperatureStable:
        // The run's tolerance test on the last reading: asking records nothing.
        SendBool(socket, message, Machine->TemperatureSystem->InSpec(Experiment && Experiment->ProtocolStarted));
        break;
    case MacIsRotorSpinning:
        SendBool(socket, message, Machine->bRotorSpinning);
        break;
    case MacIsRotorStopping:
        SendBool(socket, message, Machine->bStopping);
        break;
    case MacIsMachineStarted:
        SendBool(socket, message, Machine->bMachineStarted);
        break;
    case MacIsXLAConnected:
        // A link fallen silent is not connected, whatever was received before.
        SendBool(socket, message, Machine->Connected());
        break;
    default:
        break;
    }
}

void TSimpleZEVSocket::HandleExperiment(QIODevice *socket, const TRemoteMessage &message)
{
    TCommand command;
    if (!Lookup(ExperimentTable(), message.Command, command))
        return;
    const auto reply = [&](const QByteArray &value) { SendReply(socket, message.Target, message.Command, value); };
    // The step-indexed reads: no answer for a negative index.
    const auto stepReply = [&](int (TSteps::*get)(int32_t) const) {
        const int index = StepIndex(message.Argument);
        if (Steps && index >= 0)
            reply(Number((Steps->*get)(index)));
    };
    switch (command) {
    case ExpGetCommandList:
        SendCommandList(socket, ExperimentTarget);
        break;
    case ExpShowSetup:
        Press(socket, message, TRemoteControls::RtrBtn);
        break;
    case ExpShowMethod:
        Press(socket, message, TRemoteControls::MetBtn);
        break;
    case ExpStartResume:
        Press(socket, message, TRemoteControls::StartBtn);
        break;
    case ExpStopPause:
        Press(socket, message, TRemoteControls::StopBtn);
        break;
    case ExpSetLogin:
        Press(socket, message, TRemoteControls::Login1);
        break;
    case ExpGetSetupName:
        if (TheRotorData)
            reply(Text(TheRotorData->Description));
        break;
    case ExpGetSetupID:
        if (TheRotorData)
            reply(Number(TheRotorData->GetSetupID()));
        break;
    case ExpGetMethodName:
        if (XLMethod)
            reply(Text(XLMethod->MethodName));
        break;
    case ExpGetMethodID:
        if (XLMethod)
            reply(Number(XLMethod->MethodID));
        break;
    case ExpGetExperimentID:
        if (Experiment)
            reply(Number(Experiment->GetExperimentID()));
        break;
    case ExpGetExperimentName:
        if (Experiment)
            reply(Text(Experiment->GetName()));
        break;
    case ExpGetLogin:
        if (Experiment && XLUser)
            reply(Text(XLUser->GetUserName(Experiment->GetUserID())));
        break;
    case ExpGetNumberOfSteps:
        if (Steps)
            reply(Number(Steps->Count));
        break;
    case ExpGetStepNumber:
        if (Steps)
            reply(Number(Steps->Current));
        break;
    case ExpGetMethodRpm:
        // Unlike the "... Step" reads, any index is answered here.
        if (Steps)
            reply(Number(message.Argument.isEmpty() ? Steps->CurrentRotorSpeed()
                                                    : Steps->GetRotorSpeed(StepIndex(message.Argument))));
        break;
    case ExpGetMethodRpmStep:
        stepReply(&TSteps::GetRotorSpeed);
        break;
    case ExpGetMethodTemp:
        if (Steps)
            reply(Number(Steps->CurrentTemperature()));
        break;
    case ExpGetMethodTempStep:
        stepReply(&TSteps::GetTemperature);
        break;
    case ExpGetMethodDelay:
        if (Steps)
            reply(Number(Steps->CurrentDelay()));
        break;
    case ExpGetMethodDelayStep:
        stepReply(&TSteps::GetDelay);
        break;
    case ExpGetMethodInterval:
        if (Steps)
            reply(Number(Steps->CurrentInterval()));
        break;
    case ExpGetMethodIntervalStep:
        stepReply(&TSteps::GetInterval);
        break;
    case ExpGetMethodRepeats:
        if (Steps)
            reply(Number(Steps->CurrentRepetitions()));
        break;
    case ExpGetMethodRepeatsStep:
        stepReply(&TSteps::GetRepetitions);
        break;
    case ExpGetDataPath:
        if (Experiment)
            reply(Text(Experiment->GetDataPath()));
        break;
    case ExpAddExperimentalNote: {
        const int index = FindConnection(socket);
        if (!Notes || index < 0)
            break;
        const QString note = QStringLiteral("Added by ") + FConnections[size_t(index)].Name + QStringLiteral(": ")
                             + QString::fromUtf8(message.Argument);
        Notes->AddNote(TRemoteFraming::CleanText(note, MaxNoteText), TNotes::GeneralNote);
        Notes->WriteDB();
        break;
    }
    case ExpIsExperimentStarted:
        if (Experiment)
            SendBool(socket, message, Experiment->ExperimentStarted);
        break;
    case ExpIsProtocolStarted:
        if (Experiment)
            SendBool(socket, message, Experiment->ProtocolStarted);
        break;
    case ExpIsExperimentPaused:
        if (Experiment)
            SendBool(socket, message, Experiment->ExperimentPaused);
        break;
    case ExpIsExperimentDone:
        if (Experiment)
            SendBool(socket, message, Experiment->ExperimentDone);
        break;
    default:
        break;
    }
}

void TSimpleZEVSocket::HandleOptics(QIODevice *socket, const TRemoteMessage &message)
{
    TCommand command;
    if (!Lookup(OpticsTable(), message.Command, command))
        return;
    // "Get Available Optics" has no action and no reply.
    if (command == OptGetCommandList)
        SendCommandList(socket, OpticsTarget);
}

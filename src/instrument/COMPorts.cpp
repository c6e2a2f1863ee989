/*
 * Moves the two port names between the settings table and the Machine and SteppingMotors objects,
 * and opens and closes both links. OpenAll reads the table first, so that the devices have their
 * names before they are opened. A link that does not open falls back to ShowCommSettings, whose
 * window calls back into the same open, close and change methods. Either device can be missing, so
 * the pointers are checked before use.
 */
#include "instrument/COMPorts.h"

#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/Prompt.h"
#include "core/XLStatusBar.h"
#include "instrument/CommSet.h"
#include "instrument/Machine.h"
#include "instrument/Steppingmotors.h"

TCOMPorts *COMPorts = nullptr;

TCOMPorts::TCOMPorts(QObject *parent) : QObject(parent) {}

void TCOMPorts::SetStatusLine(TXLStatusBar *line)
{
    FStatusLine = line;
}

void TCOMPorts::ShowStatus(const QString &text)
{
    if (FStatusLine)
        FStatusLine->SetText(text);
}

TCOMPorts::~TCOMPorts()
{
    CloseAll();
    if (::COMPorts == this)
        ::COMPorts = nullptr;
}

void TCOMPorts::ReadPorts()
{
    TXLTable *table = XLMTables ? XLMTables->COMPorts : nullptr;
    if (!table)
        return;
    if (XLMTables->SetTableFilter(table, QString()) && !table->IsEmpty()) {
        if (Machine)
            Machine->PortName = table->FieldByName(DBField::COMPorts::CentrifugeCOM).AsString();
        if (SteppingMotors)
            SteppingMotors->PortName = table->FieldByName(DBField::COMPorts::StepperCOM).AsString();
    }
    XLMTables->ClearTableFilter(table);
}

void TCOMPorts::WritePorts()
{
    TXLTable *table = XLMTables ? XLMTables->COMPorts : nullptr;
    if (!table)
        return;
    if (XLMTables->SetTableFilter(table, QString()) && table->Edit()) {
        table->FieldByName(DBField::COMPorts::CentrifugeCOM).SetAsString(GetCentrifugePortName());
        table->FieldByName(DBField::COMPorts::StepperCOM).SetAsString(GetStepperPortName());
        table->Post();
    }
    XLMTables->ClearTableFilter(table);
}

bool TCOMPorts::OpenCentrifuge()
{
    if (Machine && Machine->OpenPort())
        return true;
    return ShowCommSettings();
}

bool TCOMPorts::InitializeSteppers()
{
    ShowStatus(QStringLiteral("Initialize the stepping motors- takes 6 seconds"));
    bool ok = SteppingMotors && SteppingMotors->Initialize();
    if (!ok)
        ok = ShowCommSettings();
    ShowStatus(QStringLiteral(" "));
    return ok;
}

bool TCOMPorts::OpenAll()
{
    ReadPorts();
    // Both results are taken before they are combined: joined as calls in one && expression, a
    // drive that fails would leave the steppers uninitialised.
    const bool drive = OpenCentrifuge();
    const bool steppers = InitializeSteppers();
    return drive && steppers;
}

void TCOMPorts::CloseAll()
{
    WritePorts();
    CloseCentrifugePort();
    CloseStepperPort();
}

void TCOMPorts::CloseCentrifugePort()
{
    if (Machine)
        Machine->Close();
}

void TCOMPorts::CloseStepperPort()
{
    if (SteppingMotors)
        SteppingMotors->Close();
}

void TCOMPorts::ChangeCentrifugePort(const QString &name)
{
    if (!Machine)
        return;
    // The link is closed while PortName still holds the old name. Nothing here opens it again;
    // that is left to the caller.
    if (Machine->IsOpen)
        Machine->Close();
    Machine->PortName = name;
    WritePorts();
}

void TCOMPorts::ChangeStepperPort(const QString &name)
{
    if (!SteppingMotors)
        return;
    if (SteppingMotors->IsOpen)
        SteppingMotors->Close();
    SteppingMotors->PortName = name;
    WritePorts();
}

QString TCOMPorts::GetCentrifugePortName() const
{
    return Machine ? Machine->PortName : QString();
}

QString TCOMPorts::GetStepperPortName() const
{
    return SteppingMotors ? SteppingMotors->PortName : QString();
}

bool TCOMPorts::ShowCommSettings()
{
    // The window's own Open buttons can fail and lead back here while it is up. It is then only
    // raised and true returned, so no second window is stacked on it.
    if (CommSet) {
        CommSet->raise();
        CommSet->activateWindow();
        return true;
    }
    auto *window = new TCommSet(this);
    CommSet = window;
    TPrompt::Current().Exec(window);
    // OKFlag has to be read before the window goes. The delete also clears the QPointer CommSet,
    // so the next call makes a new window.
    const bool ok = window->OKFlag;
    delete window;
    return ok;
}

/*
 * Ties two emulated devices to two pseudo-terminals and turns text control lines into fault
 * switches or unasked drive frames. Bytes read from a terminal go to its device, and whatever the
 * device outputs goes back to the same terminal, all through signals connected in the constructor.
 * The terminals themselves exist only once Create has succeeded.
 */
#include "InstrumentEmulator.h"

#include <QStringList>

TInstrumentEmulator::TInstrumentEmulator(int stepperUnits, QObject *parent)
    : QObject(parent), Steppers(stepperUnits)
{
    connect(&DrivePty, &TPtyLink::Received, &Drive, &TDriveEmulator::Receive);
    connect(&Drive, &TDriveEmulator::Output, &DrivePty, &TPtyLink::Write);
    connect(&StepperPty, &TPtyLink::Received, &Steppers, &TStepperEmulator::Receive);
    connect(&Steppers, &TStepperEmulator::Output, &StepperPty, &TPtyLink::Write);
}

bool TInstrumentEmulator::Create()
{
    return DrivePty.Create() && StepperPty.Create();
}

QString TInstrumentEmulator::ErrorText() const
{
    // Create stops at the first terminal that fails, so a drive error means the stepper terminal
    // was not tried.
    return DrivePty.ErrorText().isEmpty() ? StepperPty.ErrorText() : DrivePty.ErrorText();
}

bool TInstrumentEmulator::Control(const QString &line)
{
    const QStringList w = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (w.size() >= 3 && w[0] == QLatin1String("drive") && w[1] == QLatin1String("send")) {
        // Everything after the second word is the frame body, rejoined with single spaces: "drive
        // send E07" sends the body E07.
        Drive.SendUnsolicited(w.mid(2).join(QLatin1Char(' ')).toLatin1());
        return true;
    }
    // A fault line has exactly four words, as in "stepper fault stray off"; anything else is
    // refused before a flag changes.
    if (w.size() != 4 || w[1] != QLatin1String("fault") || (w[3] != QLatin1String("on") && w[3] != QLatin1String("off")))
        return false;
    const bool on = w[3] == QLatin1String("on");
    const QString &name = w[2];
    if (w[0] == QLatin1String("drive")) {
        TDriveEmulator::Faults &f = Drive.Fault;
        if (name == QLatin1String("badsum")) f.BadChecksum = on;
        else if (name == QLatin1String("short")) f.ShortFrame = on;
        else if (name == QLatin1String("stray")) f.Stray = on;
        else if (name == QLatin1String("split")) f.Split = on;
        else if (name == QLatin1String("join")) f.Join = on;
        else if (name == QLatin1String("silent")) f.Silent = on;
        else return false;
        return true;
    }
    if (w[0] == QLatin1String("stepper")) {
        TStepperEmulator::Faults &f = Steppers.Fault;
        if (name == QLatin1String("split")) f.Split = on;
        else if (name == QLatin1String("stray")) f.Stray = on;
        else if (name == QLatin1String("silent")) f.Silent = on;
        else if (name == QLatin1String("error")) f.Error = on;
        else return false;
        return true;
    }
    return false;
}

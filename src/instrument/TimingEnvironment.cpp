/*
 * Chooses which environment the timing code works with and implements the base one, which answers
 * from its own plain members. Callers fetch it through Current() at each use, so an Install takes
 * effect from the next call.
 */
#include "instrument/TimingEnvironment.h"

#include "core/ErrorLog.h"
#include "instrument/MachineTimingEnvironment.h"

namespace {
TTimingEnvironment *Installed = nullptr;
}

TTimingEnvironment &TTimingEnvironment::Current()
{
    if (Installed)
        return *Installed;
    if (ProgramEnvironment)
        return ProgramEnvironment();
    // Created on the first call that gets this far, then kept until the program ends.
    static TMachineTimingEnvironment machine;
    return machine;
}

void TTimingEnvironment::Install(TTimingEnvironment *environment)
{
    Installed = environment;
}

void TTimingEnvironment::StoreBoardScan(bool testing, int adBoard, bool hasAD, int ctrBoard, bool hasCTR)
{
    Settings.Testing = testing;
    Settings.ADBoard = adBoard;
    Settings.HasADBoard = hasAD;
    Settings.CTRBoard = ctrBoard;
    Settings.HasCTRBoard = hasCTR;
}

bool TTimingEnvironment::ReadIntensityRange(int &range)
{
    if (IntensityRangeFails)
        return false;
    // Written on success only; after a failure the caller's variable is as it was.
    range = IntensityRange;
    return true;
}

// 1249 is kept as 1200 and 1250 as 1300.
void TTimingEnvironment::SetDriveActualRpm(int rpm)
{
    // Nearest 100, halves up; the drive values hold no negative speed.
    ActualRpm = rpm <= 0 ? 0 : (rpm + 50) / 100 * 100;
}

double TTimingEnvironment::AcquisitionAngle(int cell, int channel)
{
    // An unknown cell or channel reads as angle zero.
    if (cell < 0 || cell >= Cells.size() || channel < 0 || channel >= Cells[cell].Channels.size())
        return 0.0;
    return Cells[cell].Channels[channel].AcquisitionAngle;
}

void TTimingEnvironment::Notice(const QString &caption, const QString &text)
{
    Notices.append(caption + QStringLiteral(": ") + text);
}

void TTimingEnvironment::AddError(const QString &text)
{
    Errors.append(text);
    ::AddError(text);
}


/*
 * Prepares a radial sweep over one channel and collects its points. SetUp comes first: it copies
 * the rotor's channel, sets the range on the axis and arms the scan. The overrides then size the
 * copy's buffers at the start, acquire into the copy at each position and flag a position failure.
 */
#include "acquisition/Channelscanner.h"

#include "acquisition/PointAcquisition.h"

#include "core/Definitions.h"
#include "core/SystemNumbers.h"
#include "instrument/Rotortiming.h"
#include "instrument/Stepper.h"
#include "setup/Celldata.h"
#include "setup/Channeldata.h"
#include "setup/Rotordata.h"

TChannelScanner::TChannelScanner(QObject *owner)
    : TScanner(owner), ChannelCopy(new ChannelData(this)), OpticalSystem(TSystem::Fluorescence)
{
    if (Definitions) {
        const int n = Definitions->GetSystemInt(QStringLiteral("Fluorescence"));
        if (n >= 0)
            OpticalSystem = n;
    }
}

TChannelScanner::~TChannelScanner() = default;

bool TChannelScanner::SetUp(int cell, int channel, int opticalSystem, Stepper *axis)
{
    // The refusals come before the first assignment, so a false return leaves the previous binding
    // whole.
    if (cell < 0 || channel < 0 || !axis)
        return false;
    CellData *source = TheRotorData ? TheRotorData->GetCell(cell) : nullptr;
    ChannelData *from = source ? source->GetChannel(channel) : nullptr;
    if (!from)
        return false;
    UnitNumber = axis->GetUnitNumber();
    OpticalSystem = opticalSystem;
    CellIndex = cell;
    ChannelIndex = channel;

    // The old copy is deleted only once the new one is filled; a pointer taken from GetChannel
    // earlier is dead after this.
    auto *copy = new ChannelData(this);
    source->CopyChannel(from, copy);
    delete ChannelCopy;
    ChannelCopy = copy;
    const int focusId = Definitions ? Definitions->GetSystemInt(QStringLiteral("FloFocus")) : -1;
    if (focusId >= 0 && axis->GetID() == focusId)
        ChannelCopy->SetFocusScan(true);
    // A zero step could not advance the sweep, so the axis gets 10 before its step size is read
    // for the range.
    if (axis->GetStepSize() == 0)
        axis->SetStepSize(10);
    // The range is set on the axis first, so that the positions are the axis's.
    ScanStepper = axis;
    SetRange(ChannelCopy->GetBottom(), ChannelCopy->GetTop(), axis->GetStepSize());
    ChannelCopy->SizeBuffers(axis->GetID());
    bArmed = true;
    SetStepper(axis);
    return true;
}

void TChannelScanner::AcquireAtPosition()
{
    PointAcquisition::AcquirePoint(*ChannelCopy, GetPosition(), TheRotorTiming);
}

void TChannelScanner::OnStartReached()
{
    ChannelCopy->SizeBuffers(ScanStepper ? ScanStepper->GetID() : -1);
}

void TChannelScanner::OnPositionFailure()
{
    bPositionFailure = true;
}

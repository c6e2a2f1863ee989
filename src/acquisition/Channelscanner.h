#pragma once
#include "acquisition/Scanner.h"

#include <cstdint>

class ChannelData;

// A radial scanner bound to one channel of one rotor cell: it sweeps the
// channel's radial range on a given axis and collects the channel's points in
// a private copy of the channel, so that a set-up or focus scan never touches
// the points a run collects.
class TChannelScanner : public TScanner
{
    Q_OBJECT
public:
    explicit TChannelScanner(QObject *owner = nullptr);
    ~TChannelScanner() override;

    // Binds the scanner to channel `channel` of rotor cell `cell` (0-based),
    // to sweep from the channel's bottom to its top on `axis` in the axis's
    // step. False, keeping the previous channel, for a negative index, an
    // unknown cell or channel, or no axis.
    bool SetUp(int cell, int channel, int opticalSystem, Stepper *axis);

    ChannelData *GetChannel() const { return ChannelCopy; }
    int GetCellIndex() const { return CellIndex; }
    int GetChannelIndex() const { return ChannelIndex; }
    int GetOpticalSystem() const { return OpticalSystem; }

    ChannelData *ChannelCopy = nullptr; // owned
    int32_t CellIndex = 0;
    int32_t ChannelIndex = 0;
    int32_t OpticalSystem;

protected:
    void AcquireAtPosition() override;
    void OnStartReached() override;
    void OnPositionFailure() override;
};

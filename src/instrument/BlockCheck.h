#pragma once
#include <QString>

// Whether a board block can be what the board was asked for. A driver that
// loses samples without an error (its DMA ring overrun) hands over a block
// with holes: the pulses around a hole lie too close, the block holds more
// revolutions than its samples take at the drive's speed, and the scan took
// longer than its samples. Such a block would give a wrong speed. The pulses
// are judged only in a block sized for the speed it holds (a block sized for
// a much slower rotor holds a search that is no measure of holes; the next
// block is sized for the speed it found).
class TBlockCheck
{
public:
    struct TBlock
    {
        int SamplesPerChannel = 0;
        int Rate = 0;            // samples a second per channel, as the board ran
        double ScanSeconds = 0;  // the time the scan took
        int DriveRpm = 0;        // the drive's own speed; 0 when it gives none
        int Revolutions = 0;     // the revolutions the block was sized for
        const int *Pulses = nullptr;
        int PulseCount = 0;
    };
    // Below this the drive's speed says too little of the rotor's.
    static constexpr int LeastDriveRpm = 1000;

    // Empty when the block is plausible; else what is wrong with it.
    static QString Implausible(const TBlock &block);
};

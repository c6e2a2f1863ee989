#pragma once
#include <QString>
#include <cstdint>

// The fastest the current rotor set-up may turn: the rotor's top speed, and
// the rating of each cell type in its holes (a cell type rated 0 has no
// rating). The method editor, the speed dialog, the check of a method at
// Start and the remote speed request all ask this one place.
struct TSpeedLimit {
    int32_t Rpm = 0; // 0 when no rotor with a known top speed is set up
    // What sets it: "the rotor's top speed of 50000 rpm" or "the rating of
    // cell type "Velocity" (hole 2), 44000 rpm".
    QString Reason;

    static TSpeedLimit Current();
    // The cells' ratings alone (steps above the rotor's own top speed are
    // skipped as the method runs, not refused); Rpm 0 when no cell has one.
    static TSpeedLimit OfCells();
    // Why rpm can't be run ("45000 rpm is above the rating of ..."); empty
    // when it can.
    QString Refusal(int32_t rpm) const;
};

#pragma once

// The ways a run ends.
enum class TRunEnd {
    Complete,     // its last step done
    Stopped,      // the operator stopped the method
    DriveStopped, // the operator stopped the drive
    Aborted,      // it could not go on (a drift, a failed pass, the drive shut down)
};

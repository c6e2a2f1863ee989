#pragma once
#include <QList>

// The fluorescence detector as a window found it: photomultiplier voltage and
// on/off state and the amplifier's gain. A window that changes the detector
// by hand puts it back when it closes, so that the photomultiplier is never
// left on or at another voltage than the run expects. In testing mode the
// simulator's cells go back to the cells' own settings.
class TDetectorRestore
{
public:
    // Takes the detector's present state.
    TDetectorRestore();

    void Restore() const;

    bool Valid = false; // a fluorescence detector was there
    double Volts = 0;   // photomultiplier control voltage
    bool On = false;
    int GainCode = 1;
};

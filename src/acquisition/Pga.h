#pragma once
#include <QObject>

class ADSetting;

// The programmable-gain amplifier behind the photomultiplier: two digital
// output bits select the gain 1, 2, 4 or 8.
class TPGA : public QObject
{
    Q_OBJECT
public:
    // A negative board means the amplifier has no bits mapped: nothing is written.
    TPGA(QObject *owner, int board, int port, int lowBit, int highBit);

    void SetGain(int code);
    void ApplySetting(const ADSetting &item);
    // The bit values before the first gain setting (the hardware map's defaults).
    void SetBitValues(int low, int high);

    int GetBoard() const { return FBoard; }
    int GetPort() const { return FPort; }
    int GetLowBit() const { return FLowBit; }
    int GetHighBit() const { return FHighBit; }
    int LowValue() const { return FLowValue; }
    int HighValue() const { return FHighValue; }

private:
    int FBoard;
    int FPort;
    int FLowBit;
    int FHighBit;
    int FLowValue = 0;
    int FHighValue = 0;
};

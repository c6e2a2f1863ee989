#pragma once
#include <QObject>
#include <cstdint>

class ADSetting;

// The photomultiplier: its high voltage follows an analog control voltage
// (0 to 0.91 V) from one D/A channel. It is driven only while the optics
// vacuum is good, unless the optical systems' manual override is set.
class TPMT : public QObject
{
    Q_OBJECT
public:
    // The D/A code that switches the high voltage off.
    static constexpr uint16_t OffCode = 2048;
    static constexpr float MaxVolts = 0.91f;

    // A negative D/A channel means no output.
    TPMT(QObject *owner, int board, int inputChannel, int daChannel);

    bool CheckInterlock(float volts);
    void SetPMTVoltage(float volts);
    void ApplySetting(const ADSetting &item);
    void On();
    void Off();
    double GetVolts() const { return Count / 4095.0; }

    int GetBoard() const { return FBoard; }
    int GetDAChannel() const { return FDAChannel; }
    int GetInputChannel() const { return FInputChannel; }
    int GetRange() const { return FRange; }

    uint16_t Count = 0;
    bool bOn = false;

private:
    void Write(uint16_t code);
    int FBoard;
    int FDAChannel;
    int FInputChannel;
    int FRange = 1;
};

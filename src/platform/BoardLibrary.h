#pragma once
#include <QString>
#include <cstdint>

// The data-acquisition board library as the program uses it: one operation
// per library call. Every operation but the buffer allocation returns 0 for
// success and a library error code otherwise.
//
// The installed library is a process-wide choice, like the clock: the default
// finds no board (the program then runs in testing mode); the program installs
// the Comedi layer when a board answers (TBoardLibrarySelection); tests
// install a fake.
class TBoardLibrary
{
public:
    // Information class, item and function codes the program passes.
    enum { BoardInfo = 2, BoardTypeItem = 1, AnalogInFunction = 1 };
    // Port codes as the library numbers them.
    enum { AuxPort = 1, FirstPortA = 10, FirstPortB = 11, FirstPortCL = 12, FirstPortCH = 13 };
    enum { DigitalOut = 1, DigitalIn = 2 };

    using Handle = int32_t; // 0: none

    virtual ~TBoardLibrary() = default;

    // One conversion: the raw count.
    virtual int AnalogIn(int board, int channel, int range, uint16_t &count) = 0;
    // A blocking block scan of count samples, interleaved channel by channel
    // from lowChan to highChan, into the buffer of handle. The rate may come
    // back as the rate achieved.
    virtual int AnalogInScan(int board, int lowChan, int highChan, int32_t count, int32_t &rate, int range,
                             Handle buffer, int options) = 0;
    virtual int AnalogOut(int board, int channel, int range, uint16_t value) = 0;
    virtual int BitIn(int board, int port, int bit, uint16_t &value) = 0;
    virtual int BitOut(int board, int port, int bit, uint16_t value) = 0;
    virtual int ConfigureBit(int board, int port, int bit, int direction) = 0;
    virtual int ConfigurePort(int board, int port, int direction) = 0;
    virtual int VoltsToCount(int board, int range, float volts, uint16_t &count) = 0;
    virtual int BoardName(int board, QString &name) = 0;
    // Configuration query; non-zero when no board answers at that number.
    virtual int Configuration(int infoClass, int board, int device, int item, int &value) = 0;
    virtual int ErrorText(int code, QString &text) = 0;
    virtual int ScanStatus(int board, int16_t &status, int32_t &curCount, int32_t &curIndex, int function) = 0;
    virtual int StopBackground(int board, int function) = 0;
    virtual int CountToVolts(int board, int range, uint16_t count, float &volts) = 0;
    // A sample buffer of count samples; 0 when there is no memory.
    virtual Handle AllocateBuffer(int32_t count) = 0;
    // 0 when freed.
    virtual int FreeBuffer(Handle buffer) = 0;
    // The samples of a buffer, or nullptr for an unknown handle.
    virtual uint16_t *LockBuffer(Handle buffer) = 0;
    virtual void UnlockBuffer(Handle buffer) = 0;

    // What a board lacks to serve one row of the hardware map: an analog input
    // or output (channel, range code) or a digital line (port code, bit).
    // Empty when it serves it, as every library does that cannot tell.
    enum TUse { AnalogInput, AnalogOutput, DigitalLine };
    virtual QString Lacks(TUse, int /*board*/, int /*channelOrPort*/, int /*rangeOrBit*/) { return QString(); }
    // A failure of a block scan that taking the block again may clear (an
    // overrun of the sample stream, a block that stalled); false for any
    // failure that persists, as every library says that cannot tell.
    virtual bool Transient(int /*code*/) { return false; }
    // The rate per channel that a block scan asked for rate runs at on a
    // board, so that a block can be sized for the time it must span; the rate
    // asked, as every library says that cannot tell.
    virtual int32_t ScanRate(int /*board*/, int32_t rate) { return rate; }

    // The installed library (the one that finds no board unless another is installed).
    static TBoardLibrary &Current();
    // Installs a library; nullptr restores the default. The caller keeps ownership.
    static void Install(TBoardLibrary *library);
    // The installed library, or nullptr while the default is in use.
    static TBoardLibrary *Installed();
};

// The library of a machine without a board: no board answers, every call
// fails with one code and a text that says why.
class TNoBoardLibrary : public TBoardLibrary
{
public:
    enum { NoBoard = 1 };

    int AnalogIn(int, int, int, uint16_t &) override { return NoBoard; }
    int AnalogInScan(int, int, int, int32_t, int32_t &, int, Handle, int) override { return NoBoard; }
    int AnalogOut(int, int, int, uint16_t) override { return NoBoard; }
    int BitIn(int, int, int, uint16_t &) override { return NoBoard; }
    int BitOut(int, int, int, uint16_t) override { return NoBoard; }
    int ConfigureBit(int, int, int, int) override { return NoBoard; }
    int ConfigurePort(int, int, int) override { return NoBoard; }
    int VoltsToCount(int, int, float, uint16_t &) override { return NoBoard; }
    int BoardName(int, QString &) override { return NoBoard; }
    int Configuration(int, int, int, int, int &) override { return NoBoard; }
    int ErrorText(int code, QString &text) override;
    int ScanStatus(int, int16_t &, int32_t &, int32_t &, int) override { return NoBoard; }
    int StopBackground(int, int) override { return NoBoard; }
    int CountToVolts(int, int, uint16_t, float &) override { return NoBoard; }
    Handle AllocateBuffer(int32_t) override { return 0; }
    int FreeBuffer(Handle) override { return NoBoard; }
    uint16_t *LockBuffer(Handle) override { return nullptr; }
    void UnlockBuffer(Handle) override {}
};

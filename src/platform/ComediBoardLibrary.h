#pragma once
#include "platform/BoardLibrary.h"
#include "platform/ComediCalls.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <map>
#include <memory>

// A board name as Comedi's driver reports it, and the type id of the
// hardware map that it stands for.
struct TComediBoardType
{
    QString Name; // compared without regard to case
    int TypeId = 0;
};

// The board library over Comedi: each Comedi device that opens is the board
// of its position in the list of device files. Per board the layer uses the
// first analog-input, the first analog-output and the 24-line digital
// subdevices (8255 ports: codes 10-13 are ports A, B, C low and C high of the
// first, 14-17 those of the second, ...); port code 1 is the first other
// digital subdevice (the auxiliary port).
//
// Range codes are those of the machine's range definitions: 0 +/-5 V,
// 1 +/-10 V, 4 +/-1 V; each is the smallest of the subdevice's own ranges
// that holds it. Counts are the board's raw counts.
//
// Every failure returns a non-zero code; ErrorText names what failed, on which
// device, and Comedi's own reason.
class TComediBoardLibrary : public TBoardLibrary
{
public:
    // The layer's own failures; a failure that Comedi reports is
    // ComediError + Comedi's error number.
    enum {
        NoDevice = 1,
        NoSubdevice,
        NoRange,
        BadArgument,
        BufferTooSmall,
        CommandRefused,
        ScanIncomplete,
        Unsupported,
        ComediError = 0x10000
    };
    using TLog = std::function<void(const QString &)>;

    explicit TComediBoardLibrary(const TComediCalls &calls = TComediCalls::Library());
    ~TComediBoardLibrary() override;

    // Opens the device files, board 0 first. A file that is not there is
    // passed over in silence; one that does not open, or whose board name has
    // no type id, is logged and left out. Returns the number of boards.
    int Open(const QStringList &files, const QList<TComediBoardType> &types, const TLog &log);
    int BoardCount() const { return static_cast<int>(FBoards.size()); }

    int AnalogIn(int board, int channel, int range, uint16_t &count) override;
    int AnalogInScan(int board, int lowChan, int highChan, int32_t count, int32_t &rate, int range, Handle buffer,
                     int options) override;
    int AnalogOut(int board, int channel, int range, uint16_t value) override;
    int BitIn(int board, int port, int bit, uint16_t &value) override;
    int BitOut(int board, int port, int bit, uint16_t value) override;
    int ConfigureBit(int board, int port, int bit, int direction) override;
    int ConfigurePort(int board, int port, int direction) override;
    int VoltsToCount(int board, int range, float volts, uint16_t &count) override;
    int BoardName(int board, QString &name) override;
    int Configuration(int infoClass, int board, int device, int item, int &value) override;
    int ErrorText(int code, QString &text) override;
    int ScanStatus(int board, int16_t &status, int32_t &curCount, int32_t &curIndex, int function) override;
    int StopBackground(int board, int function) override;
    int CountToVolts(int board, int range, uint16_t count, float &volts) override;
    Handle AllocateBuffer(int32_t count) override;
    int FreeBuffer(Handle buffer) override;
    uint16_t *LockBuffer(Handle buffer) override;
    void UnlockBuffer(Handle buffer) override;

private:
    struct TDevice
    {
        QString File;
        comedi_t *Device = nullptr;
        QString Name;
        int Type = 0;
        int AnalogIn = -1;
        int AnalogInChannels = 0;
        int AnalogInFlags = 0;
        int AnalogOut = -1;
        int AnalogOutChannels = 0;
        int Aux = -1; // the auxiliary port
        int AuxType = 0;
        int AuxChannels = 0;
        QList<int> Ports; // the 24-line digital subdevices, in order
    };
    struct TLine
    {
        int Subdevice = -1;
        unsigned Channel = 0;
    };
    struct TBuffer
    {
        std::unique_ptr<uint16_t[]> Samples;
        int32_t Count = 0;
    };

    void Discover(TDevice &device);
    void CloseAll();
    // The board, or nullptr with code set to the failure.
    TDevice *Find(int board, int &code);
    // Records the text of a failure under its code.
    int Fail(int code, const QString &text);
    // A failed call on a device: the error number (Comedi's or the system's) makes the code.
    int Failure(const TDevice &device, const QString &call, int error);
    int Missing(const TDevice &device, const char *kind);
    int CheckChannel(const TDevice &device, int subdevice, int channels, int channel);
    // The device, analog subdevice and Comedi range index of a single read
    // (output false) or write; 0, or the failure's code.
    int AnalogChannel(int board, bool output, int channel, int range, const TDevice *&d, int &s, int &index);
    // The Comedi range index of a range code, or -1 with code set.
    int RangeIndex(const TDevice &device, int subdevice, unsigned channel, int range, int &code);
    // The subdevice and the range (struct and largest count) that convert counts.
    int Scale(const TDevice &device, int subdevice, int range, comedi_range *&scale, lsampl_t &maxdata);
    int Line(const TDevice &device, int port, int bit, TLine &line);
    int Configure(const TDevice &device, const TLine &line, int direction);
    int ReadBlock(const TDevice &device, uint16_t *samples, int32_t count, int timeoutMs);

    const TComediCalls &F;
    comedi_oor_behavior FOldOor;
    std::map<int, TDevice> FBoards;
    std::map<int, QString> FTexts; // the last failure's text, by code
    std::map<Handle, TBuffer> FBuffers;
    Handle FNextHandle = 1;
    int32_t FLastCount = 0;
    std::array<unsigned, 32> FChanlist{};
};

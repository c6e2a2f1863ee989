#pragma once
#include "platform/BoardLibrary.h"
#include "platform/ComediCalls.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>

// A board name as Comedi's driver reports it, and the type id of the
// hardware map that it stands for.
struct TComediBoardType
{
    QString Name; // compared without regard to case
    int TypeId = 0;
    // The clock of the board's scan timer in ns, for a driver that takes a
    // scan period as asked in its command test and rounds it only when the
    // command starts; 0 where the test gives the period the board runs.
    int TimebaseNs = 0;
    int MinDivisor = 1; // the smallest divisor of that clock
    int MaxDivisor = 0; // the largest; 0 where the driver sets none
};

// Where the eight auxiliary output lines (port code 1) are: a board number of
// the layer, a Comedi subdevice of it and the first of eight lines.
struct TComediAuxLines
{
    int Board = 2;
    int Subdevice = 0;
    int FirstLine = 0;
};

// The board library over Comedi. Each Comedi device that opens is numbered by
// its type id as the hardware map and the options expect it (the fast A/D
// board 0, the counter/timer board 1, the digital I/O board 2; other types
// from 3 on), whatever order the device files come in. Per board the layer
// uses the first analog-input, the first analog-output and the 24-line
// digital subdevices (8255 ports: codes 10-13 are ports A, B, C low and C
// high of the first, 14-17 those of the second, ...); port code 1 is the eight
// auxiliary lines wherever the settings put them.
//
// Range codes are those of the machine's range definitions: 0 +/-5 V,
// 1 +/-10 V, 4 +/-1 V; each is the smallest of the subdevice's own ranges
// that holds it. Counts are 12-bit (0-4095) whatever the subdevice's width:
// the layer scales them to and from its maxdata.
//
// Every failure returns a non-zero code; ErrorText names what failed, on which
// device, and Comedi's own reason.
class TComediBoardLibrary : public TBoardLibrary
{
public:
    // The layer's own failures; a failure that Comedi reports is
    // ComediError + Comedi's error number.
    // How long a caldac takes to settle after a write, in ms.
    static constexpr uint32_t CaldacSettleMs = 10;
    enum {
        NoDevice = 1,
        NoSubdevice,
        NoRange,
        BadArgument,
        BufferTooSmall,
        CommandRefused,
        ScanIncomplete,
        Unsupported,
        ScanStalled,
        ComediError = 0x10000
    };
    using TLog = std::function<void(const QString &)>;

    explicit TComediBoardLibrary(const TComediCalls &calls = TComediCalls::Library());
    ~TComediBoardLibrary() override;

    // Opens the device files. A file that is not there is passed over in
    // silence; one that does not open, or whose board name has no type id, or
    // a second board of one type, is logged and left out. Each board is
    // checked against what the program uses of it, and what it lacks is
    // logged once. Returns the number of boards.
    int Open(const QStringList &files, const QList<TComediBoardType> &types, const TLog &log);
    void SetAuxLines(const TComediAuxLines &aux) { FAux = aux; }
    // Board numbers by the type ids the program expects.
    static const std::map<int, int> &ExpectedBoards();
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
    QString Lacks(TUse use, int board, int channelOrPort, int rangeOrBit) override;
    // An overrun (EPIPE from read: the driver's buffer overflowed) or a stall.
    bool Transient(int code) override { return code == ComediError + EPIPE || code == ScanStalled; }
    int32_t ScanRate(int board, int32_t rate) override;

    // 12-bit counts to the subdevice's width and back.
    static lsampl_t ToBoard(uint16_t count, lsampl_t maxdata);
    static uint16_t ToProgram(lsampl_t raw, lsampl_t maxdata);

private:
    struct TDevice
    {
        QString File;
        comedi_t *Device = nullptr;
        QString Name;
        int Type = 0;
        int TimebaseNs = 0;
        int MinDivisor = 1;
        int MaxDivisor = 0;
        int AnalogIn = -1;
        int AnalogInChannels = 0;
        int AnalogInFlags = 0;
        lsampl_t AnalogInMaxdata = 4095;
        int AnalogOut = -1;
        int AnalogOutChannels = 0;
        lsampl_t AnalogOutMaxdata = 4095;
        QList<int> Ports; // the 24-line digital subdevices, in order
        // The device's calibration file as libcomedi parsed it; none without one.
        std::shared_ptr<comedi_calibration_t> Calibration;
        QString CalibrationFile;
        // What the layer last wrote to each caldac (subdevice, channel), and
        // the uses with no setting in the file, logged once.
        mutable std::map<std::pair<unsigned, unsigned>, unsigned> Caldacs;
        // A caldac written lately: the reads wait until the tick it has settled.
        mutable uint32_t SettleUntil = 0;
        mutable bool Settling = false;
        mutable std::set<std::tuple<int, unsigned, unsigned, unsigned>> Uncalibrated;
        // The direction the layer gave each 8255 port (subdevice, port 0-3),
        // and the state it last wrote to each line (subdevice, channel).
        mutable std::map<std::pair<int, int>, unsigned> PortDirections;
        mutable std::map<std::pair<int, unsigned>, unsigned> LineStates;
    };
    struct TLine
    {
        const TDevice *Owner = nullptr; // the device whose subdevice it is
        int Subdevice = -1;
        unsigned Channel = 0;
        int Type = COMEDI_SUBD_DIO;
    };
    struct TBuffer
    {
        std::unique_ptr<uint16_t[]> Samples;
        int32_t Count = 0;
    };

    void Discover(TDevice &device);
    // What the program uses of a board of its type, and the auxiliary lines.
    void CheckBoard(const TDevice &device, const TLog &note);
    void CheckAuxLines(const TLog &note);
    // Reads the device's calibration file once at open.
    void LoadCalibration(TDevice &device, const TLog &note);
    // Writes the caldacs of the file's settings for one use of an analog
    // subdevice (channel, Comedi range index, aref) that differ from what
    // they hold.
    void Calibrate(const TDevice &device, int subdevice, unsigned channel, unsigned range, unsigned aref);
    // Waits, before a read, until the caldacs written last have settled.
    void Settle(const TDevice &device);
    // What a board has, for the texts of what it lacks.
    QString Has(int board, const TDevice &device);
    QString Ranges(const TDevice &device, int subdevice);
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
    int Configure(const TLine &line, int direction);
    int ReadBlock(const TDevice &device, char *to, size_t total, size_t sampleBytes, int timeoutMs);
    // The scan period in ns asked of the driver for a rate per channel.
    static double ScanPeriodNs(const TDevice &device, int32_t rate);

    const TComediCalls &F;
    comedi_oor_behavior FOldOor;
    std::map<int, TDevice> FBoards;
    TComediAuxLines FAux;
    int FAuxType = -1; // the auxiliary lines' subdevice type, -1 while they are not there
    TLog FLog;
    std::set<std::pair<int, int>> FWiderRanges; // (board, range code) of block scans already logged
    std::map<int, QString> FTexts;              // the last failure's text, by code
    std::map<Handle, TBuffer> FBuffers;
    Handle FNextHandle = 1;
    int32_t FLastCount = 0;
    std::array<unsigned, 32> FChanlist{};
};

#pragma once
#include "instrument/HardwareMap.h"
#include "platform/BoardLibrary.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

class TSignalSimulator;
class TTimingEnvironment;

// The one way to the data-acquisition hardware: the fast analog-input board
// that samples four channels in blocks, and the counter/timer board whose
// analog outputs and digital lines drive the fluorescence unit. Its
// construction scans for boards and decides testing mode.
class TADBoard : public QObject
{
    Q_OBJECT
public:
    static constexpr int32_t BufferSamples = 4033080;      // the library sample buffer
    static constexpr int32_t ChannelSamples = 1000020;     // one channel buffer
    static constexpr int Channels = 4;

    // The board library and environment default to the installed ones.
    explicit TADBoard(QObject *owner = nullptr, TBoardLibrary *library = nullptr,
                      TTimingEnvironment *environment = nullptr);
    ~TADBoard() override;

    int FindBoards();
    // The library's type of a board; 0 when there is none.
    int BoardType(int board);
    void ReadDB();
    bool StartADBoard();
    bool StopADBoard();
    bool SetupADMemory();
    bool ForceAcquire();
    QString GetCurrentValues();
    uint16_t GetAnalogIn(int board, int channel, int range);
    float GetAnalogInMillivolts(int board, int channel, int range);
    // The same reading in millivolts, under the name the optics use.
    double GetAnalogInVolts(int board, int channel, int range) { return GetAnalogInMillivolts(board, channel, range); }
    void SetAnalogOut(int board, int channel, int range, uint16_t value);
    uint16_t GetBit(int board, int port, int bit);
    void SetBit(int board, int port, int bit, uint16_t value);
    bool ConfigureDIOPorts(int board);
    void ReportError(int code, const QString &context);
    // A critical interface error the board itself did not report: logged and
    // latched as ReportError does.
    void ReportCritical(const QString &text);
    // Checks each row of the hardware map against the boards found: a row that
    // no board can serve is logged once, reads as unavailable (0, no output)
    // and does not latch the board's error. Nothing is checked in testing mode.
    void CheckHardwareMap(const QList<THardwareMapRow> &rows);
    // The count that gives a voltage on a board's range (the optics use it).
    uint16_t VoltsToCount(int board, int range, float volts);

    int32_t GetRate() const { return Rate; }
    void SetRate(int32_t rate) { Rate = rate; }
    double GetPeriod() const { return Period; }
    void SetPeriod(double period) { Period = period; }
    int GetRange() const { return Range; }
    void SetRange(int range) { Range = range; }
    int32_t GetCount() const { return CurCount; }
    void SetCount(int32_t count) { Count = count; }
    int GetSamplesPerChannel() const { return SamplesPerChannel; }
    void SetSamplesPerChannel(int samples) { SamplesPerChannel = samples; }
    void SetCurrentCount(int32_t count) { CurCount = count; }
    // Buffer of channel 0..3; nullptr for any other channel.
    // One channel of the last block (split from the board's buffer on first use).
    uint16_t *GetChannelBuffer(int channel);
    // One channel of the last block where it lies: the channel buffer once
    // split, else every fourth sample of the board's buffer. For readers of
    // a few samples, who need no split.
    struct TChannelView {
        const uint16_t *Samples = nullptr;
        int Stride = 1;
        uint16_t operator[](int64_t k) const { return Samples[k * Stride]; }
    };
    TChannelView GetChannelView(int channel) const;

    bool MemoryReady = false;
    TBoardLibrary::Handle MemHandle = 0;
    uint16_t *ADValues = nullptr;
    int LowChan = 0;
    int HighChan = 3;
    int16_t Status = 0;
    int32_t CurCount = 0;
    int32_t CurIndex = 0;
    int32_t Count = 0;
    int32_t Rate = 5000000;
    int Range = 4;
    int ScanOptions = 0;
    double Period = 0.1;
    bool Running = false;
    bool ErrorReported = false;
    int SamplesPerChannel = 0;
    bool StopPending = true;
    double ScanSeconds = 0; // the time the last block scan took

    // Testing mode's stand-in for the board, handed by whoever makes both
    // (the services); it may go before the board.
    TSignalSimulator *Simulator() const;
    void SetSimulator(TSignalSimulator *simulator);

private:
    bool Testing();
    void LogOnce(const QString &text);
    bool Unavailable(TBoardLibrary::TUse use, int board, int channelOrPort, int rangeOrBit) const
    {
        return FUnavailable.count({use, board, channelOrPort, rangeOrBit}) != 0;
    }
    std::set<std::tuple<int, int, int, int>> FUnavailable; // rows of the map no board serves
    TBoardLibrary &FLibrary;
    TTimingEnvironment &FEnvironment;
    QPointer<TSignalSimulator> FSimulator;
    std::vector<std::vector<uint16_t>> FChannels;
    // Channels of the last block not yet split out of ADValues: a channel is
    // split when it is first asked for, so that unread channels cost nothing.
    bool FSplitPending[Channels] = {};
    int FSplitGroups = 0;
};

extern TADBoard *ADBoard;

// Testing mode's simulator of the program's board; none without one.
inline TSignalSimulator *ProgramSignalSimulator()
{
    return ADBoard ? ADBoard->Simulator() : nullptr;
}

/*
 * Drives the acquisition and counter boards through FLibrary and turns a scan of four interleaved
 * channels into one buffer per channel. The constructor finds the boards and settles testing mode,
 * StartADBoard prepares the sample buffer and the digital ports, ForceAcquire fills the buffer and
 * marks the channels as unsplit, and GetChannelBuffer or GetChannelView hands them out. Testing
 * mode is asked of FEnvironment and makes the acquisition methods return before they touch a
 * board. ErrorReported is a shared latch: once an error sets it, later errors go unlogged and
 * ForceAcquire refuses to scan; the code here clears it only in the constructor.
 */
#include "instrument/Adboard.h"

#include "core/Clock.h"
#include "instrument/Signalsimulator.h"
#include "instrument/TimingEnvironment.h"

#include <algorithm>
#include <cmath>

TADBoard *ADBoard = nullptr;

namespace {
QString RangeText(int range)
{
    // Any code other than 4 is shown as 5 volts, so a further range code needs its own case here.
    return range == 4 ? QStringLiteral("1") : QStringLiteral("5");
}

// " at " and the sample rate in the unit that fits it (rates are mostly
// below 1 MHz); nothing while no rate is set.
QString RateText(int32_t rate)
{
    if (rate <= 0)
        return QString();
    // Four significant digits are kept: 250000 gives " at 250 kHz" and 1234567 gives " at 1.235
    // MHz".
    const auto number = [](double v) { return QString::number(v, 'g', 4); };
    if (rate >= 1000000)
        return QStringLiteral(" at ") + number(rate / 1e6) + QStringLiteral(" MHz");
    if (rate >= 1000)
        return QStringLiteral(" at ") + number(rate / 1e3) + QStringLiteral(" kHz");
    return QStringLiteral(" at ") + QString::number(rate) + QStringLiteral(" Hz");
}
}

TADBoard::TADBoard(QObject *owner, TBoardLibrary *library, TTimingEnvironment *environment)
    : QObject(owner), FLibrary(library ? *library : TBoardLibrary::Current()),
      FEnvironment(environment ? *environment : TTimingEnvironment::Current())
{
    setObjectName(QStringLiteral("ADBoard"));
    Range = 4;
    Rate = 5000000;
    Period = 0.1;
    ErrorReported = false;

    // Testing mode is off only when exactly three boards of known type answer.
    const int n = FindBoards();
    // The options are read after FindBoards, which has just stored the board numbers it found; an
    // earlier copy would write the old numbers back below.
    TTimingOptions opt = FEnvironment.ReadOptions();
    // FindBoards counts from -1, so three boards give 2 and no board gives -1.
    const bool testing = n != 2;
    // The flag must be stored before the hardware calls below, because CheckHardwareMap and
    // SetAnalogOut ask Testing(), which reads it back from the environment.
    FEnvironment.StoreBoardScan(testing, opt.ADBoard, opt.HasADBoard, opt.CTRBoard, opt.HasCTRBoard);
    FEnvironment.StoreTestingRow(testing);

    if (!testing) {
        // The map is checked first because it fills FUnavailable, which SetAnalogOut consults
        // before it writes.
        CheckHardwareMap(ReadHardwareMap());
        SetAnalogOut(opt.CTRBoard, 0, 1, 2048);
        SetAnalogOut(opt.CTRBoard, 1, 1, 2048);
    }

    Running = false;
    MemoryReady = false;
    // Makes the first ForceAcquire stop whatever background command the board may still be
    // running.
    StopPending = true;
    LowChan = 0;
    HighChan = 3;
    ADValues = nullptr;
    // The channel buffers get their full size once. Later blocks overwrite them in place, so a
    // pointer from GetChannelBuffer stays valid while the board object lives.
    FChannels.assign(Channels, std::vector<uint16_t>(ChannelSamples, 0));
    SamplesPerChannel = 0;
    ReadDB();
}

TSignalSimulator *TADBoard::Simulator() const
{
    return FSimulator;
}

void TADBoard::SetSimulator(TSignalSimulator *simulator)
{
    // The destructor does not delete the simulator, so its lifetime is the caller's concern.
    FSimulator = simulator;
}

TADBoard::~TADBoard()
{
    if (MemHandle != 0 && !Testing()) {
        FLibrary.UnlockBuffer(MemHandle);
        FLibrary.FreeBuffer(MemHandle);
    }
    MemHandle = 0;
    ADValues = nullptr;
    if (ADBoard == this)
        ADBoard = nullptr;
}

bool TADBoard::Testing()
{
    return FEnvironment.ReadOptions().Testing;
}

void TADBoard::LogOnce(const QString &text)
{
    if (ErrorReported)
        return;
    // Setting the latch here does more than silence repeats: ForceAcquire returns false from then
    // on.
    FEnvironment.AddError(text);
    ErrorReported = true;
}

int TADBoard::FindBoards()
{
    TTimingOptions opt = FEnvironment.ReadOptions();
    const int fast = FEnvironment.FunctionId(QStringLiteral("High_SpeedAD"));
    const int counter = FEnvironment.FunctionId(QStringLiteral("Counter_Timer"));
    // Starting at -1 makes the result the number of known boards less one.
    int found = -1;
    // A number that does not answer is skipped and does not end the search, so gaps between board
    // numbers are allowed.
    for (int board = 0; board <= 99; ++board) {
        int type = 0;
        if (FLibrary.Configuration(TBoardLibrary::BoardInfo, board, 0, TBoardLibrary::BoardTypeItem, type) != 0)
            continue;
        if (FEnvironment.BoardTypeName(type).isEmpty())
            continue;
        const int function = FEnvironment.BoardFunction(type);
        // When two boards have the same function the higher number wins. A known board with
        // neither function still counts towards the result.
        if (function == fast) {
            opt.ADBoard = board;
            opt.HasADBoard = true;
        } else if (function == counter) {
            opt.CTRBoard = board;
            opt.HasCTRBoard = true;
        }
        ++found;
    }
    // Testing is passed through unchanged; the constructor decides it from the returned count.
    FEnvironment.StoreBoardScan(opt.Testing, opt.ADBoard, opt.HasADBoard, opt.CTRBoard, opt.HasCTRBoard);
    return found;
}

int TADBoard::BoardType(int board)
{
    // The result 0 also stands for a board that does not answer.
    int type = 0;
    if (FLibrary.Configuration(TBoardLibrary::BoardInfo, board, 0, TBoardLibrary::BoardTypeItem, type) != 0)
        return 0;
    return type;
}

void TADBoard::ReadDB()
{
    int range = Range;
    if (FEnvironment.ReadIntensityRange(range)) {
        Range = range;
    } else if (!ErrorReported) {
        // Logged without setting ErrorReported, so a missing range setting leaves Range as it was
        // and does not block acquisition.
        FEnvironment.AddError(QStringLiteral("ADBoard::ReadDB() Range setting for ") + QStringLiteral("Fluorescence") +
                              QStringLiteral(" system ") + QStringLiteral("Intensity_Input"));
    }
}

bool TADBoard::StartADBoard()
{
    if (Testing())
        return true;
    if (Running)
        StopADBoard();
    if (!MemoryReady)
        SetupADMemory();
    ConfigureDIOPorts(FEnvironment.ReadOptions().CTRBoard);
    Running = true;
    return true;
}

bool TADBoard::StopADBoard()
{
    if (Testing())
        return true;
    const TTimingOptions opt = FEnvironment.ReadOptions();
    const int e = FLibrary.StopBackground(opt.ADBoard, TBoardLibrary::AnalogInFunction);
    // A failed stop returns before the ports and Running are touched, so the board still counts as
    // running.
    if (e != 0) {
        ReportError(e, QStringLiteral("Stop ADBoard"));
        return false;
    }
    // Configuring the ports also sets the output lines to 0, so they are cleared on stop as well
    // as on start.
    ConfigureDIOPorts(opt.CTRBoard);
    Running = false;
    return true;
}

bool TADBoard::SetupADMemory()
{
    if (Testing()) {
        Count = 0;
        return true;
    }
    // Cleared first so that an early return below leaves the memory marked as not ready and the
    // next StartADBoard sets it up again.
    MemoryReady = false;
    // The scan must end before the buffer is freed, or the board could go on writing into released
    // memory.
    if (Running)
        StopADBoard();
    // Four channels share the block: at 5000000 samples per second and a period of 0.1 the count
    // is 4 * 5000000 * 0.1 = 2000000.
    Count = static_cast<int32_t>(std::trunc(4.0 * Rate * Period));
    if (Count == 0) {
        LogOnce(QStringLiteral("Rate: ") + QString::number(Rate) + QStringLiteral(" Period: ") + QString::number(Period) +
                QStringLiteral(" is zero! No data will be acquired"));
        return false;
    }
    if (MemHandle != 0) {
        // The last block's channels stay readable after the buffer goes.
        for (int c = 0; c < Channels; ++c)
            GetChannelBuffer(c);
        FLibrary.UnlockBuffer(MemHandle);
        // The pointer is dropped as soon as the buffer is unlocked, so that GetChannelBuffer and
        // GetChannelView fall back to the copies made above.
        ADValues = nullptr;
        const int e = FLibrary.FreeBuffer(MemHandle);
        if (e != 0) {
            ReportError(e, QStringLiteral("SetupADMemory: Freeing MemHandle32"));
            return false;
        }
        MemHandle = 0;
    }
    // The size is the fixed maximum and not Count, so Rate and Period can change between blocks
    // without a new allocation; ForceAcquire checks that the block fits.
    MemHandle = FLibrary.AllocateBuffer(BufferSamples);
    if (MemHandle == 0) {
        LogOnce(QStringLiteral("AcquireData- Couldn't get memory handle"));
        return false;
    }
    ADValues = FLibrary.LockBuffer(MemHandle);
    if (!ADValues) {
        LogOnce(QStringLiteral("Couldn't lock ADValues pointer"));
        return false;
    }
    MemoryReady = true;
    return true;
}

bool TADBoard::ForceAcquire()
{
    if (Testing())
        return true;
    if (ErrorReported)
        return false;
    const TTimingOptions opt = FEnvironment.ReadOptions();
    bool result = true;
    if (StopPending) {
        const int e = FLibrary.StopBackground(opt.ADBoard, TBoardLibrary::AnalogInFunction);
        if (e != 0) {
            ReportError(e, QStringLiteral("ForceAcquire, StopBackground"));
            // A failed stop does not prevent the scan below, but the call then reports false even
            // when the scan succeeds.
            result = false;
        }
        StopPending = false;
    }
    ScanOptions = 0;
    // Computed as a double so that a huge product is rejected before it is narrowed to 32 bits;
    // the negated comparison also catches NaN. One group more than ChannelSamples is allowed
    // because the last group is not copied.
    const double samples = std::trunc(4.0 * Rate * Period);
    // A block must fit the sample buffer and the channel buffers; neither is scanned otherwise.
    if (!(samples >= 0.0) || samples > BufferSamples || samples / 4.0 > ChannelSamples + 1) {
        if (!ErrorReported)
            FEnvironment.AddError(QStringLiteral("ForceAcquire: a block of ") + QString::number(samples, 'f', 0) +
                                  QStringLiteral(" samples does not fit the sample buffer"));
        return false;
    }
    // The block spans the period at the rate the board runs (a board that
    // runs faster than asked would take the revolutions asked in fewer
    // samples); never past the channel buffers.
    const int32_t runs = FLibrary.ScanRate(opt.ADBoard, Rate);
    // A board asked for 1000 that runs at 1250 takes 4 * 1250 * 0.5 = 2500 samples for a period of
    // 0.5, not 2000. Without a known running rate the count from the asked rate is used.
    Count = static_cast<int32_t>(
        std::min(runs > 0 ? std::trunc(4.0 * runs * Period) : samples, 4.0 * (ChannelSamples + 1)));
    // The scan gets a copy because it can change the rate it is handed; Rate must survive for a
    // second try.
    int32_t rate = Rate;
    TClock &clock = TClock::Current();
    uint32_t started = clock.TickCount();
    int e = FLibrary.AnalogInScan(opt.ADBoard, LowChan, HighChan, Count, rate, Range, MemHandle, ScanOptions);
    if (e != 0 && FLibrary.Transient(e)) {
        // One overrun or stall is taken again (the library has ended the
        // command; the scan arms a new one); a second in a row latches.
        QString text;
        FLibrary.ErrorText(e, text);
        // Logged directly and not through ReportError, which would set the latch and block later
        // blocks even if the second try succeeds.
        FEnvironment.AddError(QStringLiteral("ForceAcquire, cbAInScan ") + text +
                              QStringLiteral("; the block is taken again"));
        rate = Rate;
        // The clock starts again, so ScanSeconds covers only the last try.
        started = clock.TickCount();
        e = FLibrary.AnalogInScan(opt.ADBoard, LowChan, HighChan, Count, rate, Range, MemHandle, ScanOptions);
    }
    ScanSeconds = (clock.TickCount() - started) / 1000.0;
    // Keeps the rate the scan handed back, from which the next block is sized.
    Rate = rate;
    if (e != 0) {
        ReportError(e, QStringLiteral("ForceAcquire, cbAInScan"));
        return false;
    }
    if (!ADValues)
        return false;
    // For 2000 samples, (2000 - 4 + 3) / 4 gives 499 values per channel out of 500 groups; four
    // samples or fewer give none.
    CurCount = Count;
    // Sample 4k + c goes to index k of channel c; the last group is not copied.
    // Each channel is split when it is first asked for (GetChannelBuffer).
    const int groups = CurCount > 4 ? (CurCount - 4 + 3) / 4 : 0;
    FSplitGroups = groups;
    // A channel of the previous block that was not asked for is lost here, as its samples have
    // been overwritten. One that was split keeps its old values until GetChannelBuffer is called
    // for it again.
    std::fill(std::begin(FSplitPending), std::end(FSplitPending), true);
    SamplesPerChannel = groups;
    return result;
}

QString TADBoard::GetCurrentValues()
{
    const QString settings = QStringLiteral(" Acquire ") + QString::number(Count) + QStringLiteral(" samples") +
                             RateText(Rate) + QStringLiteral(" using +/-") + RangeText(Range) +
                             QStringLiteral(" volts full scale.");
    if (Testing())
        return QStringLiteral("In test mode: ") + settings;
    QString name;
    int e = FLibrary.BoardName(1, name);
    if (e != 0 && !ErrorReported)
        ReportError(e, QStringLiteral("GetCurrentValues, GetBoardName"));
    // The query works on copies, so a failed call leaves the last known status and counters in
    // place.
    int16_t status = Status;
    int32_t curCount = CurCount, curIndex = CurIndex;
    e = FLibrary.ScanStatus(FEnvironment.ReadOptions().ADBoard, status, curCount, curIndex,
                            TBoardLibrary::AnalogInFunction);
    if (e != 0) {
        if (!ErrorReported)
            ReportError(e, QStringLiteral("GetCurrentValues, GetStatus"));
    } else {
        Status = status;
        CurCount = curCount;
        CurIndex = curIndex;
    }
    return name + settings + QStringLiteral(" Board is: ") +
           (Status == 1 ? QStringLiteral("running.") : QStringLiteral("idle."));
}

void TADBoard::CheckHardwareMap(const QList<THardwareMapRow> &rows)
{
    if (Testing())
        return;
    for (const THardwareMapRow &row : rows) {
        const QString lacks = FLibrary.Lacks(row.Use, row.Board, row.ChannelOrPort, row.RangeOrBit);
        // The insert both records the entry and detects duplicates: its second member is false
        // when the same use, board, channel and range is already held, so a fault shared by
        // several rows is logged once. Entries the board can serve are not inserted.
        if (lacks.isEmpty() || !FUnavailable.insert({row.Use, row.Board, row.ChannelOrPort, row.RangeOrBit}).second)
            continue;
        const QString what = row.Use == TBoardLibrary::DigitalLine
                                 ? QStringLiteral("port %1 bit %2").arg(row.ChannelOrPort).arg(row.RangeOrBit)
                                 : QStringLiteral("%1 channel %2 range %3")
                                       .arg(row.Use == TBoardLibrary::AnalogInput ? QStringLiteral("analog input")
                                                                                   : QStringLiteral("analog output"))
                                       .arg(row.ChannelOrPort)
                                       .arg(row.RangeOrBit);
        FEnvironment.AddError(QStringLiteral("Hardware map: ") + row.System + QLatin1Char(' ') + row.Function +
                              QStringLiteral(" on board ") + QString::number(row.Board) + QLatin1Char(' ') + what +
                              QStringLiteral(" cannot be served (") + lacks +
                              QStringLiteral("); it reads as unavailable"));
    }
}

uint16_t TADBoard::GetAnalogIn(int board, int channel, int range)
{
    // There is no testing check here, unlike in SetAnalogOut, so reads reach the library in
    // testing mode too. A result of 0 can be a reading, a failure or an unavailable channel.
    if (Unavailable(TBoardLibrary::AnalogInput, board, channel, range))
        return 0;
    uint16_t count = 0;
    const int e = FLibrary.AnalogIn(board, channel, range, count);
    if (e != 0) {
        if (!ErrorReported)
            ReportError(e, QStringLiteral("GetAnalogIn, cbAIn"));
        return 0;
    }
    return count;
}

float TADBoard::GetAnalogInMillivolts(int board, int channel, int range)
{
    // Checked here as well as in GetAnalogIn: the 0 returned there would be converted like a
    // reading, and a count of 0 need not mean 0 volts.
    if (Unavailable(TBoardLibrary::AnalogInput, board, channel, range))
        return 0.0f;
    const uint16_t count = GetAnalogIn(board, channel, range);
    float volts = 0.0f;
    const int e = FLibrary.CountToVolts(board, range, count, volts);
    if (e != 0) {
        if (!ErrorReported)
            ReportError(e, QStringLiteral("GetAnalogIn Unit Conversion, cbAIn"));
        return 0.0f;
    }
    return volts * 1000.0f;
}

void TADBoard::SetAnalogOut(int board, int channel, int range, uint16_t value)
{
    // Writes are dropped without a log entry in testing mode and for outputs the hardware map
    // check found unavailable.
    if (Testing() || Unavailable(TBoardLibrary::AnalogOutput, board, channel, range))
        return;
    const int e = FLibrary.AnalogOut(board, channel, range, value);
    if (e != 0 && !ErrorReported)
        ReportError(e, QStringLiteral("ADBoard::SetAnalogOut Board: ") + QString::number(board) +
                           QStringLiteral(" Channel: ") + QString::number(channel) + QStringLiteral(" Range: ") +
                           QString::number(range));
}

uint16_t TADBoard::GetBit(int board, int port, int bit)
{
    if (Unavailable(TBoardLibrary::DigitalLine, board, port, bit))
        return 0;
    uint16_t value = 0;
    const int e = FLibrary.BitIn(board, port, bit, value);
    if (e != 0) {
        if (!ErrorReported)
            ReportError(e, QStringLiteral("ADBoard::GetBit Board: ") + QString::number(board) +
                               QStringLiteral(" Port: ") + QString::number(port) + QStringLiteral(" Bit: ") +
                               QString::number(bit));
        return 0;
    }
    return value;
}

void TADBoard::SetBit(int board, int port, int bit, uint16_t value)
{
    if (Testing() || Unavailable(TBoardLibrary::DigitalLine, board, port, bit))
        return;
    const int e = FLibrary.BitOut(board, port, bit, value);
    if (e != 0 && !ErrorReported)
        ReportError(e, QStringLiteral("ADBoard::SetBit Board: ") + QString::number(board) + QStringLiteral(" Port: ") +
                           QString::number(port) + QStringLiteral(" Bit: ") + QString::number(bit));
}

bool TADBoard::ConfigureDIOPorts(int board)
{
    // The eight auxiliary lines as one port: an 8255 port set line by line
    // would clear its outputs at every line.
    const int aux = FLibrary.ConfigurePort(board, TBoardLibrary::AuxPort, TBoardLibrary::DigitalOut);
    if (aux != 0 && !ErrorReported)
        ReportError(aux, QStringLiteral("ConfigureDIOPorts, ConfigAuxPort"));
    // Ports A and B become inputs and both halves of port C outputs.
    const struct {
        int port, direction;
        const char *context;
    } ports[] = {{TBoardLibrary::FirstPortA, TBoardLibrary::DigitalIn, "ConfigureDIOPorts, ConfigPortA"},
                 {TBoardLibrary::FirstPortB, TBoardLibrary::DigitalIn, "ConfigureDIOPorts, ConfigPortB"},
                 {TBoardLibrary::FirstPortCL, TBoardLibrary::DigitalOut, "ConfigureDIOPorts, ConfigPortCL"},
                 {TBoardLibrary::FirstPortCH, TBoardLibrary::DigitalOut, "ConfigureDIOPorts, ConfigPortCH"}};
    // A port that fails does not stop the others from being configured, though only the first
    // error is logged.
    for (const auto &p : ports) {
        const int e = FLibrary.ConfigurePort(board, p.port, p.direction);
        if (e != 0 && !ErrorReported)
            ReportError(e, QLatin1String(p.context));
    }
    for (int bit = 0; bit < 8; ++bit)
        SetBit(board, TBoardLibrary::AuxPort, bit, 0);
    // Bits are counted on from port A: A has 0 to 7, B has 8 to 15 and C has 16 to 23. These are
    // therefore the port C lines just made outputs, which must be configured before they are
    // written.
    for (int bit = 16; bit <= 23; ++bit)
        SetBit(board, TBoardLibrary::FirstPortA, bit, 0);
    return true;
}

void TADBoard::ReportError(int code, const QString &context)
{
    // Code 0 means success and must not set the latch, so a result can be passed in unchecked.
    if (code == 0 || ErrorReported)
        return;
    QString text;
    FLibrary.ErrorText(code, text);
    FEnvironment.AddError(QStringLiteral("Critical interface error: ") + context + QLatin1Char(' ') + text);
    ErrorReported = true;
}

void TADBoard::ReportCritical(const QString &text)
{
    // Shares the latch with ReportError but takes a ready text, for failures that have no library
    // code.
    if (ErrorReported)
        return;
    FEnvironment.AddError(QStringLiteral("Critical interface error: ") + text);
    ErrorReported = true;
}

uint16_t TADBoard::VoltsToCount(int board, int range, float volts)
{
    uint16_t count = 0;
    const int e = FLibrary.VoltsToCount(board, range, volts, count);
    if (e != 0 && !ErrorReported)
        ReportError(e, QStringLiteral("ADBoard::VoltsToCount"));
    return count;
}

uint16_t *TADBoard::GetChannelBuffer(int channel)
{
    if (channel < 0 || channel >= Channels)
        return nullptr;
    uint16_t *to = FChannels[channel].data();
    // The copy is made once per block, on first request. Sample 4 * k + channel goes to index k,
    // so index 3 of channel 2 comes from sample 14. Without a locked buffer the earlier contents
    // stay, and entries from FSplitGroups on are left over from older blocks.
    if (FSplitPending[channel]) {
        FSplitPending[channel] = false;
        if (const uint16_t *s = ADValues)
            for (int k = 0; k < FSplitGroups; ++k)
                to[k] = s[4 * k + channel];
    }
    return to;
}

TADBoard::TChannelView TADBoard::GetChannelView(int channel) const
{
    if (channel < 0 || channel >= Channels)
        return {};
    // An unsplit channel is viewed inside the sample buffer with a step of Channels and nothing is
    // copied. Such a view holds only until the next scan overwrites the buffer or SetupADMemory
    // frees it; a split channel is viewed in its own buffer with a step of 1.
    if (FSplitPending[channel] && ADValues)
        return {ADValues + channel, Channels};
    return {FChannels[channel].data(), 1};
}

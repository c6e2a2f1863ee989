/*
 * Stands in for real boards by answering from tables in memory and recording what it is told to
 * output. Most calls first pass through Enter, which logs them and returns any failure scripted
 * for that operation, before inputs are looked up or outputs recorded. A scan needs a buffer from
 * AllocateBuffer and fills it from the next scripted block, the generator or the constant 2048.
 * ScanStatus then reports on the last recorded scan.
 */
#include "platform/FakeBoardLibrary.h"

#include <algorithm>
#include <cmath>

TFakeBoardLibrary::TFakeBoardLibrary()
{
    // Only Configuration consults this map; the other calls accept any board number.
    Boards = {{0, FastADType}, {1, CounterType}, {2, DigitalType}};
}

// Logs before looking for a failure, so failed calls appear in Calls too. Failures are looked up
// by the bare operation name: "ConfigurePort 2 10 1" in the log fails under "ConfigurePort".
int TFakeBoardLibrary::Enter(const QString &operation, const QString &detail)
{
    Calls.append(detail.isEmpty() ? operation : operation + QLatin1Char(' ') + detail);
    return Failures.value(operation, 0);
}

int TFakeBoardLibrary::AnalogIn(int board, int channel, int, uint16_t &count)
{
    if (int e = Enter(QStringLiteral("AnalogIn")))
        return e;
    // The range plays no part in the lookup. The default of 2048 is mid-scale, which CountToVolts
    // turns into 0 V.
    count = AnalogInputs.value({board, channel}, 2048);
    return 0;
}

int TFakeBoardLibrary::AnalogInScan(int board, int lowChan, int highChan, int32_t count, int32_t &rate, int range,
                                    Handle buffer, int)
{
    if (int e = Enter(QStringLiteral("AnalogInScan")))
        return e;
    // Runs before the buffer check and the recording, so a scan failed here leaves Scans and
    // Blocks as they were.
    if (ScanStart)
        if (int e = ScanStart(count))
            return e;
    auto it = FBuffers.find(buffer);
    if (it == FBuffers.end() || count < 0 || static_cast<size_t>(count) > it->second.size())
        return Failed;
    // Keeps the rate as asked for; the generator below may still change rate for the caller.
    Scans.append({board, lowChan, highChan, count, rate, range});
    uint16_t *samples = it->second.data();
    if (!Blocks.isEmpty()) {
        // A block is used up whole by one scan. With count 8, a block of 6 is followed by two
        // samples of 2048, and a block of 10 loses its last two.
        const std::vector<uint16_t> block = Blocks.takeFirst();
        const size_t n = std::min(block.size(), static_cast<size_t>(count));
        std::copy_n(block.begin(), n, samples);
        std::fill(samples + n, samples + count, uint16_t(2048));
    } else if (Generator) {
        Generator(samples, count, rate);
    } else {
        std::fill(samples, samples + count, uint16_t(2048));
    }
    return 0;
}

int TFakeBoardLibrary::AnalogOut(int board, int channel, int range, uint16_t value)
{
    if (int e = Enter(QStringLiteral("AnalogOut")))
        return e;
    AnalogOutputs.append({board, channel, range, value});
    return 0;
}

int TFakeBoardLibrary::BitIn(int board, int port, int bit, uint16_t &value)
{
    if (int e = Enter(QStringLiteral("BitIn")))
        return e;
    value = BitInputs.value({board, port, bit}, 0);
    return 0;
}

int TFakeBoardLibrary::BitOut(int board, int port, int bit, uint16_t value)
{
    if (int e = Enter(QStringLiteral("BitOut")))
        return e;
    BitOutputs.append({board, port, bit, value});
    return 0;
}

int TFakeBoardLibrary::ConfigureBit(int board, int port, int bit, int direction)
{
    return Enter(QStringLiteral("ConfigureBit"), QStringLiteral("%1 %2 %3 %4").arg(board).arg(port).arg(bit).arg(direction));
}

int TFakeBoardLibrary::ConfigurePort(int board, int port, int direction)
{
    return Enter(QStringLiteral("ConfigurePort"), QStringLiteral("%1 %2 %3").arg(board).arg(port).arg(direction));
}

int TFakeBoardLibrary::VoltsToCount(int, int range, float volts, uint16_t &count)
{
    if (int e = Enter(QStringLiteral("VoltsToCount")))
        return e;
    // With range 4, 0.5 V gives 0.5 * 2048 + 2048 = 3072. Positive full scale works out at 4096
    // and is clamped to 4095, the top of 12 bits.
    const double c = std::round(volts / FullScale(range) * 2048.0 + 2048.0);
    count = static_cast<uint16_t>(std::clamp(c, 0.0, 4095.0));
    return 0;
}

int TFakeBoardLibrary::BoardName(int, QString &name)
{
    if (int e = Enter(QStringLiteral("BoardName")))
        return e;
    name = Name;
    return 0;
}

int TFakeBoardLibrary::Configuration(int infoClass, int board, int, int item, int &value)
{
    // Logged directly instead of through Enter, so an entry in Failures has no effect on this
    // call.
    Calls.append(QStringLiteral("Configuration"));
    auto it = Boards.find(board);
    if (infoClass != BoardInfo || item != BoardTypeItem || it == Boards.end())
        return Failed;
    value = it->second;
    return 0;
}

int TFakeBoardLibrary::ErrorText(int code, QString &text)
{
    text = QStringLiteral("Fake board error %1").arg(code);
    return 0;
}

int TFakeBoardLibrary::ScanStatus(int, int16_t &status, int32_t &curCount, int32_t &curIndex, int)
{
    if (int e = Enter(QStringLiteral("ScanStatus")))
        return e;
    status = Status;
    // The last scan is reported as complete: after 100 samples the count is 100 and the index 99.
    // Before any scan both are 0.
    curCount = Scans.isEmpty() ? 0 : Scans.last().Count;
    curIndex = curCount > 0 ? curCount - 1 : 0;
    return 0;
}

int TFakeBoardLibrary::StopBackground(int, int)
{
    return Enter(QStringLiteral("StopBackground"));
}

int TFakeBoardLibrary::CountToVolts(int, int range, uint16_t count, float &volts)
{
    if (int e = Enter(QStringLiteral("CountToVolts")))
        return e;
    // Inverse of VoltsToCount apart from rounding and clamping: 3072 with range 4 gives 0.5 V, but
    // 4095 stays one step below full scale.
    volts = static_cast<float>((count - 2048.0) / 2048.0 * FullScale(range));
    return 0;
}

TBoardLibrary::Handle TFakeBoardLibrary::AllocateBuffer(int32_t count)
{
    // Handles start at 1, which leaves 0 free to report failure.
    if (Enter(QStringLiteral("AllocateBuffer")) || count <= 0)
        return 0;
    const Handle h = FNextHandle++;
    FBuffers[h].assign(static_cast<size_t>(count), 0);
    return h;
}

int TFakeBoardLibrary::FreeBuffer(Handle buffer)
{
    if (int e = Enter(QStringLiteral("FreeBuffer")))
        return e;
    // Erasing an unknown handle removes nothing, so freeing a buffer twice returns Failed.
    return FBuffers.erase(buffer) ? 0 : Failed;
}

uint16_t *TFakeBoardLibrary::LockBuffer(Handle buffer)
{
    if (Enter(QStringLiteral("LockBuffer")))
        return nullptr;
    // The pointer stays good until this buffer is freed; allocating others does not move its
    // samples.
    auto it = FBuffers.find(buffer);
    return it == FBuffers.end() ? nullptr : it->second.data();
}

void TFakeBoardLibrary::UnlockBuffer(Handle)
{
    Calls.append(QStringLiteral("UnlockBuffer"));
}

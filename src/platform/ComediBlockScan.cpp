/*
 * Takes blocks of analog samples with Comedi's streaming commands and hands them over as program
 * counts of 0 to 4095. A caller gets a buffer by handle, passes the handle to AnalogInScan and
 * then reads the samples through LockBuffer. The scan checks its arguments, makes room in the
 * driver's buffer, lets the driver adjust the timing and blocks in ReadBlock until the samples are
 * in or a wait fails. ScanPeriodNs supplies the period to both the scan and ScanRate, so a block
 * sized beforehand matches the timing asked for.
 */
#include "platform/ComediBoardLibrary.h"

#include "platform/ComediHelpers.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <new>
#include <vector>

// The block scan: the sample buffers, the command and the read of its samples.
using ComediHelpers::FullScale;
using ComediHelpers::Text;

namespace {
// What a non-zero result of comedi_command_test says.
QString TestStage(int stage)
{
    switch (stage) {
    case 1:
        return QStringLiteral("a trigger source the driver does not offer");
    case 2:
        return QStringLiteral("a combination of trigger sources the driver does not offer");
    case 3:
        return QStringLiteral("an argument out of range");
    case 4:
        return QStringLiteral("an argument the driver keeps adjusting");
    case 5:
        return QStringLiteral("a channel list the board does not take");
    }
    return QStringLiteral("stage %1").arg(stage);
}
} // namespace

int TComediBoardLibrary::ScanStatus(int board, int16_t &status, int32_t &curCount, int32_t &curIndex, int function)
{
    if (function != AnalogInFunction)
        return Fail(Unsupported, QStringLiteral("Comedi: no status of function %1").arg(function));
    int code = 0;
    const TDevice *d = Find(board, code);
    if (!d)
        return code;
    if (d->AnalogIn < 0)
        return Missing(*d, "analog input");
    const int flags = F.GetSubdeviceFlags(d->Device, d->AnalogIn);
    if (flags < 0)
        return Failure(*d, QStringLiteral("comedi_get_subdevice_flags (subdevice %1)").arg(d->AnalogIn), F.Errno());
    status = (flags & SDF_RUNNING) ? 1 : 0;
    // Both figures describe the last block read to its end; a failed block leaves the earlier
    // value of FLastCount. A block of 100 gives count 100 and index 99, an empty one 0 and 0.
    curCount = FLastCount;
    curIndex = FLastCount > 0 ? FLastCount - 1 : 0;
    return 0;
}

int TComediBoardLibrary::StopBackground(int board, int function)
{
    if (function != AnalogInFunction)
        return Fail(Unsupported, QStringLiteral("Comedi: no stop of function %1").arg(function));
    int code = 0;
    const TDevice *d = Find(board, code);
    if (!d)
        return code;
    if (d->AnalogIn < 0)
        return Missing(*d, "analog input");
    if (F.Cancel(d->Device, d->AnalogIn) < 0)
        return Failure(*d, QStringLiteral("comedi_cancel (subdevice %1)").arg(d->AnalogIn), F.Errno());
    return 0;
}

// ------------------------------------------------------------ sample buffer

TBoardLibrary::Handle TComediBoardLibrary::AllocateBuffer(int32_t count)
{
    if (count <= 0)
        return 0;
    TBuffer buffer;
    buffer.Samples.reset(new (std::nothrow) uint16_t[static_cast<size_t>(count)]());
    if (!buffer.Samples)
        return 0;
    buffer.Count = count;
    // The counter moves on with every allocation, so a freed handle is not handed out again and a
    // stale one is refused.
    const Handle handle = FNextHandle++;
    FBuffers[handle] = std::move(buffer);
    return handle;
}

int TComediBoardLibrary::FreeBuffer(Handle buffer)
{
    // Erasing the entry releases the samples, so pointers got from LockBuffer end here; a second
    // free of one handle finds nothing and reports BadArgument.
    if (FBuffers.erase(buffer))
        return 0;
    return Fail(BadArgument, QStringLiteral("Comedi: no sample buffer %1").arg(buffer));
}

uint16_t *TComediBoardLibrary::LockBuffer(Handle buffer)
{
    const auto it = FBuffers.find(buffer);
    return it == FBuffers.end() ? nullptr : it->second.Samples.get();
}

void TComediBoardLibrary::UnlockBuffer(Handle) {}

// --------------------------------------------------------------- block scan

int TComediBoardLibrary::AnalogInScan(int board, int lowChan, int highChan, int32_t count, int32_t &rate, int range,
                                      Handle buffer, int)
{
    int code = 0;
    const TDevice *d = Find(board, code);
    if (!d)
        return code;
    const int s = d->AnalogIn;
    if (s < 0)
        return Missing(*d, "analog input");
    const auto target = FBuffers.find(buffer);
    if (target == FBuffers.end() || count < 0 || count > target->second.Count)
        return Fail(
            BadArgument,
            QStringLiteral("Comedi: a block of %1 samples does not fit sample buffer %2").arg(count).arg(buffer));
    // Both ends are included: channels 0 to 3 make 4. The limit on the number matters for
    // FChanlist, filled below without a further check.
    const int channels = highChan - lowChan + 1;
    if (lowChan < 0 || channels < 1 || highChan >= d->AnalogInChannels || channels > int(FChanlist.size()))
        return Fail(BadArgument, QStringLiteral("Comedi: channels %1 to %2 are not on subdevice %3 of %4")
                                     .arg(lowChan)
                                     .arg(highChan)
                                     .arg(s)
                                     .arg(d->File));
    if (rate <= 0)
        return Fail(BadArgument, QStringLiteral("Comedi: a rate of %1 per channel").arg(rate));
    // An empty block succeeds without starting a command, but after the checks above, so wrong
    // arguments are still reported.
    if (count == 0) {
        FLastCount = 0;
        return 0;
    }
    const int index = RangeIndex(*d, s, lowChan, range, code);
    if (code)
        return code;
    // The insert into FWiderRanges is part of the condition, so the notice comes once for each
    // board and range code until Open clears the set.
    if (const comedi_range *r = F.GetRange(d->Device, s, lowChan, index);
        r && (r->min != -FullScale(range) || r->max != FullScale(range)) && FWiderRanges.insert({board, range}).second
        && FLog)
        FLog(QStringLiteral("Comedi: %1 has no range of +/-%2 V for block scans; they are read on its range %3 to %4 V")
                 .arg(d->File)
                 .arg(FullScale(range))
                 .arg(r->min)
                 .arg(r->max));

    // A streaming buffer that holds the whole block cannot overrun, however
    // late the reads come.
    const size_t sampleBytes = (d->AnalogInFlags & SDF_LSAMPL) ? sizeof(lsampl_t) : sizeof(sampl_t);
    const int64_t bytes = int64_t(count) * int64_t(sampleBytes);
    const int size = F.GetBufferSize(d->Device, s);
    if (size < 0)
        return Failure(*d, QStringLiteral("comedi_get_buffer_size (subdevice %1)").arg(s), F.Errno());
    // The buffer is enlarged when too small and otherwise kept. Growth that stops short of the
    // whole block counts as a failure.
    if (size < bytes) {
        const int grown = F.SetBufferSize(d->Device, s, static_cast<unsigned>(bytes));
        if (grown < bytes) {
            const QString why =
                grown < 0 ? Text(F.Strerror(F.Errno())) : QStringLiteral("it grew to %1 bytes only").arg(grown);
            // The suggested limit is in KiB, rounded up: 80000 bytes ask for 79.
            return Fail(BufferTooSmall,
                        QStringLiteral("Comedi: the streaming buffer of %1 (%2 bytes) cannot take a block of %3 samples"
                                       " at %4 per channel (%5 bytes), comedi_set_buffer_size: %6. Raise the"
                                       " device's buffer limit (as root: comedi_config --read-buffer %7 %1) or"
                                       " lower the rate")
                            .arg(d->File)
                            .arg(size)
                            .arg(count)
                            .arg(rate)
                            .arg(bytes)
                            .arg(why)
                            .arg((bytes + 1023) / 1024));
        }
    }

    const double periodNs = ScanPeriodNs(*d, rate);
    comedi_cmd cmd{};
    if (F.GetCmdGenericTimed(d->Device, s, &cmd, channels, static_cast<unsigned>(periodNs)) < 0)
        return Failure(*d,
                       QStringLiteral("comedi_get_cmd_generic_timed (subdevice %1, %2 channels, %3 ns)")
                           .arg(s)
                           .arg(channels)
                           .arg(periodNs),
                       F.Errno());
    for (int i = 0; i < channels; ++i)
        FChanlist[i] = CR_PACK(lowChan + i, index, AREF_GROUND);
    cmd.chanlist = FChanlist.data();
    cmd.chanlist_len = channels;
    cmd.scan_end_src = TRIG_COUNT;
    cmd.scan_end_arg = channels;
    cmd.stop_src = TRIG_COUNT;
    // Whole scans are acquired, so the number is rounded up: 10 samples on 4 channels take 3
    // scans, or 12 samples, and ReadBlock fetches the first 10.
    cmd.stop_arg = static_cast<unsigned>((int64_t(count) + channels - 1) / channels);
    // The driver brings the timing to what it can do (stage 3 raises it to
    // its fastest, stage 4 rounds it: cb_pcidas_ai_cmdtest, waveform_ai_cmdtest);
    // a second test accepts it.
    int tested = 0;
    // Results 3 and 4 mean that the driver adjusted cmd, so it is tested again with the new
    // values, three times at most. Any other result ends the loop; a 3 or 4 left at the end is
    // refused below.
    for (int pass = 0; pass < 3; ++pass) {
        tested = F.CommandTest(d->Device, &cmd);
        if (tested != 3 && tested != 4)
            break;
    }
    if (tested < 0)
        return Failure(*d, QStringLiteral("comedi_command_test (subdevice %1)").arg(s), F.Errno());
    // The scan period is taken from the command as the driver left it. Where scans follow the
    // conversions it is the convert period times the channels: 2500 ns on 4 channels make 10000
    // ns. If it stays 0, no timer paces the scan and it is refused.
    double scanNs = 0.0;
    if (cmd.scan_begin_src == TRIG_TIMER)
        scanNs = cmd.scan_begin_arg;
    else if (cmd.convert_src == TRIG_TIMER && cmd.scan_begin_src == TRIG_FOLLOW)
        scanNs = double(cmd.convert_arg) * channels;
    if (tested > 0 || scanNs <= 0.0)
        return Fail(CommandRefused, QStringLiteral("Comedi: the driver of %1 refuses a timed scan of channels %2 to %3"
                                                   " at %4 per channel: %5")
                                        .arg(d->File)
                                        .arg(lowChan)
                                        .arg(highChan)
                                        .arg(rate)
                                        .arg(tested > 0 ? TestStage(tested) : QStringLiteral("it is not timer-paced")));
    for (int i = 0; i < channels; ++i)
        Calibrate(*d, s, lowChan + i, index, AREF_GROUND);
    Settle(*d);
    if (F.Command(d->Device, &cmd) < 0)
        return Failure(*d, QStringLiteral("comedi_command (subdevice %1)").arg(s), F.Errno());

    // A stall well past the block's own length ends the wait.
    const double seconds = cmd.stop_arg * scanNs * 1e-9;
    // The limit is 2 s plus twice the block's length, at most an hour: 1000 scans of 1 ms give
    // 4000 ms. It applies to each wait for data, not to the whole block.
    const int timeoutMs = static_cast<int>(std::min(2000.0 + 2000.0 * seconds, 3600000.0));
    uint16_t *samples = target->second.Samples.get();
    int e = 0;
    if (sampleBytes == sizeof(sampl_t)) {
        // Samples of 16 bits go straight into the caller's buffer and are converted in place, so a
        // failed read can leave part of it overwritten with raw counts.
        e = ReadBlock(*d, reinterpret_cast<char *>(samples), size_t(count) * sampleBytes, sampleBytes, timeoutMs);
        // A 12-bit board's counts are the program's, but a word above its
        // maxdata (bits the converter does not drive) is brought down to it.
        if (!e && d->AnalogInMaxdata != 4095)
            for (int32_t i = 0; i < count; ++i)
                samples[i] = ToProgram(samples[i], d->AnalogInMaxdata);
        else if (!e)
            for (int32_t i = 0; i < count; ++i)
                samples[i] = std::min<uint16_t>(samples[i], 4095);
    } else {
        std::vector<lsampl_t> wide(static_cast<size_t>(count));
        e = ReadBlock(*d, reinterpret_cast<char *>(wide.data()), size_t(count) * sampleBytes, sampleBytes, timeoutMs);
        if (!e)
            for (int32_t i = 0; i < count; ++i)
                samples[i] = ToProgram(wide[size_t(i)], d->AnalogInMaxdata);
    }
    // Ends the command: the subdevice is free for the next, any part scan is dropped.
    F.Cancel(d->Device, s);
    // The error is returned after the cancel, so a failed block ends its command too; rate and
    // FLastCount keep their old values.
    if (e)
        return e;
    FLastCount = count;
    rate = static_cast<int32_t>(std::lround(1e9 / scanNs));
    return 0;
}

double TComediBoardLibrary::ScanPeriodNs(const TDevice &device, int32_t rate)
{
    // A driver that takes any period in its test and rounds it to its clock
    // when the command starts is asked for a period of its clock
    // (cb_pcidas64: ai_cmdtest keeps a timed scan of simultaneous conversions
    // as asked, ai_cmd rounds it in check_adc_timing to divisors of 2 to
    // 0xffffff + 2). The period is the longest of the clock's that is no
    // longer than the one asked: the board runs the rate asked or the next
    // above it, so that a block keeps the samples a revolution it was sized
    // for; within the driver's divisors.
    double periodNs = std::clamp(std::round(1e9 / rate), 1.0, 4e9);
    // With a 25 ns timebase and a rate of 30000, 1333.3 clock periods fit; the floor gives 1333,
    // or 33325 ns, slightly faster than asked. The added 1e-9 keeps an exact quotient from falling
    // to the next lower divisor through rounding.
    if (device.TimebaseNs > 0) {
        double divisor = std::floor(1e9 / (double(rate) * device.TimebaseNs) + 1e-9);
        // The lower limit is applied before the upper one; Open sees to it that a given maximum is
        // not below the minimum.
        divisor = std::max<double>(device.MinDivisor, divisor);
        if (device.MaxDivisor > 0)
            divisor = std::min<double>(device.MaxDivisor, divisor);
        periodNs = std::min(divisor * device.TimebaseNs, 4e9);
    }
    return periodNs;
}

// Predicts the rate from the period AnalogInScan would ask for, without touching the board: 30000
// on a 25 ns timebase becomes 30008. Without a known board, a timebase or a positive rate, the
// rate comes back unchanged.
int32_t TComediBoardLibrary::ScanRate(int board, int32_t rate)
{
    const auto it = FBoards.find(board);
    if (it == FBoards.end() || rate <= 0 || it->second.TimebaseNs <= 0)
        return rate;
    return static_cast<int32_t>(std::lround(1e9 / ScanPeriodNs(it->second, rate)));
}

// Waits with poll before each read and adds up partial reads in got, which counts bytes. It
// returns 0 once total bytes are there, otherwise a code whose text says how many samples had
// arrived; ending the command is left to AnalogInScan.
int TComediBoardLibrary::ReadBlock(const TDevice &device, char *to, size_t total, size_t sampleBytes, int timeoutMs)
{
    const int fd = F.Fileno(device.Device);
    if (fd < 0)
        return Failure(device, QStringLiteral("comedi_fileno"), F.Errno());
    size_t got = 0;
    const auto progress = [&] {
        return QStringLiteral("after %1 of %2 samples").arg(got / sampleBytes).arg(total / sampleBytes);
    };
    while (got < total) {
        pollfd wait{fd, POLLIN, 0};
        const int ready = F.Poll(&wait, 1, timeoutMs);
        const int pollError = errno; // before any text is built
        if (ready < 0 && pollError == EINTR)
            continue;
        if (ready < 0)
            return Failure(device, QStringLiteral("waiting for samples ") + progress(), pollError);
        // The time runs from the start of this wait, so a slow stream that keeps delivering does
        // not stall out.
        if (ready == 0)
            return Fail(ScanStalled,
                        QStringLiteral("Comedi: no samples from %1 for %2 ms, ").arg(device.File).arg(timeoutMs)
                            + progress());
        const ssize_t n = F.Read(fd, to + got, total - got);
        const int readError = errno;
        if (n < 0 && (readError == EINTR || readError == EAGAIN))
            continue;
        // EPIPE: the driver's buffer overflowed (comedi_read reports the error
        // event once the samples before it are read); see Transient.
        if (n < 0)
            return Failure(device, QStringLiteral("reading samples ") + progress(), readError);
        // Zero bytes after a successful poll mean that the stream has ended, so waiting on would
        // not complete the block.
        if (n == 0)
            return Fail(ScanIncomplete,
                        QStringLiteral("Comedi: the acquisition on %1 ended ").arg(device.File) + progress());
        got += size_t(n);
    }
    return 0;
}

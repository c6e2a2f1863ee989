#include "platform/ComediBoardLibrary.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <comedi_errno.h>
#include <new>

namespace {

// Full scale in volts of the machine's range codes; 0 for any other code.
double FullScale(int range)
{
    switch (range) {
    case 0:
        return 5.0;
    case 1:
        return 10.0;
    case 4:
        return 1.0;
    }
    return 0.0;
}

// An 8255 subdevice: 24 lines, ports A, B, C low and C high.
constexpr int PortLines = 24;
constexpr int PortOffset[] = {0, 8, 16, 20};
constexpr int PortWidth[] = {8, 8, 4, 4};

QString Text(const char *text)
{
    return text ? QString::fromLocal8Bit(text) : QString();
}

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

TComediBoardLibrary::TComediBoardLibrary(const TComediCalls &calls)
    : F(calls), FOldOor(calls.SetGlobalOorBehavior(COMEDI_OOR_NUMBER))
{
    // A count at either end of a range converts to the range's end, not to NaN.
}

TComediBoardLibrary::~TComediBoardLibrary()
{
    CloseAll();
    F.SetGlobalOorBehavior(FOldOor);
}

void TComediBoardLibrary::CloseAll()
{
    for (auto &[board, device] : FBoards)
        F.Close(device.Device);
    FBoards.clear();
}

int TComediBoardLibrary::Open(const QStringList &files, const QList<TComediBoardType> &types, const TLog &log)
{
    CloseAll();
    const auto note = [&log](const QString &text) {
        if (log)
            log(text);
    };
    for (int board = 0; board < files.size(); ++board) {
        const QString &file = files[board];
        comedi_t *handle = F.Open(QFile::encodeName(file).constData());
        if (!handle) {
            // No file, or a device node with no board attached: no board here.
            const int e = F.Errno();
            if (e != ENOENT && e != ENODEV && e != ENXIO)
                note(QStringLiteral("Comedi: %1 does not open as a board: %2").arg(file, Text(F.Strerror(e))));
            continue;
        }
        TDevice device;
        device.File = file;
        device.Device = handle;
        device.Name = Text(F.GetBoardName(handle)).trimmed();
        for (const TComediBoardType &type : types)
            if (type.Name.trimmed().compare(device.Name, Qt::CaseInsensitive) == 0) {
                device.Type = type.TypeId;
                break;
            }
        if (device.Type == 0) {
            note(QStringLiteral("Comedi: the board \"%1\" on %2 has no type id in the board table of Config.ini;"
                                " it is left out")
                     .arg(device.Name, file));
            F.Close(handle);
            continue;
        }
        Discover(device);
        FBoards[board] = device;
    }
    return BoardCount();
}

void TComediBoardLibrary::Discover(TDevice &device)
{
    const int n = F.GetNSubdevices(device.Device);
    for (int s = 0; s < n; ++s) {
        const int type = F.GetSubdeviceType(device.Device, s);
        const bool digital = type == COMEDI_SUBD_DIO || type == COMEDI_SUBD_DO || type == COMEDI_SUBD_DI;
        if (type == COMEDI_SUBD_AI && device.AnalogIn < 0) {
            device.AnalogIn = s;
            device.AnalogInChannels = F.GetNChannels(device.Device, s);
            device.AnalogInFlags = F.GetSubdeviceFlags(device.Device, s);
        } else if (type == COMEDI_SUBD_AO && device.AnalogOut < 0) {
            device.AnalogOut = s;
            device.AnalogOutChannels = F.GetNChannels(device.Device, s);
        } else if (digital) {
            const int lines = F.GetNChannels(device.Device, s);
            if (type == COMEDI_SUBD_DIO && lines == PortLines) {
                device.Ports.append(s);
            } else if (device.Aux < 0) {
                device.Aux = s;
                device.AuxType = type;
                device.AuxChannels = lines;
            }
        }
    }
}

// ------------------------------------------------------------------ failures

int TComediBoardLibrary::Fail(int code, const QString &text)
{
    FTexts[code] = text;
    return code;
}

int TComediBoardLibrary::Failure(const TDevice &device, const QString &call, int error)
{
    if (error == 0)
        error = EUNKNOWN;
    return Fail(ComediError + error, QStringLiteral("Comedi: %1 on %2").arg(call, device.File));
}

int TComediBoardLibrary::Missing(const TDevice &device, const char *kind)
{
    return Fail(
        NoSubdevice,
        QStringLiteral("Comedi: the board \"%1\" on %2 has no %3").arg(device.Name, device.File, QLatin1String(kind)));
}

int TComediBoardLibrary::CheckChannel(const TDevice &device, int subdevice, int channels, int channel)
{
    if (channel >= 0 && channel < channels)
        return 0;
    return Fail(BadArgument, QStringLiteral("Comedi: channel %1 is not on subdevice %2 of %3 (%4 channels)")
                                 .arg(channel)
                                 .arg(subdevice)
                                 .arg(device.File)
                                 .arg(channels));
}

TComediBoardLibrary::TDevice *TComediBoardLibrary::Find(int board, int &code)
{
    const auto it = FBoards.find(board);
    if (it == FBoards.end()) {
        code = Fail(NoDevice, QStringLiteral("Comedi: no board answers at number %1").arg(board));
        return nullptr;
    }
    code = 0;
    return &it->second;
}

int TComediBoardLibrary::ErrorText(int code, QString &text)
{
    if (code == 0) {
        text = QStringLiteral("No error");
        return 0;
    }
    const auto it = FTexts.find(code);
    text = it != FTexts.end() ? it->second : QStringLiteral("Comedi: error %1").arg(code);
    if (code > ComediError)
        text += QStringLiteral(": ") + Text(F.Strerror(code - ComediError));
    return 0;
}

// ------------------------------------------------------------ analog values

int TComediBoardLibrary::RangeIndex(const TDevice &device, int subdevice, unsigned channel, int range, int &code)
{
    const double volts = FullScale(range);
    if (volts == 0.0) {
        code =
            Fail(NoRange,
                 QStringLiteral("Comedi: range code %1 is none of 0 (+/-5 V), 1 (+/-10 V) and 4 (+/-1 V)").arg(range));
        return -1;
    }
    const int index = F.FindRange(device.Device, subdevice, channel, UNIT_volt, -volts, volts);
    if (index < 0) {
        code = Fail(NoRange, QStringLiteral("Comedi: subdevice %1 of %2 has no range that holds +/-%3 V")
                                 .arg(subdevice)
                                 .arg(device.File)
                                 .arg(volts));
        return -1;
    }
    code = 0;
    return index;
}

int TComediBoardLibrary::AnalogChannel(int board, bool output, int channel, int range, const TDevice *&d, int &s,
                                       int &index)
{
    int code = 0;
    d = Find(board, code);
    if (!d)
        return code;
    s = output ? d->AnalogOut : d->AnalogIn;
    if (s < 0)
        return Missing(*d, output ? "analog output" : "analog input");
    if (int e = CheckChannel(*d, s, output ? d->AnalogOutChannels : d->AnalogInChannels, channel))
        return e;
    index = RangeIndex(*d, s, channel, range, code);
    return code;
}

int TComediBoardLibrary::AnalogIn(int board, int channel, int range, uint16_t &count)
{
    const TDevice *d = nullptr;
    int s = -1, index = -1;
    if (int code = AnalogChannel(board, false, channel, range, d, s, index))
        return code;
    lsampl_t data = 0;
    if (F.DataRead(d->Device, s, channel, index, AREF_GROUND, &data) < 0)
        return Failure(*d, QStringLiteral("comedi_data_read (subdevice %1, channel %2)").arg(s).arg(channel),
                       F.Errno());
    count = static_cast<uint16_t>(std::min<lsampl_t>(data, 0xFFFF));
    return 0;
}

int TComediBoardLibrary::AnalogOut(int board, int channel, int range, uint16_t value)
{
    const TDevice *d = nullptr;
    int s = -1, index = -1;
    if (int code = AnalogChannel(board, true, channel, range, d, s, index))
        return code;
    if (F.DataWrite(d->Device, s, channel, index, AREF_GROUND, value) < 0)
        return Failure(*d, QStringLiteral("comedi_data_write (subdevice %1, channel %2)").arg(s).arg(channel),
                       F.Errno());
    return 0;
}

int TComediBoardLibrary::Scale(const TDevice &device, int subdevice, int range, comedi_range *&scale, lsampl_t &maxdata)
{
    int code = 0;
    const int index = RangeIndex(device, subdevice, 0, range, code);
    if (code)
        return code;
    scale = F.GetRange(device.Device, subdevice, 0, index);
    if (!scale)
        return Failure(device, QStringLiteral("comedi_get_range (subdevice %1)").arg(subdevice), F.Errno());
    maxdata = F.GetMaxdata(device.Device, subdevice, 0);
    if (maxdata == 0)
        return Failure(device, QStringLiteral("comedi_get_maxdata (subdevice %1)").arg(subdevice), F.Errno());
    return 0;
}

// Counts are read on the analog inputs: their range table converts them.
int TComediBoardLibrary::CountToVolts(int board, int range, uint16_t count, float &volts)
{
    int code = 0;
    const TDevice *d = Find(board, code);
    if (!d)
        return code;
    const int s = d->AnalogIn >= 0 ? d->AnalogIn : d->AnalogOut;
    if (s < 0)
        return Missing(*d, "analog subdevice");
    comedi_range *scale = nullptr;
    lsampl_t maxdata = 0;
    if (int e = Scale(*d, s, range, scale, maxdata))
        return e;
    volts = static_cast<float>(F.ToPhys(count, scale, maxdata));
    return 0;
}

// Voltages are set on the analog outputs: their range table converts them.
int TComediBoardLibrary::VoltsToCount(int board, int range, float volts, uint16_t &count)
{
    int code = 0;
    const TDevice *d = Find(board, code);
    if (!d)
        return code;
    if (!std::isfinite(volts))
        return Fail(BadArgument, QStringLiteral("Comedi: %1 V is no voltage").arg(double(volts)));
    const int s = d->AnalogOut >= 0 ? d->AnalogOut : d->AnalogIn;
    if (s < 0)
        return Missing(*d, "analog subdevice");
    comedi_range *scale = nullptr;
    lsampl_t maxdata = 0;
    if (int e = Scale(*d, s, range, scale, maxdata))
        return e;
    count = static_cast<uint16_t>(std::min<lsampl_t>(F.FromPhys(volts, scale, maxdata), 0xFFFF));
    return 0;
}

// ----------------------------------------------------------- digital lines

int TComediBoardLibrary::Line(const TDevice &device, int port, int bit, TLine &line)
{
    if (port == AuxPort) {
        if (device.Aux < 0)
            return Missing(device, "auxiliary digital port");
        if (bit < 0 || bit >= device.AuxChannels)
            return Fail(BadArgument, QStringLiteral("Comedi: bit %1 is not on the auxiliary port of %2 (%3 lines)")
                                         .arg(bit)
                                         .arg(device.File)
                                         .arg(device.AuxChannels));
        line = {device.Aux, static_cast<unsigned>(bit)};
        return 0;
    }
    if (port >= FirstPortA && bit >= 0) {
        // Bits count on from the port's first line, across the 8255s in order.
        const int from = port - FirstPortA;
        const int n = from / 4 * PortLines + PortOffset[from % 4] + bit;
        if (n / PortLines < device.Ports.size()) {
            line = {device.Ports[n / PortLines], static_cast<unsigned>(n % PortLines)};
            return 0;
        }
    }
    return Fail(BadArgument, QStringLiteral("Comedi: port code %1 bit %2 is not on %3 (%4 8255 ports)")
                                 .arg(port)
                                 .arg(bit)
                                 .arg(device.File)
                                 .arg(device.Ports.size()));
}

int TComediBoardLibrary::Configure(const TDevice &device, const TLine &line, int direction)
{
    if (direction != DigitalOut && direction != DigitalIn)
        return Fail(BadArgument,
                    QStringLiteral("Comedi: direction %1 is neither 1 (output) nor 2 (input)").arg(direction));
    const bool out = direction == DigitalOut;
    const int type = line.Subdevice == device.Aux ? device.AuxType : COMEDI_SUBD_DIO;
    if (type != COMEDI_SUBD_DIO) {
        // A port of fixed direction needs no set-up and takes no other.
        if ((type == COMEDI_SUBD_DO) == out)
            return 0;
        return Fail(BadArgument, QStringLiteral("Comedi: the auxiliary port of %1 is an %2 port only")
                                     .arg(device.File, type == COMEDI_SUBD_DO ? "output" : "input"));
    }
    if (F.DioConfig(device.Device, line.Subdevice, line.Channel, out ? COMEDI_OUTPUT : COMEDI_INPUT) < 0)
        return Failure(
            device,
            QStringLiteral("comedi_dio_config (subdevice %1, channel %2)").arg(line.Subdevice).arg(line.Channel),
            F.Errno());
    return 0;
}

int TComediBoardLibrary::BitIn(int board, int port, int bit, uint16_t &value)
{
    int code = 0;
    const TDevice *d = Find(board, code);
    if (!d)
        return code;
    TLine line;
    if (int e = Line(*d, port, bit, line))
        return e;
    unsigned state = 0;
    if (F.DioRead(d->Device, line.Subdevice, line.Channel, &state) < 0)
        return Failure(
            *d, QStringLiteral("comedi_dio_read (subdevice %1, channel %2)").arg(line.Subdevice).arg(line.Channel),
            F.Errno());
    value = state ? 1 : 0;
    return 0;
}

int TComediBoardLibrary::BitOut(int board, int port, int bit, uint16_t value)
{
    int code = 0;
    const TDevice *d = Find(board, code);
    if (!d)
        return code;
    TLine line;
    if (int e = Line(*d, port, bit, line))
        return e;
    if (F.DioWrite(d->Device, line.Subdevice, line.Channel, value ? 1 : 0) < 0)
        return Failure(
            *d, QStringLiteral("comedi_dio_write (subdevice %1, channel %2)").arg(line.Subdevice).arg(line.Channel),
            F.Errno());
    return 0;
}

int TComediBoardLibrary::ConfigureBit(int board, int port, int bit, int direction)
{
    int code = 0;
    const TDevice *d = Find(board, code);
    if (!d)
        return code;
    TLine line;
    if (int e = Line(*d, port, bit, line))
        return e;
    return Configure(*d, line, direction);
}

int TComediBoardLibrary::ConfigurePort(int board, int port, int direction)
{
    int code = 0;
    const TDevice *d = Find(board, code);
    if (!d)
        return code;
    int width = 0;
    if (port == AuxPort)
        width = d->AuxChannels;
    else if (port >= FirstPortA)
        width = PortWidth[(port - FirstPortA) % 4];
    // Line() refuses a port that is not there, even one of no lines.
    for (int bit = 0; bit < std::max(width, 1); ++bit) {
        TLine line;
        if (int e = Line(*d, port, bit, line))
            return e;
        if (int e = Configure(*d, line, direction))
            return e;
    }
    return 0;
}

// ------------------------------------------------------------ board queries

int TComediBoardLibrary::BoardName(int board, QString &name)
{
    int code = 0;
    const TDevice *d = Find(board, code);
    if (!d)
        return code;
    name = d->Name;
    return 0;
}

int TComediBoardLibrary::Configuration(int infoClass, int board, int, int item, int &value)
{
    if (infoClass != BoardInfo || item != BoardTypeItem)
        return Fail(Unsupported,
                    QStringLiteral("Comedi: configuration class %1 item %2 is not offered").arg(infoClass).arg(item));
    int code = 0;
    const TDevice *d = Find(board, code);
    if (!d)
        return code;
    value = d->Type;
    return 0;
}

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
    const Handle handle = FNextHandle++;
    FBuffers[handle] = std::move(buffer);
    return handle;
}

int TComediBoardLibrary::FreeBuffer(Handle buffer)
{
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
    const int channels = highChan - lowChan + 1;
    if (lowChan < 0 || channels < 1 || highChan >= d->AnalogInChannels || channels > int(FChanlist.size()))
        return Fail(BadArgument, QStringLiteral("Comedi: channels %1 to %2 are not on subdevice %3 of %4")
                                     .arg(lowChan)
                                     .arg(highChan)
                                     .arg(s)
                                     .arg(d->File));
    if (rate <= 0)
        return Fail(BadArgument, QStringLiteral("Comedi: a rate of %1 per channel").arg(rate));
    if (d->AnalogInFlags & SDF_LSAMPL)
        return Fail(Unsupported, QStringLiteral("Comedi: the analog input of %1 gives 32-bit samples").arg(d->File));
    if (count == 0) {
        FLastCount = 0;
        return 0;
    }
    const int index = RangeIndex(*d, s, lowChan, range, code);
    if (code)
        return code;

    // A streaming buffer that holds the whole block cannot overrun, however
    // late the reads come.
    const int64_t bytes = int64_t(count) * int64_t(sizeof(sampl_t));
    const int size = F.GetBufferSize(d->Device, s);
    if (size < 0)
        return Failure(*d, QStringLiteral("comedi_get_buffer_size (subdevice %1)").arg(s), F.Errno());
    if (size < bytes) {
        const int grown = F.SetBufferSize(d->Device, s, static_cast<unsigned>(bytes));
        if (grown < bytes) {
            const QString why =
                grown < 0 ? Text(F.Strerror(F.Errno())) : QStringLiteral("it grew to %1 bytes only").arg(grown);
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

    // The library's timed command for the subdevice, then our channels and count.
    comedi_cmd cmd{};
    const unsigned periodNs = static_cast<unsigned>(std::clamp(std::round(1e9 / rate), 1.0, 4e9));
    if (F.GetCmdGenericTimed(d->Device, s, &cmd, channels, periodNs) < 0)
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
    cmd.stop_arg = static_cast<unsigned>((int64_t(count) + channels - 1) / channels);
    // The driver brings the timing to what it can do; a second test accepts it.
    int tested = 0;
    for (int pass = 0; pass < 3; ++pass) {
        tested = F.CommandTest(d->Device, &cmd);
        if (tested != 3 && tested != 4)
            break;
    }
    if (tested < 0)
        return Failure(*d, QStringLiteral("comedi_command_test (subdevice %1)").arg(s), F.Errno());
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
    if (F.Command(d->Device, &cmd) < 0)
        return Failure(*d, QStringLiteral("comedi_command (subdevice %1)").arg(s), F.Errno());

    // A stall well past the block's own length ends the wait.
    const double seconds = cmd.stop_arg * scanNs * 1e-9;
    const int timeoutMs = static_cast<int>(std::min(2000.0 + 2000.0 * seconds, 3600000.0));
    const int e = ReadBlock(*d, target->second.Samples.get(), count, timeoutMs);
    // Ends the command: the subdevice is free for the next, any part scan is dropped.
    F.Cancel(d->Device, s);
    if (e)
        return e;
    FLastCount = count;
    rate = static_cast<int32_t>(std::lround(1e9 / scanNs));
    return 0;
}

int TComediBoardLibrary::ReadBlock(const TDevice &device, uint16_t *samples, int32_t count, int timeoutMs)
{
    const int fd = F.Fileno(device.Device);
    if (fd < 0)
        return Failure(device, QStringLiteral("comedi_fileno"), F.Errno());
    char *to = reinterpret_cast<char *>(samples);
    const size_t total = size_t(count) * sizeof(sampl_t);
    size_t got = 0;
    const auto progress = [&] {
        return QStringLiteral("after %1 of %2 samples").arg(got / sizeof(sampl_t)).arg(count);
    };
    while (got < total) {
        pollfd wait{fd, POLLIN, 0};
        const int ready = F.Poll(&wait, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return Failure(device, QStringLiteral("waiting for samples ") + progress(), errno);
        if (ready == 0)
            return Fail(ScanIncomplete,
                        QStringLiteral("Comedi: no samples from %1 for %2 ms, ").arg(device.File).arg(timeoutMs)
                            + progress());
        const ssize_t n = F.Read(fd, to + got, total - got);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0)
            return Failure(device, QStringLiteral("reading samples ") + progress(), errno);
        if (n == 0)
            return Fail(ScanIncomplete,
                        QStringLiteral("Comedi: the acquisition on %1 ended ").arg(device.File) + progress());
        got += size_t(n);
    }
    return 0;
}

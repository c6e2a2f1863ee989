#pragma once
// Comedi as far as the board layer reaches it, laid out as Comedi's drivers
// lay out the default table's boards (cb_pcidas64 for pci-das4020/12,
// cb_pcidas for pci-das1602/16, 8255_pci for cb_pci-dio24) and the simulated
// device comedi_test: their subdevices, channels, ranges, maxdata and flags,
// and how each driver times a scan. Every call is recorded.
#include "platform/ComediCalls.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

struct TFakeSubdevice
{
    int Type = COMEDI_SUBD_UNUSED;
    int Channels = 0;
    std::vector<comedi_range> Ranges;
    lsampl_t Maxdata = 1;
    int Flags = 0;
};

// One Comedi device as the fake driver shows it.
struct TFakeDevice
{
    QString File;
    QByteArray Name;
    std::vector<TFakeSubdevice> Subdevices;
    int Fd = 0;
    int BufferSize = 65536;
    int MaxBufferSize = 16 << 20;       // a larger buffer is refused (EPERM)
    unsigned FastestScanNs = 50;        // a faster scan is slowed to this
    // How the driver times a scan: 0 rounds in its command test (to TestRoundNs);
    // else the test keeps the period as asked and the command runs it at a
    // multiple of this clock (divisor 2 at least), as the fast board's driver does.
    unsigned CommandClockNs = 0;
    unsigned TestRoundNs = 0;
    double RunScanNs = 0;  // the scan period the last command ran at
    int ReadSubdevice = 0; // -1: none
    bool Calibrated = true; // a calibration file exists
    int Interruptions = 0;  // polls that fail with EINTR and reads with EAGAIN first
    // The sample of (channel, scan) of a command's stream; or the whole
    // stream of 16-bit samples, drawn at the rate the command runs.
    std::function<uint32_t(unsigned, size_t)> Sample;
    std::function<void(uint16_t *samples, size_t count, double rateHz)> Fill;
    std::map<unsigned, unsigned> Lines; // digital line states by channel of the 8255
    std::map<unsigned, lsampl_t> Outputs; // analog output values by channel
    std::map<unsigned, lsampl_t> Inputs;  // raw single reads by channel
    bool Loopback = false;                // inputs read the outputs back (comedi_test)
    // The stream of the running command, and how it comes.
    std::vector<uint16_t> Stream;
    size_t Delivered = 0;       // bytes
    size_t EndAfter = SIZE_MAX; // bytes, then end of stream
    int ReadError = 0;          // after EndAfter: a read error rather than the end
    bool Stalls = false;
};

// Comedi as far as the layer reaches it. Every call is recorded with its
// arguments (devices by file name); a call named in Failures fails with that
// error number.
class TComediFake
{
public:
    TComediFake() { Active = this; }
    ~TComediFake() { Active = nullptr; }

    TFakeDevice &Add(const QString &file, const char *name, std::vector<TFakeSubdevice> subdevices)
    {
        auto device = std::make_unique<TFakeDevice>();
        device->File = file;
        device->Name = name;
        device->Subdevices = std::move(subdevices);
        device->Fd = 100 + int(Devices.size());
        Devices.push_back(std::move(device));
        return *Devices.back();
    }

    // The subdevices that Comedi's drivers create for the default table's
    // boards and for the simulated device comedi_test.
    static std::vector<TFakeSubdevice> FastBoard() // cb_pcidas64, pci-das4020/12
    {
        const comedi_range bip5{-5, 5, UNIT_volt}, bip1{-1, 1, UNIT_volt}, bip10{-10, 10, UNIT_volt};
        std::vector<TFakeSubdevice> s(10);
        s[0] = {COMEDI_SUBD_AI, 4, {bip5, bip1}, 0xfff, SDF_READABLE | SDF_GROUND | SDF_DITHER | SDF_CMD_READ};
        s[1] = {COMEDI_SUBD_AO, 2, {bip5, bip10}, 0xfff, SDF_READABLE | SDF_WRITABLE | SDF_GROUND};
        s[4] = {COMEDI_SUBD_DIO, 24, {}, 1, SDF_READABLE | SDF_WRITABLE};
        s[6] = {COMEDI_SUBD_CALIB, 8, {}, 0xfff, SDF_READABLE | SDF_WRITABLE | SDF_INTERNAL};
        s[8] = {COMEDI_SUBD_MEMORY, 128, {}, 0xffff, SDF_READABLE | SDF_INTERNAL};
        return s;
    }
    static std::vector<TFakeSubdevice> CounterBoard() // cb_pcidas, pci-das1602/16
    {
        const comedi_range bip10{-10, 10, UNIT_volt}, bip5{-5, 5, UNIT_volt}, bip25{-2.5, 2.5, UNIT_volt},
            bip125{-1.25, 1.25, UNIT_volt}, uni10{0, 10, UNIT_volt}, uni5{0, 5, UNIT_volt}, uni25{0, 2.5, UNIT_volt},
            uni125{0, 1.25, UNIT_volt};
        return {{COMEDI_SUBD_AI, 16, {bip10, bip5, bip25, bip125, uni10, uni5, uni25, uni125}, 0xffff,
                 SDF_READABLE | SDF_GROUND | SDF_DIFF | SDF_CMD_READ},
                {COMEDI_SUBD_AO, 2, {bip5, bip10, uni5, uni10}, 0xffff, SDF_WRITABLE | SDF_GROUND | SDF_CMD_WRITE},
                {COMEDI_SUBD_DIO, 24, {}, 1, SDF_READABLE | SDF_WRITABLE},
                {COMEDI_SUBD_MEMORY, 256, {}, 0xff, SDF_READABLE | SDF_INTERNAL},
                {COMEDI_SUBD_CALIB, 8, {}, 0xff, SDF_WRITABLE | SDF_INTERNAL},
                {COMEDI_SUBD_CALIB, 2, {}, 0xff, SDF_WRITABLE | SDF_INTERNAL},
                {COMEDI_SUBD_CALIB, 1, {}, 0xff, SDF_WRITABLE | SDF_INTERNAL}};
    }
    static std::vector<TFakeSubdevice> DigitalBoard() // 8255_pci, cb_pci-dio24
    {
        return {{COMEDI_SUBD_DIO, 24, {}, 1, SDF_READABLE | SDF_WRITABLE}};
    }
    static std::vector<TFakeSubdevice> TestDevice() // comedi_test
    {
        const comedi_range bip10{-10, 10, UNIT_volt}, bip5{-5, 5, UNIT_volt};
        return {{COMEDI_SUBD_AI, 8, {bip10, bip5}, 0xffff, SDF_READABLE | SDF_GROUND | SDF_CMD_READ},
                {COMEDI_SUBD_AO, 8, {bip10, bip5}, 0xffff, SDF_WRITABLE | SDF_GROUND | SDF_CMD_WRITE}};
    }

    // comedi_test: it loops its outputs back to its inputs and rounds a scan
    // to the microsecond in its command test; it has no calibration.
    TFakeDevice &AddTestDevice(const QString &file)
    {
        TFakeDevice &d = Add(file, "comedi_test", TestDevice());
        d.TestRoundNs = 1000;
        d.Loopback = true;
        d.Calibrated = false;
        return d;
    }

    // The instrument's three boards on /dev/comedi0..2.
    void AddInstrumentBoards(const QStringList &files = {"/dev/comedi0", "/dev/comedi1", "/dev/comedi2"})
    {
        Add(files[0], "pci-das4020/12", FastBoard()).CommandClockNs = 25;
        Add(files[1], "pci-das1602/16", CounterBoard()).TestRoundNs = 100;
        Add(files[2], "cb_pci-dio24", DigitalBoard()).ReadSubdevice = -1;
    }

    TFakeDevice *Device(const QString &file)
    {
        for (auto &d : Devices)
            if (d->File == file)
                return d.get();
        return nullptr;
    }

    // The calls of one function.
    QStringList CallsOf(const QString &function) const
    {
        QStringList calls;
        for (const QString &call : Calls)
            if (call.section(' ', 0, 0) == function)
                calls.append(call);
        return calls;
    }

    std::vector<std::unique_ptr<TFakeDevice>> Devices;
    std::map<QString, int> OpenErrors; // file -> error number of comedi_open
    std::map<QString, int> Failures;   // call -> error number
    QStringList Calls;
    std::vector<comedi_cmd> Tested; // each command as comedi_command_test got it
    comedi_cmd Commanded{};
    std::vector<unsigned> CommandedChanlist;
    int Error = 0;
    int Reads = 0;

    static const TComediCalls Table;

private:
    static TComediFake &A() { return *Active; }
    static TFakeDevice &D(comedi_t *device) { return *reinterpret_cast<TFakeDevice *>(device); }
    static comedi_t *Handle(TFakeDevice *device) { return reinterpret_cast<comedi_t *>(device); }

    static QString Arg(comedi_t *device) { return D(device).File; }
    static QString Arg(const char *text) { return QString::fromUtf8(text); }
    static QString Arg(double value) { return QString::number(value); }
    template <class T>
    requires std::is_integral_v<T>
    static QString Arg(T value) { return QString::number(value); }
    // Records the call; true when it is to fail.
    template <class... T>
    static bool Call(const char *name, const T &...args)
    {
        QStringList text{QLatin1String(name)};
        (text.append(Arg(args)), ...);
        A().Calls.append(text.join(' '));
        const auto it = A().Failures.find(QLatin1String(name));
        if (it == A().Failures.end())
            return false;
        A().Error = it->second;
        return true;
    }
    static TFakeSubdevice *Sub(comedi_t *device, unsigned s)
    {
        auto &subs = D(device).Subdevices;
        return s < subs.size() ? &subs[s] : nullptr;
    }
    static TFakeDevice *ByFd(int fd)
    {
        for (auto &d : A().Devices)
            if (d->Fd == fd)
                return d.get();
        return nullptr;
    }

    static inline TComediFake *Active = nullptr;
    friend struct TComediFakeTable;
};

struct TComediFakeTable
{
    using F = TComediFake;

    static comedi_t *Open(const char *file)
    {
        if (F::Call("comedi_open", file))
            return nullptr;
        const QString name = QString::fromUtf8(file);
        if (TFakeDevice *d = F::A().Device(name))
            return F::Handle(d);
        const auto it = F::A().OpenErrors.find(name);
        F::A().Error = it == F::A().OpenErrors.end() ? ENOENT : it->second;
        return nullptr;
    }
    static int Close(comedi_t *device) { return F::Call("comedi_close", device) ? -1 : 0; }
    static int Errno() { return F::A().Error; }
    static const char *Strerror(int error) { return comedi_strerror(error); }
    static comedi_oor_behavior Oor(comedi_oor_behavior behaviour)
    {
        F::Call("comedi_set_global_oor_behavior", int(behaviour));
        return COMEDI_OOR_NAN;
    }
    static const char *BoardName(comedi_t *device) { return F::D(device).Name.constData(); }
    static int NSubdevices(comedi_t *device) { return int(F::D(device).Subdevices.size()); }
    static int SubdeviceType(comedi_t *device, unsigned s) { return F::Sub(device, s)->Type; }
    static int SubdeviceFlags(comedi_t *device, unsigned s)
    {
        if (F::Call("comedi_get_subdevice_flags", device, s))
            return -1;
        return F::Sub(device, s)->Flags;
    }
    static int NChannels(comedi_t *device, unsigned s) { return F::Sub(device, s)->Channels; }
    static lsampl_t Maxdata(comedi_t *device, unsigned s, unsigned) { return F::Sub(device, s)->Maxdata; }
    // The smallest range that holds min..max, as libcomedi picks it.
    static int FindRange(comedi_t *device, unsigned s, unsigned channel, unsigned unit, double min, double max)
    {
        F::Call("comedi_find_range", device, s, channel, unit, min, max);
        const auto &ranges = F::Sub(device, s)->Ranges;
        int best = -1;
        for (int i = 0; i < int(ranges.size()); ++i)
            if (ranges[i].min <= min && ranges[i].max >= max
                && (best < 0 || ranges[i].max - ranges[i].min < ranges[best].max - ranges[best].min))
                best = i;
        return best;
    }
    static comedi_range *Range(comedi_t *device, unsigned s, unsigned, unsigned range)
    {
        auto &ranges = F::Sub(device, s)->Ranges;
        return range < ranges.size() ? &ranges[range] : nullptr;
    }
    static int GetReadSubdevice(comedi_t *device) { return F::D(device).ReadSubdevice; }
    static int SetReadSubdevice(comedi_t *device, unsigned s)
    {
        if (F::Call("comedi_set_read_subdevice", device, s))
            return -1;
        F::D(device).ReadSubdevice = int(s);
        return 0;
    }
    static char *CalibrationPath(comedi_t *device)
    {
        const QByteArray path = F::D(device).Calibrated ? QByteArray("/dev/null") : QByteArray("/nonexistent/calibration");
        return strdup(path.constData());
    }
    static int ApplyCalibration(comedi_t *device, unsigned s, unsigned channel, unsigned range, unsigned aref,
                                const char *)
    {
        return F::Call("comedi_apply_calibration", device, s, channel, range, aref) ? -1 : 0;
    }
    static double ToPhys(lsampl_t data, comedi_range *range, lsampl_t maxdata)
    {
        F::Call("comedi_to_phys", data, range->min, range->max, maxdata);
        return comedi_to_phys(data, range, maxdata);
    }
    static lsampl_t FromPhys(double data, comedi_range *range, lsampl_t maxdata)
    {
        F::Call("comedi_from_phys", data, range->min, range->max, maxdata);
        return comedi_from_phys(data, range, maxdata);
    }
    static int DataRead(comedi_t *device, unsigned s, unsigned channel, unsigned range, unsigned aref, lsampl_t *data)
    {
        if (F::Call("comedi_data_read", device, s, channel, range, aref))
            return -1;
        // A scripted input, the output read back where the device loops back, else 1000 + channel.
        TFakeDevice &d = F::D(device);
        const auto in = d.Inputs.find(channel);
        const auto out = d.Outputs.find(channel);
        *data = in != d.Inputs.end() ? in->second : d.Loopback && out != d.Outputs.end() ? out->second : 1000 + channel;
        return 1;
    }
    static int DataWrite(comedi_t *device, unsigned s, unsigned channel, unsigned range, unsigned aref, lsampl_t data)
    {
        if (F::Call("comedi_data_write", device, s, channel, range, aref, data))
            return -1;
        F::D(device).Outputs[channel] = data;
        return 1;
    }
    static int DioConfig(comedi_t *device, unsigned s, unsigned channel, unsigned direction)
    {
        return F::Call("comedi_dio_config", device, s, channel, direction) ? -1 : 0;
    }
    static int DioRead(comedi_t *device, unsigned s, unsigned channel, unsigned *bit)
    {
        if (F::Call("comedi_dio_read", device, s, channel))
            return -1;
        *bit = F::D(device).Lines[channel];
        return 1;
    }
    static int DioWrite(comedi_t *device, unsigned s, unsigned channel, unsigned bit)
    {
        if (F::Call("comedi_dio_write", device, s, channel, bit))
            return -1;
        F::D(device).Lines[channel] = bit;
        return 1;
    }
    static int BufferSize(comedi_t *device, unsigned s)
    {
        return F::Call("comedi_get_buffer_size", device, s) ? -1 : F::D(device).BufferSize;
    }
    static int SetBufferSize(comedi_t *device, unsigned s, unsigned bytes)
    {
        if (F::Call("comedi_set_buffer_size", device, s, bytes))
            return -1;
        TFakeDevice &d = F::D(device);
        if (bytes > unsigned(d.MaxBufferSize)) {
            F::A().Error = EPERM;
            return -1;
        }
        d.BufferSize = int((bytes + 4095) / 4096 * 4096);
        return d.BufferSize;
    }
    // libcomedi's choice for the driver's trigger masks: the fast board has
    // no scan-follow, so one timer starts each scan and all channels convert
    // at once; the others pace conversions and scans follow.
    static int GenericTimed(comedi_t *device, unsigned s, comedi_cmd *cmd, unsigned channels, unsigned periodNs)
    {
        if (F::Call("comedi_get_cmd_generic_timed", device, s, channels, periodNs))
            return -1;
        std::memset(cmd, 0, sizeof *cmd);
        cmd->subdev = s;
        cmd->start_src = TRIG_NOW;
        if (F::D(device).CommandClockNs) {
            cmd->scan_begin_src = TRIG_TIMER;
            cmd->scan_begin_arg = periodNs;
            cmd->convert_src = TRIG_NOW;
        } else {
            cmd->scan_begin_src = TRIG_FOLLOW;
            cmd->convert_src = TRIG_TIMER;
            cmd->convert_arg = (periodNs + channels / 2) / channels;
        }
        cmd->scan_end_src = TRIG_COUNT;
        cmd->scan_end_arg = channels;
        cmd->stop_src = TRIG_COUNT;
        cmd->stop_arg = 2;
        cmd->chanlist_len = channels;
        return 0;
    }
    static int CommandTest(comedi_t *device, comedi_cmd *cmd)
    {
        F::A().Tested.push_back(*cmd);
        if (F::Call("comedi_command_test", device))
            return -1;
        TFakeDevice &d = F::D(device);
        if (d.CommandClockNs)
            return 0; // the period stays as asked, however fine
        const unsigned round = std::max(1u, d.TestRoundNs);
        const unsigned arg = std::max(d.FastestScanNs / cmd->chanlist_len,
                                      (cmd->convert_arg + round / 2) / round * round);
        if (arg != cmd->convert_arg) {
            cmd->convert_arg = arg;
            return 4;
        }
        return 0;
    }
    // The stream of the command, at the period the hardware runs: sample i
    // is i modulo 4093 unless the device has a waveform.
    static int Command(comedi_t *device, comedi_cmd *cmd)
    {
        if (F::Call("comedi_command", device))
            return -1;
        TFakeDevice &d = F::D(device);
        if (d.CommandClockNs) {
            const unsigned divisor = std::max(2u, (cmd->scan_begin_arg + d.CommandClockNs / 2) / d.CommandClockNs);
            cmd->scan_begin_arg = divisor * d.CommandClockNs;
        }
        d.RunScanNs = cmd->scan_begin_src == TRIG_TIMER ? cmd->scan_begin_arg
                                                        : double(cmd->convert_arg) * cmd->chanlist_len;
        F::A().Commanded = *cmd;
        F::A().CommandedChanlist.assign(cmd->chanlist, cmd->chanlist + cmd->chanlist_len);
        const bool wide = F::Sub(device, cmd->subdev)->Flags & SDF_LSAMPL;
        const size_t n = size_t(cmd->stop_arg) * cmd->chanlist_len;
        d.Stream.assign(n * (wide ? 2 : 1), 0);
        if (d.Fill && !wide) {
            d.Fill(d.Stream.data(), n, 1e9 / d.RunScanNs);
            d.Delivered = 0;
            return 0;
        }
        for (size_t i = 0; i < n; ++i) {
            const uint32_t v = d.Sample ? d.Sample(CR_CHAN(cmd->chanlist[i % cmd->chanlist_len]), i / cmd->chanlist_len)
                                        : uint32_t(i % 4093);
            if (wide)
                std::memcpy(&d.Stream[2 * i], &v, 4);
            else
                d.Stream[i] = uint16_t(v);
        }
        d.Delivered = 0;
        return 0;
    }
    static int Cancel(comedi_t *device, unsigned s) { return F::Call("comedi_cancel", device, s) ? -1 : 0; }
    static int Fileno(comedi_t *device) { return F::D(device).Fd; }
    // Up to 64 kB a read, as a driver hands out what has come.
    static ssize_t Read(int fd, void *buffer, size_t bytes)
    {
        ++F::A().Reads;
        TFakeDevice &d = *F::ByFd(fd);
        if (d.Interruptions > 0) {
            --d.Interruptions;
            errno = EAGAIN;
            return -1;
        }
        const size_t end = std::min(d.Stream.size() * 2, d.EndAfter);
        if (d.Delivered >= end) {
            if (d.ReadError) {
                errno = d.ReadError;
                return -1;
            }
            return 0;
        }
        const size_t n = std::min({bytes, end - d.Delivered, size_t(65536)});
        std::memcpy(buffer, reinterpret_cast<const char *>(d.Stream.data()) + d.Delivered, n);
        d.Delivered += n;
        return ssize_t(n);
    }
    static int Poll(pollfd *fds, nfds_t, int timeoutMs)
    {
        if (int &n = F::ByFd(fds[0].fd)->Interruptions; n > 0 && n % 2 == 0) {
            --n;
            errno = EINTR;
            return -1;
        }
        if (ByFdStalls(fds[0].fd)) {
            F::A().Calls.append(QStringLiteral("poll timed out after %1").arg(timeoutMs));
            return 0;
        }
        fds[0].revents = POLLIN;
        return 1;
    }
    static bool ByFdStalls(int fd) { return F::ByFd(fd)->Stalls; }
};

inline const TComediCalls TComediFake::Table{
    TComediFakeTable::Open,          TComediFakeTable::Close,         TComediFakeTable::Errno,
    TComediFakeTable::Strerror,      TComediFakeTable::Oor,           TComediFakeTable::BoardName,
    TComediFakeTable::NSubdevices,   TComediFakeTable::SubdeviceType, TComediFakeTable::SubdeviceFlags,
    TComediFakeTable::NChannels,     TComediFakeTable::Maxdata,       TComediFakeTable::FindRange,
    TComediFakeTable::Range,         TComediFakeTable::ToPhys,        TComediFakeTable::FromPhys,
    TComediFakeTable::DataRead,      TComediFakeTable::DataWrite,     TComediFakeTable::DioConfig,
    TComediFakeTable::DioRead,       TComediFakeTable::DioWrite,
    TComediFakeTable::GetReadSubdevice, TComediFakeTable::SetReadSubdevice, TComediFakeTable::CalibrationPath,
    TComediFakeTable::ApplyCalibration, TComediFakeTable::BufferSize,    TComediFakeTable::SetBufferSize, TComediFakeTable::GenericTimed,
    TComediFakeTable::CommandTest,
    TComediFakeTable::Command,       TComediFakeTable::Cancel,        TComediFakeTable::Fileno,
    TComediFakeTable::Read,          TComediFakeTable::Poll,
};


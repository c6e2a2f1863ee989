#pragma once
// Comedi as far as the board layer reaches it, laid out as Comedi's drivers
// lay out the default table's boards (cb_pcidas64 for pci-das4020/12,
// cb_pcidas for pci-das1602/16, 8255_pci for cb_pci-dio24) and the simulated
// device comedi_test: their subdevices, channels, ranges, maxdata and flags,
// how each driver tests and times a command (ComediFakeDrivers.h), and the
// calibration files comedi_calibrate writes for them, which libcomedi's own
// parser reads. Every call is recorded.
#include "ComediFakeCalibration.h"
#include "ComediFakeDrivers.h"
#include "core/Clock.h"
#include "platform/ComediCalls.h"

#include <comedi_errno.h>

#include <QFile>
#include <QTemporaryDir>

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <cmath>
#include <functional>
#include <array>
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
    unsigned LenChanlist = 0; // the longest channel list of a command; 0: one per channel
};

// One Comedi device as the fake driver shows it.
struct TFakeDevice
{
    QString File;
    QByteArray Name;
    std::vector<TFakeSubdevice> Subdevices;
    int Fd = 0;
    int BufferSize = 65536;
    int MaxBufferSize = 16 << 20; // a larger buffer is refused (EPERM)
    // The driver whose command test and timing the device has.
    enum TDriver { NoCommands, Pcidas64, Pcidas, Waveform } Driver = NoCommands;
    QByteArray DriverName;
    unsigned PacerDiv1 = 0, PacerDiv2 = 0; // the cb_pcidas pacer's divisors
    std::map<unsigned, comedi_cmd> Masks;  // libcomedi's source masks, by subdevice
    double RunScanNs = 0;  // the scan period the last command ran at
    int ReadSubdevice = 0; // -1: none
    QString CalibrationPath = QStringLiteral("/nonexistent/calibration");
    std::map<std::pair<unsigned, unsigned>, lsampl_t> Caldacs; // by subdevice and channel
    int Interruptions = 0; // polls that fail with EINTR and reads with EINTR (EAGAIN when non-blocking) first
    bool NonBlocking = false;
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
    bool Running = false;       // a command runs (the read subdevice is busy)
    size_t Delivered = 0;       // bytes
    size_t EndAfter = SIZE_MAX; // bytes, then end of stream
    int ReadError = 0;          // after EndAfter: a read error rather than the end
    bool Stalls = false;
    // The commands that EndAfter, ReadError and Stalls spoil, from the next on.
    int FaultyCommands = INT_MAX;
    bool Faulty = false; // the running command is spoilt
    // What a spoilt command's stream loses without an error (the fast
    // board's DMA ring overrun: cb_pcidas64 does not check it): LostScans
    // scans from scan LostAt on; its samples drawn at Stretch times the rate
    // it reports; and how much longer it takes than its samples, in s.
    size_t LostAt = 0, LostScans = 0;
    double Stretch = 1.0;
    double ExtraSeconds = 0.0;
    // The time the running command's stream takes: under the virtual clock
    // it has passed when its last sample is read.
    double StreamSeconds = 0.0;
};

// Comedi as far as the layer reaches it. Every call is recorded with its
// arguments (devices by file name); a call named in Failures fails with that
// error number.
class TComediFake
{
public:
    // The newest fake answers; the one before it again once it is gone.
    TComediFake() : Previous(Active) { Active = this; }
    ~TComediFake() { Active = Previous; }
    TComediFake(const TComediFake &) = delete;
    TComediFake &operator=(const TComediFake &) = delete;

    // A device; the default table's boards come with their driver and the
    // calibration file comedi_calibrate writes for them.
    TFakeDevice &Add(const QString &file, const char *name, std::vector<TFakeSubdevice> subdevices)
    {
        auto device = std::make_unique<TFakeDevice>();
        device->File = file;
        device->Name = name;
        device->Subdevices = std::move(subdevices);
        device->Fd = 100 + int(Devices.size());
        Devices.push_back(std::move(device));
        TFakeDevice &d = *Devices.back();
        const QByteArray n(name);
        if (n == "pci-das4020/12") {
            d.Driver = TFakeDevice::Pcidas64;
            d.DriverName = "cb_pcidas64";
            WriteCalibration(d, FakeCalibration::FastBoard());
        } else if (n == "pci-das1602/16") {
            d.Driver = TFakeDevice::Pcidas;
            d.DriverName = "cb_pcidas";
            WriteCalibration(d, FakeCalibration::CounterBoard());
        } else if (n == "cb_pci-dio24") {
            d.DriverName = "8255_pci";
        } else if (n == "comedi_test") {
            d.Driver = TFakeDevice::Waveform;
            d.DriverName = "comedi_test";
        } else {
            d.DriverName = n;
        }
        return d;
    }

    // Writes the device's calibration file (its own settings, or a text as it stands).
    void WriteCalibration(TFakeDevice &d, const std::vector<TFakeCalibration> &settings)
    {
        WriteCalibration(d, FakeCalibration::Text(d.DriverName, d.Name, settings));
    }
    void WriteCalibration(TFakeDevice &d, const QByteArray &text)
    {
        d.CalibrationPath = CalibrationDir.filePath(QString(d.Name).replace('/', '-') + "_" + QString::number(d.Fd));
        QFile file(d.CalibrationPath);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }
    // The caldac writes recorded ("caldac <device> <subdevice> <channel> <value>").
    QStringList CaldacWrites() const { return CallsOf(QStringLiteral("caldac")); }

    // The subdevices that Comedi's drivers create for the default table's
    // boards and for the simulated device comedi_test.
    static std::vector<TFakeSubdevice> FastBoard() // cb_pcidas64, pci-das4020/12
    {
        const comedi_range bip5{-5, 5, UNIT_volt}, bip1{-1, 1, UNIT_volt}, bip10{-10, 10, UNIT_volt};
        std::vector<TFakeSubdevice> s(10);
        s[0] = {COMEDI_SUBD_AI, 4, {bip5, bip1}, 0xfff, SDF_READABLE | SDF_GROUND | SDF_DITHER | SDF_CMD_READ, 0x2000};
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
        return {{COMEDI_SUBD_AI, 8, {bip10, bip5}, 0xffff, SDF_READABLE | SDF_GROUND | SDF_CMD_READ, 16},
                {COMEDI_SUBD_AO, 8, {bip10, bip5}, 0xffff, SDF_WRITABLE | SDF_GROUND | SDF_CMD_WRITE}};
    }

    // comedi_test: it loops its outputs back to its inputs and rounds a scan
    // to the microsecond in its command test; it has no calibration.
    TFakeDevice &AddTestDevice(const QString &file)
    {
        TFakeDevice &d = Add(file, "comedi_test", TestDevice());
        d.Loopback = true;
        return d;
    }

    // The instrument's three boards on /dev/comedi0..2.
    void AddInstrumentBoards(const QStringList &files = {"/dev/comedi0", "/dev/comedi1", "/dev/comedi2"})
    {
        Add(files[0], "pci-das4020/12", FastBoard());
        Add(files[1], "pci-das1602/16", CounterBoard());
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
    std::vector<comedi_cmd> Tested; // each command as the driver's test got it (libcomedi's own tests too)
    QTemporaryDir CalibrationDir;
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
    TComediFake *Previous = nullptr;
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
        // The core reports a running command in the flags.
        const bool running = F::D(device).Running && F::A().Commanded.subdev == s;
        return F::Sub(device, s)->Flags | (running ? SDF_RUNNING : 0);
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
        return strdup(QFile::encodeName(F::D(device).CalibrationPath).constData());
    }
    static const char *DriverName(comedi_t *device) { return F::D(device).DriverName.constData(); }
    // libcomedi's own parser reads the file.
    static comedi_calibration_t *ParseCalibration(const char *file)
    {
        if (F::Call("comedi_parse_calibration_file", file))
            return nullptr;
        return comedi_parse_calibration_file(file);
    }
    static void CleanupCalibration(comedi_calibration_t *file) { comedi_cleanup_calibration(file); }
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
    // The core's check of an instruction's channel and range (EINVAL).
    static bool Valid(comedi_t *device, unsigned s, unsigned channel, unsigned range)
    {
        const TFakeSubdevice *sub = F::Sub(device, s);
        if (sub && channel < unsigned(sub->Channels) && range < std::max<size_t>(1, sub->Ranges.size()))
            return true;
        F::A().Error = sub ? EINVAL : ENODEV;
        return false;
    }
    static int DataRead(comedi_t *device, unsigned s, unsigned channel, unsigned range, unsigned aref, lsampl_t *data)
    {
        if (F::Call("comedi_data_read", device, s, channel, range, aref) || !Valid(device, s, channel, range))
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
        if (F::Call("comedi_data_write", device, s, channel, range, aref, data) || !Valid(device, s, channel, range))
            return -1;
        if (F::Sub(device, s)->Type == COMEDI_SUBD_CALIB) {
            F::A().Calls.append(
                QStringLiteral("caldac %1 %2 %3 %4").arg(F::D(device).File).arg(s).arg(channel).arg(data));
            F::D(device).Caldacs[{s, channel}] = data;
        }
        else
            F::D(device).Outputs[channel] = data;
        return 1;
    }
    // 8255_pci and the 8255s of the other boards (comedi_8255.c,
    // subdev_8255_insn_config): a config writes the chip's mode word, which
    // clears the output latches of all its ports.
    static int DioConfig(comedi_t *device, unsigned s, unsigned channel, unsigned direction)
    {
        if (F::Call("comedi_dio_config", device, s, channel, direction))
            return -1;
        if (F::Sub(device, s)->Type == COMEDI_SUBD_DIO && F::Sub(device, s)->Channels == 24)
            F::D(device).Lines.clear();
        return 0;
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
        if (d.Running || bytes > unsigned(d.MaxBufferSize)) {
            F::A().Error = d.Running ? EBUSY : EPERM;
            return -1;
        }
        d.BufferSize = int((bytes + 4095) / 4096 * 4096);
        return d.BufferSize;
    }

    // The checks of Comedi's core before a driver sees a command
    // (__comedi_get_user_cmd, __comedi_get_user_chanlist); 0 or the errno.
    static int CoreCheck(comedi_t *device, const comedi_cmd &cmd, bool command)
    {
        const TFakeSubdevice *sub = F::Sub(device, cmd.subdev);
        if (!sub)
            return ENODEV;
        if (sub->Type == COMEDI_SUBD_UNUSED || !(sub->Flags & (SDF_CMD_READ | SDF_CMD_WRITE)))
            return EIO;
        if (cmd.chanlist_len > (sub->LenChanlist ? sub->LenChanlist : unsigned(sub->Channels)))
            return EINVAL;
        if (command && (cmd.chanlist_len == 0 || !cmd.chanlist))
            return cmd.chanlist_len == 0 ? EINVAL : EFAULT;
        if (cmd.chanlist)
            for (unsigned i = 0; i < cmd.chanlist_len; ++i)
                if (CR_CHAN(cmd.chanlist[i]) >= unsigned(sub->Channels)
                    || CR_RANGE(cmd.chanlist[i]) >= std::max<size_t>(1, sub->Ranges.size()))
                    return EINVAL;
        return 0;
    }
    // The driver's command test (only input commands are modelled).
    static int DriverTest(comedi_t *device, comedi_cmd &cmd)
    {
        TFakeDevice &d = F::D(device);
        if (!(F::Sub(device, cmd.subdev)->Flags & SDF_CMD_READ))
            return -EIO;
        switch (d.Driver) {
        case TFakeDevice::Pcidas64:
            return FakeDriver::Test4020(cmd);
        case TFakeDevice::Pcidas:
            return FakeDriver::Test1602(cmd, d.PacerDiv1, d.PacerDiv2);
        case TFakeDevice::Waveform:
            return FakeDriver::TestWaveform(cmd);
        case TFakeDevice::NoCommands:
            break;
        }
        return -EIO;
    }
    // comedi_command_test: the core's checks, then the driver's stages.
    static int Test(comedi_t *device, comedi_cmd *cmd)
    {
        F::A().Tested.push_back(*cmd);
        if (const int e = CoreCheck(device, *cmd, false)) {
            F::A().Error = e;
            return -1;
        }
        const int stage = DriverTest(device, *cmd);
        if (stage < 0)
            F::A().Error = -stage;
        return stage < 0 ? -1 : stage;
    }
    static int CommandTest(comedi_t *device, comedi_cmd *cmd)
    {
        if (F::Call("comedi_command_test", device))
            return -1;
        return Test(device, cmd);
    }
    // libcomedi's comedi_get_cmd_generic_timed (lib/cmd.c): the driver's
    // trigger sources from a test of TRIG_ANY (kept per subdevice), a scan
    // of conversions paced by a timer where the scan may follow, else
    // conversions at once at each timed scan; then the test, once more when
    // it adjusted an argument, and 0 or 4 is success.
    static int GenericTimed(comedi_t *device, unsigned s, comedi_cmd *cmd, unsigned channels, unsigned periodNs)
    {
        if (F::Call("comedi_get_cmd_generic_timed", device, s, channels, periodNs))
            return -1;
        TFakeDevice &d = F::D(device);
        if (!F::Sub(device, s) || channels < 1) {
            F::A().Error = F::Sub(device, s) ? EINVAL : EINVAL_SUBD;
            return -1;
        }
        if (!d.Masks.count(s)) {
            comedi_cmd mask{};
            mask.subdev = s;
            mask.start_src = mask.scan_begin_src = mask.convert_src = mask.scan_end_src = mask.stop_src = TRIG_ANY;
            if (Test(device, &mask) < 0)
                return -1;
            d.Masks[s] = mask;
        }
        *cmd = d.Masks[s];
        F::A().Error = ENOTSUPPORTED;
        if (cmd->start_src & TRIG_NOW)
            cmd->start_src = TRIG_NOW;
        else if (cmd->start_src & TRIG_INT)
            cmd->start_src = TRIG_INT;
        else
            return -1;
        cmd->start_arg = 0;
        const unsigned convertNs = (periodNs + channels / 2) / channels;
        if ((cmd->convert_src & TRIG_TIMER) && (cmd->scan_begin_src & TRIG_FOLLOW)) {
            cmd->convert_src = TRIG_TIMER;
            cmd->convert_arg = convertNs;
            cmd->scan_begin_src = TRIG_FOLLOW;
            cmd->scan_begin_arg = 0;
        } else if ((cmd->convert_src & TRIG_NOW) && (cmd->scan_begin_src & TRIG_TIMER)) {
            cmd->convert_src = TRIG_NOW;
            cmd->convert_arg = 0;
            cmd->scan_begin_src = TRIG_TIMER;
            cmd->scan_begin_arg = periodNs;
        } else if ((cmd->convert_src & TRIG_TIMER) && (cmd->scan_begin_src & TRIG_TIMER)) {
            cmd->convert_src = TRIG_TIMER;
            cmd->convert_arg = convertNs;
            cmd->scan_begin_src = TRIG_TIMER;
            cmd->scan_begin_arg = periodNs;
        } else {
            return -1;
        }
        cmd->scan_end_src = TRIG_COUNT;
        cmd->scan_end_arg = channels;
        if (cmd->stop_src & TRIG_COUNT) {
            cmd->stop_src = TRIG_COUNT;
            cmd->stop_arg = 2;
        } else if (cmd->stop_src & TRIG_NONE) {
            cmd->stop_src = TRIG_NONE;
            cmd->stop_arg = 0;
        } else {
            return -1;
        }
        cmd->chanlist_len = channels;
        int ret = Test(device, cmd);
        if (ret == 3)
            ret = Test(device, cmd);
        if (ret != 0 && ret != 4)
            return -1;
        F::A().Error = 0;
        return 0;
    }
    // comedi_command: the core's checks and the driver's test on its own copy
    // (a command the test changes fails with EAGAIN and comes back changed),
    // then the stream at the period the hardware runs: sample i is i modulo
    // 4093 unless the device has a waveform.
    static int Command(comedi_t *device, comedi_cmd *cmd)
    {
        if (F::Call("comedi_command", device))
            return -1;
        TFakeDevice &d = F::D(device);
        if (const int e = CoreCheck(device, *cmd, true)) {
            F::A().Error = e;
            return -1;
        }
        if (d.Running) {
            F::A().Error = EBUSY;
            return -1;
        }
        comedi_cmd run = *cmd;
        const int stage = DriverTest(device, run);
        if (stage != 0) {
            *cmd = run;
            F::A().Error = stage < 0 ? -stage : EAGAIN;
            return -1;
        }
        // The fast board's driver rounds the scan period to its clock here (ai_cmd, set_ai_pacing).
        if (d.Driver == TFakeDevice::Pcidas64)
            d.RunScanNs = FakeDriver::Run4020ScanNs(run);
        else
            d.RunScanNs = run.scan_begin_src == TRIG_TIMER ? run.scan_begin_arg
                                                           : double(run.convert_arg) * run.chanlist_len;
        F::A().Commanded = run;
        F::A().CommandedChanlist.assign(run.chanlist, run.chanlist + run.chanlist_len);
        d.Running = true;
        d.Faulty = d.FaultyCommands > 0;
        if (d.FaultyCommands > 0 && d.FaultyCommands != INT_MAX)
            --d.FaultyCommands;
        const bool wide = F::Sub(device, run.subdev)->Flags & SDF_LSAMPL;
        const size_t n = size_t(run.stop_arg) * run.chanlist_len;
        d.Stream.assign(n * (wide ? 2 : 1), 0);
        d.StreamSeconds = double(run.stop_arg) * d.RunScanNs * 1e-9;
        if (d.Faulty)
            d.StreamSeconds += double(d.LostScans) * d.RunScanNs * 1e-9 + d.ExtraSeconds;
        d.Delivered = 0;
        if (d.Fill && !wide) {
            d.Fill(d.Stream.data(), n, 1e9 / d.RunScanNs);
            return 0;
        }
        for (size_t i = 0; i < n; ++i) {
            size_t scan = i / run.chanlist_len;
            if (d.Faulty && scan >= d.LostAt)
                scan += d.LostScans;
            if (d.Faulty)
                scan = size_t(double(scan) * d.Stretch);
            const uint32_t v = d.Sample ? d.Sample(CR_CHAN(run.chanlist[i % run.chanlist_len]), scan)
                                        : uint32_t(i % 4093);
            if (wide)
                std::memcpy(&d.Stream[2 * i], &v, 4);
            else
                d.Stream[i] = uint16_t(v);
        }
        return 0;
    }
    static int Cancel(comedi_t *device, unsigned s)
    {
        if (F::Call("comedi_cancel", device, s))
            return -1;
        TFakeDevice &d = F::D(device);
        d.Running = false;
        d.Stream.clear();
        d.Delivered = 0;
        return 0;
    }
    static int Fileno(comedi_t *device) { return F::D(device).Fd; }
    // Up to 64 kB a read, as a driver hands out what has come (comedi_read):
    // EINVAL with no command (none was started, or its end was read); a
    // read that would wait is EAGAIN only on a non-blocking descriptor.
    static ssize_t Read(int fd, void *buffer, size_t bytes)
    {
        ++F::A().Reads;
        TFakeDevice &d = *F::ByFd(fd);
        if (!d.Running) {
            errno = EINVAL;
            return -1;
        }
        if (d.Interruptions > 0) {
            --d.Interruptions;
            errno = d.NonBlocking ? EAGAIN : EINTR;
            return -1;
        }
        const size_t end = std::min(d.Stream.size() * 2, d.Faulty ? d.EndAfter : SIZE_MAX);
        if (d.Delivered >= end) {
            // The command is over: the subdevice is no longer busy.
            d.Running = false;
            if (d.Faulty && d.ReadError) {
                errno = d.ReadError;
                return -1;
            }
            return 0;
        }
        const size_t n = std::min({bytes, end - d.Delivered, size_t(65536)});
        std::memcpy(buffer, reinterpret_cast<const char *>(d.Stream.data()) + d.Delivered, n);
        d.Delivered += n;
        if (d.Delivered == d.Stream.size() * 2)
            if (auto *clock = dynamic_cast<TVirtualClock *>(&TClock::Current()))
                clock->Advance(uint64_t(std::llround(d.StreamSeconds * 1000)));
        return ssize_t(n);
    }
    static int Poll(pollfd *fds, nfds_t, int timeoutMs)
    {
        TFakeDevice &d = *F::ByFd(fds[0].fd);
        if (int &n = d.Interruptions; n > 0 && n % 2 == 0) {
            --n;
            errno = EINTR;
            return -1;
        }
        if (d.Running && d.Faulty && d.Stalls) {
            F::A().Calls.append(QStringLiteral("poll timed out after %1").arg(timeoutMs));
            return 0;
        }
        fds[0].revents = POLLIN;
        return 1;
    }
};

inline const TComediCalls TComediFake::Table{
    TComediFakeTable::Open,
    TComediFakeTable::Close,
    TComediFakeTable::Errno,
    TComediFakeTable::Strerror,
    TComediFakeTable::Oor,
    TComediFakeTable::BoardName,
    TComediFakeTable::DriverName,
    TComediFakeTable::NSubdevices,
    TComediFakeTable::SubdeviceType,
    TComediFakeTable::SubdeviceFlags,
    TComediFakeTable::NChannels,
    TComediFakeTable::Maxdata,
    TComediFakeTable::FindRange,
    TComediFakeTable::Range,
    TComediFakeTable::ToPhys,
    TComediFakeTable::FromPhys,
    TComediFakeTable::DataRead,
    TComediFakeTable::DataWrite,
    TComediFakeTable::DioConfig,
    TComediFakeTable::DioRead,
    TComediFakeTable::DioWrite,
    TComediFakeTable::GetReadSubdevice,
    TComediFakeTable::SetReadSubdevice,
    TComediFakeTable::CalibrationPath,
    TComediFakeTable::ParseCalibration,
    TComediFakeTable::CleanupCalibration,
    TComediFakeTable::BufferSize,
    TComediFakeTable::SetBufferSize,
    TComediFakeTable::GenericTimed,
    TComediFakeTable::CommandTest,
    TComediFakeTable::Command,
    TComediFakeTable::Cancel,
    TComediFakeTable::Fileno,
    TComediFakeTable::Read,
    TComediFakeTable::Poll,
};

// The board layer over a recording stand-in for Comedi: the calls, their
// arguments and the command each operation makes, and what the board object
// logs of a failure.
#include "platform/ComediBoardLibrary.h"
#include "instrument/Adboard.h"
#include "instrument/TimingEnvironment.h"
#include "platform/BoardLibrarySelection.h"
#include "platform/ComediSettings.h"
#include "platform/FakeBoardLibrary.h"

#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList &list, std::ostream *os) { *os << "\n    " << list.join("\n    ").toStdString(); }

namespace {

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
    // The sample of (channel, scan) of a command's stream.
    std::function<uint32_t(unsigned, size_t)> Sample;
    std::map<unsigned, unsigned> Lines; // digital line states by channel of the 8255
    std::map<unsigned, lsampl_t> Outputs; // analog output values by channel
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
    static std::vector<TFakeSubdevice> DigitalBoard() // 8255_pci, pci-dio24
    {
        return {{COMEDI_SUBD_DIO, 24, {}, 1, SDF_READABLE | SDF_WRITABLE}};
    }
    static std::vector<TFakeSubdevice> TestDevice() // comedi_test
    {
        const comedi_range bip10{-10, 10, UNIT_volt}, bip5{-5, 5, UNIT_volt};
        return {{COMEDI_SUBD_AI, 8, {bip10, bip5}, 0xffff, SDF_READABLE | SDF_GROUND | SDF_CMD_READ},
                {COMEDI_SUBD_AO, 8, {bip10, bip5}, 0xffff, SDF_WRITABLE | SDF_GROUND | SDF_CMD_WRITE}};
    }

    // The instrument's three boards on /dev/comedi0..2.
    void AddInstrumentBoards(const QStringList &files = {"/dev/comedi0", "/dev/comedi1", "/dev/comedi2"})
    {
        Add(files[0], "pci-das4020/12", FastBoard()).CommandClockNs = 25;
        Add(files[1], "pci-das1602/16", CounterBoard()).TestRoundNs = 100;
        Add(files[2], "pci-dio24", DigitalBoard()).ReadSubdevice = -1;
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
        // A loopback of the output channel, as comedi_test reads it; else 1000 + channel.
        TFakeDevice &d = F::D(device);
        const auto out = d.Outputs.find(channel);
        *data = out != d.Outputs.end() ? out->second : 1000 + channel;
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

const TComediCalls TComediFake::Table{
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

const QStringList ThreeDevices{"/dev/comedi0", "/dev/comedi1", "/dev/comedi2"};

class ComediBoardLibrary : public ::testing::Test
{
protected:
    // The layer on the instrument's three boards.
    void OpenInstrument()
    {
        Comedi.AddInstrumentBoards();
        ASSERT_EQ(Layer.Open(ThreeDevices, TComediSettings::DefaultBoardTypes(), Log), 3);
        Comedi.Calls.clear();
    }
    QString Text(int code)
    {
        QString text;
        Layer.ErrorText(code, text);
        return text;
    }
    // The board object over the layer, with the hardware map of a fresh machine.
    std::unique_ptr<TADBoard> MakeBoard()
    {
        Env.BoardNames = {{201, "Fast A/D board"}, {202, "Counter/timer board"}, {203, "Digital I/O board"}};
        Env.BoardFunctions = {{201, 3}, {202, 4}, {203, 12}};
        Env.FunctionIds = {{"High_SpeedAD", 3}, {"Counter_Timer", 4}};
        Env.Settings.Testing = false;
        return std::make_unique<TADBoard>(nullptr, &Layer, &Env);
    }

    TComediFake Comedi;
    QStringList Logged;
    TComediBoardLibrary::TLog Log = [this](const QString &text) { Logged.append(text); };
    TComediBoardLibrary Layer{TComediFake::Table};
    TTimingEnvironment Env;
};

} // namespace

// The device files come in the order the drivers probe; the boards are
// numbered by their type, and what cannot serve is left out with a reason.
TEST_F(ComediBoardLibrary, BoardsAreNumberedByTypeAndTheRestIsLeftOut)
{
    Comedi.AddInstrumentBoards({"/dev/comedi1", "/dev/comedi0", "/dev/comedi2"});
    Comedi.Add("/dev/comedi3", "ni_pcimio", {{COMEDI_SUBD_AI, 16, {}, 0xffff, 0}});
    Comedi.Add("/dev/comedi5", "pci-das4020/12", TComediFake::FastBoard());
    Comedi.OpenErrors["/dev/comedi4"] = EACCES;
    const QList<TComediBoardType> types{{"PCI-DAS4020/12", 201}, {"pci-das1602/16", 202}};
    const QStringList files{"/dev/comedi6", "/dev/comedi0", "/dev/comedi3", "/dev/comedi1",
                            "/dev/comedi4", "/dev/comedi2", "/dev/comedi5"};
    EXPECT_EQ(Layer.Open(files, types, Log), 2);

    const QStringList logged{
        "Comedi: the board \"ni_pcimio\" on /dev/comedi3 has no type id in the board table of Config.ini; it is"
        " left out",
        "Comedi: /dev/comedi4 does not open as a board: Permission denied",
        "Comedi: the board \"pci-dio24\" on /dev/comedi2 has no type id in the board table of Config.ini; it is"
        " left out",
        "Comedi: \"pci-das4020/12\" on /dev/comedi5 is a second fast A/D board (board 0 is \"pci-das4020/12\" on"
        " /dev/comedi1); it is left out",
        "Comedi: no device is the digital I/O board (board 2, type id 203); check that its driver is loaded and that"
        " the board table in [Comedi] of Config.ini names its board",
        "Comedi: The auxiliary output lines are set to board 2, subdevice 0, lines 0-7 (AuxBoard, AuxSubdevice and"
        " AuxFirstLine in [Comedi] of Config.ini), but no board answers at that number; comedi_board_info lists"
        " each board's subdevices and lines"};
    EXPECT_EQ(Logged, logged);

    int type = 0;
    for (const auto &[board, expected] : {std::pair{0, 201}, std::pair{1, 202}}) {
        EXPECT_EQ(Layer.Configuration(TBoardLibrary::BoardInfo, board, 0, TBoardLibrary::BoardTypeItem, type), 0);
        EXPECT_EQ(type, expected);
    }
    QString name;
    EXPECT_EQ(Layer.BoardName(1, name), 0);
    EXPECT_EQ(name, "pci-das1602/16");
    // A number with no board fails every operation with one code.
    for (int board : {2, 3, 4}) {
        const int code = Layer.Configuration(TBoardLibrary::BoardInfo, board, 0, TBoardLibrary::BoardTypeItem, type);
        EXPECT_EQ(code, TComediBoardLibrary::NoDevice);
        EXPECT_EQ(Text(code), QString("Comedi: no board answers at number %1").arg(board));
    }
    uint16_t count = 0;
    EXPECT_EQ(Layer.AnalogIn(2, 0, 4, count), TComediBoardLibrary::NoDevice);
}

struct TScanCase
{
    const char *Name;
    int32_t Asked;
    int32_t Achieved;
    unsigned ScanNs;
};

class ComediBlockScan : public ComediBoardLibrary, public ::testing::WithParamInterface<TScanCase>
{};

// The largest block: four channels of 1,000,020 samples at 10 MHz.
TEST_P(ComediBlockScan, IsOneTimedCommandReadWholeIntoTheBuffer)
{
    OpenInstrument();
    const TBoardLibrary::Handle buffer = Layer.AllocateBuffer(4033080);
    uint16_t *samples = Layer.LockBuffer(buffer);
    ASSERT_NE(samples, nullptr);
    const int32_t count = 4 * 1000020;
    int32_t rate = GetParam().Asked;

    const int code = Layer.AnalogInScan(0, 0, 3, count, rate, 4, buffer, 0);
    ASSERT_EQ(code, 0) << qPrintable(Text(code));
    EXPECT_EQ(rate, GetParam().Achieved);
    EXPECT_EQ(Comedi.Device("/dev/comedi0")->RunScanNs, GetParam().ScanNs); // the rate handed back is the one run

    const QStringList calls{"comedi_find_range /dev/comedi0 0 0 0 -1 1", "comedi_get_buffer_size /dev/comedi0 0",
                            "comedi_set_buffer_size /dev/comedi0 0 8000160",
                            QString("comedi_get_cmd_generic_timed /dev/comedi0 0 4 %1").arg(GetParam().ScanNs)};
    EXPECT_EQ(Comedi.Calls.mid(0, 4), calls);
    EXPECT_EQ(Comedi.Calls.last(), "comedi_cancel /dev/comedi0 0");
    ASSERT_FALSE(Comedi.Tested.empty());
    EXPECT_EQ(Comedi.Tested.front().scan_begin_arg, GetParam().ScanNs); // a period of the board's clock

    const comedi_cmd &cmd = Comedi.Commanded;
    EXPECT_EQ(cmd.subdev, 0u);
    EXPECT_EQ(cmd.start_src, unsigned(TRIG_NOW));
    EXPECT_EQ(cmd.scan_begin_src, unsigned(TRIG_TIMER));
    EXPECT_EQ(cmd.scan_begin_arg, GetParam().ScanNs);
    EXPECT_EQ(cmd.convert_src, unsigned(TRIG_NOW));
    EXPECT_EQ(cmd.scan_end_src, unsigned(TRIG_COUNT));
    EXPECT_EQ(cmd.scan_end_arg, 4u);
    EXPECT_EQ(cmd.stop_src, unsigned(TRIG_COUNT));
    EXPECT_EQ(cmd.stop_arg, 1000020u);
    // Channels 0..3 in order, on range 1 of the board (+/-1 V), against ground.
    const std::vector<unsigned> chanlist{CR_PACK(0, 1, AREF_GROUND), CR_PACK(1, 1, AREF_GROUND),
                                         CR_PACK(2, 1, AREF_GROUND), CR_PACK(3, 1, AREF_GROUND)};
    EXPECT_EQ(Comedi.CommandedChanlist, chanlist);

    int wrong = 0;
    for (int32_t i = 0; i < count; ++i)
        wrong += samples[i] != uint16_t(i % 4093);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(samples[count], 0); // nothing past the block
    EXPECT_GT(Comedi.Reads, 100); // the stream came in pieces

    int16_t status = -1;
    int32_t curCount = 0, curIndex = 0;
    EXPECT_EQ(Layer.ScanStatus(0, status, curCount, curIndex, TBoardLibrary::AnalogInFunction), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(curCount, count);
}

INSTANTIATE_TEST_SUITE_P(Rates, ComediBlockScan,
                         ::testing::Values(TScanCase{"TenMegahertz", 10000000, 10000000, 100},
                                           TScanCase{"EightPointNineRunsAtTen", 8900000, 10000000, 100},
                                           TScanCase{"SevenPointTwoRunsAtTheClock", 7200000, 6666667, 150}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(ComediBoardLibrary, ABlockTheStreamingBufferCannotTakeIsRefusedWithTheReason)
{
    OpenInstrument();
    TFakeDevice &fast = *Comedi.Device("/dev/comedi0");
    fast.BufferSize = 4096;
    fast.MaxBufferSize = 4096;
    auto board = MakeBoard();
    ASSERT_FALSE(Env.Settings.Testing);
    ASSERT_TRUE(board->StartADBoard());
    board->SetRate(1000);
    board->SetPeriod(1.0); // 4000 samples, 8000 bytes

    EXPECT_FALSE(board->ForceAcquire());
    EXPECT_TRUE(Comedi.CallsOf("comedi_command").isEmpty());
    const QStringList logged{
        "Critical interface error: ForceAcquire, cbAInScan Comedi: the streaming buffer of /dev/comedi0 (4096 bytes)"
        " cannot take a block of 4000 samples at 1000 per channel (8000 bytes), comedi_set_buffer_size: Operation"
        " not permitted. Raise the device's buffer limit (as root: comedi_config --read-buffer 8 /dev/comedi0) or"
        " lower the rate"};
    EXPECT_EQ(Env.Errors, logged);
}

struct TBrokenStream
{
    const char *Name;
    size_t EndAfter;
    int ReadError;
    bool Stalls;
    const char *Says;
};

class ComediBrokenStream : public ComediBoardLibrary, public ::testing::WithParamInterface<TBrokenStream>
{};

TEST_P(ComediBrokenStream, FailsTheScanAndStopsTheCommand)
{
    OpenInstrument();
    TFakeDevice &fast = *Comedi.Device("/dev/comedi0");
    fast.EndAfter = GetParam().EndAfter;
    fast.ReadError = GetParam().ReadError;
    fast.Stalls = GetParam().Stalls;
    const TBoardLibrary::Handle buffer = Layer.AllocateBuffer(4000);
    int32_t rate = 1000;
    const int code = Layer.AnalogInScan(0, 0, 3, 4000, rate, 4, buffer, 0);
    EXPECT_NE(code, 0);
    EXPECT_EQ(Text(code), QString::fromUtf8(GetParam().Says));
    EXPECT_EQ(Comedi.Calls.last(), "comedi_cancel /dev/comedi0 0");
    EXPECT_EQ(rate, 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ComediBrokenStream,
    ::testing::Values(TBrokenStream{"EndsEarly", 4000, 0, false,
                                    "Comedi: the acquisition on /dev/comedi0 ended after 2000 of 4000 samples"},
                      TBrokenStream{"Overruns", 1000, EPIPE, false,
                                    "Comedi: reading samples after 500 of 4000 samples on /dev/comedi0: Broken pipe"},
                      TBrokenStream{"Stalls", SIZE_MAX, 0, true,
                                    "Comedi: no samples from /dev/comedi0 for 4000 ms, after 0 of 4000 samples"}),
    [](const auto &info) { return std::string(info.param.Name); });

struct TLineCase
{
    const char *Name;
    int Port, Bit;
    QString Line; // device, subdevice and channel: the auxiliary lines are on the digital I/O board
};

class ComediDigitalLine : public ComediBoardLibrary, public ::testing::WithParamInterface<TLineCase>
{};

TEST_P(ComediDigitalLine, IsAChannelOfTheBoardsDigitalSubdevices)
{
    OpenInstrument();
    EXPECT_EQ(Layer.BitOut(1, GetParam().Port, GetParam().Bit, 1), 0);
    EXPECT_EQ(Layer.ConfigureBit(1, GetParam().Port, GetParam().Bit, TBoardLibrary::DigitalIn), 0);
    uint16_t value = 0;
    EXPECT_EQ(Layer.BitIn(1, GetParam().Port, GetParam().Bit, value), 0);
    EXPECT_EQ(value, 1);
    const QStringList calls{"comedi_dio_write " + GetParam().Line + " 1", "comedi_dio_config " + GetParam().Line + " 0",
                            "comedi_dio_read " + GetParam().Line};
    EXPECT_EQ(Comedi.Calls, calls);
}

INSTANTIATE_TEST_SUITE_P(Ports, ComediDigitalLine,
                         ::testing::Values(TLineCase{"PortCHigh", TBoardLibrary::FirstPortCH, 2, "/dev/comedi1 2 22"},
                                           TLineCase{"PortCLow", TBoardLibrary::FirstPortCL, 3, "/dev/comedi1 2 19"},
                                           TLineCase{"PortB", TBoardLibrary::FirstPortB, 0, "/dev/comedi1 2 8"},
                                           TLineCase{"PortAOnToC", TBoardLibrary::FirstPortA, 21, "/dev/comedi1 2 21"},
                                           TLineCase{"Auxiliary", TBoardLibrary::AuxPort, 5, "/dev/comedi2 0 5"}),
                         [](const auto &info) { return std::string(info.param.Name); });

// An 8255 port takes its direction at once, and each mode write clears the
// outputs: one call per port, the auxiliary lines too.
TEST_F(ComediBoardLibrary, APortsDirectionIsSetInOneCall)
{
    OpenInstrument();
    EXPECT_EQ(Layer.ConfigurePort(1, TBoardLibrary::FirstPortCH, TBoardLibrary::DigitalOut), 0);
    EXPECT_EQ(Layer.ConfigurePort(1, TBoardLibrary::FirstPortB, TBoardLibrary::DigitalIn), 0);
    EXPECT_EQ(Layer.ConfigurePort(1, TBoardLibrary::AuxPort, TBoardLibrary::DigitalOut), 0);
    const QStringList calls{"comedi_dio_config /dev/comedi1 2 20 1", "comedi_dio_config /dev/comedi1 2 8 0",
                            "comedi_dio_config /dev/comedi2 0 0 1"};
    EXPECT_EQ(Comedi.Calls, calls);

    // Lines that are not there touch nothing.
    Comedi.Calls.clear();
    EXPECT_EQ(Layer.BitOut(1, TBoardLibrary::FirstPortCH, 4, 1), TComediBoardLibrary::BadArgument);
    EXPECT_EQ(Text(TComediBoardLibrary::BadArgument),
              "Comedi: port code 13 bit 4 is not on /dev/comedi1 (1 8255 ports)");
    EXPECT_EQ(Layer.BitOut(1, TBoardLibrary::AuxPort, 8, 1), TComediBoardLibrary::BadArgument);
    EXPECT_EQ(Layer.ConfigurePort(1, 5, TBoardLibrary::DigitalOut), TComediBoardLibrary::BadArgument);
    EXPECT_EQ(Layer.ConfigurePort(1, TBoardLibrary::FirstPortA, 3), TComediBoardLibrary::BadArgument);
    EXPECT_TRUE(Comedi.Calls.isEmpty());
}

TEST_F(ComediBoardLibrary, ACountConvertsBothWaysWithTheBoardsRangeTable)
{
    OpenInstrument();
    float volts = 0.0f;
    EXPECT_EQ(Layer.CountToVolts(0, 4, 3071, volts), 0);
    EXPECT_NEAR(volts, -1.0 + 2.0 * 3071 / 4095, 1e-6);
    uint16_t count = 0;
    EXPECT_EQ(Layer.VoltsToCount(1, 1, 2.5f, count), 0);
    EXPECT_EQ(count, 2559); // 12.5 / 20 of 4095, rounded: the 16-bit output's count in 12 bits
    // Counts on the analog input's table, voltages on the analog output's.
    const QStringList calls{"comedi_find_range /dev/comedi0 0 0 0 -1 1", "comedi_to_phys 3071 -1 1 4095",
                            "comedi_find_range /dev/comedi1 1 0 0 -10 10", "comedi_from_phys 2.5 -10 10 65535"};
    EXPECT_EQ(Comedi.Calls, calls);

    EXPECT_EQ(Layer.CountToVolts(0, 2, 3071, volts), TComediBoardLibrary::NoRange);
    EXPECT_EQ(Text(TComediBoardLibrary::NoRange),
              "Comedi: range code 2 is none of 0 (+/-5 V), 1 (+/-10 V) and 4 (+/-1 V)");
    EXPECT_EQ(Layer.CountToVolts(0, 1, 3071, volts), TComediBoardLibrary::NoRange); // its inputs reach +/-5 V
    EXPECT_EQ(Text(TComediBoardLibrary::NoRange),
              "Comedi: subdevice 0 of /dev/comedi0 has no range that holds +/-10 V");
}

// A driver's failure reaches the error log as one critical line with Comedi's reason.
TEST_F(ComediBoardLibrary, ADriverErrorIsLoggedWithComedisReason)
{
    OpenInstrument();
    auto board = MakeBoard();
    ASSERT_FALSE(Env.Settings.Testing);
    // The board scan centred the counter/timer board's 16-bit outputs on its
    // +/-10 V range (range 1 of the driver): 2048 of 4095 is 32776 of 65535.
    EXPECT_EQ(Comedi.CallsOf("comedi_data_write"), QStringList({"comedi_data_write /dev/comedi1 1 0 1 0 32776",
                                                                "comedi_data_write /dev/comedi1 1 1 1 0 32776"}));

    Comedi.Failures["comedi_data_read"] = EBUSY;
    EXPECT_EQ(board->GetAnalogIn(0, 1, 4), 0);
    const QStringList logged{"Critical interface error: GetAnalogIn, cbAIn Comedi: comedi_data_read (subdevice 0,"
                             " channel 1) on /dev/comedi0: Device or resource busy"};
    EXPECT_EQ(Env.Errors, logged);
    Comedi.Failures.clear();
    uint16_t count = 0;
    EXPECT_EQ(Layer.AnalogIn(0, 1, 4, count), 0);
    EXPECT_EQ(count, 1001);
}

TEST_F(ComediBoardLibrary, WithNoDeviceTheProgramStartsInTestingMode)
{
    QTemporaryDir dir;
    const QString config = dir.filePath("Config.ini");
    {
        TBoardLibrarySelection selection(config, Log, TComediFake::Table);
        EXPECT_EQ(selection.Comedi(), nullptr);
        EXPECT_EQ(TBoardLibrary::Installed(), nullptr);
        EXPECT_EQ(Comedi.CallsOf("comedi_open").size(), 16);
        EXPECT_EQ(Comedi.CallsOf("comedi_open").last(), "comedi_open /dev/comedi15");
        TADBoard board(nullptr, nullptr, &Env);
        EXPECT_TRUE(Env.Settings.Testing);
        EXPECT_EQ(Env.TestingRow, 1);
    }
    EXPECT_TRUE(Logged.isEmpty());
    EXPECT_TRUE(Env.Errors.isEmpty());

    // The settings are there to be edited.
    QSettings settings(config, QSettings::IniFormat);
    EXPECT_EQ(settings.value("Comedi/DeviceFiles").toString(), "");
    EXPECT_EQ(settings.value("Comedi/BoardTypes/size").toInt(), TComediSettings::DefaultBoardTypes().size());
    EXPECT_EQ(settings.value("Comedi/BoardTypes/1/Name").toString(), "pci-das4020/12");
    EXPECT_EQ(settings.value("Comedi/BoardTypes/1/TypeId").toInt(), 201);
}

TEST_F(ComediBoardLibrary, TheSettingsNameTheDevicesAndTheTypesAndABoardInstallsTheLayer)
{
    Comedi.AddInstrumentBoards();
    QTemporaryDir dir;
    const QString config = dir.filePath("Config.ini");
    {
        QSettings settings(config, QSettings::IniFormat);
        settings.setValue("Comedi/DeviceFiles", QStringList{"/dev/comedi2", "/dev/comedi0"});
        settings.beginWriteArray("Comedi/BoardTypes");
        settings.setArrayIndex(0);
        settings.setValue("Name", "pci-das4020/12");
        settings.setValue("TypeId", 201);
        settings.setArrayIndex(1);
        settings.setValue("Name", "pci-dio24");
        settings.setValue("TypeId", "two hundred");
        settings.endArray();
    }
    {
        TBoardLibrarySelection selection(config, Log, TComediFake::Table);
        ASSERT_NE(selection.Comedi(), nullptr);
        EXPECT_EQ(TBoardLibrary::Installed(), selection.Comedi());
        EXPECT_EQ(Comedi.CallsOf("comedi_open"), QStringList({"comedi_open /dev/comedi2", "comedi_open /dev/comedi0"}));
        int type = 0;
        EXPECT_EQ(TBoardLibrary::Current().Configuration(2, 0, 0, 1, type), 0);
        EXPECT_EQ(type, 201);
        EXPECT_EQ(selection.Comedi()->BoardCount(), 1); // pci-dio24 has no usable type id
    }
    EXPECT_EQ(TBoardLibrary::Installed(), nullptr);

    // A test's own library stays as it is.
    TFakeBoardScope fake;
    TBoardLibrarySelection selection(config, Log, TComediFake::Table);
    EXPECT_EQ(selection.Comedi(), nullptr);
    EXPECT_EQ(TBoardLibrary::Installed(), &fake.Library);
}

// The real libcomedi, with no board on this machine: a device file that is
// no Comedi device is logged and nothing is installed.
TEST(ComediBoardLibraryOnThisMachine, AFileThatIsNoBoardIsLoggedAndLeavesNoBoard)
{
    QTemporaryDir dir;
    const QString config = dir.filePath("Config.ini");
    QSettings(config, QSettings::IniFormat).setValue("Comedi/DeviceFiles", "/dev/null");
    QStringList logged;
    TBoardLibrarySelection selection(config, [&logged](const QString &text) { logged.append(text); });
    EXPECT_EQ(selection.Comedi(), nullptr);
    EXPECT_EQ(TBoardLibrary::Installed(), nullptr);
    EXPECT_EQ(logged, QStringList{"Comedi: /dev/null does not open as a board: Inappropriate ioctl for device"});
}

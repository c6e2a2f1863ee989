#include "platform/ComediBoardLibrary.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <comedi_errno.h>
#include <cstdlib>
#include <new>
#include <vector>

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

const std::map<int, int> &TComediBoardLibrary::ExpectedBoards()
{
    static const std::map<int, int> boards{{201, 0}, {202, 1}, {203, 2}};
    return boards;
}

namespace {
QString TypeName(int type)
{
    switch (type) {
    case 201:
        return QStringLiteral("fast A/D board");
    case 202:
        return QStringLiteral("counter/timer board");
    case 203:
        return QStringLiteral("digital I/O board");
    }
    return QStringLiteral("board of type %1").arg(type);
}
} // namespace

int TComediBoardLibrary::Open(const QStringList &files, const QList<TComediBoardType> &types, const TLog &log)
{
    CloseAll();
    FLog = log;
    FWiderRanges.clear();
    const auto note = [&log](const QString &text) {
        if (log)
            log(text);
    };
    std::vector<TDevice> opened;
    for (const QString &file : files) {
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
                device.TimebaseNs = type.TimebaseNs;
                device.MinDivisor = std::max(1, type.MinDivisor);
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
        opened.push_back(device);
    }
    // PCI minors follow the order in which the drivers probe, not the map.
    int next = 0;
    for (const auto &[type, number] : ExpectedBoards())
        next = std::max(next, number + 1);
    for (TDevice &device : opened) {
        const auto expected = ExpectedBoards().find(device.Type);
        int number = expected != ExpectedBoards().end() ? expected->second : next++;
        if (const auto taken = FBoards.find(number); taken != FBoards.end()) {
            note(QStringLiteral("Comedi: \"%1\" on %2 is a second %3 (board %4 is \"%5\" on %6); it is left out")
                     .arg(device.Name, device.File, TypeName(device.Type))
                     .arg(number)
                     .arg(taken->second.Name, taken->second.File));
            F.Close(device.Device);
            continue;
        }
        FBoards[number] = device;
    }
    if (FBoards.empty())
        return 0;
    for (const auto &[type, number] : ExpectedBoards())
        if (!FBoards.count(number))
            note(QStringLiteral("Comedi: no device is the %1 (board %2, type id %3); check that its driver is loaded"
                                " and that the board table in [Comedi] of Config.ini names its board")
                     .arg(TypeName(type))
                     .arg(number)
                     .arg(type));
    for (auto &[number, device] : FBoards) {
        CheckBoard(device, note);
        LoadCalibration(device, note);
    }
    CheckAuxLines(note);
    return BoardCount();
}

void TComediBoardLibrary::Discover(TDevice &device)
{
    const int n = F.GetNSubdevices(device.Device);
    for (int s = 0; s < n; ++s) {
        const int type = F.GetSubdeviceType(device.Device, s);
        if (type == COMEDI_SUBD_AI && device.AnalogIn < 0) {
            device.AnalogIn = s;
            device.AnalogInChannels = F.GetNChannels(device.Device, s);
            device.AnalogInFlags = F.GetSubdeviceFlags(device.Device, s);
            device.AnalogInMaxdata = std::max<lsampl_t>(1, F.GetMaxdata(device.Device, s, 0));
        } else if (type == COMEDI_SUBD_AO && device.AnalogOut < 0) {
            device.AnalogOut = s;
            device.AnalogOutChannels = F.GetNChannels(device.Device, s);
            device.AnalogOutMaxdata = std::max<lsampl_t>(1, F.GetMaxdata(device.Device, s, 0));
        } else if (type == COMEDI_SUBD_DIO && F.GetNChannels(device.Device, s) == PortLines) {
            device.Ports.append(s);
        }
    }
}

QString TComediBoardLibrary::Ranges(const TDevice &device, int subdevice)
{
    QStringList names;
    for (int r = 0;; ++r) {
        const comedi_range *range = F.GetRange(device.Device, subdevice, 0, r);
        if (!range)
            break;
        names << (range->min == -range->max ? QStringLiteral("+/-%1 V").arg(range->max)
                                            : QStringLiteral("%1 to %2 V").arg(range->min).arg(range->max));
    }
    return names.join(QStringLiteral(", "));
}

QString TComediBoardLibrary::Has(int board, const TDevice &device)
{
    QStringList has;
    if (device.AnalogIn >= 0)
        has << QStringLiteral("analog inputs 0-%1 (%2)")
                   .arg(device.AnalogInChannels - 1)
                   .arg(Ranges(device, device.AnalogIn));
    if (device.AnalogOut >= 0)
        has << QStringLiteral("analog outputs 0-%1 (%2)")
                   .arg(device.AnalogOutChannels - 1)
                   .arg(Ranges(device, device.AnalogOut));
    has << QStringLiteral("%1 8255 port(s)").arg(device.Ports.size());
    return QStringLiteral("board %1 (\"%2\" on %3) has ").arg(board).arg(device.Name, device.File)
           + has.join(QStringLiteral(", "));
}

void TComediBoardLibrary::CheckBoard(const TDevice &device, const TLog &note)
{
    QStringList lacks;
    switch (device.Type) {
    case 201:
        if (device.AnalogIn < 0 || device.AnalogInChannels < 4)
            lacks << QStringLiteral("four analog inputs");
        else if (!(device.AnalogInFlags & SDF_CMD_READ))
            lacks << QStringLiteral("timed scans of its analog inputs");
        break;
    case 202:
        if (device.AnalogOut < 0 || device.AnalogOutChannels < 2)
            lacks << QStringLiteral("two analog outputs");
        if (device.AnalogIn < 0)
            lacks << QStringLiteral("analog inputs");
        if (device.Ports.isEmpty())
            lacks << QStringLiteral("an 8255 digital port");
        break;
    case 203:
        if (device.Ports.isEmpty())
            lacks << QStringLiteral("an 8255 digital port");
        break;
    }
    if (!lacks.isEmpty() && note)
        note(QStringLiteral("Comedi: the %1 \"%2\" on %3 has no %4; name a board that has them in the board table"
                            " in [Comedi] of Config.ini")
                 .arg(TypeName(device.Type), device.Name, device.File, lacks.join(QStringLiteral(", no "))));
    // Block scans are read from the device's read subdevice.
    if (device.Type == 201 && device.AnalogIn >= 0 && (device.AnalogInFlags & SDF_CMD_READ)
        && F.GetReadSubdevice(device.Device) != device.AnalogIn
        && F.SetReadSubdevice(device.Device, static_cast<unsigned>(device.AnalogIn)) < 0 && note)
        note(QStringLiteral("Comedi: the analog input of %1 (subdevice %2) is not its read subdevice and cannot be"
                            " made so: %3")
                 .arg(device.File)
                 .arg(device.AnalogIn)
                 .arg(Text(F.Strerror(F.Errno()))));
}

void TComediBoardLibrary::LoadCalibration(TDevice &device, const TLog &note)
{
    if (device.AnalogIn < 0 && device.AnalogOut < 0)
        return;
    char *path = F.GetDefaultCalibrationPath(device.Device);
    const QString file = path ? QFile::decodeName(path) : QString();
    const QString write = QStringLiteral("As root, comedi_calibrate (or comedi_soft_calibrate) --file %1 writes one")
                              .arg(device.File);
    if (file.isEmpty() || !QFile::exists(file)) {
        if (note)
            note(QStringLiteral("Comedi: no calibration file for \"%1\" on %2 (%3); the board runs uncalibrated. ")
                     .arg(device.Name, device.File, file.isEmpty() ? QStringLiteral("no path") : file)
                 + write);
        free(path);
        return;
    }
    comedi_calibration_t *parsed = F.ParseCalibrationFile(path);
    free(path);
    if (!parsed) {
        if (note)
            note(QStringLiteral("Comedi: the calibration file %1 of \"%2\" on %3 does not parse; the board runs"
                                " uncalibrated. ")
                     .arg(file, device.Name, device.File)
                 + write);
        return;
    }
    std::shared_ptr<comedi_calibration_t> calibration(parsed, F.CleanupCalibration);
    // libcomedi applies a file only to the driver and board it names (lib/calib.c, check_cal_file).
    const QString driver = Text(calibration->driver_name), board = Text(calibration->board_name);
    if (driver != Text(F.GetDriverName(device.Device)) || board != Text(F.GetBoardName(device.Device))) {
        if (note)
            note(QStringLiteral("Comedi: the calibration file %1 is for \"%2\" of driver %3, not for \"%4\" of"
                                " driver %5 on %6; the board runs uncalibrated. ")
                     .arg(file, board, driver, device.Name, Text(F.GetDriverName(device.Device)), device.File)
                 + write);
        return;
    }
    device.Calibration = std::move(calibration);
    device.CalibrationFile = file;
}

namespace {
// A setting's list (channels, ranges or arefs) holds a value; an empty list holds all.
bool Holds(const unsigned *values, unsigned count, unsigned value)
{
    return count == 0 || std::find(values, values + count, value) != values + count;
}
} // namespace

// comedi_calibrate writes the fast board's inputs per channel and range and
// the counter/timer board's inputs per range, its outputs per channel and
// range (comedi_calibrate's cb64.c and cb.c): each channel and range in use
// needs its own setting, and the caldacs of a shared input follow its range.
void TComediBoardLibrary::Calibrate(const TDevice &device, int subdevice, unsigned channel, unsigned range,
                                    unsigned aref)
{
    if (!device.Calibration)
        return;
    const comedi_calibration_t &file = *device.Calibration;
    // The settings libcomedi writes: every one whose subdevice, range, channel
    // and aref match, in the file's order (lib/calib.c, apply_calibration).
    std::vector<comedi_caldac_t> writes;
    bool found = false;
    for (unsigned i = 0; i < file.num_settings; ++i) {
        const comedi_calibration_setting_t &setting = file.settings[i];
        if (setting.subdevice != unsigned(subdevice) || !Holds(setting.ranges, setting.num_ranges, range)
            || !Holds(setting.channels, setting.num_channels, channel)
            || !Holds(setting.arefs, setting.num_arefs, aref))
            continue;
        found = true;
        writes.insert(writes.end(), setting.caldacs, setting.caldacs + setting.num_caldacs);
    }
    if (!found) {
        if (device.Uncalibrated.insert({subdevice, channel, range, aref}).second && FLog)
            FLog(QStringLiteral("Comedi: the calibration file %1 has no setting for subdevice %2, channel %3, range %4"
                                " of %5; it is used uncalibrated")
                     .arg(device.CalibrationFile)
                     .arg(subdevice)
                     .arg(channel)
                     .arg(range)
                     .arg(device.File));
        return;
    }
    const bool holds = std::all_of(writes.begin(), writes.end(), [&device](const comedi_caldac_t &c) {
        const auto it = device.Caldacs.find({c.subdevice, c.channel});
        return it != device.Caldacs.end() && it->second == c.value;
    });
    if (holds)
        return;
    if (F.ApplyParsedCalibration(device.Device, subdevice, channel, range, aref, &file) < 0) {
        // What the caldacs hold now is not known.
        for (const comedi_caldac_t &c : writes)
            device.Caldacs.erase({c.subdevice, c.channel});
        if (device.Uncalibrated.insert({subdevice, channel, range, aref}).second && FLog)
            FLog(QStringLiteral("Comedi: the calibration %1 does not apply to subdevice %2, channel %3, range %4 of"
                                " %5: %6")
                     .arg(device.CalibrationFile)
                     .arg(subdevice)
                     .arg(channel)
                     .arg(range)
                     .arg(device.File, Text(F.Strerror(F.Errno()))));
        return;
    }
    for (const comedi_caldac_t &c : writes)
        device.Caldacs[{c.subdevice, c.channel}] = c.value;
}

void TComediBoardLibrary::CheckAuxLines(const TLog &note)
{
    FAuxType = -1;
    const QString where = QStringLiteral("The auxiliary output lines are set to board %1, subdevice %2, lines %3-%4"
                                         " (AuxBoard, AuxSubdevice and AuxFirstLine in [Comedi] of Config.ini)")
                              .arg(FAux.Board)
                              .arg(FAux.Subdevice)
                              .arg(FAux.FirstLine)
                              .arg(FAux.FirstLine + 7);
    const auto it = FBoards.find(FAux.Board);
    QString why;
    if (it == FBoards.end()) {
        why = QStringLiteral("no board answers at that number");
    } else {
        const TDevice &d = it->second;
        const int n = F.GetNSubdevices(d.Device);
        const int type = FAux.Subdevice >= 0 && FAux.Subdevice < n ? F.GetSubdeviceType(d.Device, FAux.Subdevice) : -1;
        const int lines = type >= 0 ? F.GetNChannels(d.Device, FAux.Subdevice) : 0;
        if (type != COMEDI_SUBD_DIO && type != COMEDI_SUBD_DO)
            why = QStringLiteral("that subdevice is no digital output");
        else if (FAux.FirstLine < 0 || FAux.FirstLine + 8 > lines)
            why = QStringLiteral("that subdevice has lines 0-%1").arg(lines - 1);
        else
            FAuxType = type;
    }
    if (FAuxType < 0 && note)
        note(QStringLiteral("Comedi: ") + where + QStringLiteral(", but ") + why
             + QStringLiteral("; comedi_board_info lists each board's subdevices and lines"));
}

lsampl_t TComediBoardLibrary::ToBoard(uint16_t count, lsampl_t maxdata)
{
    const double c = std::min<double>(count, 4095.0);
    return maxdata == 4095 ? lsampl_t(c) : static_cast<lsampl_t>(std::lround(c * maxdata / 4095.0));
}

uint16_t TComediBoardLibrary::ToProgram(lsampl_t raw, lsampl_t maxdata)
{
    const double r = std::min<double>(raw, maxdata);
    return maxdata == 4095 ? uint16_t(r) : static_cast<uint16_t>(std::lround(r * 4095.0 / maxdata));
}

QString TComediBoardLibrary::Lacks(TUse use, int board, int channelOrPort, int rangeOrBit)
{
    const auto it = FBoards.find(board);
    if (it == FBoards.end())
        return QStringLiteral("no board answers at number %1").arg(board);
    const TDevice &d = it->second;
    const std::map<int, QString> saved = FTexts; // a check is no failure
    QString lacks;
    if (use == DigitalLine) {
        TLine line;
        if (Line(d, channelOrPort, rangeOrBit, line) != 0)
            lacks =
                QStringLiteral("port code %1 bit %2 is not there: ").arg(channelOrPort).arg(rangeOrBit) + Has(board, d);
    } else {
        const bool output = use == AnalogOutput;
        const int s = output ? d.AnalogOut : d.AnalogIn;
        const int channels = output ? d.AnalogOutChannels : d.AnalogInChannels;
        int code = 0;
        if (s < 0 || channelOrPort < 0 || channelOrPort >= channels
            || RangeIndex(d, s, channelOrPort, rangeOrBit, code) < 0)
            lacks = QStringLiteral("%1 %2 at range code %3 is not there: ")
                        .arg(output ? QStringLiteral("analog output") : QStringLiteral("analog input"))
                        .arg(channelOrPort)
                        .arg(rangeOrBit)
                    + Has(board, d);
    }
    FTexts = saved;
    return lacks;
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
    Calibrate(*d, s, channel, index, AREF_GROUND);
    lsampl_t data = 0;
    if (F.DataRead(d->Device, s, channel, index, AREF_GROUND, &data) < 0)
        return Failure(*d, QStringLiteral("comedi_data_read (subdevice %1, channel %2)").arg(s).arg(channel),
                       F.Errno());
    count = ToProgram(data, d->AnalogInMaxdata);
    return 0;
}

int TComediBoardLibrary::AnalogOut(int board, int channel, int range, uint16_t value)
{
    const TDevice *d = nullptr;
    int s = -1, index = -1;
    if (int code = AnalogChannel(board, true, channel, range, d, s, index))
        return code;
    Calibrate(*d, s, channel, index, AREF_GROUND);
    if (F.DataWrite(d->Device, s, channel, index, AREF_GROUND, ToBoard(value, d->AnalogOutMaxdata)) < 0)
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
    volts = static_cast<float>(F.ToPhys(ToBoard(count, maxdata), scale, maxdata));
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
    count = ToProgram(F.FromPhys(volts, scale, maxdata), maxdata);
    return 0;
}

// ----------------------------------------------------------- digital lines

int TComediBoardLibrary::Line(const TDevice &device, int port, int bit, TLine &line)
{
    if (port == AuxPort) {
        if (FAuxType < 0)
            return Missing(device, "auxiliary output lines (AuxBoard, AuxSubdevice, AuxFirstLine in Config.ini)");
        if (bit < 0 || bit >= 8)
            return Fail(BadArgument, QStringLiteral("Comedi: bit %1 is none of the eight auxiliary lines").arg(bit));
        line = {&FBoards.at(FAux.Board), FAux.Subdevice, static_cast<unsigned>(FAux.FirstLine + bit), FAuxType};
        return 0;
    }
    if (port >= FirstPortA && bit >= 0) {
        // Bits count on from the port's first line, across the 8255s in order.
        const int from = port - FirstPortA;
        const int n = from / 4 * PortLines + PortOffset[from % 4] + bit;
        if (n / PortLines < device.Ports.size()) {
            line = {&device, device.Ports[n / PortLines], static_cast<unsigned>(n % PortLines), COMEDI_SUBD_DIO};
            return 0;
        }
    }
    return Fail(BadArgument, QStringLiteral("Comedi: port code %1 bit %2 is not on %3 (%4 8255 ports)")
                                 .arg(port)
                                 .arg(bit)
                                 .arg(device.File)
                                 .arg(device.Ports.size()));
}

int TComediBoardLibrary::Configure(const TLine &line, int direction)
{
    if (direction != DigitalOut && direction != DigitalIn)
        return Fail(BadArgument,
                    QStringLiteral("Comedi: direction %1 is neither 1 (output) nor 2 (input)").arg(direction));
    const bool out = direction == DigitalOut;
    const TDevice &device = *line.Owner;
    if (line.Type != COMEDI_SUBD_DIO) {
        // Lines of fixed direction need no set-up and take no other.
        if ((line.Type == COMEDI_SUBD_DO) == out)
            return 0;
        return Fail(BadArgument, QStringLiteral("Comedi: subdevice %1 of %2 has %3 lines only")
                                     .arg(line.Subdevice)
                                     .arg(device.File, line.Type == COMEDI_SUBD_DO ? "output" : "input"));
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
    if (F.DioRead(line.Owner->Device, line.Subdevice, line.Channel, &state) < 0)
        return Failure(
            *line.Owner,
            QStringLiteral("comedi_dio_read (subdevice %1, channel %2)").arg(line.Subdevice).arg(line.Channel),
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
    if (F.DioWrite(line.Owner->Device, line.Subdevice, line.Channel, value ? 1 : 0) < 0)
        return Failure(
            *line.Owner,
            QStringLiteral("comedi_dio_write (subdevice %1, channel %2)").arg(line.Subdevice).arg(line.Channel),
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
    return Configure(line, direction);
}

// The direction of a whole port. An 8255 sets the direction of a port (A, B,
// C low, C high) at once, and each mode write clears its output latches: one
// call per port, never one per line.
int TComediBoardLibrary::ConfigurePort(int board, int port, int direction)
{
    int code = 0;
    const TDevice *d = Find(board, code);
    if (!d)
        return code;
    int width = 0;
    if (port == AuxPort)
        width = 8;
    else if (port >= FirstPortA)
        width = PortWidth[(port - FirstPortA) % 4];
    // Line() refuses a port that is not there, even one of no lines.
    int lastPort = -1;
    for (int bit = 0; bit < std::max(width, 1); ++bit) {
        TLine line;
        if (int e = Line(*d, port, bit, line))
            return e;
        const bool is8255 =
            line.Type == COMEDI_SUBD_DIO && F.GetNChannels(line.Owner->Device, line.Subdevice) == PortLines;
        if (is8255) {
            const int c = int(line.Channel);
            const int p = c < 8 ? 0 : c < 16 ? 1 : c < 20 ? 2 : 3;
            if (p == lastPort)
                continue;
            lastPort = p;
        }
        if (int e = Configure(line, direction))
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
    if (count == 0) {
        FLastCount = 0;
        return 0;
    }
    const int index = RangeIndex(*d, s, lowChan, range, code);
    if (code)
        return code;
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

    // A driver that takes any period in its test and rounds it to its clock
    // when the command starts is asked for a period of its clock
    // (cb_pcidas64: ai_cmdtest keeps a timed scan of simultaneous conversions
    // as asked, ai_cmd rounds it in check_adc_timing, divisor 2 at least).
    double periodNs = std::clamp(std::round(1e9 / rate), 1.0, 4e9);
    if (d->TimebaseNs > 0) {
        const double divisor = std::max<double>(d->MinDivisor, std::round(periodNs / d->TimebaseNs));
        periodNs = std::min(divisor * d->TimebaseNs, 4e9);
    }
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
    cmd.stop_arg = static_cast<unsigned>((int64_t(count) + channels - 1) / channels);
    // The driver brings the timing to what it can do (stage 3 raises it to
    // its fastest, stage 4 rounds it: cb_pcidas_ai_cmdtest, waveform_ai_cmdtest);
    // a second test accepts it.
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
    for (int i = 0; i < channels; ++i)
        Calibrate(*d, s, lowChan + i, index, AREF_GROUND);
    if (F.Command(d->Device, &cmd) < 0)
        return Failure(*d, QStringLiteral("comedi_command (subdevice %1)").arg(s), F.Errno());

    // A stall well past the block's own length ends the wait.
    const double seconds = cmd.stop_arg * scanNs * 1e-9;
    const int timeoutMs = static_cast<int>(std::min(2000.0 + 2000.0 * seconds, 3600000.0));
    uint16_t *samples = target->second.Samples.get();
    int e = 0;
    if (sampleBytes == sizeof(sampl_t)) {
        e = ReadBlock(*d, reinterpret_cast<char *>(samples), size_t(count) * sampleBytes, sampleBytes, timeoutMs);
        if (!e && d->AnalogInMaxdata != 4095)
            for (int32_t i = 0; i < count; ++i)
                samples[i] = ToProgram(samples[i], d->AnalogInMaxdata);
    } else {
        std::vector<lsampl_t> wide(static_cast<size_t>(count));
        e = ReadBlock(*d, reinterpret_cast<char *>(wide.data()), size_t(count) * sampleBytes, sampleBytes, timeoutMs);
        if (!e)
            for (int32_t i = 0; i < count; ++i)
                samples[i] = ToProgram(wide[size_t(i)], d->AnalogInMaxdata);
    }
    // Ends the command: the subdevice is free for the next, any part scan is dropped.
    F.Cancel(d->Device, s);
    if (e)
        return e;
    FLastCount = count;
    rate = static_cast<int32_t>(std::lround(1e9 / scanNs));
    return 0;
}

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
        if (n == 0)
            return Fail(ScanIncomplete,
                        QStringLiteral("Comedi: the acquisition on %1 ended ").arg(device.File) + progress());
        got += size_t(n);
    }
    return 0;
}

/*
 * Opens the Comedi devices as numbered boards, finds out what each has and keeps the texts behind
 * the failure codes. Open matches a device's name against the board table, lets Discover record
 * its subdevices, enters it in FBoards and runs checks that report what is missing but leave the
 * board in use. Later calls reach a board through Find. A failing call stores its text in FTexts
 * under the code it returns, and ErrorText reads it back. The auxiliary lines are to be set before
 * Open, whose last check uses them.
 */
#include "platform/ComediBoardLibrary.h"

#include "platform/ComediHelpers.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <comedi_errno.h>
#include <vector>

// Opening the devices, the checks of what each board has, the failures and
// their texts; the calibration is in ComediCalibration.cpp, single values and
// lines in ComediValues.cpp, block scans in ComediBlockScan.cpp.
using ComediHelpers::PortLines;
using ComediHelpers::Text;

TComediBoardLibrary::TComediBoardLibrary(const TComediCalls &calls)
    : F(calls), FOldOor(calls.SetGlobalOorBehavior(COMEDI_OOR_NUMBER))
{
    // A count at either end of a range converts to the range's end, not to NaN.
}

// The boards are closed first; then the out-of-range behaviour, a setting of the whole process,
// goes back to what the constructor found.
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

// Maps a board's type id to the fixed number the program addresses it by, so these numbers do not
// depend on the order of the device files.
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

// Works in two passes: the first opens and identifies the devices, the second hands out numbers.
// Handles of devices that are left out are closed on the spot, the others stay open until
// CloseAll. Returns 0 when no board was accepted.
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
                // The first matching row wins; spaces around the name and letter case do not
                // matter.
                device.Type = type.TypeId;
                device.TimebaseNs = type.TimebaseNs;
                // The divisor limits are brought into order for ScanPeriodNs: the minimum is at
                // least 1 and a given maximum no lower than the minimum, so 2 and 1 become 2 and
                // 2. A maximum of 0 or less is stored as 0, no limit.
                device.MinDivisor = std::max(1, type.MinDivisor);
                device.MaxDivisor = type.MaxDivisor > 0 ? std::max(device.MinDivisor, type.MaxDivisor) : 0;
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
    // Numbers above the fixed ones are for boards of other types: with 0 to 2 in the table, next
    // starts at 3 and cannot meet an expected board.
    for (const auto &[type, number] : ExpectedBoards())
        next = std::max(next, number + 1);
    for (TDevice &device : opened) {
        const auto expected = ExpectedBoards().find(device.Type);
        int number = expected != ExpectedBoards().end() ? expected->second : next++;
        // Two boards of one expected type claim the same number; the one earlier in files keeps
        // it.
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
    // Without a single board the notes on missing boards are skipped, and the 0 lets
    // TBoardLibrarySelection keep the default.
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

// Takes the first analog input and the first analog output subdevice and passes over later ones; a
// negative index marks a kind not found yet. Digital subdevices count as ports when they have
// exactly PortLines channels, and they keep the order of their subdevice numbers.
void TComediBoardLibrary::Discover(TDevice &device)
{
    const int n = F.GetNSubdevices(device.Device);
    for (int s = 0; s < n; ++s) {
        const int type = F.GetSubdeviceType(device.Device, s);
        if (type == COMEDI_SUBD_AI && device.AnalogIn < 0) {
            device.AnalogIn = s;
            device.AnalogInChannels = F.GetNChannels(device.Device, s);
            device.AnalogInFlags = F.GetSubdeviceFlags(device.Device, s);
            // The full scale of channel 0 stands for the whole subdevice. At least 1 is stored
            // because ToProgram divides by it.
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
    // No count is asked for: the list ends at the first index for which channel 0 has no range.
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

// Compares the board with what its type id must offer and reports the gaps; nothing is rejected
// here. For type 201 it also makes the analog input the device's read subdevice where it is not so
// already, and it does this even without a log, since note is tested last in that condition.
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

// Sets FAuxType to the type of the configured subdevice when that is a digital output with eight
// lines from FirstLine on, and leaves it at -1 otherwise. With 16 lines, a first line of 8 fits (8
// + 8 = 16) and 9 does not.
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

// Scales a program count of 0 to 4095 to the board's full scale; larger counts are cut to 4095
// first. At a maxdata of 65535, 2048 becomes 32776 and 4095 becomes 65535.
lsampl_t TComediBoardLibrary::ToBoard(uint16_t count, lsampl_t maxdata)
{
    const double c = std::min<double>(count, 4095.0);
    return maxdata == 4095 ? lsampl_t(c) : static_cast<lsampl_t>(std::lround(c * maxdata / 4095.0));
}

// The reverse of ToBoard, with the raw value cut to maxdata: 32776 of 65535 gives 2048 again.
// maxdata must not be 0.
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
    // Putting the saved map back drops any text recorded by Line or RangeIndex during the check,
    // so that of an earlier real failure stays readable.
    FTexts = saved;
    return lacks;
}

// ------------------------------------------------------------------ failures

int TComediBoardLibrary::Fail(int code, const QString &text)
{
    // One text is kept per code, so a later failure with the same code replaces it; ErrorText has
    // to be asked before then.
    FTexts[code] = text;
    return code;
}

int TComediBoardLibrary::Failure(const TDevice &device, const QString &call, int error)
{
    // A driver call that failed without setting an error still needs a code above ComediError, or
    // ErrorText would add no reason to the text.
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

// The pointer leads into FBoards and is good until the next Open or CloseAll. On failure code
// carries NoDevice and its text is already recorded, so callers just return it.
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
    // Codes above ComediError carry the error number from Failure: ComediError + 5 adds the text
    // of error 5. Other codes get their stored text alone.
    if (code > ComediError)
        text += QStringLiteral(": ") + Text(F.Strerror(code - ComediError));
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

// Answers a single query, the type id of a board; the device argument is ignored, and value stays
// as it was on failure.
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

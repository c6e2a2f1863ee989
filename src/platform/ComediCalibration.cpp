#include "platform/ComediBoardLibrary.h"

#include "platform/ComediHelpers.h"

#include "core/Clock.h"

#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <vector>

// The calibration file of each device, and the caldac settings it holds for
// each use of an analog subdevice.
using ComediHelpers::Text;

void TComediBoardLibrary::LoadCalibration(TDevice &device, const TLog &note)
{
    if (device.AnalogIn < 0 && device.AnalogOut < 0)
        return;
    char *path = F.GetDefaultCalibrationPath(device.Device);
    const QString file = path ? QFile::decodeName(path) : QString();
    const QString write = QStringLiteral("As root, comedi_calibrate --file %1 writes one")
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
    // Only a caldac whose value changes is written (each write disturbs the
    // input until it settles); one that fails is no longer known.
    bool failed = false;
    for (const comedi_caldac_t &c : writes) {
        const auto held = device.Caldacs.find({c.subdevice, c.channel});
        if (held != device.Caldacs.end() && held->second == c.value)
            continue;
        if (F.DataWrite(device.Device, c.subdevice, c.channel, 0, AREF_GROUND, c.value) < 0) {
            if (held != device.Caldacs.end())
                device.Caldacs.erase(held);
            failed = true;
            break;
        }
        device.Caldacs[{c.subdevice, c.channel}] = c.value;
        device.SettleUntil = TClock::Current().TickCount() + CaldacSettleMs;
        device.Settling = true;
    }
    if (failed && device.Uncalibrated.insert({subdevice, channel, range, aref}).second && FLog)
        FLog(QStringLiteral("Comedi: the calibration %1 does not apply to subdevice %2, channel %3, range %4 of"
                            " %5: %6")
                 .arg(device.CalibrationFile)
                 .arg(subdevice)
                 .arg(channel)
                 .arg(range)
                 .arg(device.File, Text(F.Strerror(F.Errno()))));
}

void TComediBoardLibrary::Settle(const TDevice &device)
{
    if (!device.Settling)
        return;
    device.Settling = false;
    const auto left = static_cast<int32_t>(device.SettleUntil - TClock::Current().TickCount());
    if (left > 0)
        TClock::Current().Sleep(static_cast<uint32_t>(left));
}

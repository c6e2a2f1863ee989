/*
 * Carries out single analog and digital operations by turning a board number, range code or port
 * code into a Comedi subdevice, channel and range index, then calling the library through F.
 * Analog reads and writes find their target through AnalogChannel, the voltage conversions through
 * Scale, and the digital calls through Line, which can answer with a line on another board. Each
 * step hands back 0 or an error code, and the first error ends the call. The digital calls share
 * two records kept per device: BitOut fills LineStates, and Configure uses it with PortDirections
 * to put outputs back after a port changes direction.
 */
#include "platform/ComediBoardLibrary.h"

#include "platform/ComediHelpers.h"

#include <algorithm>
#include <cmath>

// Single analog values and digital lines.
using ComediHelpers::FullScale;
using ComediHelpers::PortLines;
using ComediHelpers::PortOffset;
using ComediHelpers::PortWidth;

// ------------------------------------------------------------ analog values

int TComediBoardLibrary::RangeIndex(const TDevice &device, int subdevice, unsigned channel, int range, int &code)
{
    // FullScale returns plain constants, so the exact comparison with 0.0 picks out just the
    // unknown codes, such as 2 or 3.
    const double volts = FullScale(range);
    if (volts == 0.0) {
        code =
            Fail(NoRange,
                 QStringLiteral("Comedi: range code %1 is none of 0 (+/-5 V), 1 (+/-10 V) and 4 (+/-1 V)").arg(range));
        return -1;
    }
    // Code 4 asks for a range spanning -1 V to +1 V on this channel. The answer is an index into
    // the board's own range list and must not be confused with the range code.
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

// Common front of AnalogIn and AnalogOut. The device, subdevice and range index may be used only
// when 0 is returned: a failure can come after some of them are already set.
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
    // RangeIndex sets code on each of its paths, so a failed search comes back as an error here
    // although index is then -1.
    index = RangeIndex(*d, s, channel, range, code);
    return code;
}

int TComediBoardLibrary::AnalogIn(int board, int channel, int range, uint16_t &count)
{
    const TDevice *d = nullptr;
    int s = -1, index = -1;
    if (int code = AnalogChannel(board, false, channel, range, d, s, index))
        return code;
    // Calibration gets the same subdevice, channel, range index and ground reference as the read
    // below; change them together.
    Calibrate(*d, s, channel, index, AREF_GROUND);
    Settle(*d);
    lsampl_t data = 0;
    if (F.DataRead(d->Device, s, channel, index, AREF_GROUND, &data) < 0)
        return Failure(*d, QStringLiteral("comedi_data_read (subdevice %1, channel %2)").arg(s).arg(channel),
                       F.Errno());
    // The board's maxdata goes along with the sample because the program's counts and the board's
    // need not have the same width. After a failed read, count keeps its old value.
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

// Fetches what a conversion between counts and volts needs. Channel 0 stands for the whole
// subdevice, since the conversions have no channel argument. The range structure belongs to the
// Comedi library, so callers must not free it.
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
    // Comedi reports a failure as a maxdata of 0, which would also leave a conversion without a
    // span of counts to scale by.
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
    // The range and maxdata describe the board's counts, so the program's count has to pass
    // through ToBoard first.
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
    // NaN and infinity correspond to no count, so they are refused before the conversion to an
    // integer.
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
    // The auxiliary lines sit on the board named by FAux, whatever board the caller asked for;
    // device then serves only the error text. Callers must therefore go on with line.Owner and not
    // with the device they passed in.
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

// Sets the direction of one line. A line of fixed direction is only checked, a line of another DIO
// subdevice is configured on each call, and an 8255 line is configured only if its port's recorded
// direction differs.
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
    const unsigned asked = out ? COMEDI_OUTPUT : COMEDI_INPUT;
    // An 8255's mode write clears the output latches of all its ports: a
    // port is set up only when its direction changes, and the outputs the
    // layer wrote are written again after it.
    const bool is8255 = F.GetNChannels(device.Device, line.Subdevice) == PortLines;
    // The limits follow PortOffset: channel 17 gives 2 (C low) and channel 20 gives 3 (C high).
    const auto portOf = [](unsigned c) { return c < 8 ? 0 : c < 16 ? 1 : c < 20 ? 2 : 3; };
    const std::pair<int, int> port{line.Subdevice, portOf(line.Channel)};
    // A port without a record counts as changed, so its first set-up always reaches the board.
    if (is8255) {
        const auto set = device.PortDirections.find(port);
        if (set != device.PortDirections.end() && set->second == asked)
            return 0;
    }
    if (F.DioConfig(device.Device, line.Subdevice, line.Channel, asked) < 0) {
        // After a failure the port's direction is unknown. Dropping the record makes the next call
        // configure it again instead of returning early.
        device.PortDirections.erase(port);
        return Failure(
            device,
            QStringLiteral("comedi_dio_config (subdevice %1, channel %2)").arg(line.Subdevice).arg(line.Channel),
            F.Errno());
    }
    if (!is8255)
        return 0;
    // Recorded before the loop, which looks directions up here: a port just made an output gets
    // its own lines back, and one just made an input is passed over.
    device.PortDirections[port] = asked;
    for (const auto &[where, state] : device.LineStates) {
        const auto direction = device.PortDirections.find({where.first, portOf(where.second)});
        if (where.first != line.Subdevice || !state || direction == device.PortDirections.end()
            || direction->second != COMEDI_OUTPUT)
            continue;
        if (F.DioWrite(device.Device, where.first, where.second, state) < 0)
            return Failure(
                device, QStringLiteral("comedi_dio_write (subdevice %1, channel %2)").arg(where.first).arg(where.second),
                F.Errno());
    }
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
    // Any non-zero state reads as 1.
    value = state ? 1 : 0;
    return 0;
}

// Sets no direction itself; that is left to ConfigureBit or ConfigurePort.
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
    // Noted only after a successful write, and on the owner, because Configure searches the
    // owner's record when it restores outputs.
    line.Owner->LineStates[{line.Subdevice, line.Channel}] = value ? 1 : 0;
    return 0;
}

// On an 8255 this turns the whole port that holds the bit, not the single line.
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
    // A port code that is neither auxiliary nor at least FirstPortA has width 0, yet still makes
    // one pass so that Line can return its error.
    for (int bit = 0; bit < std::max(width, 1); ++bit) {
        TLine line;
        if (int e = Line(*d, port, bit, line))
            return e;
        const bool is8255 =
            line.Type == COMEDI_SUBD_DIO && F.GetNChannels(line.Owner->Device, line.Subdevice) == PortLines;
        // Channels rise with bit, so remembering the last port is enough to configure each one
        // once. Eight auxiliary lines starting at channel 12 of an 8255 cover 12 to 19, which
        // makes two calls: port B and C low.
        if (is8255) {
            const int c = int(line.Channel);
            const int p = c < 8 ? 0 : c < 16 ? 1 : c < 20 ? 2 : 3;
            if (p == lastPort)
                continue;
            lastPort = p;
        }
        // Lines outside an 8255 are configured one by one; an error part of the way leaves the
        // earlier ones set.
        if (int e = Configure(line, direction))
            return e;
    }
    return 0;
}

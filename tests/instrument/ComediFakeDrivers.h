#pragma once
// The command tests of the Comedi drivers the fake stands in for, stage by
// stage as the drivers run them: 1 the trigger sources, 2 their
// combinations, 3 the arguments' bounds, 4 the rounding to the hardware's
// timing, 5 the channel list. Each stage adjusts what the driver adjusts and
// returns what it returns; written from the drivers' ai_cmdtest functions and
// the helpers of Comedi's core (comedi_check_trigger_src and friends).
#include <comedilib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>

namespace FakeDriver {

// comedi_check_trigger_src: keeps the sources the driver offers; any other is an error.
inline int Source(unsigned &src, unsigned offered)
{
    const unsigned asked = src;
    src &= offered;
    return src == 0 || src != asked ? -EINVAL : 0;
}
// comedi_check_trigger_is_unique
inline int Unique(unsigned src)
{
    return (src & (src - 1)) != 0 ? -EINVAL : 0;
}
// comedi_check_trigger_arg_is, _min
inline int ArgIs(unsigned &arg, unsigned value)
{
    if (arg == value)
        return 0;
    arg = value;
    return -EINVAL;
}
inline int ArgMin(unsigned &arg, unsigned value)
{
    if (arg >= value)
        return 0;
    arg = value;
    return -EINVAL;
}
inline unsigned DivRoundClosest(unsigned n, unsigned d)
{
    return unsigned((uint64_t(n) + d / 2) / d);
}
// cb_pcidas64's get_divisor: the command's rounding of a period to its 25 ns clock.
inline uint64_t Divisor4020(unsigned ns, unsigned flags)
{
    switch (flags & CMDF_ROUND_MASK) {
    case CMDF_ROUND_UP:
        return (uint64_t(ns) + 24) / 25;
    case CMDF_ROUND_DOWN:
        return ns / 25;
    default:
        return DivRoundClosest(ns, 25);
    }
}
// The scan divisor check_adc_timing leaves on the 4020. With timed
// conversions it takes their divisor, which it leaves at 0 on this board:
// the least scan divisor is then 0, the largest (0 * channels - 1) +
// 0xffffff, reckoned in 64 bits, 0xfffffe; with conversions at once 2 to
// 0xffffff + 2.
inline uint64_t ScanDivisor4020(const comedi_cmd &cmd)
{
    const uint64_t divisor = Divisor4020(cmd.scan_begin_arg, cmd.flags);
    if (cmd.convert_src == TRIG_TIMER)
        return std::min<uint64_t>(divisor, uint64_t(0) * cmd.chanlist_len - 1 + 0xffffff);
    return std::clamp<uint64_t>(divisor, 2, 0xffffffu + 2);
}

// cb_pcidas64, layout of the pci-das4020/12: ai_cmdtest and
// cb_pcidas64_ai_check_chanlist. A convert_src of TRIG_NOW with a timed scan
// is kept as asked: check_adc_timing rounds it only in ai_cmd.
inline int Test4020(comedi_cmd &cmd)
{
    int err = 0;
    err |= Source(cmd.start_src, TRIG_NOW | TRIG_EXT);
    err |= Source(cmd.scan_begin_src, TRIG_TIMER | TRIG_OTHER);
    err |= Source(cmd.convert_src, TRIG_TIMER | TRIG_NOW);
    err |= Source(cmd.scan_end_src, TRIG_COUNT);
    err |= Source(cmd.stop_src, TRIG_COUNT | TRIG_EXT | TRIG_NONE);
    if (err)
        return 1;
    err |= Unique(cmd.start_src);
    err |= Unique(cmd.scan_begin_src);
    err |= Unique(cmd.convert_src);
    err |= Unique(cmd.stop_src);
    if (err)
        return 2;
    if (cmd.start_src == TRIG_NOW)
        err |= ArgIs(cmd.start_arg, 0);
    if (cmd.convert_src == TRIG_TIMER)
        err |= ArgIs(cmd.convert_arg, 0);
    err |= ArgMin(cmd.chanlist_len, 1);
    err |= ArgIs(cmd.scan_end_arg, cmd.chanlist_len);
    if (cmd.stop_src == TRIG_COUNT)
        err |= ArgMin(cmd.stop_arg, 1);
    else if (cmd.stop_src == TRIG_NONE)
        err |= ArgIs(cmd.stop_arg, 0);
    if (err)
        return 3;
    if (cmd.convert_src == TRIG_TIMER) {
        // check_adc_timing on the 4020: convert_arg 0, the scan on the 25 ns clock.
        const unsigned before = cmd.scan_begin_arg;
        cmd.convert_arg = 0;
        if (cmd.scan_begin_src == TRIG_TIMER)
            cmd.scan_begin_arg = unsigned(ScanDivisor4020(cmd) * 25);
        if (before != cmd.scan_begin_arg)
            return 4;
    }
    if (cmd.chanlist && cmd.chanlist_len > 0) {
        const unsigned aref0 = CR_AREF(cmd.chanlist[0]), chan0 = CR_CHAN(cmd.chanlist[0]);
        for (unsigned i = 1; i < cmd.chanlist_len; ++i)
            if (CR_AREF(cmd.chanlist[i]) != aref0 || CR_CHAN(cmd.chanlist[i]) != chan0 + i)
                return 5;
        if (cmd.chanlist_len == 3)
            return 5;
    }
    return 0;
}

// The scan period the 4020 runs: check_adc_timing in ai_cmd, then the
// divisor less 2 loaded into its 24-bit counter (ai_convert_counter_4020).
inline double Run4020ScanNs(const comedi_cmd &cmd)
{
    const uint64_t loaded = (ScanDivisor4020(cmd) - 2) & 0xffffff;
    return double(loaded + 2) * 25.0;
}

// comedi_8254_cascade_ns_to_timer, round to nearest, on the 10 MHz clock of
// the cb_pcidas pacer: the nearest period of two cascaded 16-bit divisors.
inline unsigned Cascade8254(unsigned ns, unsigned &div1, unsigned &div2)
{
    constexpr unsigned base = 100, maxCount = 0x10000;
    const unsigned d1now = div1 ? div1 : maxCount, d2now = div2 ? div2 : maxCount;
    const uint64_t now = uint64_t(d1now) * d2now;
    if (now * base == ns && d1now > 1 && d2now > 1)
        return ns;
    const unsigned div = ns / base;
    unsigned long long lub = ULLONG_MAX, glb = 0;
    unsigned d1lub = 0, d2lub = 0, d1glb = 0, d2glb = 0;
    const unsigned start = std::max(2u, div / maxCount);
    for (unsigned d1 = start; d1 <= div / d1 + 1 && d1 <= maxCount; ++d1)
        for (unsigned d2 = div / d1; uint64_t(d1) * d2 <= uint64_t(div) + d1 + 1 && d2 <= maxCount; ++d2) {
            const unsigned long long t = uint64_t(base) * d1 * d2;
            if (t <= ns && t > glb) {
                glb = t;
                d1glb = d1;
                d2glb = d2;
            }
            if (t >= ns && t < lub) {
                lub = t;
                d1lub = d1;
                d2lub = d2;
            }
        }
    const bool high = lub != ULLONG_MAX && (glb == 0 || lub - ns < ns - glb);
    div1 = high ? d1lub : d1glb;
    div2 = high ? d2lub : d2glb;
    return unsigned(uint64_t(div1) * div2 * base);
}

// cb_pcidas, pci-das1602/16 (ai_speed 5000 ns): cb_pcidas_ai_cmdtest and
// cb_pcidas_ai_check_chanlist.
inline int Test1602(comedi_cmd &cmd, unsigned &div1, unsigned &div2)
{
    constexpr unsigned aiSpeed = 5000;
    int err = 0;
    err |= Source(cmd.start_src, TRIG_NOW | TRIG_EXT);
    err |= Source(cmd.scan_begin_src, TRIG_FOLLOW | TRIG_TIMER | TRIG_EXT);
    err |= Source(cmd.convert_src, TRIG_TIMER | TRIG_NOW | TRIG_EXT);
    err |= Source(cmd.scan_end_src, TRIG_COUNT);
    err |= Source(cmd.stop_src, TRIG_COUNT | TRIG_NONE);
    if (err)
        return 1;
    err |= Unique(cmd.start_src);
    err |= Unique(cmd.scan_begin_src);
    err |= Unique(cmd.convert_src);
    err |= Unique(cmd.stop_src);
    if (cmd.scan_begin_src == TRIG_FOLLOW && cmd.convert_src == TRIG_NOW)
        err |= -EINVAL;
    if (cmd.scan_begin_src != TRIG_FOLLOW && cmd.convert_src != TRIG_NOW)
        err |= -EINVAL;
    if (cmd.start_src == TRIG_EXT && (cmd.convert_src == TRIG_EXT || cmd.scan_begin_src == TRIG_EXT))
        err |= -EINVAL;
    if (err)
        return 2;
    if (cmd.start_src == TRIG_NOW)
        err |= ArgIs(cmd.start_arg, 0);
    // An external start takes the flags CR_EDGE and CR_INVERT only (the 1602
    // both); any other is cleared.
    constexpr unsigned otherFlags = CR_FLAGS_MASK & ~(CR_EDGE | CR_INVERT);
    if (cmd.start_src == TRIG_EXT && (cmd.start_arg & otherFlags)) {
        cmd.start_arg &= ~otherFlags;
        err |= -EINVAL;
    }
    if (cmd.scan_begin_src == TRIG_TIMER)
        err |= ArgMin(cmd.scan_begin_arg, aiSpeed * cmd.chanlist_len);
    if (cmd.convert_src == TRIG_TIMER)
        err |= ArgMin(cmd.convert_arg, aiSpeed);
    err |= ArgIs(cmd.scan_end_arg, cmd.chanlist_len);
    if (cmd.stop_src == TRIG_COUNT)
        err |= ArgMin(cmd.stop_arg, 1);
    else
        err |= ArgIs(cmd.stop_arg, 0);
    if (err)
        return 3;
    if (cmd.scan_begin_src == TRIG_TIMER)
        err |= ArgIs(cmd.scan_begin_arg, Cascade8254(cmd.scan_begin_arg, div1, div2));
    if (cmd.convert_src == TRIG_TIMER)
        err |= ArgIs(cmd.convert_arg, Cascade8254(cmd.convert_arg, div1, div2));
    if (err)
        return 4;
    if (cmd.chanlist && cmd.chanlist_len > 0) {
        const unsigned chan0 = CR_CHAN(cmd.chanlist[0]), range0 = CR_RANGE(cmd.chanlist[0]);
        for (unsigned i = 1; i < cmd.chanlist_len; ++i)
            if (CR_CHAN(cmd.chanlist[i]) != (chan0 + i) % 16 || CR_RANGE(cmd.chanlist[i]) != range0)
                return 5;
    }
    return 0;
}

// comedi_test: waveform_ai_cmdtest (1 us at the least, rounded to the
// microsecond; it has no channel list check).
inline int TestWaveform(comedi_cmd &cmd)
{
    constexpr unsigned us = 1000;
    int err = 0;
    err |= Source(cmd.start_src, TRIG_NOW);
    err |= Source(cmd.scan_begin_src, TRIG_FOLLOW | TRIG_TIMER);
    err |= Source(cmd.convert_src, TRIG_NOW | TRIG_TIMER);
    err |= Source(cmd.scan_end_src, TRIG_COUNT);
    err |= Source(cmd.stop_src, TRIG_COUNT | TRIG_NONE);
    if (err)
        return 1;
    err |= Unique(cmd.convert_src);
    err |= Unique(cmd.stop_src);
    if (cmd.scan_begin_src == TRIG_FOLLOW && cmd.convert_src == TRIG_NOW)
        err |= -EINVAL;
    if (err)
        return 2;
    err |= ArgIs(cmd.start_arg, 0);
    if (cmd.convert_src == TRIG_NOW)
        err |= ArgIs(cmd.convert_arg, 0);
    else if (cmd.scan_begin_src == TRIG_FOLLOW)
        err |= ArgMin(cmd.convert_arg, us);
    if (cmd.scan_begin_src == TRIG_FOLLOW)
        err |= ArgIs(cmd.scan_begin_arg, 0);
    else
        err |= ArgMin(cmd.scan_begin_arg, us);
    err |= ArgMin(cmd.chanlist_len, 1);
    err |= ArgIs(cmd.scan_end_arg, cmd.chanlist_len);
    if (cmd.stop_src == TRIG_COUNT)
        err |= ArgMin(cmd.stop_arg, 1);
    else
        err |= ArgIs(cmd.stop_arg, 0);
    if (err)
        return 3;
    if (cmd.convert_src == TRIG_TIMER) {
        unsigned arg = std::min(cmd.convert_arg, UINT_MAX / us * us);
        arg = us * DivRoundClosest(arg, us);
        // The driver compares the argument, not the source, with TRIG_TIMER here.
        if (cmd.scan_begin_arg == TRIG_TIMER)
            arg = std::min(arg, UINT_MAX / cmd.scan_end_arg / 1000000000u * 1000000000u);
        err |= ArgIs(cmd.convert_arg, arg);
    }
    if (cmd.scan_begin_src == TRIG_TIMER) {
        unsigned arg = std::min(cmd.scan_begin_arg, UINT_MAX / us * us);
        arg = us * DivRoundClosest(arg, us);
        if (cmd.convert_src == TRIG_TIMER)
            arg = std::max(arg, cmd.convert_arg * cmd.scan_end_arg);
        err |= ArgIs(cmd.scan_begin_arg, arg);
    }
    if (err)
        return 4;
    return 0;
}

} // namespace FakeDriver

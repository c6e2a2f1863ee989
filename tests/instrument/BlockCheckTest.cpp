#include "instrument/BlockCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A sound block: 1000 samples a channel at 100 kHz sized for 10 revolutions,
// the drive at 60,000 rpm (100 samples a revolution), 10 pulses 100 apart.
struct TSample
{
    int SamplesPerChannel = 1000;
    int Rate = 100000;
    double ScanSeconds = 0.01;
    int DriveRpm = 60000;
    int Revolutions = 10;
    std::vector<int> Pulses = Spaced(10, 100);

    static std::vector<int> Spaced(int count, int spacing)
    {
        std::vector<int> pulses;
        for (int i = 0; i < count; ++i)
            pulses.push_back(50 + i * spacing);
        return pulses;
    }
    // Moves every pulse from the index on by the shift: one spacing changes.
    void Shift(int from, int by)
    {
        for (size_t i = from; i < Pulses.size(); ++i)
            Pulses[i] += by;
    }
    QString Verdict() const
    {
        TBlockCheck::TBlock b;
        b.SamplesPerChannel = SamplesPerChannel;
        b.Rate = Rate;
        b.ScanSeconds = ScanSeconds;
        b.DriveRpm = DriveRpm;
        b.Revolutions = Revolutions;
        b.Pulses = Pulses.data();
        b.PulseCount = int(Pulses.size());
        return TBlockCheck::Implausible(b);
    }
};

struct TLimitCase
{
    const char *Name;
    std::function<void(TSample &)> Change;
    const char *Refusal; // a part of the reason; empty when the block passes
};

} // namespace

// Each limit just inside and just outside, and the blocks the check leaves
// unjudged (no drive speed, a block sized for another speed, too few pulses).
TEST(BlockCheckTest, EachLimitHoldsJustInsideAndRefusesJustOutside)
{
    const std::vector<TLimitCase> cases = {
        {"a sound block", [](TSample &) {}, ""},
        // The scan may take 1.25 times its samples' time plus 0.1 s.
        {"scan time just inside", [](TSample &s) { s.ScanSeconds = 0.1124; }, ""},
        {"scan time just outside", [](TSample &s) { s.ScanSeconds = 0.1126; }, "took 0.113 s, where they take 0.010 s"},
        {"no rate: not judged", [](TSample &s) { s.Rate = 0; s.ScanSeconds = 99; }, ""},
        {"two pulses: spacing not judged", [](TSample &s) { s.Pulses = {10, 500}; }, ""},
        // A spacing may differ from the typical one by 10 %.
        {"spacing 10 % long", [](TSample &s) { s.Shift(3, 10); }, ""},
        {"spacing 11 % long", [](TSample &s) { s.Shift(3, 11); }, "pulses 3 and 4 lie 111 samples apart, where the others lie 100"},
        {"spacing 11 % short", [](TSample &s) { s.Shift(3, -11); }, "pulses 3 and 4 lie 89 samples apart"},
        // A missed pulse leaves whole revolutions, within 10 % of one.
        {"one pulse missed", [](TSample &s) { s.Pulses.erase(s.Pulses.begin() + 4); }, ""},
        {"missed pulse, 2.09 revolutions", [](TSample &s) { s.Pulses.erase(s.Pulses.begin() + 4); s.Shift(4, 9); }, ""},
        {"missed pulse, 2.11 revolutions", [](TSample &s) { s.Pulses.erase(s.Pulses.begin() + 4); s.Shift(4, 11); }, "lie 211 samples apart"},
        // The typical spacing may be 25 % off the drive's.
        {"typical spacing 24 % off the drive's",
         [](TSample &s) { s.Pulses = TSample::Spaced(8, 124); }, ""},
        {"typical spacing 26 % off the drive's",
         [](TSample &s) { s.Pulses = TSample::Spaced(8, 126); }, "the pulses lie 126 samples apart, where the drive's 60000 rpm at 100000 Hz puts them 100 apart"},
        // 10 revolutions at the drive's speed: one pulse over or 2.5 under.
        {"11 pulses", [](TSample &s) { s.Pulses = TSample::Spaced(11, 100); }, ""},
        {"12 pulses", [](TSample &s) { s.Pulses = TSample::Spaced(12, 100); }, "12 pulses in 1000 samples a channel, which hold 10.0 revolutions"},
        {"8 pulses", [](TSample &s) { s.Pulses = TSample::Spaced(8, 100); }, ""},
        {"7 pulses", [](TSample &s) { s.Pulses = TSample::Spaced(7, 100); }, "7 pulses in 1000 samples"},
        // A block sized for a speed 25 % off the drive's is not judged.
        {"sized 25 % off the drive's: judged", [](TSample &s) { s.Revolutions = 8; s.Shift(3, 30); }, "pulses 3 and 4"},
        {"sized 43 % off the drive's: not judged", [](TSample &s) { s.Revolutions = 7; s.Shift(3, 30); }, ""},
        // With no drive speed known (or one too slow to say anything) the
        // spacings are judged against the block's sizing, and nothing else.
        {"no drive speed, a bad spacing", [](TSample &s) { s.DriveRpm = 0; s.Shift(3, 30); }, "pulses 3 and 4 lie 130"},
        {"no drive speed, the count unjudged", [](TSample &s) { s.DriveRpm = 0; s.Pulses = TSample::Spaced(14, 100); }, ""},
        {"no drive speed, spacing 30 % off the sizing",
         [](TSample &s) { s.DriveRpm = 0; s.Pulses = TSample::Spaced(8, 130); s.Shift(3, 30); }, ""},
        {"drive below its least speed counts as none",
         [](TSample &s) { s.DriveRpm = TBlockCheck::LeastDriveRpm - 1; s.Rate = 1667; s.ScanSeconds = 0.5; s.Pulses = TSample::Spaced(8, 126); }, ""},
        {"drive at its least speed is judged",
         [](TSample &s) { s.DriveRpm = TBlockCheck::LeastDriveRpm; s.Rate = 1667; s.ScanSeconds = 0.5; s.Pulses = TSample::Spaced(8, 126); },
         "the pulses lie 126 samples apart, where the drive's 1000 rpm at 1667 Hz"},
    };
    for (const TLimitCase &c : cases) {
        TSample sample;
        c.Change(sample);
        const QString verdict = sample.Verdict();
        if (QString::fromUtf8(c.Refusal).isEmpty())
            EXPECT_TRUE(verdict.isEmpty()) << c.Name << ": " << verdict.toStdString();
        else
            EXPECT_TRUE(verdict.contains(QString::fromUtf8(c.Refusal))) << c.Name << ": " << verdict.toStdString();
    }
}

/*
 * Checks how the two framers cut a byte stream, read in arbitrary pieces, into whole messages.
 * TDriveFramer goes by the STX and ETX marks, while TStepperFramer has no marks and relies on a
 * fixed length of six bytes, on silences between reads and on valid unit numbers. Both keep a
 * partial message between Feed calls, so the order of the reads matters and a test uses one framer
 * for a whole sequence. Silence is played on a virtual clock, so no test really waits.
 */
#include "core/Clock.h"
#include "instrument/DriveFramer.h"
#include "instrument/StepperFramer.h"

#include <gtest/gtest.h>

namespace {
// The body must already hold its checksum digits. The framer does not check them, as the 100-byte
// case below shows with a body of plain letters.
QByteArray F(const char *body)
{
    return QByteArray("\x02") + body + "\x03";
}

// Each chunk is one read; Frames holds what the reads give together, in order.
struct DriveCase {
    const char *Name;
    QList<QByteArray> Chunks;
    QList<QByteArray> Frames;
};

TEST(DriveFramer, CutsFramesByteByByte)
{
    // With STX and ETX this makes 152 bytes, well past the limit of 100. The frame sent right
    // after it must still be found, so an overlong frame may not swallow its successor.
    const QByteArray longBody(150, 'x');
    const QByteArray max98(98, 'y'); // STX + 98 + ETX = 100 bytes: still a frame
    const QList<DriveCase> cases = {
        {"one frame", {F("RX72")}, {F("RX72")}},
        {"split over three reads", {"\x02SX", "S3000", "0130\x03"}, {F("SXS30000130")}},
        {"two frames in one read", {F("E0774") + F("DX58")}, {F("E0774"), F("DX58")}},
        {"ETX then the next STX in one read", {F("RC51") + "\x02" "E0", "774\x03"}, {F("RC51"), F("E0774")}},
        {"STX inside a frame drops the half frame", {"\x02SXS30", "\x02RC51\x03"}, {F("RC51")}},
        {"bytes outside a frame are dropped", {"junk\x03\r\n", F("RC51"), "tail"}, {F("RC51")}},
        {"lone ETX gives nothing", {"\x03\x03"}, {}},
        {"a 100-byte frame is kept", {QByteArray("\x02") + max98 + "\x03"}, {QByteArray("\x02") + max98 + "\x03"}},
        {"a frame past 100 bytes is dropped", {QByteArray("\x02") + longBody + "\x03" + F("RC51")}, {F("RC51")}},
        {"a 101-byte frame is dropped", {QByteArray("\x02") + max98 + "z\x03"}, {}},
    };
    for (const DriveCase &c : cases) {
        TDriveFramer framer;
        // Frames are collected over all the chunks of a case, so a case does not say which read
        // completed a frame.
        QList<QByteArray> got;
        for (const QByteArray &chunk : c.Chunks)
            got += framer.Feed(chunk);
        EXPECT_EQ(got, c.Frames) << c.Name;
    }
}

TEST(DriveFramer, KeepsStateAcrossReadsUntilETX)
{
    // An unfinished frame returns nothing and leaves InFrame true; the ETX in the next read
    // completes it and clears the state.
    TDriveFramer framer;
    EXPECT_TRUE(framer.Feed("\x02RS").isEmpty());
    EXPECT_TRUE(framer.InFrame());
    EXPECT_EQ(framer.Feed("67\x03"), QList<QByteArray>{F("RS67")});
    EXPECT_FALSE(framer.InFrame());
}

struct StepperChunk {
    QByteArray Bytes;
    uint32_t AdvanceBefore; // ms of silence before the bytes
};

struct StepperCase {
    const char *Name;
    QList<StepperChunk> Chunks;
    QList<QByteArray> Replies;
};

// Takes ints because values such as 232 would be a narrowing error in a braced list of signed
// char.
QByteArray R(std::initializer_list<int> bytes)
{
    QByteArray b;
    for (int v : bytes)
        b.append(char(v));
    return b;
}

// The replies a framer made of the chunks, each after its silence.
QList<QByteArray> Fed(TStepperFramer framer, const QList<StepperChunk> &chunks)
{
    TVirtualClockScope clock;
    QList<QByteArray> got;
    for (const StepperChunk &chunk : chunks) {
        // The clock moves before the bytes are fed, so the framer sees the silence as lying
        // between this read and the last.
        clock.Clock.Advance(chunk.AdvanceBefore);
        // The length 6 is given explicitly because replies contain zero bytes, which would end a C
        // string.
        for (const TStepperReply &r : framer.Feed(chunk.Bytes))
            got.append(QByteArray(reinterpret_cast<const char *>(r.data()), 6));
    }
    return got;
}

TEST(StepperFramer, CollectsSixBytesAcrossReadsAndDropsAfterAGap)
{
    const QByteArray a = R({1, 60, 0, 1, 0, 0});
    const QByteArray b = R({2, 20, 232, 3, 0, 0});
    // The limit lies between the silences used here: a pause of 19 ms still joins the halves of a
    // reply, while after 20 ms the first four bytes are dropped and the last two alone make no
    // reply.
    const QList<StepperCase> cases = {
        {"one reply", {{a, 0}}, {a}},
        {"two replies in one read", {{a + b, 0}}, {a, b}},
        {"4 then 2 bytes soon after", {{a.left(4), 0}, {a.mid(4), 5}}, {a}},
        {"4 then 2 bytes after the gap are lost", {{a.left(4), 0}, {a.mid(4), 20}}, {}},
        {"a stray byte, a gap, then a reply", {{"\x7f", 0}, {a, 40}}, {a}},
        {"one byte at a time", {{a.mid(0, 1), 0}, {a.mid(1, 1), 2}, {a.mid(2, 1), 2}, {a.mid(3, 1), 2}, {a.mid(4, 1), 2}, {a.mid(5, 1), 2}}, {a}},
        {"a reply and a half, then the rest", {{a + b.left(3), 0}, {b.mid(3), 19}}, {a, b}},
    };
    for (const StepperCase &c : cases)
        EXPECT_EQ(Fed(TStepperFramer(), c.Chunks), c.Replies) << c.Name;
}

// Read late, a stray byte comes in one read with the reply after it: no gap
// is seen, and only the unit numbers tell where the reply begins.
TEST(StepperFramer, ABytePastTheChainsUnitsBeginsNoReply)
{
    const QByteArray a = R({1, 60, 0, 1, 0, 0});
    const QByteArray b = R({2, 20, 232, 3, 0, 0});
    // With two units a reply can begin only with 1 or 2, so 0, 3, 0x7f and 0xff are skipped one at
    // a time until a valid start. The tail of a is 0, 0 and is skipped the same way. Once a reply
    // has begun its other five bytes are taken as they are.
    const QList<StepperCase> cases = {
        {"a stray byte and a reply in one read", {{R({0x7f}) + a, 0}}, {a}},
        {"unit 0 and one past the last", {{R({0, 3}) + a + b, 0}}, {a, b}},
        {"stray bytes between replies", {{a + R({0xff}), 0}, {R({0}) + b, 1}}, {a, b}},
        {"the rest of a reply whose start was lost", {{a.mid(4) + b, 0}}, {b}},
        {"a byte past the units inside a reply is data", {{R({2, 20, 0x7f, 0, 0, 0}), 0}}, {R({2, 20, 0x7f, 0, 0, 0})}},
    };
    // Only copies of this framer are fed, so it stays empty and serves as the template for each
    // case.
    TStepperFramer twoUnits;
    twoUnits.UnitCount = 2;
    for (const StepperCase &c : cases)
        EXPECT_EQ(Fed(twoUnits, c.Chunks), c.Replies) << c.Name;
}
}

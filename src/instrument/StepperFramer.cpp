/*
 * Builds replies byte by byte in FReply, which carries an unfinished one over to the next call.
 */
#include "instrument/StepperFramer.h"

#include "core/Clock.h"

QList<TStepperReply> TStepperFramer::Feed(const char *bytes, qsizetype count)
{
    QList<TStepperReply> replies;
    if (count <= 0)
        return replies;
    const uint32_t now = TClock::Current().TickCount();
    // Unsigned subtraction survives the tick counter's wrap: 5 - 0xFFFFFFFB is 10, below GapMs, so
    // the partial reply stays.
    if (DropOnGap && FCount > 0 && static_cast<uint32_t>(now - FLastByte) >= GapMs)
        FCount = 0;
    FLastByte = now;
    for (qsizetype i = 0; i < count; ++i) {
        const auto byte = static_cast<uint8_t>(bytes[i]);
        if (FCount == 0 && UnitCount > 0 && (byte < 1 || byte > UnitCount))
            continue;
        FReply[FCount++] = byte;
        if (FCount == ReplySize) {
            replies.append(FReply);
            FCount = 0;
        }
    }
    return replies;
}

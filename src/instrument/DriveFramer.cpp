/*
 * Scans the drive's bytes with two states, inside or outside a frame, and keeps the unfinished
 * frame in members so that the next Feed can complete it.
 */
#include "instrument/DriveFramer.h"

QList<QByteArray> TDriveFramer::Feed(const char *bytes, qsizetype count)
{
    QList<QByteArray> frames;
    for (qsizetype i = 0; i < count; ++i) {
        const char c = bytes[i];
        if (c == STX) {
            FFrame.clear();
            FFrame.append(c);
            FOpen = true;
        } else if (!FOpen) {
            // The size is tested before the byte is added, so with 100 bytes held even an ETX
            // drops the frame; the longest frame returned is 100 bytes.
            continue;
        } else if (FFrame.size() >= MaxFrame) {
            Reset(); // too long: wait for the next STX
        } else {
            FFrame.append(c);
            if (c == ETX) {
                frames.append(FFrame);
                Reset();
            }
        }
    }
    return frames;
}

void TDriveFramer::Reset()
{
    FFrame.clear();
    FOpen = false;
}

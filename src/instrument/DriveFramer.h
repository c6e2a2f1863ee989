#pragma once
#include <QByteArray>
#include <QList>

// Cuts the drive link's byte stream into frames, byte by byte: STX starts a
// frame (dropping a half one), ETX ends it, bytes outside a frame are dropped,
// and a frame that grows past MaxFrame bytes is dropped whole. Frames may be
// split over reads or share a read with others.
class TDriveFramer
{
public:
    static constexpr char STX = 0x02;
    static constexpr char ETX = 0x03;
    static constexpr int MaxFrame = 100;

    // The frames (STX to ETX) completed by these bytes, in order.
    QList<QByteArray> Feed(const char *bytes, qsizetype count);
    QList<QByteArray> Feed(const QByteArray &bytes) { return Feed(bytes.constData(), bytes.size()); }
    void Reset();
    bool InFrame() const { return FOpen; }

private:
    QByteArray FFrame;
    bool FOpen = false;
};

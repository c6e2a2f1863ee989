#pragma once
#include <QByteArray>

// A finished drive frame with its checksum, the way the drive sends it: STX,
// the body, the two-digit sum of STX and the body's bytes (mod 100), ETX.
// Written out here rather than taken from the drive link, which it checks.
inline QByteArray DriveFrame(const QByteArray &body)
{
    unsigned sum = 2;
    for (char c : body)
        sum += static_cast<unsigned char>(c);
    return QByteArray("\x02") + body + QByteArray::number(sum % 100).rightJustified(2, '0') + "\x03";
}

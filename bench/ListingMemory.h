#pragma once
// What a listing holds: the heap in use (every byte handed out, whether its
// pages were new or freed before, so a repeat counts as the first does) and
// the resident size.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <malloc.h>
#include <unistd.h>

inline double HeapInUseMB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / 1048576.0;
}

inline double ResidentMB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

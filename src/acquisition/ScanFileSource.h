#pragma once
#include <QByteArrayView>
#include <QList>
#include <QPointF>
#include <QString>

// Reads the points of a scan data file for a curve: two header lines, then
// rows whose fields are separated by single blanks (so runs of blanks give
// empty fields); the radius is field 4 and the signal field 6, counted from
// 1. This spacing and these field numbers belong with the file's writer.
// A row with fewer than six fields, or whose two fields are not numbers in
// the C form, is skipped; lines are read up to a bounded length.
class TScanFileSource
{
public:
    static constexpr int HeaderLines = 2;
    static constexpr int FieldX = 4;
    static constexpr int FieldY = 6;
    static constexpr qint64 MaxLineLength = 4096;

    // The points of one row; false when the row is no point.
    static bool ParseRow(QByteArrayView row, QPointF &point);
    // The points of a file; false when it can't be opened.
    static bool Read(const QString &fileName, QList<QPointF> &points);
};

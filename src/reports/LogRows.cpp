/*
 * Keeps table rows as blocks of packed field text and unpacks a field only when it is asked for.
 * TBlock::Add() appends a field's bytes and its end offset, and FieldInto() turns them back into
 * characters. The model counts rows over all blocks and finds the block of a row through
 * FFirstRows, which has one entry a block in the same order as FBlocks.
 */
#include "reports/LogRows.h"

#include <QStringDecoder>

#include <algorithm>

namespace {

constexpr char Packed = char(0xff);
constexpr int StampLength = 19;
constexpr int PackedLength = 8;
// Where a stamp holds its separators; digits everywhere else.
constexpr char StampForm[] = "0000-00-00 00:00:00";

// Checks the form alone, not the values: a month of 99 passes too and comes back unchanged.
bool IsStamp(const QString &field)
{
    if (field.size() != StampLength)
        return false;
    for (int i = 0; i < StampLength; ++i) {
        const char16_t c = field.at(i).unicode();
        if (StampForm[i] == '0' ? (c < u'0' || c > u'9') : c != char16_t(StampForm[i]))
            return false;
    }
    return true;
}

} // namespace

// For a stamp each pair of digits shares a byte, the first digit in the high half: the time
// 07:08:09 becomes 0x07 0x08 0x09. With the marker that is 8 bytes in place of 19. An empty field
// adds no bytes, only its end.
void TLogRows::TBlock::Add(const QString &field)
{
    if (IsStamp(field)) {
        Data += Packed;
        int digit = 0;
        char pair = 0;
        for (int i = 0; i < StampLength; ++i) {
            if (StampForm[i] != '0')
                continue;
            pair = char((pair << 4) | (field.at(i).unicode() - u'0'));
            if (++digit % 2 == 0) {
                Data += pair;
                pair = 0;
            }
        }
    } else {
        Data += field.toUtf8();
    }
    Ends << int(Data.size());
}

qsizetype TLogRows::TBlock::FieldRoom(qsizetype i) const
{
    // A UTF-8 text has no fewer bytes than characters; a stamp has more.
    return std::max<qsizetype>(Ends[i] - (i == 0 ? 0 : Ends[i - 1]), StampLength);
}

QChar *TLogRows::TBlock::FieldInto(qsizetype i, QChar *out) const
{
    const int begin = i == 0 ? 0 : Ends[i - 1];
    const char *at = Data.constData() + begin;
    const int length = Ends[i] - begin;
    // Length and marker must both fit, as an ordinary text can be 8 bytes long as well.
    if (length != PackedLength || at[0] != Packed) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        return utf8.appendToBuffer(out, QByteArrayView(at, length));
    }
    int digit = 0;
    for (int c = 0; c < StampLength; ++c, ++out) {
        if (StampForm[c] != '0') {
            *out = QLatin1Char(StampForm[c]);
            continue;
        }
        // Digits 0 and 1 come from byte 1, digits 2 and 3 from byte 2, and so on behind the
        // marker.
        const auto pair = uchar(at[1 + digit / 2]);
        *out = QChar(u'0' + (digit % 2 == 0 ? pair >> 4 : pair & 0xf));
        ++digit;
    }
    return out;
}

QString TLogRows::TBlock::Field(qsizetype i) const
{
    QString field(FieldRoom(i), Qt::Uninitialized);
    // The room is an upper bound, so the string is cut to what was written.
    field.truncate(FieldInto(i, field.data()) - field.constData());
    return field;
}

TLogRows::TLogRows(QObject *parent) : QAbstractTableModel(parent) {}

void TLogRows::SetColumns(const QStringList &titles)
{
    beginResetModel();
    FTitles = titles;
    FBlocks.clear();
    FFirstRows.clear();
    FRows = 0;
    FBytes = 0;
    endResetModel();
}

void TLogRows::Clear()
{
    beginResetModel();
    // New lists, so the lists' own storage is released as well; the titles stay.
    FBlocks = QList<TBlock>();
    FFirstRows = QList<int>();
    FRows = 0;
    FBytes = 0;
    endResetModel();
}

void TLogRows::Append(TBlock block)
{
    const int columns = columnCount();
    if (columns == 0 || block.Ends.size() < columns)
        return;
    // Only whole rows count: 7 fields in 3 columns make 2 rows, and the end of the seventh is cut
    // off below.
    const int rows = int(block.Ends.size() / columns);
    beginInsertRows(QModelIndex(), FRows, FRows + rows - 1);
    // Resizing a shared list would copy it.
    if (block.Ends.size() != qsizetype(rows) * columns)
        block.Ends.resize(qsizetype(rows) * columns);
    FBytes += block.Data.capacity() + block.Ends.capacity() * qint64(sizeof(int));
    FFirstRows << FRows;
    FBlocks << std::move(block);
    FRows += rows;
    endInsertRows();
}

QString TLogRows::Field(int row, int column) const
{
    if (row < 0 || row >= FRows || column < 0 || column >= columnCount())
        return QString();
    // The last block that starts at or before the row. With blocks starting at 0, 1000 and 2000,
    // row 1500 is in block 1 as its row 500; in 3 columns, column 2 is field 1502.
    const qsizetype b = std::upper_bound(FFirstRows.cbegin(), FFirstRows.cend(), row) - FFirstRows.cbegin() - 1;
    return FBlocks[b].Field(qsizetype(row - FFirstRows[b]) * columnCount() + column);
}

int TLogRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FRows;
}

int TLogRows::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FTitles.size());
}

QVariant TLogRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return Field(index.row(), index.column());
}

QVariant TLogRows::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < FTitles.size())
        return FTitles[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool TLogRows::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= FTitles.size() || (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    FTitles[section] = value.toString();
    Q_EMIT headerDataChanged(orientation, section, section);
    return true;
}

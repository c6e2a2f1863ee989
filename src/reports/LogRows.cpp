#include "reports/LogRows.h"

TLogRows::TLogRows(QObject *parent) : QAbstractTableModel(parent) {}

void TLogRows::SetColumns(const QStringList &titles)
{
    beginResetModel();
    FTitles = titles;
    FData.clear();
    FEnds.clear();
    endResetModel();
}

void TLogRows::Clear()
{
    beginResetModel();
    FData = QByteArray();
    FEnds = QList<qint64>();
    endResetModel();
}

void TLogRows::Append(const TBlock &block)
{
    const int columns = columnCount();
    if (columns == 0 || block.Ends.size() < columns)
        return;
    const int rows = int(block.Ends.size() / columns);
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + rows - 1);
    const qint64 base = FData.size();
    FData += block.Data;
    for (qsizetype i = 0; i < qsizetype(rows) * columns; ++i)
        FEnds << base + block.Ends[i];
    endInsertRows();
}

QString TLogRows::Field(int row, int column) const
{
    const qsizetype i = qsizetype(row) * columnCount() + column;
    if (row < 0 || column < 0 || column >= columnCount() || i >= FEnds.size())
        return QString();
    const qint64 begin = i == 0 ? 0 : FEnds[i - 1];
    return QString::fromUtf8(FData.constData() + begin, FEnds[i] - begin);
}

int TLogRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || FTitles.isEmpty() ? 0 : int(FEnds.size() / FTitles.size());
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

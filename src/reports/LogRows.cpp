#include "reports/LogRows.h"

#include <algorithm>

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
    const int rows = int(block.Ends.size() / columns);
    beginInsertRows(QModelIndex(), FRows, FRows + rows - 1);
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
    const qsizetype b = std::upper_bound(FFirstRows.cbegin(), FFirstRows.cend(), row) - FFirstRows.cbegin() - 1;
    const TBlock &block = FBlocks[b];
    const qsizetype i = qsizetype(row - FFirstRows[b]) * columnCount() + column;
    const int begin = i == 0 ? 0 : block.Ends[i - 1];
    return QString::fromUtf8(block.Data.constData() + begin, block.Ends[i] - begin);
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

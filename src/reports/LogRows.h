#pragma once
#include <QAbstractTableModel>
#include <QByteArray>
#include <QList>
#include <QStringList>

// The rows of a listing for its grid, kept compact (the text of every field
// in one UTF-8 buffer) so that a million rows cost about what their text does.
class TLogRows : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Rows read apart: their fields one after another, each field's end in Ends.
    struct TBlock
    {
        QByteArray Data;
        QList<qint64> Ends;
        void Add(const QString &field)
        {
            Data += field.toUtf8();
            Ends << Data.size();
        }
    };

    explicit TLogRows(QObject *parent = nullptr);

    void SetColumns(const QStringList &titles);
    void Clear();
    void Append(const TBlock &block);
    QString Field(int row, int column) const;
    qint64 Bytes() const { return FData.capacity() + FEnds.capacity() * qint64(sizeof(qint64)); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role = Qt::EditRole) override;

private:
    QStringList FTitles;
    QByteArray FData;
    QList<qint64> FEnds;
};

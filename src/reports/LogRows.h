#pragma once
#include <QAbstractTableModel>
#include <QByteArray>
#include <QList>
#include <QStringList>

// The rows of a listing for its grid, kept compact (the text of every field
// of a block of rows in one UTF-8 buffer) so that a million rows cost about
// what their text does. The blocks are kept as they came: taking one more
// never copies the rows already held, and a block shared with the pane's
// lines stays one copy.
class TLogRows : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Rows read apart: their fields one after another, each field's end in
    // Ends. A time stamp "yyyy-MM-dd hh:mm:ss" is kept as its 14 digits, two
    // to a byte, behind a byte that UTF-8 never holds.
    struct TBlock
    {
        QByteArray Data;
        QList<int> Ends;
        void Add(const QString &field);
        // The field at index i of the block (row times columns plus column).
        QString Field(qsizetype i) const;
        // The same written at out, which has room for FieldRoom(i) characters;
        // the end of what was written.
        QChar *FieldInto(qsizetype i, QChar *out) const;
        qsizetype FieldRoom(qsizetype i) const;
    };

    explicit TLogRows(QObject *parent = nullptr);

    void SetColumns(const QStringList &titles);
    void Clear();
    void Append(TBlock block);
    QString Field(int row, int column) const;
    qint64 Bytes() const { return FBytes; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role = Qt::EditRole) override;

private:
    QStringList FTitles;
    QList<TBlock> FBlocks;
    // The number of the first row of each block.
    QList<int> FFirstRows;
    int FRows = 0;
    qint64 FBytes = 0;
};

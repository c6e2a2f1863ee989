#pragma once
#include "core/Datamod.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

// All or none for a multi-row write of the machine database: begun on
// construction, rolled back on destruction unless committed. Inside a
// transaction that someone else holds it does nothing of its own.
class TDbTransaction
{
public:
    TDbTransaction()
    {
        if (XLMTables) {
            FDb = XLMTables->Mdb();
            FOwn = FDb.isOpen() && FDb.transaction();
        }
    }
    ~TDbTransaction()
    {
        if (FOwn && !FDone)
            FDb.rollback();
    }
    TDbTransaction(const TDbTransaction &) = delete;
    TDbTransaction &operator=(const TDbTransaction &) = delete;

    bool Commit()
    {
        FDone = true;
        if (!FOwn)
            return true;
        if (FDb.commit())
            return true;
        FError = FDb.lastError().text();
        FDb.rollback();
        return false;
    }
    // Why the commit failed.
    QString Error() const { return FError; }

private:
    QSqlDatabase FDb;
    QString FError;
    bool FOwn = false;
    bool FDone = false;
};

// Appends count rows to table in one transaction, all or none: a failure
// halfway must not leave rows that the next write would store a second time.
// fillRow(table, i) sets the fields of row i after Append. why, when given,
// gets the reason of a failure.
template <typename FillRow>
bool AppendRowsAllOrNone(TXLTable *table, qsizetype count, FillRow fillRow, QString *why = nullptr)
{
    TDbTransaction transaction;
    bool ok = table->Open();
    for (qsizetype i = 0; ok && i < count; ++i)
        ok = table->Append() && fillRow(table, i) && table->Post();
    if (!ok)
        table->Cancel();
    QString reason = ok ? QString() : table->LastError();
    if (ok && !transaction.Commit()) {
        ok = false;
        reason = transaction.Error();
    }
    table->Close();
    if (why)
        *why = reason;
    return ok;
}

// A buffered writer's write (notes, run log): the first count rows of its
// buffer, through the database module's retry wait. While writes fail, a few
// rows go first, so that a database that still can't take them says so at
// once instead of after the whole buffer; each part committed is dropped from
// the buffer (dropFirst(n)), so that no row is stored twice. A failure is
// told through the database module, once; the rows then stay buffered.
template <typename FillRow, typename DropFirst>
bool WriteBufferedRows(TXLTable *table, qsizetype count, FillRow fillRow, DropFirst dropFirst)
{
    constexpr qsizetype TrialRows = 20;
    if (!XLMTables->WriteRetryDue())
        return false;
    QString why;
    bool ok = true;
    {
        TXLTable::TQuietReports quiet;
        if (XLMTables->WritesFailing() && count > TrialRows) {
            ok = AppendRowsAllOrNone(table, TrialRows, fillRow, &why);
            if (ok) {
                dropFirst(TrialRows);
                count -= TrialRows;
            }
        }
        if (ok) {
            ok = AppendRowsAllOrNone(table, count, fillRow, &why);
            if (ok)
                dropFirst(count);
        }
    }
    if (!ok) {
        XLMTables->BufferedWriteFailed(why);
        return false;
    }
    XLMTables->BufferedWriteSucceeded();
    return true;
}

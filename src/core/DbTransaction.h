#pragma once
#include "core/Datamod.h"

#include <QSqlDatabase>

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
        FDb.rollback();
        return false;
    }

private:
    QSqlDatabase FDb;
    bool FOwn = false;
    bool FDone = false;
};

// Appends count rows to table in one transaction, all or none: a failure
// halfway must not leave rows that the next write would store a second time.
// fillRow(table, i) sets the fields of row i after Append.
template <typename FillRow>
bool AppendRowsAllOrNone(TXLTable *table, qsizetype count, FillRow fillRow)
{
    TDbTransaction transaction;
    bool ok = table->Open();
    for (qsizetype i = 0; ok && i < count; ++i)
        ok = table->Append() && fillRow(table, i) && table->Post();
    if (!ok)
        table->Cancel();
    ok = ok && transaction.Commit();
    table->Close();
    return ok;
}

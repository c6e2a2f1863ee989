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

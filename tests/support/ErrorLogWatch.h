#pragma once
// Appends every text given to the error log to a list while it lives; makes
// an error log of its own when the program has none yet.
#include "core/ErrorLog.h"

#include <QStringList>

class TErrorLogWatch
{
public:
    explicit TErrorLogWatch(QStringList &into)
    {
        if (!ErrorLog)
            FOwned = ErrorLog = new TErrorLog();
        TErrorLog::Observer = [&into](const QString &text) { into << text; };
    }
    ~TErrorLogWatch()
    {
        TErrorLog::Observer = nullptr;
        delete FOwned;
    }
    TErrorLogWatch(const TErrorLogWatch &) = delete;
    TErrorLogWatch &operator=(const TErrorLogWatch &) = delete;

private:
    TErrorLog *FOwned = nullptr;
};

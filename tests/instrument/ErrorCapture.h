#pragma once
// Collects the texts given to the error log while it lives.
#include "core/ErrorLog.h"

#include <QStringList>
#include <QtGlobal>

class TErrorCapture
{
public:
    TErrorCapture()
    {
        if (!ErrorLog)
            FOwned = ErrorLog = new TErrorLog();
        TErrorLog::Observer = [this](const QString &text) { Lines << text; };
    }
    ~TErrorCapture()
    {
        TErrorLog::Observer = nullptr;
        delete FOwned;
    }
    QStringList Lines;

private:
    TErrorLog *FOwned = nullptr;
};

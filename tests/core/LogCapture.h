#pragma once
// Collects the texts that reach the error sink while a scope lives.
#include "core/ErrorLog.h"

#include <QStringList>
#include <QtGlobal>

class TLogCapture
{
public:
    TLogCapture()
    {
        TErrorLog::Observer = [this](const QString &text) { Texts << text; };
        if (!ErrorLog) {
            FOwned = new TErrorLog;
            ErrorLog = FOwned;
        }
    }
    ~TLogCapture()
    {
        TErrorLog::Observer = nullptr;
        delete FOwned;
    }
    // The logged texts that contain the given text.
    QStringList Matching(const QString &text) const { return Texts.filter(text); }

    QStringList Texts;

private:
    TErrorLog *FOwned = nullptr;
};

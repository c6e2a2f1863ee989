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
        Current = this;
        FPrevious = qInstallMessageHandler(&Handler);
        if (!ErrorLog) {
            FOwned = new TErrorLog;
            ErrorLog = FOwned;
        }
    }
    ~TLogCapture()
    {
        qInstallMessageHandler(FPrevious);
        Current = nullptr;
        delete FOwned;
    }
    // The logged texts that contain the given text.
    QStringList Matching(const QString &text) const { return Texts.filter(text); }

    QStringList Texts;

private:
    static void Handler(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (Current && type == QtWarningMsg)
            Current->Texts << text;
    }
    static inline TLogCapture *Current = nullptr;
    QtMessageHandler FPrevious = nullptr;
    TErrorLog *FOwned = nullptr;
};

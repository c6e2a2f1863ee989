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
        Current = this;
        if (!ErrorLog)
            FOwned = ErrorLog = new TErrorLog();
        FPrevious = qInstallMessageHandler(&TErrorCapture::Handler);
    }
    ~TErrorCapture()
    {
        qInstallMessageHandler(FPrevious);
        Current = nullptr;
        delete FOwned;
    }
    QStringList Lines;

private:
    static void Handler(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (Current && type == QtWarningMsg)
            Current->Lines.append(text);
    }
    static inline TErrorCapture *Current = nullptr;
    QtMessageHandler FPrevious = nullptr;
    TErrorLog *FOwned = nullptr;
};

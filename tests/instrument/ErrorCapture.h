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
        // The error log echoes every text to the console behind a prefix.
        if (!Current || type != QtWarningMsg)
            return;
        for (const char *prefix : {"ErrorLog: ", "ErrorLog (not stored): "})
            if (text.startsWith(QLatin1String(prefix))) {
                Current->Lines.append(text.mid(int(qstrlen(prefix))));
                return;
            }
    }
    static inline TErrorCapture *Current = nullptr;
    QtMessageHandler FPrevious = nullptr;
    TErrorLog *FOwned = nullptr;
};

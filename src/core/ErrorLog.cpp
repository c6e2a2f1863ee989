#include "core/ErrorLog.h"

#include <QDebug>

TErrorLog *ErrorLog = nullptr;

TErrorLog::TErrorLog(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ErrorLog"));
    setWindowTitle(QStringLiteral("Error Log"));
}

TErrorLog::~TErrorLog()
{
    if (ErrorLog == this)
        ErrorLog = nullptr;
}

void TErrorLog::AddError(const QString &text)
{
    qWarning().noquote() << text;
}

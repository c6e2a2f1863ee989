#pragma once
// Collects the texts given to the error log while it lives.
#include "support/ErrorLogWatch.h"

class TErrorCapture
{
public:
    QStringList Lines;

private:
    TErrorLogWatch FWatch{Lines};
};

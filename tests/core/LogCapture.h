#pragma once
// Collects the texts that reach the error sink while a scope lives.
#include "support/ErrorLogWatch.h"

class TLogCapture
{
public:
    // The logged texts that contain the given text.
    QStringList Matching(const QString &text) const { return Texts.filter(text); }

    QStringList Texts;

private:
    TErrorLogWatch FWatch{Texts};
};

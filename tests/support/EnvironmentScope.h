#pragma once
// An environment variable set for one scope, put back as it was after it
// (unset when it was unset), so that later cases in the process find the
// program folder and the like where the test main put them.
#include <QByteArray>
#include <QtGlobal>

class TEnvironmentScope
{
public:
    TEnvironmentScope(const char *name, const QByteArray &value)
        : FName(name), FWasSet(qEnvironmentVariableIsSet(name)), FOld(qgetenv(name))
    {
        qputenv(FName, value);
    }
    ~TEnvironmentScope()
    {
        if (FWasSet)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }
    TEnvironmentScope(const TEnvironmentScope &) = delete;
    TEnvironmentScope &operator=(const TEnvironmentScope &) = delete;

private:
    const char *FName;
    bool FWasSet;
    QByteArray FOld;
};

#include "platform/BoardLibrary.h"

namespace {
TNoBoardLibrary DefaultLibrary;
TBoardLibrary *Installed = nullptr;
}

TBoardLibrary &TBoardLibrary::Current()
{
    return Installed ? *Installed : DefaultLibrary;
}

void TBoardLibrary::Install(TBoardLibrary *library)
{
    Installed = library;
}

int TNoBoardLibrary::ErrorText(int code, QString &text)
{
    text = code == 0 ? QStringLiteral("No error")
                     : QStringLiteral("No data-acquisition board library on this system");
    return 0;
}

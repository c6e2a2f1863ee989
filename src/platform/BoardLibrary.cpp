/*
 * Keeps the process-wide choice of board library behind one pointer: while it is null, calls go to
 * the static library that finds no board.
 */
#include "platform/BoardLibrary.h"

namespace {
TNoBoardLibrary DefaultLibrary;
TBoardLibrary *InstalledLibrary = nullptr;
}

TBoardLibrary &TBoardLibrary::Current()
{
    return InstalledLibrary ? *InstalledLibrary : DefaultLibrary;
}

void TBoardLibrary::Install(TBoardLibrary *library)
{
    InstalledLibrary = library;
}

TBoardLibrary *TBoardLibrary::Installed()
{
    return InstalledLibrary;
}

int TNoBoardLibrary::ErrorText(int code, QString &text)
{
    text = code == 0 ? QStringLiteral("No error")
                     : QStringLiteral("No data-acquisition board library on this system");
    // Fetching a text succeeds even without a board.
    return 0;
}

#pragma once
#include "platform/ComediBoardLibrary.h"

#include <QString>
#include <memory>

// Picks the board library of this machine before the board scan: the Comedi
// layer when at least one of its devices opens as a board of the table in the
// settings file, else the no-board default stays (testing mode). While
// another library is installed (a test's fake) nothing is picked.
class TBoardLibrarySelection
{
public:
    TBoardLibrarySelection(const QString &settingsFile, const TComediBoardLibrary::TLog &log,
                           const TComediCalls &calls = TComediCalls::Library());
    // Restores the default when the Comedi layer was installed.
    ~TBoardLibrarySelection();
    TBoardLibrarySelection(const TBoardLibrarySelection &) = delete;
    TBoardLibrarySelection &operator=(const TBoardLibrarySelection &) = delete;

    // The installed Comedi layer, or nullptr.
    TComediBoardLibrary *Comedi() const { return FComedi.get(); }

private:
    std::unique_ptr<TComediBoardLibrary> FComedi;
};

/*
 * Reads the settings, tries the Comedi layer on them and installs it for the whole process if a
 * board opened; the destructor undoes that.
 */
#include "platform/BoardLibrarySelection.h"

#include "platform/ComediSettings.h"

TBoardLibrarySelection::TBoardLibrarySelection(const QString &settingsFile, const TComediBoardLibrary::TLog &log,
                                               const TComediCalls &calls)
{
    if (TBoardLibrary::Installed())
        return;
    const TComediSettings settings = TComediSettings::Read(settingsFile);
    auto comedi = std::make_unique<TComediBoardLibrary>(calls);
    // Set before Open, which checks these lines against the boards it found.
    comedi->SetAuxLines(settings.Aux);
    if (comedi->Open(settings.DeviceFiles, settings.BoardTypes, log) == 0)
        return;
    FComedi = std::move(comedi);
    TBoardLibrary::Install(FComedi.get());
}

TBoardLibrarySelection::~TBoardLibrarySelection()
{
    if (FComedi && TBoardLibrary::Installed() == FComedi.get())
        TBoardLibrary::Install(nullptr);
}

#pragma once
#include "acquisition/Flolaser.h"
#include "acquisition/Opticalsystems.h"
#include "core/SystemNumbers.h"
#include "core/Utility.h"

#include <QString>

// Small helpers that the main window's files and the run's files share.
namespace RunHelpers {
inline const QString Blank = QStringLiteral(" ");

inline double Now()
{
    return Utility::GetSeconds();
}

inline TFloLaser *Laser()
{
    return OpticalSystems ? OpticalSystems->FluorescenceLaser() : nullptr;
}

inline bool LaserStable()
{
    return OpticalSystems && OpticalSystems->IsLightStable(TSystem::Fluorescence);
}
} // namespace RunHelpers

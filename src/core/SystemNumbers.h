#pragma once

// The optical systems' numbers, as the detector types and the
// SystemDefinitions rows hold them. Absorbance has two: 1 is the absorbance
// detector itself, 7 the number under which a cell's absorbance scan is asked
// for.
namespace TSystem {
constexpr int Absorbance = 1;
constexpr int Fluorescence = 2;
constexpr int Rayleigh = 3;
constexpr int Schlieren = 4;
constexpr int Turbidity = 5;
constexpr int AbsorbanceScan = 7;
} // namespace TSystem

#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// The rows a fresh machine database needs before the program can start:
// the options row, the version rows, the definition names the code looks up,
// access levels, the accounts, note types, run-log codes and the named cell types.
struct TSeedRow
{
    QString Table;
    QList<QPair<QString, QVariant>> Values; // field name, value
};

namespace DBSeed {
const QList<TSeedRow> &Rows();
// The password value of every seeded account: never the form of a hash, so it
// matches no password.
inline constexpr const char *LockedPassword = "!";
// The excitation row of the shipped laser, which new wavelength settings name.
inline constexpr int LaserExTypeID = 1;
inline constexpr const char *LaserWavelength = "488";
// The first rotor type: the set-up window offers the types whose name begins
// with "A" (or "O" on the other model), so its name does too.
inline constexpr const char *RotorTypeName = "A4-Hole";
}

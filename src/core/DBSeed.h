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
}

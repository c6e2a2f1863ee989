#pragma once
// Where bench_MachineDbGenerator's database of a scale is (ZEV_BENCH_DB_DIR,
// /tmp/zev-bench-dbs when unset), and a skip that says how to make it.
#include <benchmark/benchmark.h>
#include <QDir>
#include <QFile>
#include <QString>

// The file of that scale; empty, with the benchmark skipped, when there is none.
inline QString GeneratedDatabase(benchmark::State &state, int scale)
{
    const QString file = QDir(qEnvironmentVariable("ZEV_BENCH_DB_DIR", QStringLiteral("/tmp/zev-bench-dbs")))
                             .filePath(QStringLiteral("db%1.sqlite").arg(scale));
    if (QFile::exists(file))
        return file;
    state.SkipWithError("no database of that scale: make it with bench_MachineDbGenerator");
    return QString();
}

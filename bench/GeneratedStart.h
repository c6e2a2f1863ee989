#pragma once
// The program started on a generated machine database: the file put into the
// machine folder, and the main window's start-up run through its events.
#include "GeneratedDatabase.h"
#include "core/Datamod.h"
#include "core/MachineFolder.h"
#include "run/Openingform.h"
#include "run/Services.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <functional>
#include <unistd.h>

// How the generated file goes into the machine folder: a copy of its own,
// or the file itself (a hard link), which the start-ups then write into.
enum class TPlacing { Copy, Link };

// The machine folder's database file, in place of what stood there, made from
// the generated file of that scale; empty, the benchmark skipped, when there
// is none or it could not be put there.
inline QString GeneratedInMachineFolder(benchmark::State &state, int scale, TPlacing placing)
{
    const QString source = GeneratedDatabase(state, scale);
    if (source.isEmpty())
        return QString();
    QDir().mkpath(MachineFolder::Path());
    const QString file = MachineFolder::File(QString::fromLatin1(TXLMTables::FileName));
    QFile::remove(file);
    if (placing == TPlacing::Copy
            ? !QFile::copy(source, file)
            : ::link(QFile::encodeName(source).constData(), QFile::encodeName(file).constData()) != 0) {
        state.SkipWithError(placing == TPlacing::Copy ? "the database could not be copied into the machine folder"
                                                      : "the database could not be linked into the machine folder");
        return QString();
    }
    return file;
}

// The window shown and its start-up run until it is over (with machineStart,
// the machine start too), two minutes after clock's start at the most; each
// is called after every pass over the events.
inline void RunStartUp(TMainForm &form, const QElapsedTimer &clock, bool machineStart,
                       const std::function<void()> &each = {})
{
    form.show();
    form.Services->StartUpSoon();
    while ((form.Services->StartUpPending || (machineStart && form.Services->MachineStartPending))
           && clock.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (each)
            each();
    }
}

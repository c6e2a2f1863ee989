#include "core/WalCheckpointer.h"

#include <QFile>
#include <sqlite3.h>

namespace {
bool Exec(sqlite3 *db, const char *statement)
{
    return sqlite3_exec(db, statement, nullptr, nullptr, nullptr) == SQLITE_OK;
}
}

TWalCheckpointer::~TWalCheckpointer()
{
    Stop();
}

uint64_t TWalCheckpointer::Request(const QString &file, bool committed)
{
    std::lock_guard<std::mutex> lock(FLock);
    if (!FThread.joinable()) {
        FStop = false;
        FThread = std::thread([this] { Run(); });
    }
    FFile = file;
    FFresh = FFresh || committed;
    FWake.notify_one();
    return ++FRequested;
}

bool TWalCheckpointer::Done(uint64_t ticket)
{
    std::lock_guard<std::mutex> lock(FLock);
    return FDone >= ticket;
}

void TWalCheckpointer::Wait(uint64_t ticket)
{
    std::unique_lock<std::mutex> lock(FLock);
    FOver.wait(lock, [&] { return FDone >= ticket; });
}

bool TWalCheckpointer::AllCopied()
{
    std::lock_guard<std::mutex> lock(FLock);
    return FAllCopied;
}

void TWalCheckpointer::Stop()
{
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (!FThread.joinable())
            return;
        FStop = true;
        FWake.notify_one();
    }
    FThread.join();
}

void TWalCheckpointer::Run()
{
    std::unique_lock<std::mutex> lock(FLock);
    for (;;) {
        FWake.wait(lock, [&] { return FStop || FRequested > FDone; });
        // What was asked for is done before the thread ends: a close waits for it.
        if (FRequested == FDone)
            break;
        const uint64_t serving = FRequested;
        const QString file = FFile;
        // Nothing new since a checkpoint that copied all: nothing to do.
        const bool due = FFresh || !FAllCopied;
        FFresh = false;
        lock.unlock();
        const bool all = due ? Checkpoint(file) : true;
        lock.lock();
        FDone = serving;
        FAllCopied = all;
        FOver.notify_all();
    }
    lock.unlock();
    Close();
}

bool TWalCheckpointer::Checkpoint(const QString &file)
{
    if (file != FOpenFile)
        Close();
    if (!FCheckpointer) {
        // Never creates the file.
        const QByteArray name = QFile::encodeName(file);
        bool opened = sqlite3_open_v2(name.constData(), &FCheckpointer, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
        for (sqlite3 *&reader : FReaders)
            opened = opened && sqlite3_open_v2(name.constData(), &reader, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
        if (!opened) {
            Close();
            return false;
        }
        FOpenFile = file;
    }
    if (!Exec(FCheckpointer, "SELECT COUNT(*) FROM sqlite_master"))
        return false;
    int frames = 0, copied = 0;
    // A reader begun on a journal copied whole reads the file alone and holds
    // nothing: while the hold has all of it copied, the hold stays. (A commit
    // made as the last checkpoint set out was copied by it and asks for one
    // with nothing left to copy.) Only this thread copies, so what it finds
    // not copied here stays so until it copies it.
    sqlite3 *holder = FReaders[FHolding];
    if (sqlite3_get_autocommit(holder) == 0) {
        if (sqlite3_wal_checkpoint_v2(FCheckpointer, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied) != SQLITE_OK)
            return false;
        if (frames == copied) {
            if (frames >= WholeAtFrames)
                Exec(holder, "COMMIT");
            return true;
        }
    }
    // The hold moves on to the newest commit, so that it holds back nothing
    // of what is copied now: the other reader takes it before this one lets
    // go, and the journal holds frames not copied yet, so that its read mark
    // is one the window's writes respect. (A connection finds the journal
    // with its first read.)
    sqlite3 *next = FReaders[1 - FHolding];
    Exec(next, "BEGIN");
    Exec(next, "SELECT COUNT(*) FROM sqlite_master");
    if (sqlite3_get_autocommit(holder) == 0)
        Exec(holder, "COMMIT");
    FHolding = 1 - FHolding;
    const bool all =
        sqlite3_wal_checkpoint_v2(FCheckpointer, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied) == SQLITE_OK
        && frames == copied;
    if (frames >= WholeAtFrames)
        Exec(next, "COMMIT");
    return all;
}

void TWalCheckpointer::Close()
{
    // Not the last connections to the file: the journal stays for the
    // window thread's own close.
    for (sqlite3 *&reader : FReaders) {
        sqlite3_close(reader);
        reader = nullptr;
    }
    sqlite3_close(FCheckpointer);
    FCheckpointer = nullptr;
    FOpenFile.clear();
}

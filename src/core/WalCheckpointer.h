#pragma once
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

struct sqlite3;

// The checkpoints of the machine database's WAL journal, on a thread and
// connections of their own. A checkpoint syncs the journal and then the
// main file to the disk, which on a busy disk takes from milliseconds to
// seconds; the window thread goes on meanwhile. Its own commits leave the
// syncing to these (synchronous NORMAL): a commit there is on the disk once
// the checkpoint it asked for is over, a moment later, not at its return.
//
// The first write after a checkpoint that copied the whole journal would
// start the journal over and sync its header, in the window thread. Two
// readers of this thread take turns to hold the journal meanwhile, so that
// the window's writes append to it instead; once it holds WholeAtFrames
// frames, the hold is let go until the next checkpoint, and the window's
// next write starts it over (one sync there for so many frames, where
// SQLite's own checkpoints would make two).
class TWalCheckpointer
{
public:
    ~TWalCheckpointer();

    // Asks for a checkpoint of the file that syncs and copies what was
    // committed before this call (committed: a commit asks for it); returns
    // its ticket at once. Requests made while one runs are served together
    // by the next.
    uint64_t Request(const QString &file, bool committed);
    // Whether the checkpoint of that ticket is over.
    bool Done(uint64_t ticket);
    // Waits for it, blocking.
    void Wait(uint64_t ticket);
    // Whether the last checkpoint copied every frame of the journal.
    bool AllCopied();
    // Waits for the checkpoint under way and ends the thread and its
    // connections, so that the file can be let go of; the next Request
    // starts them again.
    void Stop();

    // Frames in the journal past which it is let start over (SQLite's own
    // default for its checkpoints).
    static constexpr int WholeAtFrames = 1000;

private:
    void Run();
    // One checkpoint; false when the file could not be reached or not all
    // was copied.
    bool Checkpoint(const QString &file);
    void Close();

    std::mutex FLock;
    std::condition_variable FWake, FOver;
    std::thread FThread;
    QString FFile;
    uint64_t FRequested = 0, FDone = 0;
    bool FAllCopied = true;
    bool FFresh = false; // a commit since the last checkpoint began
    bool FStop = false;
    // The thread's own.
    QString FOpenFile;
    sqlite3 *FCheckpointer = nullptr;
    sqlite3 *FReaders[2] = {nullptr, nullptr};
    int FHolding = 0; // the reader that holds the journal, when one does
};

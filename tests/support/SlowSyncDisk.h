#pragma once
// A busy disk as SQLite sees it, for the life of a scope: every sync of a
// database file or journal takes the time set, as fsync does on a disk
// shared with heavy writers. It is SQLite's default file layer with the sync
// made slow, for the connections opened inside the scope (close them before
// it ends). It also counts the syncs made on the thread that made it (the
// window's, in a test).
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

class TSlowSyncDisk
{
public:
    explicit TSlowSyncDisk(int syncMs = 0)
    {
        Self() = this;
        FSyncMs = syncMs;
        FThread = std::this_thread::get_id();
        FReal = sqlite3_vfs_find(nullptr);
        FVfs = *FReal;
        FVfs.zName = "slow-sync";
        FVfs.szOsFile = int(sizeof(TFile)) + FReal->szOsFile;
        FVfs.pAppData = this;
        FVfs.xOpen = &Open;
        sqlite3_vfs_register(&FVfs, 1);
    }
    ~TSlowSyncDisk()
    {
        sqlite3_vfs_unregister(&FVfs);
        sqlite3_vfs_register(FReal, 1);
        Self() = nullptr;
    }
    TSlowSyncDisk(const TSlowSyncDisk &) = delete;
    TSlowSyncDisk &operator=(const TSlowSyncDisk &) = delete;

    void SetSyncMs(int ms) { FSyncMs = ms; }
    // Syncs made on the thread that made the disk.
    int SyncsOnThisThread() const { return FSyncsHere; }

private:
    struct TFile {
        sqlite3_file Base;
        sqlite3_file *Real; // follows this struct in the same block
    };

    static TSlowSyncDisk *&Self()
    {
        static TSlowSyncDisk *self = nullptr;
        return self;
    }
    static sqlite3_file *Real(sqlite3_file *f) { return reinterpret_cast<TFile *>(f)->Real; }

    static int Open(sqlite3_vfs *vfs, const char *name, sqlite3_file *file, int flags, int *outFlags)
    {
        auto *disk = static_cast<TSlowSyncDisk *>(vfs->pAppData);
        auto *own = reinterpret_cast<TFile *>(file);
        own->Real = reinterpret_cast<sqlite3_file *>(own + 1);
        own->Base.pMethods = nullptr;
        const int rc = disk->FReal->xOpen(disk->FReal, name, own->Real, flags, outFlags);
        if (own->Real->pMethods) {
            disk->MakeMethods(own->Real->pMethods);
            own->Base.pMethods = &disk->FMethods;
        }
        return rc;
    }
    // The real file's methods, with the sync made slow (and the file's own
    // close, which the layer above calls on this one).
    void MakeMethods(const sqlite3_io_methods *real)
    {
        if (FMethodsMade)
            return;
        FMethodsMade = true;
        FMethods = *real;
        FMethods.xClose = [](sqlite3_file *f) {
            sqlite3_file *r = Real(f);
            return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
        };
        FMethods.xRead = [](sqlite3_file *f, void *b, int n, sqlite3_int64 o) { return Real(f)->pMethods->xRead(Real(f), b, n, o); };
        FMethods.xWrite = [](sqlite3_file *f, const void *b, int n, sqlite3_int64 o) {
            return Real(f)->pMethods->xWrite(Real(f), b, n, o);
        };
        FMethods.xTruncate = [](sqlite3_file *f, sqlite3_int64 n) { return Real(f)->pMethods->xTruncate(Real(f), n); };
        FMethods.xSync = [](sqlite3_file *f, int flags) {
            if (TSlowSyncDisk *disk = Self()) {
                if (std::this_thread::get_id() == disk->FThread)
                    ++disk->FSyncsHere;
                std::this_thread::sleep_for(std::chrono::milliseconds(disk->FSyncMs.load()));
            }
            return Real(f)->pMethods->xSync(Real(f), flags);
        };
        FMethods.xFileSize = [](sqlite3_file *f, sqlite3_int64 *n) { return Real(f)->pMethods->xFileSize(Real(f), n); };
        FMethods.xLock = [](sqlite3_file *f, int l) { return Real(f)->pMethods->xLock(Real(f), l); };
        FMethods.xUnlock = [](sqlite3_file *f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); };
        FMethods.xCheckReservedLock = [](sqlite3_file *f, int *r) {
            return Real(f)->pMethods->xCheckReservedLock(Real(f), r);
        };
        FMethods.xFileControl = [](sqlite3_file *f, int op, void *a) { return Real(f)->pMethods->xFileControl(Real(f), op, a); };
        FMethods.xSectorSize = [](sqlite3_file *f) { return Real(f)->pMethods->xSectorSize(Real(f)); };
        FMethods.xDeviceCharacteristics = [](sqlite3_file *f) {
            return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
        };
        FMethods.xShmMap = [](sqlite3_file *f, int i, int n, int e, void volatile **p) {
            return Real(f)->pMethods->xShmMap(Real(f), i, n, e, p);
        };
        FMethods.xShmLock = [](sqlite3_file *f, int o, int n, int fl) { return Real(f)->pMethods->xShmLock(Real(f), o, n, fl); };
        FMethods.xShmBarrier = [](sqlite3_file *f) { Real(f)->pMethods->xShmBarrier(Real(f)); };
        FMethods.xShmUnmap = [](sqlite3_file *f, int d) { return Real(f)->pMethods->xShmUnmap(Real(f), d); };
        FMethods.xFetch = [](sqlite3_file *f, sqlite3_int64 o, int n, void **p) { return Real(f)->pMethods->xFetch(Real(f), o, n, p); };
        FMethods.xUnfetch = [](sqlite3_file *f, sqlite3_int64 o, void *p) { return Real(f)->pMethods->xUnfetch(Real(f), o, p); };
    }

    sqlite3_vfs *FReal = nullptr;
    sqlite3_vfs FVfs{};
    sqlite3_io_methods FMethods{};
    bool FMethodsMade = false;
    std::atomic<int> FSyncMs{0};
    std::thread::id FThread;
    std::atomic<int> FSyncsHere{0};
};

#pragma once
#include "reports/LogRows.h"

#include <QString>
#include <QVariant>
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

// Reads a viewer's rows beside the window, on a connection of its own, and
// hands them over in blocks of their fields, for the grid and the pane. The
// window takes the blocks on its own pace, so it answers while a year of
// rows is sorted and read.
class TLogListing
{
public:
    struct TRequest
    {
        QString File;
        QString Statement;
        // Bound to the statement's one parameter when valid.
        QVariant Bind;
    };
    struct TChunk
    {
        TLogRows::TBlock Rows;
        int Count = 0;
    };

    TLogListing() = default;
    ~TLogListing();
    TLogListing(const TLogListing &) = delete;
    TLogListing &operator=(const TLogListing &) = delete;

    // Stops a listing under way (its rows not taken yet are dropped) and starts this one.
    void Start(const TRequest &request);
    void Stop();
    // The next block read, when there is one.
    bool Take(TChunk &chunk);
    // Whether every row has been read and taken.
    bool Done();
    // Why the query failed; empty when it did not.
    QString Error();

    static constexpr int RowsPerChunk = 1000;

private:
    void Read(TRequest request);
    void Put(TChunk &chunk);

    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::mutex FLock;
    std::deque<TChunk> FChunks;
    bool FFinished = true;
    QString FError;
};

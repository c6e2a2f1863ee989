/*
 * Runs one query at a time on a thread of its own and queues the rows in chunks for another thread
 * to take. Start() ends the former run before launching Read(), which fills chunks and passes them
 * to Put(). FLock guards the queue, the error and the finished flag; FStop is atomic and read
 * between rows.
 */
#include "reports/LogListing.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// Connections are registered by name for the whole process, so each run needs a new number.
std::atomic<int> GConnections{0};
}

TLogListing::~TLogListing()
{
    Stop();
}

// The queue is emptied after the join, when the reader can add nothing more.
void TLogListing::Stop()
{
    FStop = true;
    if (FThread.joinable())
        FThread.join();
    FStop = false;
    std::lock_guard guard(FLock);
    FChunks.clear();
    FFinished = true;
}

void TLogListing::Start(const TRequest &request)
{
    Stop();
    {
        std::lock_guard guard(FLock);
        FFinished = false;
        FError.clear();
    }
    FThread = std::thread([this, request] { Read(request); });
}

bool TLogListing::Take(TChunk &chunk)
{
    std::lock_guard guard(FLock);
    if (FChunks.empty())
        return false;
    chunk = std::move(FChunks.front());
    FChunks.pop_front();
    return true;
}

bool TLogListing::Done()
{
    std::lock_guard guard(FLock);
    return FFinished && FChunks.empty();
}

QString TLogListing::Error()
{
    std::lock_guard guard(FLock);
    return FError;
}

// Leaves the chunk empty for reuse. 2500 rows arrive as 1000, 1000 and 500.
void TLogListing::Put(TChunk &chunk)
{
    if (chunk.Count == 0)
        return;
    // The grid keeps the block as it is: no room to spare.
    chunk.Rows.Data.squeeze();
    chunk.Rows.Ends.squeeze();
    std::lock_guard guard(FLock);
    FChunks.push_back(std::move(chunk));
    chunk = TChunk();
}

void TLogListing::Read(TRequest request)
{
    const QString name = QStringLiteral("MachineDB-listing-%1").arg(++GConnections);
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(request.File);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            bool ok = q.prepare(request.Statement);
            if (ok && request.Bind.isValid())
                q.addBindValue(request.Bind);
            ok = ok && q.exec();
            if (!ok)
                error = q.lastError().text();
            const int columns = ok ? q.record().count() : 0;
            TChunk chunk;
            while (ok && !FStop && q.next()) {
                for (int i = 0; i < columns; ++i)
                    chunk.Rows.Add(q.value(i).toString());
                if (++chunk.Count == RowsPerChunk)
                    Put(chunk);
            }
            // next() also returns false on a failure; rows read before it are still handed over.
            if (ok && q.lastError().isValid())
                error = q.lastError().text();
            Put(chunk);
            q.finish();
            db.close();
        }
    }
    // The inner scope has ended, so no query or database object still uses the connection.
    QSqlDatabase::removeDatabase(name);
    std::lock_guard guard(FLock);
    FError = error;
    FFinished = true;
}

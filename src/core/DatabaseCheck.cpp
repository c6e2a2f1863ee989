#include "core/DatabaseCheck.h"

#include "core/DBSchema.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <sqlite3.h>

const QStringList TDatabaseCheck::GrowingTables = {
    QStringLiteral("Experiment"), QStringLiteral("ExperimentNotes"),           QStringLiteral("RunLog"),
    QStringLiteral("ErrorLog"),   QStringLiteral("FloGains"),                  QStringLiteral("AbsGains"),
    QStringLiteral("ExperimentalAveraging"), QStringLiteral("ExperimentalRadialIncrement")};

namespace {

// What the progress handler of one check's connection needs.
struct TWatch {
    sqlite3 *Db = nullptr;
    const std::atomic<bool> *Stop = nullptr;
    const std::function<void(double)> *Progress = nullptr;
    double Pages = 0;
};

int Watch(void *context)
{
    auto *w = static_cast<TWatch *>(context);
    if (w->Progress && *w->Progress && w->Pages > 0) {
        // Every page the check reads is a miss of the connection's small
        // cache: the misses count the share of the file read.
        int misses = 0, highest = 0;
        sqlite3_db_status(w->Db, SQLITE_DBSTATUS_CACHE_MISS, &misses, &highest, 0);
        (*w->Progress)(std::min(1.0, misses / w->Pages));
    }
    return w->Stop && w->Stop->load() ? 1 : 0;
}

// One read-only connection for one check.
class TCheckConnection
{
public:
    TCheckConnection(const QString &file, const std::atomic<bool> *stop, const std::function<void(double)> *progress)
    {
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &FDb, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            FError = QStringLiteral("the check could not open the file: ")
                     + (FDb ? QString::fromUtf8(sqlite3_errmsg(FDb)) : QStringLiteral("out of memory"));
            sqlite3_close(FDb);
            FDb = nullptr;
            return;
        }
        FWatch = {FDb, stop, progress, 0};
        // Asked to stop, SQLite ends the statement at its next step.
        sqlite3_progress_handler(FDb, 1000, Watch, &FWatch);
    }
    ~TCheckConnection() { sqlite3_close(FDb); }
    TCheckConnection(const TCheckConnection &) = delete;
    TCheckConnection &operator=(const TCheckConnection &) = delete;

    QString OpenError() const { return FError; }
    void CountPages()
    {
        QStringList rows;
        if (Rows("PRAGMA page_count", rows).isEmpty() && !rows.isEmpty())
            FWatch.Pages = rows.first().toDouble();
    }

    // Runs one statement to its end and keeps every row's first column
    // (every column is read, so that each row's pages are). Empty when it
    // ran to its end; else why it did not.
    QString Rows(const char *statement, QStringList &rows)
    {
        sqlite3_stmt *query = nullptr;
        int rc = sqlite3_prepare_v2(FDb, statement, -1, &query, nullptr);
        while (rc == SQLITE_OK || rc == SQLITE_ROW) {
            rc = sqlite3_step(query);
            if (rc != SQLITE_ROW)
                break;
            for (int c = sqlite3_column_count(query) - 1; c > 0; --c)
                sqlite3_column_blob(query, c);
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(query, 0));
            rows << QString::fromUtf8(text ? text : "");
        }
        QString failure;
        if (rc == SQLITE_INTERRUPT)
            failure = QStringLiteral("the check was stopped before its end");
        else if (rc != SQLITE_DONE)
            failure = QStringLiteral("the check could not run: ") + QString::fromUtf8(sqlite3_errmsg(FDb));
        sqlite3_finalize(query);
        return failure;
    }

    // A check statement: empty when it answered "ok" alone, else what it
    // found (and why it ended, where it did not run to its end).
    QString Check(const char *statement)
    {
        QStringList answer;
        const QString failure = Rows(statement, answer);
        QStringList found;
        for (const QString &row : std::as_const(answer))
            for (const QString &line : row.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                if (!line.startsWith(QLatin1String("***")))
                    found << line;
        if (!failure.isEmpty())
            return found.isEmpty() || found == QStringList{QStringLiteral("ok")}
                       ? failure
                       : found.join(QStringLiteral("; ")) + QStringLiteral("; ") + failure;
        if (found == QStringList{QStringLiteral("ok")})
            return QString();
        return found.isEmpty() ? QStringLiteral("the check gave no answer") : found.join(QStringLiteral("; "));
    }

private:
    sqlite3 *FDb = nullptr;
    TWatch FWatch;
    QString FError;
};

// A WAL journal holds pages after its header.
constexpr qint64 WalHeaderBytes = 32;

quint32 Big32(const QByteArray &bytes, int at)
{
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(bytes.constData()) + at);
}

} // namespace

TDatabaseCheck::~TDatabaseCheck()
{
    Stop();
}

void TDatabaseCheck::Start(const QString &file, TKind kind, std::function<void()> ended)
{
    Stop();
    FProgress = 0.0;
    FThread = std::thread([this, file, kind, ended = std::move(ended)] {
        const std::function<void(double)> progress = [this](double share) { FProgress = share; };
        const QString damage = kind == Full ? Run(file, &FStop, "PRAGMA quick_check(3)", progress) : RunBounded(file, &FStop);
        {
            std::lock_guard guard(FLock);
            FDamage = damage;
        }
        FProgress = 1.0;
        if (ended)
            ended();
    });
}

void TDatabaseCheck::Wait()
{
    if (FThread.joinable())
        FThread.join();
}

void TDatabaseCheck::Stop()
{
    FStop = true;
    Wait();
    FStop = false;
}

QString TDatabaseCheck::Damage()
{
    std::lock_guard guard(FLock);
    return FDamage;
}

bool TDatabaseCheck::EndedUncleanly(const QString &file)
{
    // The last connection's close removes the WAL journal (and a rollback
    // journal is empty or gone after each transaction): one left beside the
    // file is the mark of an end that did not close it.
    const QFileInfo rollback(file + QStringLiteral("-journal"));
    return QFileInfo::exists(file + QStringLiteral("-wal")) || (rollback.exists() && rollback.size() > 0);
}

QString TDatabaseCheck::CheckHeader(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("the check could not open the file: ") + f.errorString();
    const QByteArray header = f.read(100);
    if (header.size() < 100)
        return QStringLiteral("the file is shorter than a database header (%1 bytes)").arg(f.size());
    if (!header.startsWith(QByteArray("SQLite format 3", 16)))
        return QStringLiteral("the file's header is not that of a database");
    const quint32 size = qFromBigEndian<quint16>(reinterpret_cast<const uchar *>(header.constData()) + 16);
    const quint32 pageSize = size == 1 ? 65536 : size;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return QStringLiteral("the header's page size %1 is not one a database can have").arg(size);
    // The page count of the header holds when it was written with the
    // change counter (SQLite 3.7 on): the file must then be as long. Not
    // while a WAL journal beside it holds pages: a checkpoint, on a thread of
    // the program's own, writes the first page (and the header with it)
    // before the pages that lengthen the file, and the file's pages are read
    // through the journal then.
    const quint32 pages = Big32(header, 28);
    const bool journalHoldsPages = QFileInfo(file + QStringLiteral("-wal")).size() > WalHeaderBytes;
    if (pages > 0 && Big32(header, 92) == Big32(header, 24) && f.size() < qint64(pages) * pageSize &&
        !journalHoldsPages)
        return QStringLiteral("the file is shorter than its header says (%1 of %2 bytes): its end is missing")
            .arg(f.size())
            .arg(qint64(pages) * pageSize);
    return QString();
}

QString TDatabaseCheck::Run(const QString &file, const std::atomic<bool> *stop, const char *statement,
                            const std::function<void(double)> &progress)
{
    if (const QString header = CheckHeader(file); !header.isEmpty())
        return header;
    TCheckConnection c(file, stop, &progress);
    if (!c.OpenError().isEmpty())
        return c.OpenError();
    c.CountPages();
    return c.Check(statement);
}

QString TDatabaseCheck::RunBounded(const QString &file, const std::atomic<bool> *stop)
{
    if (const QString header = CheckHeader(file); !header.isEmpty())
        return header;
    TCheckConnection c(file, stop, nullptr);
    if (!c.OpenError().isEmpty())
        return c.OpenError();
    // Reading the schema reads its pages.
    if (const QString schema = c.Check("SELECT CASE WHEN count(*) > 0 THEN 'ok' END FROM sqlite_master");
        !schema.isEmpty())
        return schema;
    // The names are the program's own, not the file's.
    for (const TTableDef &t : DBSchema::Tables()) {
        QString damage;
        if (!GrowingTables.contains(t.Name)) {
            damage = c.Check(QStringLiteral("PRAGMA quick_check(%1)").arg(DBSchema::Quote(t.Name)).toUtf8().constData());
        } else {
            // The newest rows and index entries: the pages a start reads and
            // appends to.
            QStringList rows;
            damage = c.Rows(QStringLiteral("SELECT * FROM %1 ORDER BY rowid DESC LIMIT %2")
                                .arg(DBSchema::Quote(t.Name))
                                .arg(NewestRows)
                                .toUtf8()
                                .constData(),
                            rows);
            for (const QString &field : t.Indexes)
                if (damage.isEmpty())
                    damage = c.Rows(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1 DESC LIMIT %3")
                                        .arg(DBSchema::Quote(field), DBSchema::Quote(t.Name))
                                        .arg(NewestRows)
                                        .toUtf8()
                                        .constData(),
                                    rows);
        }
        if (!damage.isEmpty())
            return damage.startsWith(QLatin1String("the check was stopped")) ? damage : t.Name + QStringLiteral(": ") + damage;
    }
    return QString();
}

#include "core/DatabaseCheck.h"

#include <QStringList>
#include <sqlite3.h>

TDatabaseCheck::~TDatabaseCheck()
{
    Stop();
}

void TDatabaseCheck::Start(const QString &file, std::function<void()> ended)
{
    Stop();
    FThread = std::thread([this, file, ended = std::move(ended)] {
        const QString damage = Run(file, &FStop);
        {
            std::lock_guard guard(FLock);
            FDamage = damage;
        }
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

QString TDatabaseCheck::Run(const QString &file, const std::atomic<bool> *stop, const char *statement)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        const QString why = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close(db);
        return QStringLiteral("the check could not open the file: ") + why;
    }
    // Asked to stop, SQLite ends the statement at its next step.
    if (stop)
        sqlite3_progress_handler(
            db, 100, [](void *flag) { return static_cast<const std::atomic<bool> *>(flag)->load() ? 1 : 0; },
            const_cast<std::atomic<bool> *>(stop));
    QStringList found;
    sqlite3_stmt *query = nullptr;
    int rc = sqlite3_prepare_v2(db, statement, -1, &query, nullptr);
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(query);
        if (rc == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(query, 0));
            for (const QString &line : QString::fromUtf8(text ? text : "").split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                if (!line.startsWith(QLatin1String("***")))
                    found << line;
        }
    }
    QString failure;
    if (rc == SQLITE_INTERRUPT)
        failure = QStringLiteral("the check was stopped before its end");
    else if (rc != SQLITE_DONE)
        failure = QStringLiteral("the check could not run: ") + QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(query);
    sqlite3_close(db);
    if (!failure.isEmpty())
        return found.isEmpty() || found == QStringList{QStringLiteral("ok")} ? failure
                                                                            : found.join(QStringLiteral("; ")) + QStringLiteral("; ") + failure;
    if (found == QStringList{QStringLiteral("ok")})
        return QString();
    return found.isEmpty() ? QStringLiteral("the check gave no answer") : found.join(QStringLiteral("; "));
}

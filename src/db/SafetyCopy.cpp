/*
 * Keeps a copy of the project database beside it, replacing the previous copy each time, and
 * restores the working tables from it. saveSafetyCopy first checks with hasWorkingRows that some
 * working table holds a row. It then copies the database with SQLite's online backup into a
 * ".part" file and renames that file onto the copy. restoreWorkingTables attaches the copy as
 * "lastrun" and, in one transaction, empties each working table and fills it with the columns both
 * files share. It then detaches the copy and announces the tables. Every step reports failure as
 * text, and an empty string means success.
 */
#include "db/SafetyCopy.h"

#include "db/ProjectDatabase.h"
#include "db/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>

namespace kestrel {

namespace {

// Prefers the connection's own message; with no handle (an open that gave none) it falls back on
// the generic text of the result code rc.
QString sqliteText(sqlite3* h, int rc)
{
    return h ? QString::fromUtf8(sqlite3_errmsg(h)) : QString::fromUtf8(sqlite3_errstr(rc));
}

// Makes an SQL identifier by wrapping the name in double quotes and doubling inner ones, so a"b
// becomes "a""b".
QString quoted(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

/// Runs one statement without rows; "" or SQLite's reason.
QString exec(sqlite3* h, const QString& sql, const QString& bound = QString())
{
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
        return sqliteText(h, 0);
    // A null bound means no parameter, while an empty but non-null string binds '';
    // SQLITE_TRANSIENT makes SQLite keep its own copy because b is gone before sqlite3_step runs.
    if (!bound.isNull()) {
        const QByteArray b = bound.toUtf8();
        sqlite3_bind_text(st, 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    // SQLITE_ROW counts as success, so a statement that yields rows only runs its first step.
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? QString() : sqliteText(h, rc);
}

/// The column names of a table of the given schema ("main" or an attached name); empty
/// when the table does not exist.
QStringList tableColumns(sqlite3* h, const QString& schema, const QString& table)
{
    QStringList out;
    sqlite3_stmt* st = nullptr;
    // table_info gives one row per column, and column 1 of each row is the column's name; a failed
    // prepare and a missing table both end with an empty list.
    const QByteArray sql = QStringLiteral("PRAGMA %1.table_info(%2)").arg(quoted(schema), quoted(table)).toUtf8();
    if (sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
        return out;
    while (sqlite3_step(st) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    return out;
}

} // namespace

QString safetyCopyPath(const QString& dbPath)
{
    const QFileInfo fi(dbPath);
    // Example: /p/Adjustment.db gives /p/Adjustment.last.db; completeBaseName drops only the last
    // suffix, so a.b.db gives a.b.last.db.
    return fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".last.db"));
}

bool hasWorkingRows(ProjectDatabase& db)
{
    sqlite3* h = db.nativeHandle();
    if (!h)
        return false;
    // Stops at the first row found; a table whose select cannot be prepared is skipped rather than
    // failing the check.
    for (const QString& t : workingTables()) {
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = QStringLiteral("select 1 from %1 limit 1").arg(quoted(t)).toUtf8();
        if (sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
            continue;
        const bool row = sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
        if (row)
            return true;
    }
    return false;
}

QString saveSafetyCopy(ProjectDatabase& db)
{
    sqlite3* src = db.nativeHandle();
    if (!src)
        return QStringLiteral("数据库未连接");
    // Empty result here means nothing was written and the existing copy stays.
    if (!hasWorkingRows(db))
        return QString();
    const QString target = safetyCopyPath(db.path());
    const QString part = target + QStringLiteral(".part");
    // Removes any leftover ".part" so the backup never opens an earlier file as its destination.
    QFile::remove(part);

    sqlite3* dst = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(part).constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    QString why;
    if (rc != SQLITE_OK) {
        why = sqliteText(dst, rc);
    } else if (sqlite3_backup* backup = sqlite3_backup_init(dst, "main", src, "main")) {
        // A page count of -1 copies everything in one step; the backup is finished before the
        // result is judged so its resources are released either way.
        rc = sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE)
            why = sqliteText(dst, rc);
    } else {
        why = sqliteText(dst, 0);
    }
    sqlite3_close(dst);
    // Only a completed backup is renamed onto the target, so a failed save leaves the previous
    // copy where it was.
    if (why.isEmpty() && std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0)
        why = QString::fromLocal8Bit(std::strerror(errno));
    // On any failure the partial file is removed and the message names the copy's path with native
    // separators.
    if (!why.isEmpty()) {
        QFile::remove(part);
        return QStringLiteral("%1：%2").arg(QDir::toNativeSeparators(target), why);
    }
    return QString();
}

QString restoreWorkingTables(ProjectDatabase& db, int* rows)
{
    // Zeroed first so a caller sees 0 rows on every failing return.
    if (rows)
        *rows = 0;
    const QString copy = safetyCopyPath(db.path());
    if (!QFileInfo(copy).isFile())
        return QStringLiteral("没有上次的工作数据（找不到 %1）").arg(QDir::toNativeSeparators(copy));
    if (!db.IsConnected() && !db.Connect())
        return db.LastError();
    sqlite3* h = db.nativeHandle();
    if (!h)
        return QStringLiteral("数据库未连接");

    // The copy's path is bound as a parameter, so no quoting of the file name is needed.
    QString why = exec(h, QStringLiteral("attach database ? as lastrun"), copy);
    if (!why.isEmpty())
        return QStringLiteral("无法打开 %1：%2").arg(QDir::toNativeSeparators(copy), why);
    int copied = 0;
    // Takes the write lock before any delete; if it fails, why is set and the loop exits at once.
    why = exec(h, QStringLiteral("begin immediate"));
    for (const QString& t : workingTables()) {
        if (!why.isEmpty())
            break;
        // Columns both files know: a copy left by an older program still restores.
        const QStringList theirs = tableColumns(h, QStringLiteral("lastrun"), t);
        // Names match case-insensitively and keep main's order; a table with no shared column is
        // still emptied below.
        QStringList cols;
        for (const QString& c : tableColumns(h, QStringLiteral("main"), t))
            if (theirs.contains(c, Qt::CaseInsensitive))
                cols << quoted(c);
        why = exec(h, QStringLiteral("delete from main.%1").arg(quoted(t)));
        if (why.isEmpty() && !cols.isEmpty()) {
            // %2 appears twice, as target and select list. Example: main (ID,ATTR,SN), copy
            // (ID,SN) gives insert into main."T" ("ID","SN") select "ID","SN" from lastrun."T"
            // order by rowid.
            why = exec(h, QStringLiteral("insert into main.%1 (%2) select %2 from lastrun.%1 order by rowid")
                              .arg(quoted(t), cols.join(QLatin1Char(','))));
            // Counts the rows inserted by this statement only.
            copied += sqlite3_changes(h);
        }
    }
    if (why.isEmpty())
        why = exec(h, QStringLiteral("commit"));
    // Any failure, a failed commit included, rolls back, so main keeps its rows.
    if (!why.isEmpty())
        exec(h, QStringLiteral("rollback"));
    // Detach runs on success and failure alike.
    exec(h, QStringLiteral("detach database lastrun"));
    if (!why.isEmpty())
        return QStringLiteral("恢复上次的工作数据失败：%1").arg(why);
    if (rows)
        *rows = copied;
    // Reached only after a successful commit.
    db.announceTablesChanged(workingTables());
    return QString();
}

} // namespace kestrel

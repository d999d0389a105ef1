#include "db/BulkInsert.h"

#include <sqlite3.h>

#include "base/Messages.h"
#include "db/ProjectDatabase.h"

namespace kestrel {

namespace {

QString insertHead(const QString& table, const QStringList& columns)
{
    QStringList quoted;
    for (const QString& c : columns)
        quoted << QLatin1Char('"') + c + QLatin1Char('"');
    return QStringLiteral("INSERT INTO \"%1\" (%2) VALUES ").arg(table, quoted.join(QLatin1Char(',')));
}

QString marks(int count)
{
    QString s = QStringLiteral("(");
    for (int i = 0; i < count; ++i)
        s += i ? QStringLiteral(",?") : QStringLiteral("?");
    return s + QLatin1Char(')');
}

bool nativeInsert(ProjectDatabase& db, sqlite3* handle, const QString& table, const QStringList& columns,
                  qsizetype rowCount, const std::function<QStringView(qsizetype, int)>& cell)
{
    const QByteArray sql = (insertHead(table, columns) + marks(int(columns.size()))).toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        db.sink().message(QString::fromUtf8(sqlite3_errmsg(handle)), IMessageSink::Icon::Error);
        return false;
    }
    QByteArray utf8;
    bool ok = true;
    for (qsizetype r = 0; r < rowCount && ok; ++r) {
        for (int c = 0; c < columns.size(); ++c) {
            const QStringView v = cell(r, c);
            // Plain ASCII, by far the usual case, is copied without an encoder.
            utf8.resize(v.size());
            char* d = utf8.data();
            bool ascii = true;
            for (qsizetype i = 0; i < v.size(); ++i) {
                const char16_t u = v[i].unicode();
                if (u >= 0x80) { ascii = false; break; }
                d[i] = char(u);
            }
            if (!ascii)
                utf8 = v.toUtf8();
            sqlite3_bind_text(stmt, c + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        ok = sqlite3_step(stmt) == SQLITE_DONE;
        sqlite3_reset(stmt);
    }
    if (!ok)
        db.sink().message(QString::fromUtf8(sqlite3_errmsg(handle)), IMessageSink::Icon::Error);
    sqlite3_finalize(stmt);
    return ok;
}

} // namespace

bool bulkInsert(ProjectDatabase& db, const QString& table, const QStringList& columns, qsizetype rowCount,
                const std::function<QStringView(qsizetype, int)>& cell)
{
    if (rowCount <= 0)
        return true;
    sqlite3* handle = db.nativeHandle();
    if (!handle) {
        db.sink().message(QStringLiteral("no database handle"), IMessageSink::Icon::Error);
        return false;
    }
    return nativeInsert(db, handle, table, columns, rowCount, cell);
}

} // namespace kestrel

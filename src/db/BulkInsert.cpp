#include "db/BulkInsert.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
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

bool qtInsert(ProjectDatabase& db, const QString& table, const QStringList& columns, qsizetype rowCount,
              const std::function<QStringView(qsizetype, int)>& cell)
{
    const int block = 256;
    const QString head = insertHead(table, columns);
    const QString one = marks(int(columns.size()));
    QSqlQuery q(db.handle());
    int prepared = -1;
    for (qsizetype start = 0; start < rowCount; start += block) {
        const int n = int(std::min<qsizetype>(block, rowCount - start));
        if (n != prepared) {
            QStringList groups;
            for (int i = 0; i < n; ++i)
                groups << one;
            if (!q.prepare(head + groups.join(QLatin1Char(',')))) {
                db.sink().message(q.lastError().text(), IMessageSink::Icon::Error);
                return false;
            }
            prepared = n;
        }
        int k = 0;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < columns.size(); ++c) {
                QString v = cell(start + r, c).toString();
                if (v.isNull())
                    v = QString(QLatin1Char(' ')).left(0); // "" rather than NULL
                q.bindValue(k++, v);
            }
        if (!q.exec()) {
            db.sink().message(q.lastError().text(), IMessageSink::Icon::Error);
            return false;
        }
    }
    return true;
}

} // namespace

bool bulkInsert(ProjectDatabase& db, const QString& table, const QStringList& columns, qsizetype rowCount,
                const std::function<QStringView(qsizetype, int)>& cell)
{
    if (rowCount <= 0)
        return true;
    QSqlDriver* driver = db.handle().driver();
    if (driver) {
        const QVariant h = driver->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) {
            if (auto* handle = *static_cast<sqlite3* const*>(h.data()))
                return nativeInsert(db, handle, table, columns, rowCount, cell);
        }
    }
    return qtInsert(db, table, columns, rowCount, cell);
}

} // namespace kestrel

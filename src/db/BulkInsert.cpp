#include "db/BulkInsert.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <dlfcn.h>

#include "base/Messages.h"
#include "db/ProjectDatabase.h"

namespace kestrel {

namespace {

// The few functions of SQLite's C interface used here. They are taken from the
// SQLite library that the QtSql driver has loaded, so the program needs no SQLite
// headers or link of its own and always talks to the very library of the connection.
struct sqlite3;
struct sqlite3_stmt;
using PrepareFn = int (*)(sqlite3*, const char*, int, sqlite3_stmt**, const char**);
using BindTextFn = int (*)(sqlite3_stmt*, int, const char*, int, void (*)(void*));
using StmtFn = int (*)(sqlite3_stmt*);
using ErrmsgFn = const char* (*)(sqlite3*);
constexpr int kSqliteOk = 0;
constexpr int kSqliteDone = 101;

struct SqliteApi {
    PrepareFn prepare = nullptr;
    BindTextFn bindText = nullptr;
    StmtFn step = nullptr, reset = nullptr, finalize = nullptr;
    ErrmsgFn errmsg = nullptr;
    bool ok = false;
    SqliteApi()
    {
        void* lib = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (!lib)
            return;
        prepare = reinterpret_cast<PrepareFn>(dlsym(lib, "sqlite3_prepare_v2"));
        bindText = reinterpret_cast<BindTextFn>(dlsym(lib, "sqlite3_bind_text"));
        step = reinterpret_cast<StmtFn>(dlsym(lib, "sqlite3_step"));
        reset = reinterpret_cast<StmtFn>(dlsym(lib, "sqlite3_reset"));
        finalize = reinterpret_cast<StmtFn>(dlsym(lib, "sqlite3_finalize"));
        errmsg = reinterpret_cast<ErrmsgFn>(dlsym(lib, "sqlite3_errmsg"));
        ok = prepare && bindText && step && reset && finalize && errmsg;
    }
};

const SqliteApi& sqliteApi()
{
    static const SqliteApi api;
    return api;
}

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
    const SqliteApi& api = sqliteApi();
    const QByteArray sql = (insertHead(table, columns) + marks(int(columns.size()))).toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (api.prepare(handle, sql.constData(), int(sql.size()), &stmt, nullptr) != kSqliteOk) {
        db.sink().message(QString::fromUtf8(api.errmsg(handle)), IMessageSink::Icon::Error);
        return false;
    }
    // SQLITE_TRANSIENT: SQLite copies the bytes before the bind returns.
    const auto transient = reinterpret_cast<void (*)(void*)>(-1);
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
            api.bindText(stmt, c + 1, utf8.constData(), int(utf8.size()), transient);
        }
        ok = api.step(stmt) == kSqliteDone;
        api.reset(stmt);
    }
    if (!ok)
        db.sink().message(QString::fromUtf8(api.errmsg(handle)), IMessageSink::Icon::Error);
    api.finalize(stmt);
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
    if (driver && sqliteApi().ok) {
        const QVariant h = driver->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) {
            if (auto* handle = *static_cast<sqlite3* const*>(h.data()))
                return nativeInsert(db, handle, table, columns, rowCount, cell);
        }
    }
    return qtInsert(db, table, columns, rowCount, cell);
}

} // namespace kestrel

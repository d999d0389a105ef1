#include "db/BulkInsert.h"

#include <sqlite3.h>

#include "base/Messages.h"
#include "db/ProjectDatabase.h"

namespace kestrel {

PreparedInsert::PreparedInsert(ProjectDatabase& db, const QString& table, const QStringList& columns) : m_db(db)
{
    sqlite3* handle = db.nativeHandle();
    if (!handle) {
        db.sink().message(QStringLiteral("no database handle"), IMessageSink::Icon::Error);
        return;
    }
    QStringList quoted, marks;
    for (const QString& c : columns) {
        quoted << QLatin1Char('"') + c + QLatin1Char('"');
        marks << QStringLiteral("?");
    }
    const QByteArray sql = QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                               .arg(table, quoted.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))
                               .toUtf8();
    if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &m_stmt, nullptr) != SQLITE_OK) {
        db.sink().message(QString::fromUtf8(sqlite3_errmsg(handle)), IMessageSink::Icon::Error);
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

PreparedInsert::~PreparedInsert()
{
    sqlite3_finalize(m_stmt);
}

void PreparedInsert::bind(int index, QStringView text)
{
    // Plain ASCII, by far the usual case, is copied without an encoder.
    m_utf8.resize(text.size());
    char* d = m_utf8.data();
    bool ascii = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u >= 0x80) { ascii = false; break; }
        d[i] = char(u);
    }
    if (!ascii)
        m_utf8 = text.toUtf8();
    sqlite3_bind_text(m_stmt, index + 1, m_utf8.constData(), int(m_utf8.size()), SQLITE_TRANSIENT);
}

bool PreparedInsert::exec()
{
    const bool ok = sqlite3_step(m_stmt) == SQLITE_DONE;
    sqlite3_reset(m_stmt);
    if (!ok)
        m_db.sink().message(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_stmt))), IMessageSink::Icon::Error);
    return ok;
}

bool bulkInsert(ProjectDatabase& db, const QString& table, const QStringList& columns, qsizetype rowCount,
                const std::function<QStringView(qsizetype, int)>& cell)
{
    if (rowCount <= 0)
        return true;
    PreparedInsert insert(db, table, columns);
    if (!insert.isValid())
        return false;
    for (qsizetype r = 0; r < rowCount; ++r) {
        for (int c = 0; c < columns.size(); ++c)
            insert.bind(c, cell(r, c));
        if (!insert.exec())
            return false;
    }
    return true;
}

} // namespace kestrel

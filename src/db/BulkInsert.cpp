/*
 * Runs INSERTs on SQLite's own statements underneath the QtSql connection. insertStatementText
 * builds the statement text, bindNumberOrNull binds non-text values, and PreparedInsert keeps one
 * prepared statement that is bound and executed row by row. bulkInsert drives a PreparedInsert
 * over a cell callback and stops at the first refused row. Bound text stays in per-column buffers
 * because SQLite reads it in place until the step, and the destructor finalizes the statement and
 * announces the table when any row went in.
 */
#include "db/BulkInsert.h"

#include <sqlite3.h>

#include "base/Messages.h"
#include "db/ProjectDatabase.h"

namespace kestrel {

QByteArray insertStatementText(const QString& table, const QStringList& columns)
{
    QStringList quoted, marks;
    for (const QString& c : columns) {
        quoted << QLatin1Char('"') + c + QLatin1Char('"');
        marks << QStringLiteral("?");
    }
    // For table T and columns A, B the result is INSERT INTO "T" ("A","B") VALUES (?,?).
    return QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
        .arg(table, quoted.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))
        .toUtf8();
}

bool bindNumberOrNull(sqlite3_stmt* stmt, int column, const QVariant& v)
{
    // A default-constructed QVariant has UnknownType and binds NULL; strings and every other type
    // fall to default and return false.
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
    case QMetaType::Long: case QMetaType::Short: case QMetaType::Bool:
        sqlite3_bind_int64(stmt, column, v.toLongLong());
        return true;
    case QMetaType::Double: case QMetaType::Float:
        sqlite3_bind_double(stmt, column, v.toDouble());
        return true;
    case QMetaType::UnknownType:
        sqlite3_bind_null(stmt, column);
        return true;
    default:
        return false;
    }
}

PreparedInsert::PreparedInsert(ProjectDatabase& db, const QString& table, const QStringList& columns)
    : m_db(db), m_table(table)
{
    sqlite3* handle = db.nativeHandle();
    if (!handle) {
        m_error = QStringLiteral("no database handle");
        return;
    }
    const QByteArray sql = insertStatementText(table, columns);
    // A failed prepare leaves m_stmt null, so isValid() is false and every bind and exec() after
    // it does nothing.
    if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &m_stmt, nullptr) != SQLITE_OK) {
        m_error = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        return;
    }
    // One buffer per column; its size is also the index bound that every bind method checks.
    m_utf8.resize(columns.size());
}

PreparedInsert::~PreparedInsert()
{
    sqlite3_finalize(m_stmt);
    // announceTablesChanged defers the signal while the database is inside a transaction.
    if (m_wrote)
        m_db.announceTablesChanged({m_table});
}

void PreparedInsert::bind(int index, QStringView text)
{
    if (!m_stmt || index < 0 || index >= m_utf8.size())
        return;
    // Plain ASCII, by far the usual case, is copied without an encoder.
    QByteArray& utf8 = m_utf8[index];
    // For ASCII each UTF-16 unit becomes one byte, so "P12" gives three bytes; the first unit at
    // or above 0x80 stops the copy, and the whole text is encoded again.
    utf8.resize(text.size());
    char* d = utf8.data();
    bool ascii = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u >= 0x80) { ascii = false; break; }
        d[i] = char(u);
    }
    if (!ascii)
        utf8 = text.toUtf8();
    // SQLITE_STATIC relies on m_utf8[index] staying untouched until exec(); SQLite numbers its
    // parameters from 1.
    sqlite3_bind_text(m_stmt, index + 1, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
}

void PreparedInsert::bindUtf8(int index, QByteArrayView utf8)
{
    if (!m_stmt || index < 0 || index >= m_utf8.size())
        return;
    // A null pointer would bind NULL.
    sqlite3_bind_text(m_stmt, index + 1, utf8.data() ? utf8.data() : "", int(utf8.size()), SQLITE_STATIC);
}

void PreparedInsert::bindInt(int index, qint64 value)
{
    if (m_stmt && index >= 0 && index < m_utf8.size())
        sqlite3_bind_int64(m_stmt, index + 1, value);
}

bool PreparedInsert::exec()
{
    if (!m_stmt)
        return false;
    const bool ok = sqlite3_step(m_stmt) == SQLITE_DONE;
    if (!ok)
        m_error = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_stmt)));
    // m_wrote stays set, so one accepted row among refused ones still makes the destructor
    // announce the table.
    m_wrote = m_wrote || ok;
    // Reset and clear run on success and on failure alike, so every row starts with all parameters
    // unbound, which SQLite reads as NULL.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    return ok;
}

bool bulkInsert(ProjectDatabase& db, const QString& table, const QStringList& columns, qsizetype rowCount,
                const std::function<QStringView(qsizetype, int)>& cell)
{
    if (rowCount <= 0)
        return true;
    PreparedInsert insert(db, table, columns);
    for (qsizetype r = 0; r < rowCount && insert.isValid(); ++r) {
        for (int c = 0; c < columns.size(); ++c)
            insert.bind(c, cell(r, c));
        if (!insert.exec())
            break;
    }
    // Only the first failure's text is shown; rows stepped before it stay in the caller's
    // transaction.
    if (!insert.error().isEmpty())
        db.sink().message(insert.error(), IMessageSink::Icon::Error);
    return insert.error().isEmpty();
}

} // namespace kestrel

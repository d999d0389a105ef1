/*
 * Wraps one QtSql SQLite connection per object, named with a UUID so that several objects can be
 * open at once, and adds SQLite-level paths: ForEachTextRow streams text cells and InsertRow
 * caches prepared inserts keyed by table and columns. Every operation connects lazily through
 * ensureConnected, and the first open creates or completes the schema. Writes collect the tables
 * they touched in m_changed; outside a transaction they are emitted at once as tablesChanged,
 * inside one they wait for CommitTrans, and a rollback drops them. RecordSet gives a forward
 * cursor and a single-row add on top of openInto and InsertRow.
 */
#include "db/ProjectDatabase.h"
#include "db/BulkInsert.h"
#include "db/Schema.h"
#include "base/InstallPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QSqlDriver>
#include <QUuid>

#include <sqlite3.h>

namespace kestrel {

// ---------------------------------------------------------------- RecordSet

void RecordSet::MoveNext()
{
    // Once next() passes the last row the query is no longer valid, so further calls do nothing.
    if (m_open && m_query.isValid())
        m_query.next();
}

int RecordSet::ColumnIndex(const QString& column) const
{
    // Keys are stored in lower case by openInto, so column lookups ignore case.
    auto it = m_index.constFind(column.toLower());
    return it == m_index.constEnd() ? -1 : it.value();
}

QString RecordSet::GetCollect(int index) const
{
    // An unknown column (index -1) or a cursor past its rows gives an empty string.
    if (Eof() || index < 0)
        return QString();
    return m_query.value(index).toString();
}

QString RecordSet::GetCollect(const QString& column) const
{
    return GetCollect(ColumnIndex(column));
}

void RecordSet::AddNew()
{
    m_adding = true;
    m_newColumns.clear();
    m_newValues.clear();
}

// Starts a row if none is pending; a column set twice keeps only its later value, so one column
// goes into the INSERT once.
void RecordSet::SetField(const QString& column, const QVariant& value)
{
    if (!m_adding)
        AddNew();
    const qsizetype i = m_newColumns.indexOf(column, 0);
    if (i >= 0) {
        m_newValues[i] = value;
    } else {
        m_newColumns << column;
        m_newValues << value;
    }
}

bool RecordSet::Update()
{
    if (!m_adding || !m_db)
        return false;
    // Cleared before the checks, so after any Update, successful or not, the next SetField starts
    // a fresh row.
    m_adding = false;
    // m_table comes from tableOfQuery and is empty when the opening query was not a plain
    // single-table select.
    if (m_table.isEmpty()) {
        m_db->reportError(QStringLiteral("The recordset does not name one table to add rows to."));
        return false;
    }
    return m_db->InsertRow(m_table, m_newColumns, m_newValues);
}

// ---------------------------------------------------------- ProjectDatabase

ProjectDatabase::ProjectDatabase(const QString& path, IMessageSink* sink)
    : m_path(path.isEmpty() ? defaultPath() : path)
    , m_sink(sink)
    , m_connectionName(QStringLiteral("kestrel-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    m_recordset.m_db = this;
}

ProjectDatabase::~ProjectDatabase()
{
    Disconnect();
}

QString ProjectDatabase::defaultPath()
{
    // The order of choice is KESTREL_HOME, then the program's directory when it is writable and
    // not an installed tree, then XDG_DATA_HOME or ~/.local/share under kestrel.
    const QByteArray home = qgetenv("KESTREL_HOME");
    if (!home.isEmpty())
        return QDir(QString::fromLocal8Bit(home)).filePath(QStringLiteral("Adjustment.db"));
    const QString appDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    // An installed tree's bin/ (/usr/bin) is no place for a user's data, even when writable.
    if (!appDir.isEmpty() && QFileInfo(appDir).isWritable() && !runsInstalled())
        return QDir(appDir).filePath(QStringLiteral("Adjustment.db"));
    QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    // The directory is created so that SQLite can create the file inside it; the result of mkpath
    // is not checked.
    QDir().mkpath(data + QStringLiteral("/kestrel"));
    return data + QStringLiteral("/kestrel/Adjustment.db");
}

void ProjectDatabase::reportError(const QString& text)
{
    // The text is always kept in m_lastError; it reaches the sink only when m_reportErrors is set.
    m_lastError = text.isEmpty() ? QStringLiteral("unknown database error") : text;
    if (m_reportErrors)
        sink().message(m_lastError, IMessageSink::Icon::Error);
}

static QString errorText(const QSqlError& e)
{
    // The driver's own text is preferred over Qt's combined text.
    QString t = e.databaseText();
    if (t.isEmpty())
        t = e.text();
    return t.trimmed();
}

bool ProjectDatabase::Connect()
{
    if (m_connected)
        return true;
    // The per-object name keeps addDatabase from replacing another object's connection.
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(m_path);
    // A write waits up to 5000 ms for another connection's lock before failing as busy.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    QString failure;
    if (!m_db.open()) {
        failure = errorText(m_db.lastError());
    } else {
        // Reading the schema version fails on a file that is not a database.
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("PRAGMA schema_version"))) {
            failure = errorText(q.lastError());
        } else {
            q.next();
            // A schema_version of 0 means that no schema was ever written to the file.
            const bool fresh = q.value(0).toInt() == 0;
            q.finish();
            QSqlQuery w(m_db);
            w.exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
            // The full schema runs in one transaction when the file is new or lacks CoorEdit; any
            // failing statement rolls all of it back and fails the connection.
            if (fresh || !m_db.tables().contains(QStringLiteral("CoorEdit"))) {
                m_db.transaction();
                for (const QString& stmt : schemaStatements()) {
                    if (!w.exec(stmt)) {
                        failure = errorText(w.lastError());
                        break;
                    }
                }
                if (failure.isEmpty()) m_db.commit(); else m_db.rollback();
            } else {
                // An older file may lack a table added later: create what is missing.
                const QStringList have = m_db.tables();
                const QStringList statements = schemaStatements();
                // schemaStatements() is taken to be index-aligned with schemaTables(); names
                // compare without case, and failures here are not checked.
                for (qsizetype i = 0; i < schemaTables().size(); ++i) {
                    bool found = false;
                    for (const QString& h : have)
                        if (h.compare(schemaTables().at(i).name, Qt::CaseInsensitive) == 0) { found = true; break; }
                    if (!found)
                        w.exec(statements.at(i));
                }
            }
        }
    }
    // The connection is removed entirely, so a later call can try Connect again from the start;
    // this message is shown whatever m_reportErrors says.
    if (!failure.isEmpty()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        m_lastError = failure;
        sink().message(QStringLiteral("连接数据库失败!\r\n错误信息:%1").arg(failure), IMessageSink::Icon::Error);
        return false;
    }
    m_connected = true;
    m_lastError.clear();
    // -1 means no version seen yet, so the following call only records the current one.
    m_dataVersion = -1;
    announceOtherWrites(); // the first look only takes the version
    return true;
}

bool ProjectDatabase::ensureConnected()
{
    if (m_connected)
        return true;
    // A failed connection stays unusable for this call; the message of Connect was shown.
    return Connect();
}

void ProjectDatabase::Disconnect()
{
    // The recordset's query and the cached statements are released while the connection is still
    // open, before it is removed.
    m_recordset.m_query = QSqlQuery();
    m_recordset.m_open = false;
    for (sqlite3_stmt* stmt : std::as_const(m_insertCache))
        sqlite3_finalize(stmt);
    m_insertCache.clear();
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    m_connected = false;
}

bool ProjectDatabase::prepareAndExec(QSqlQuery& q, const QString& sql, const QVariantList& params)
{
    // Without parameters the SQL runs directly; with them it is prepared and the values are bound
    // by position.
    bool ok;
    if (params.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        if (ok) {
            for (const QVariant& v : params)
                q.addBindValue(v);
            ok = q.exec();
        }
    }
    if (!ok) {
        reportError(errorText(q.lastError()));
        return false;
    }
    // Success clears m_lastError, so it always describes the latest call.
    m_lastError.clear();
    return true;
}

static QString tableOfQuery(const QString& sql)
{
    // "select * from AlderSurLine order by STARTDIST ASC" yields AlderSurLine; a join, a comma
    // list or a LIMIT right after the name fails the match, because only where, order or the end
    // may follow it.
    static const QRegularExpression re(QStringLiteral("^\\s*select\\s.*?\\sfrom\\s+\"?([A-Za-z_][A-Za-z0-9_]*)\"?\\s*(where|order|$)"),
                                       QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(sql);
    return m.hasMatch() ? m.captured(1) : QString();
}

bool ProjectDatabase::openInto(RecordSet& rs, const QString& sql, const QVariantList& params)
{
    // Everything is reset first, so a failed open leaves the recordset closed and empty.
    rs.m_query = QSqlQuery();
    rs.m_open = false;
    rs.m_columns.clear();
    rs.m_index.clear();
    rs.m_adding = false;
    rs.m_table = tableOfQuery(sql);
    if (!ensureConnected())
        return false;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!prepareAndExec(q, sql, params))
        return false;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) {
        rs.m_columns << rec.fieldName(i);
        rs.m_index.insert(rec.fieldName(i).toLower(), i);
    }
    // The cursor is placed on the first row; an empty result leaves the query invalid from the
    // start.
    q.next();
    rs.m_query = std::move(q);
    rs.m_open = true;
    return true;
}

// Opening a query here discards the previous cursor of the shared recordset; OpenRecordSet gives
// one of the caller's own.
RecordSet& ProjectDatabase::GetRecordSet(const QString& sql, const QVariantList& params)
{
    openInto(m_recordset, sql, params);
    return m_recordset;
}

std::unique_ptr<RecordSet> ProjectDatabase::OpenRecordSet(const QString& sql, const QVariantList& params)
{
    auto rs = std::make_unique<RecordSet>();
    rs->m_db = this;
    openInto(*rs, sql, params);
    return rs;
}

bool ProjectDatabase::ExecuteSql(const QString& sql, const QVariantList& params)
{
    if (!ensureConnected())
        return false;
    QSqlQuery q(m_db);
    if (!prepareAndExec(q, sql, params))
        return false;
    // "delete from CoorEdit" announces CoorEdit; statements the pattern does not match, such as
    // CREATE or SELECT, announce nothing.
    const QString table = writtenTable(sql);
    if (!table.isEmpty())
        announceTablesChanged({table});
    return true;
}

QString ProjectDatabase::writtenTable(const QString& sql)
{
    // "INSERT OR REPLACE INTO main.[CodeEdit] ..." captures CodeEdit; only the opening quote or
    // bracket is skipped, since \w+ stops at the closing one.
    static const QRegularExpression write(
        QStringLiteral(R"(^\s*(?:insert\s+(?:or\s+\w+\s+)?into|replace\s+into|update(?:\s+or\s+\w+)?|delete\s+from)\s+)"
                       R"((?:main\.)?["\[`]?(\w+))"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = write.match(sql);
    return m.hasMatch() ? m.captured(1) : QString();
}

void ProjectDatabase::announceTablesChanged(const QStringList& tables)
{
    // Duplicates are merged without regard to case, and the first spelling is kept.
    for (const QString& t : tables)
        if (!m_changed.contains(t, Qt::CaseInsensitive))
            m_changed << t;
    if (!m_inTransaction)
        flushChanges();
}

void ProjectDatabase::announceOtherWrites()
{
    if (!m_connected)
        return;
    // data_version moves only when another connection committed.
    QSqlQuery q(m_db);
    // SQLite's data_version changes on this connection only when another connection commits.
    if (!q.exec(QStringLiteral("PRAGMA data_version")) || !q.next())
        return;
    const qint64 version = q.value(0).toLongLong();
    // The first call after Connect stores, say, 1 and announces nothing; a later call that reads 2
    // announces all working tables.
    const bool moved = m_dataVersion >= 0 && version != m_dataVersion;
    m_dataVersion = version;
    if (moved)
        announceTablesChanged(workingTables());
}

void ProjectDatabase::flushChanges()
{
    if (m_changed.isEmpty())
        return;
    // m_changed is emptied before the signal, so a slot that writes again starts a new list
    // instead of emitting these tables a second time.
    const QStringList tables = std::exchange(m_changed, {});
    Q_EMIT tablesChanged(tables);
}

QList<QStringList> ProjectDatabase::SelectTexts(const QString& sql, const QStringList& columns, const QVariantList& params,
                                                bool trim)
{
    QList<QStringList> rows;
    ForEachTextRow(
        sql, columns,
        [&rows](std::span<const QByteArrayView> cells) {
            // NULL cells become null QStrings, unlike empty texts.
            QStringList row;
            row.reserve(qsizetype(cells.size()));
            for (QByteArrayView c : cells)
                row << (c.isNull() ? QString() : QString::fromUtf8(c));
            rows << std::move(row);
        },
        params, trim);
    return rows;
}

bool ProjectDatabase::ForEachTextRow(const QString& sql, const QStringList& columns, const TextRowFn& onRow,
                                     const QVariantList& params, bool trim)
{
    if (!ensureConnected())
        return false;
    sqlite3* handle = nativeHandle();
    if (!handle) {
        reportError(QStringLiteral("no database handle"));
        return false;
    }
    sqlite3_stmt* stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(handle, utf8.constData(), int(utf8.size()), &stmt, nullptr) != SQLITE_OK) {
        reportError(QString::fromUtf8(sqlite3_errmsg(handle)));
        sqlite3_finalize(stmt);
        return false;
    }
    // Every parameter is bound as text whatever its type; SQLITE_TRANSIENT makes SQLite copy it,
    // because v ends with the iteration.
    for (int i = 0; i < params.size(); ++i) {
        const QByteArray v = params.at(i).toString().toUtf8();
        sqlite3_bind_text(stmt, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    }
    // Map the wanted columns to the query's columns once.
    QList<int> index;
    const int n = sqlite3_column_count(stmt);
    // Each wanted column is matched to the first result column of the same name, ignoring case; a
    // miss gives -1 and a null cell in every row.
    for (const QString& c : columns) {
        int found = -1;
        for (int i = 0; i < n && found < 0; ++i)
            if (c.compare(QString::fromUtf8(sqlite3_column_name(stmt, i)), Qt::CaseInsensitive) == 0)
                found = i;
        index << found;
    }
    QList<QByteArrayView> cells(index.size());
    // Space plus tab, line feed, vertical tab, form feed and carriage return.
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (qsizetype k = 0; k < index.size(); ++k) {
            const int i = index.at(k);
            // SQL NULL gives a null pointer and so a null view; an empty text gives a non-null
            // pointer and an empty view.
            const auto* text = i < 0 ? nullptr : reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            if (!text) {
                cells[k] = QByteArrayView();
                continue;
            }
            const int len = sqlite3_column_bytes(stmt, i);
            // Trim blanks on the bytes: cheaper than building a string and trimming it.
            int a = 0, b = len;
            while (trim && a < b && blank(text[a])) ++a;
            while (trim && b > a && blank(text[b - 1])) --b;
            // For "  P1 \r" (6 bytes), a moves to 2 and b to 4, giving the view "P1".
            cells[k] = QByteArrayView(text + a, b - a);
        }
        // The views point into SQLite's row memory and are valid only until the next step, so
        // onRow must copy what it keeps.
        onRow(std::span<const QByteArrayView>(cells.constData(), size_t(cells.size())));
    }
    // Any other code (an error, or busy) is reported after the loop; the rows already delivered
    // stay delivered.
    const bool ok = rc == SQLITE_DONE;
    if (!ok)
        reportError(QString::fromUtf8(sqlite3_errmsg(handle)));
    else
        m_lastError.clear();
    sqlite3_finalize(stmt);
    return ok;
}

sqlite3* ProjectDatabase::nativeHandle()
{
    if (!m_connected || !m_db.driver())
        return nullptr;
    const QVariant h = m_db.driver()->handle();
    // The QSQLITE driver hands out its handle as a QVariant typed "sqlite3*"; any other type
    // yields null.
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(h.data());
}

bool ProjectDatabase::InsertRow(const QString& table, const QStringList& columns, const QVariantList& values)
{
    if (!ensureConnected())
        return false;
    sqlite3* handle = nativeHandle();
    if (!handle) {
        reportError(QStringLiteral("no database handle"));
        return false;
    }
    // For example "CoorEdit|SN,NCOOR"; a statement stays cached until Disconnect finalizes it.
    const QString key = table + QLatin1Char('|') + columns.join(QLatin1Char(','));
    sqlite3_stmt* stmt = m_insertCache.value(key);
    if (!stmt) {
        const QByteArray sql = insertStatementText(table, columns);
        if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
            reportError(QString::fromUtf8(sqlite3_errmsg(handle)));
            sqlite3_finalize(stmt);
            return false;
        }
        m_insertCache.insert(key, stmt);
    }
    // SQLite's own binding: QtSql's per-value conversions cost several times the insert.
    for (int i = 0; i < values.size() && i < columns.size(); ++i) {
        const QVariant& v = values.at(i);
        if (bindNumberOrNull(stmt, i + 1, v))
            continue;
        // Text, also when empty: the text columns are NOT NULL.
        const QByteArray utf8 = v.toString().toUtf8();
        // An empty QString converts to a null QByteArray, whose null pointer would bind NULL,
        // hence "".
        sqlite3_bind_text(stmt, i + 1, utf8.isNull() ? "" : utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    const int rc = sqlite3_step(stmt);
    // The statement is reset before rc is checked, so the cached statement can be reused even
    // after a refused row.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (rc != SQLITE_DONE) {
        reportError(QString::fromUtf8(sqlite3_errmsg(handle)));
        return false;
    }
    m_lastError.clear();
    announceTablesChanged({table});
    return true;
}

bool ProjectDatabase::BeginTrans()
{
    if (!ensureConnected())
        return false;
    if (!m_db.transaction()) {
        reportError(errorText(m_db.lastError()));
        return false;
    }
    // Set only after the transaction began, so a failed begin leaves announcements immediate.
    m_inTransaction = true;
    return true;
}

bool ProjectDatabase::CommitTrans()
{
    // Cleared first, so the flush below and any later writes announce at once.
    m_inTransaction = false;
    if (!m_db.commit()) {
        reportError(errorText(m_db.lastError()));
        m_db.rollback();
        // After a failed commit the writes are rolled back, so their pending announcements are
        // dropped.
        m_changed.clear();
        return false;
    }
    flushChanges();
    return true;
}

void ProjectDatabase::RollbackTrans()
{
    m_inTransaction = false;
    // The writes are undone, so nothing collected during the transaction is announced.
    m_changed.clear();
    if (m_db.isOpen())
        m_db.rollback();
}

void ProjectDatabase::EmptyWorkingTables()
{
    // Each delete goes through ExecuteSql, which announces its table, or holds it until commit
    // inside a transaction.
    for (const QString& t : workingTables())
        ExecuteSql(QStringLiteral("delete from ") + t);
}

} // namespace kestrel

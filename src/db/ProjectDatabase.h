#pragma once
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <span>

#include "base/Messages.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kestrel {

class ProjectDatabase;

/// The rows of one query, walked with Eof()/MoveNext() and read by column name.
/// A recordset opened on "select ... from TABLE" can also append rows to TABLE:
/// AddNew(), SetField() for each column, Update().
class RecordSet {
public:
    bool IsOpen() const { return m_open; }
    bool Eof() const { return !m_open || !m_query.isValid(); }
    void MoveNext();
    /// The value of a column of the current row as text ("" for NULL or an unknown column).
    QString GetCollect(const QString& column) const;
    QString GetCollect(int index) const;
    int ColumnIndex(const QString& column) const;
    QStringList ColumnNames() const { return m_columns; }

    void AddNew();
    void SetField(const QString& column, const QVariant& value);
    /// Inserts the row begun by AddNew(); false (with the error shown) on failure.
    bool Update();

private:
    friend class ProjectDatabase;
    ProjectDatabase* m_db = nullptr;
    QSqlQuery m_query;
    bool m_open = false;
    QString m_table;
    QStringList m_columns;
    QHash<QString, int> m_index;
    QStringList m_newColumns;
    QVariantList m_newValues;
    bool m_adding = false;
};

/// The project database: one SQLite file holding every table of the program.
/// Each instance owns its own connection, so a worker thread opens its own
/// instance on the same file. Failures are shown through the message sink and
/// never stop the program.
///
/// Every write through the connection is announced by tablesChanged(): after the
/// statement when no transaction is open, at the commit of the transaction otherwise
/// (a rolled-back transaction announces nothing). The list and the plot refresh from
/// it; nobody has to tell them.
class ProjectDatabase : public QObject {
    Q_OBJECT
public:
    explicit ProjectDatabase(const QString& path = QString(), IMessageSink* sink = nullptr);
    ~ProjectDatabase();
    ProjectDatabase(const ProjectDatabase&) = delete;
    ProjectDatabase& operator=(const ProjectDatabase&) = delete;

    /// Announces writes the connection does not see in its own statements: SQLite's
    /// own statements on nativeHandle(), or another connection on the same file (a
    /// transfer worker's). Within a transaction the announcement waits for the commit.
    void announceTablesChanged(const QStringList& tables);
    /// When another connection (a worker, a companion program) committed since the last
    /// look, announces the working tables as changed; one cheap query when nothing moved.
    void announceOtherWrites();

    /// The file used when no --db is given: $KESTREL_HOME/Adjustment.db; else beside
    /// the programs when that folder is writable; else $XDG_DATA_HOME/kestrel/Adjustment.db.
    static QString defaultPath();

    void setPath(const QString& path) { m_path = path; }
    QString path() const { return m_path; }
    void setSink(IMessageSink* sink) { m_sink = sink; }
    IMessageSink& sink() const { return m_sink ? *m_sink : defaultSink(); }

    /// Opens the file, creating it and its tables when new. On failure shows
    /// "连接数据库失败!\r\n错误信息:%s" and returns false.
    bool Connect();
    bool IsConnected() const { return m_connected; }
    /// Runs a query and keeps its rows as the current recordset, which replaces the
    /// previous one. On error shows the database's text; the recordset is then not open.
    RecordSet& GetRecordSet(const QString& sql, const QVariantList& params = {});
    /// A recordset of its own, for a walk that must not be replaced by another query.
    std::unique_ptr<RecordSet> OpenRecordSet(const QString& sql, const QVariantList& params = {});
    /// Runs a statement that returns no rows, with bound parameters; false after an error.
    bool ExecuteSql(const QString& sql, const QVariantList& params = {});
    void Disconnect();

    /// Reads the named columns of every row of a query as trimmed texts, straight from
    /// SQLite (the list fill of large tables). A column the query lacks reads as "".
    /// On error shows the database's text and returns what was read before it.
    /// `trim` false: the texts exactly as stored.
    QList<QStringList> SelectTexts(const QString& sql, const QStringList& columns, const QVariantList& params = {},
                                   bool trim = true);
    /// The walk under SelectTexts, without gathering: `onRow` sees each row's named
    /// columns as the UTF-8 bytes SQLite holds (trimmed of ASCII blanks unless `trim`
    /// is false; a NULL or missing column is a null view), valid only during the call.
    /// False after an error, which has been shown.
    using TextRowFn = std::function<void(std::span<const QByteArrayView> cells)>;
    bool ForEachTextRow(const QString& sql, const QStringList& columns, const TextRowFn& onRow,
                        const QVariantList& params = {}, bool trim = true);

    /// Inserts one row; the prepared statement is kept for the next row of the same shape.
    bool InsertRow(const QString& table, const QStringList& columns, const QVariantList& values);

    /// Transactions: a command's writes go in one.
    bool BeginTrans();
    bool CommitTrans();
    void RollbackTrans();

    /// Empties the working tables in shut-down order.
    void EmptyWorkingTables();

    /// Text of the last database error ("" when the last call succeeded).
    QString LastError() const { return m_lastError; }
    /// Whether error messages are shown (true) or only kept in LastError (false).
    void setReportErrors(bool report) { m_reportErrors = report; }
    bool reportsErrors() const { return m_reportErrors; }
    QSqlDatabase& handle() { return m_db; }
    /// SQLite's own connection under QtSql (nullptr when not connected), for the few
    /// hot paths where QtSql's per-value work dominates (the list fill, bulk inserts).
    sqlite3* nativeHandle();

Q_SIGNALS:
    /// The tables (by name) that writes changed since the last announcement.
    void tablesChanged(const QStringList& tables);

private:
    friend class RecordSet;
    /// The table a write statement changes ("" for a statement that writes none).
    static QString writtenTable(const QString& sql);
    void flushChanges();
    bool ensureConnected();
    void reportError(const QString& text);
    bool prepareAndExec(QSqlQuery& q, const QString& sql, const QVariantList& params);
    bool openInto(RecordSet& rs, const QString& sql, const QVariantList& params);

    QString m_path;
    IMessageSink* m_sink = nullptr;
    QString m_connectionName;
    QSqlDatabase m_db;
    bool m_connected = false;
    bool m_reportErrors = true;
    QString m_lastError;
    RecordSet m_recordset;
    QHash<QString, sqlite3_stmt*> m_insertCache;
    bool m_inTransaction = false;
    qint64 m_dataVersion = -1; ///< SQLite's data_version at the last look for other writers
    QStringList m_changed; ///< written tables not yet announced
};

/// Begins a transaction and rolls it back unless commit() was called.
class Transaction {
public:
    explicit Transaction(ProjectDatabase& db) : m_db(db), m_active(db.BeginTrans()) {}
    ~Transaction() { if (m_active) m_db.RollbackTrans(); }
    bool active() const { return m_active; }
    bool commit() { if (!m_active) return false; m_active = false; return m_db.CommitTrans(); }
private:
    ProjectDatabase& m_db;
    bool m_active;
};

} // namespace kestrel

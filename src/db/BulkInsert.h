#pragma once
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <functional>

struct sqlite3_stmt;

namespace kestrel {

class ProjectDatabase;

/// The text of an INSERT of `columns` into `table`, one "?" a column, names quoted.
QByteArray insertStatementText(const QString& table, const QStringList& columns);
/// Binds a number or a NULL to parameter `column` (from 1): integers and reals as
/// numbers, an invalid value as NULL. False for every other value, which the caller
/// binds as text.
bool bindNumberOrNull(sqlite3_stmt* stmt, int column, const QVariant& value);

/// One INSERT into `table` prepared once for many rows, on SQLite's own statement
/// (QtSql's per-value binding costs several times SQLite's own work): bind each
/// column by its index, then exec(). Meant for the large writes of one command (an
/// import of 100 000 points) inside the caller's transaction. It shows nothing: a
/// failure leaves the database's text in error(). When it inserted rows, the table is
/// announced through the database as it goes (at the commit of the caller's transaction).
class PreparedInsert {
public:
    PreparedInsert(ProjectDatabase& db, const QString& table, const QStringList& columns);
    ~PreparedInsert();
    PreparedInsert(const PreparedInsert&) = delete;
    PreparedInsert& operator=(const PreparedInsert&) = delete;

    bool isValid() const { return m_stmt != nullptr; }
    /// Binds the text of column `index` (from 0) as UTF-8; an empty text is stored as
    /// "", never NULL.
    void bind(int index, QStringView text);
    /// Binds UTF-8 text that stays unchanged in place until exec(); an empty text is
    /// stored as "", never NULL.
    void bindUtf8(int index, QByteArrayView utf8);
    /// Binds an integer.
    void bindInt(int index, qint64 value);
    /// Inserts the bound row; false when the database refused it (or the statement
    /// could not be prepared). The bindings are cleared for the next row.
    bool exec();
    QString error() const { return m_error; }

private:
    ProjectDatabase& m_db;
    QString m_table;
    bool m_wrote = false;
    sqlite3_stmt* m_stmt = nullptr;
    /// The UTF-8 text of each column, kept until exec(): SQLite reads it in place.
    QList<QByteArray> m_utf8;
    QString m_error;
};

/// Inserts `rowCount` rows into `table` through one PreparedInsert: the text of cell
/// (row, column) is given by `cell`. False (message shown) on the first failure.
bool bulkInsert(ProjectDatabase& db, const QString& table, const QStringList& columns, qsizetype rowCount,
                const std::function<QStringView(qsizetype row, int column)>& cell);

} // namespace kestrel

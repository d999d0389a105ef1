#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

namespace kestrel {

class ProjectDatabase;

/// Inserts `rowCount` rows into `table`: the text of cell (row, column) is given by
/// `cell`, and every value is bound (an empty text is stored as "", never NULL). Meant
/// for the large writes of one command (an import of 100 000 points) inside the
/// caller's transaction. The rows go through SQLite's own prepared statement on the
/// connection's handle, one bind per cell (QtSql's binding costs several times
/// SQLite's own work), as the list fill reads through SelectTexts. On failure the database's text is shown and false returned.
bool bulkInsert(ProjectDatabase& db, const QString& table, const QStringList& columns, qsizetype rowCount,
                const std::function<QStringView(qsizetype row, int column)>& cell);

} // namespace kestrel

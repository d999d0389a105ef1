#pragma once
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include "db/DataKind.h"
#include "exchange/ImportRegistry.h"

namespace kestrel {

class ProjectDatabase;

/// The separator of the import and export lists: 0 ",", 1 one blank, 2 a tab.
QChar separatorChar(int index);

/// Inserts the rows into `table`: `columns[i]` takes the row's text at `positions[i]`,
/// trimmed of leading and trailing blanks unless `trim` is false. Several rows go in one
/// statement. On a failure the database's text is shown and false returned (the
/// caller's transaction then keeps the table as it was).
bool insertRows(ProjectDatabase& db, const QString& table, const QStringList& columns, const QList<QStringList>& rows,
                const QList<int>& positions, bool trim = true);

/// Parses a traverse file (records S, B, M, C, R; see docs/formats.md) into the rows of
/// the traverse list; the closure and result records become the remark text.
ListData parseTraverseFile(const QString& text, QString* remark);

} // namespace kestrel

#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace kestrel {
class ProjectDatabase;
class IMessageSink;
}

namespace kestrel::geo {

class Transformer;

/// Transforms the N, E, Z texts (list positions 3, 4, 5) of the coordinate-list rows in
/// place. All or nothing: when any row fails, the rows keep their texts, false is
/// returned and *errors lists the failures ("第n行 点名：…").
bool transformCoordinateRows(Transformer& t, QList<QStringList>* rows, QStringList* errors);

/// Reads a coordinate file in one of the import layouts (0-7) and separators (0-2),
/// transforms every point and writes the file `outPath` in the same layout. Nothing is
/// written when a point fails; messages go to the sink. True on success.
bool transformCoordinateFile(Transformer& t, const QString& inPath, const QString& outPath, int layout, int separator,
                             IMessageSink& sink);

/// Transforms the points of the project's coordinate table (CoorEdit): written back
/// to the table (one transaction, values bound) when `outPath` is empty, else to that
/// file in the layout. The table is untouched when a point fails.
bool transformCoordinateTable(Transformer& t, ProjectDatabase& db, const QString& outPath, int layout, int separator,
                              IMessageSink& sink);

} // namespace kestrel::geo

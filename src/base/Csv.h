#pragma once
#include <QString>
#include <QStringList>

namespace kestrel {

/// A CSV cell: quoted only when it holds a comma, a quote or a line break, with
/// quotes doubled inside.
QString csvCell(const QString& text);
/// Cells joined by commas, ending with CR LF.
QString csvLine(const QStringList& cells);
/// Splits CSV text into rows of cells (quoted cells may hold commas, quotes and line
/// breaks). Accepts CR LF or LF line ends; an empty last line is not a row.
QList<QStringList> parseCsv(const QString& text);

} // namespace kestrel

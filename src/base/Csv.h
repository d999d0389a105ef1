#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <span>

namespace kestrel {

/// A CSV cell: quoted only when it holds a comma, a quote or a line break, with
/// quotes doubled inside.
QString csvCell(const QString& text);
/// Cells joined by commas, ending with CR LF.
QString csvLine(const QStringList& cells);
/// csvLine of cells given as UTF-8 bytes, appended to `out` as csvLine(...).toUtf8()
/// would be (bytes that are not UTF-8 become what decoding makes of them).
void appendCsvLine(QByteArray& out, std::span<const QByteArrayView> utf8Cells);
/// Splits CSV text into rows of cells (quoted cells may hold commas, quotes and line
/// breaks). Accepts CR LF or LF line ends; an empty last line is not a row.
QList<QStringList> parseCsv(const QString& text);

} // namespace kestrel

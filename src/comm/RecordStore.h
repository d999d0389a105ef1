#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>
#include <QVariant>

namespace kestrel {

class ProjectDatabase;
class IMessageSink;

/// Rows that a parser produced for one table, columns in the order they are written.
struct TableRows {
    QString table;
    QStringList columns;
    QList<QVariantList> rows;
};

/// Everything one parse of an instrument text writes: the tables it replaces, their
/// new rows, and whether CoorEdit is then rebuilt from the points of a measurement
/// table (the measurement parsers of the Vega and Birch/Cedar families do that).
struct ParsedRows {
    /// Tables emptied before the rows are written (in this order).
    QStringList replaces;
    /// New rows, one entry per table.
    QList<TableRows> tables;
    /// When set, CoorEdit is rebuilt from every row of this table that has both
    /// north and east, keeping its ID, and tagged with `rebuildCoorAttr`.
    QString rebuildCoorFrom;
    QString rebuildCoorAttr;

    /// The rows of `table` ("" table name: nullptr when the parse wrote none).
    const TableRows* rowsOf(const QString& table) const;
    /// How many records the parse recognised: the most rows of any one table (a point
    /// and its coordinate row are one record).
    int recordCount() const;
};

/// An empty set of rows for a table.
inline TableRows makeTable(const QString& table, const QStringList& columns) { return TableRows{table, columns, {}}; }

/// Writes a parse in one transaction: empties the tables it replaces, inserts the rows,
/// rebuilds CoorEdit when asked. A database error on one row is shown through `sink`
/// and the rest is still written; when the transaction cannot be begun or committed,
/// nothing changes and the old rows stay. Returns false when any error was shown;
/// `committed` (when given) tells whether the new rows replaced the old ones.
bool storeParsedRows(ProjectDatabase& db, const ParsedRows& parsed, IMessageSink& sink, bool* committed = nullptr);

// ------------------------------------------------------------ comma-line texts

/// The lines of an instrument text: pieces ended by CR LF. A final piece that is not
/// followed by CR LF is not a line. `tail`, when given, receives that final piece.
QList<QStringView> crlfLines(QStringView text, QStringView* tail = nullptr);
/// The lines of a text written by field software: pieces ended by LF, a CR before the
/// LF dropped, so CR LF and LF line ends read alike. `tail` as for crlfLines.
QList<QStringView> lfLines(QStringView text, QStringView* tail = nullptr);

/// One comma line: fields are ended by commas ("F1,F2,...,Fn,"). A field whose closing
/// comma is missing is empty; text after the last comma belongs to no field.
class CommaLine {
public:
    explicit CommaLine(QStringView line);
    QStringView line() const { return m_line; }
    bool hasComma() const { return !m_commas.isEmpty(); }
    int commaCount() const { return int(m_commas.size()); }
    /// Field n (counting from 1): the text before its closing comma, or "" when that
    /// comma is missing.
    QString field(int n) const;
    /// Value n (counting from 1) of a line whose values are separated by commas: the
    /// text after the comma before it up to the next comma or the end of the line.
    QString value(int n) const;
    /// Everything after the comma that closes field n (n = 0: the whole line); "" when
    /// that comma is missing.
    QString restAfter(int n) const;

private:
    QStringView m_line;
    QVarLengthArray<qsizetype, 32> m_commas;
};

/// Removes white space at the end only.
QString trimRight(QStringView s);
/// Removes white space at the start only.
QString trimLeft(QStringView s);

/// The integer at the start of a text as C's atoi reads it: leading blanks, an
/// optional sign, digits; no digits give 0. Values beyond int are clamped.
int leadingInt(QStringView s);
/// The decimal number at the start of a text (blanks, sign, digits, point, digits,
/// exponent); no number gives 0.
double leadingDouble(QStringView s);

} // namespace kestrel

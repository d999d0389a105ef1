#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>
#include <QVariant>
#include <deque>
#include <functional>
#include <vector>
#include <QByteArray>
#include <QByteArrayView>

namespace kestrel {

class ProjectDatabase;
class IMessageSink;
class TableRows;

/// Where the rows of a streamed table go, each one as it ends (see ParsedRows::table).
class RowWriter {
public:
    /// Writes the row that `rows` just ended: its cells are rows.lastRow().
    virtual void write(const TableRows& rows) = 0;

protected:
    ~RowWriter() = default;
};

/// Rows that a parser produced for one table, columns in the order they are written.
/// A download of 100 000 records holds millions of cells, so they are kept compact: a
/// cell is an integer, a NULL or a text whose UTF-8 bytes sit in one buffer of the
/// table, and the store binds each one to SQLite as it is. A parser appends the cells
/// of a row in column order, then ends the row.
///
/// A table handed out by a streaming ParsedRows keeps only the row being built: each
/// row goes to the database when it ends, and the table counts its rows but holds none.
class TableRows {
public:
    /// One cell: `size` bytes of text from `at` in the text buffer, or an integer
    /// (`at` holds its value) or NULL.
    struct Cell {
        enum : qint32 { Null = -1, Integer = -2 };
        qint32 size;
        quint32 at;
        bool isText() const { return size >= 0; }
        int integer() const { return int(qint32(at)); }
    };

    TableRows() = default;
    TableRows(QString table, QStringList columns) : table(std::move(table)), columns(std::move(columns)) {}

    QString table;
    QStringList columns;

    /// Room for `rows` rows and `textBytes` bytes of text, when the caller knows about
    /// how many will come (a download of 100 000 records grows its buffers often). A
    /// streamed table holds one row at a time and takes no room ahead.
    void reserve(qsizetype rows, qsizetype textBytes);

    // Building a row.
    void addInt(int value) { m_cells.push_back(Cell{Cell::Integer, quint32(value)}); }
    void addNull() { m_cells.push_back(Cell{Cell::Null, 0}); }
    /// A text, stored as UTF-8; an empty text stays an empty text, never NULL.
    void addText(QStringView text);
    void addText(const char16_t* text) { addText(QStringView(text)); }
    void addUtf8(QByteArrayView utf8);
    /// A text kept once for cells of many rows (such as a row's ATTR): add it with addCell().
    Cell sharedText(QStringView text);
    void addCell(Cell cell) { m_cells.push_back(cell); }
    /// Ends the row: a row given fewer cells than columns is filled up with NULL, cells
    /// beyond the columns are dropped. A streamed table writes the row and drops its
    /// cells and texts (shared texts stay).
    void endRow();
    /// A whole row from values, for the few small writers: integers (of int's range)
    /// as integers, an invalid value as NULL, anything else as its text.
    void addRow(const QVariantList& values);

    // Reading.
    qsizetype rowCount() const { return m_rows; }
    bool isEmpty() const { return m_rows == 0; }
    /// Whether each row was written when it ended (and is not held).
    bool isStreamed() const { return m_writer != nullptr; }
    /// The cells of row r, one per column (a streamed table holds none).
    const Cell* cells(qsizetype r) const { return m_cells.data() + r * columns.size(); }
    /// The cells of the row ended last, also of a streamed table while it is written.
    const Cell* lastRow() const { return m_writer ? m_cells.data() : cells(m_rows - 1); }
    /// The UTF-8 bytes of a text cell.
    QByteArrayView utf8(const Cell& c) const { return QByteArrayView(m_text.constData() + c.at, c.size); }
    /// Row r as values: integers as int, texts as QString, NULL as an invalid value.
    QVariantList row(qsizetype r) const;
    /// Row r as texts (NULL as "").
    QStringList rowTexts(qsizetype r) const;

private:
    friend struct ParsedRows;

    /// Room for `bytes` more bytes of text: appends a text cell of that size and
    /// returns where its bytes go.
    char* addTextCell(qsizetype bytes);

    /// A standard vector: appending to it costs less than to a QList, and a table
    /// appends millions of cells.
    std::vector<Cell> m_cells;
    /// The texts' UTF-8 bytes, one after the other, in the first m_textSize bytes (a
    /// cell's offset is 32 bits: the texts of one table stay below 4 GB).
    QByteArray m_text;
    qsizetype m_textSize = 0;
    qsizetype m_rows = 0;
    /// Streamed: where each row goes when it ends, and the size of the texts that stay
    /// (the shared ones) when a written row's texts are dropped.
    RowWriter* m_writer = nullptr;
    qsizetype m_keptText = 0;
};

/// Everything one parse of an instrument text writes: the tables it replaces, their
/// new rows, and whether CoorEdit is then rebuilt from the points of a measurement
/// table (the measurement parsers of the Vega and Birch/Cedar families do that).
///
/// A parser sets `replaces` and the rebuild first, then takes its tables from table().
/// Given to a parser by storeWhileParsing(), the rows are streamed: each goes into the
/// database as it ends, so a large download is never held whole.
struct ParsedRows {
    /// Tables emptied before the rows are written (in this order).
    QStringList replaces;
    /// New rows, one entry per table (a deque: a parser keeps references to its tables
    /// while it adds more).
    std::deque<TableRows> tables;
    /// When set, CoorEdit is rebuilt from every row of this table that has both
    /// north and east, keeping its ID, and tagged with `rebuildCoorAttr`.
    QString rebuildCoorFrom;
    QString rebuildCoorAttr;

    /// A new table for the parse's rows; streamed when the parse is.
    TableRows& table(const QString& name, const QStringList& columns);
    /// Adds the rows of one more table (moved: a table of a large download is never
    /// copied; a braced list of tables would copy each one).
    void add(TableRows&& rows) { tables.push_back(std::move(rows)); }
    /// The rows of `table` ("" table name: nullptr when the parse wrote none).
    const TableRows* rowsOf(const QString& table) const;
    /// How many records the parse recognised: the most rows of any one table (a point
    /// and its coordinate row are one record).
    int recordCount() const;

    /// Set by storeWhileParsing(): where the rows of the tables handed out go.
    RowWriter* writer = nullptr;
};

/// The rows that a parser of the form `void Parse(const Input&, ParsedRows& out)` makes
/// of `input`, gathered whole (for callers that read the rows rather than store them).
template <typename Input>
ParsedRows gatheredRows(void (*parse)(const Input&, ParsedRows&), const Input& input)
{
    ParsedRows out;
    parse(input, out);
    return out;
}

/// An empty set of rows for a table.
inline TableRows makeTable(const QString& table, const QStringList& columns) { return TableRows(table, columns); }

/// Writes a parse in one transaction: empties the tables it replaces, inserts the rows,
/// rebuilds CoorEdit when asked. A database error on one row is shown through `sink`
/// and the rest is still written; when the transaction cannot be begun or committed,
/// nothing changes and the old rows stay. Returns false when any error was shown;
/// `committed` (when given) tells whether the new rows replaced the old ones.
bool storeParsedRows(ProjectDatabase& db, const ParsedRows& parsed, IMessageSink& sink, bool* committed = nullptr);

/// What storeWhileParsing() does with a parse that recognised no record.
enum class EmptyParse {
    Store,   ///< empties the replaced tables all the same (the import of an empty file)
    Discard, ///< changes nothing and shows nothing (the caller tells of it)
};

/// Runs `parse` on a streaming ParsedRows and writes its rows while it runs, as
/// storeParsedRows() writes a whole parse: in one transaction, begun with the first
/// row, the replaced tables emptied first and CoorEdit rebuilt after the last row;
/// the same messages, failures and result. `records` (when given) receives the
/// parse's recordCount().
bool storeWhileParsing(ProjectDatabase& db, const std::function<void(ParsedRows&)>& parse, IMessageSink& sink,
                       EmptyParse empty, bool* committed = nullptr, int* records = nullptr);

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
    QString field(int n) const { return fieldView(n).toString(); }
    QStringView fieldView(int n) const;
    /// Value n (counting from 1) of a line whose values are separated by commas: the
    /// text after the comma before it up to the next comma or the end of the line.
    QString value(int n) const;
    /// Everything after the comma that closes field n (n = 0: the whole line); "" when
    /// that comma is missing.
    QString restAfter(int n) const { return restAfterView(n).toString(); }
    QStringView restAfterView(int n) const;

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

#include "comm/RecordStore.h"
#include "base/Messages.h"
#include "db/BulkInsert.h"
#include "db/ProjectDatabase.h"

#include <algorithm>
#include <cstring>

#include <QHash>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace kestrel {

void TableRows::reserve(qsizetype rows, qsizetype textBytes)
{
    if (m_writer)
        return;
    m_cells.reserve(size_t(rows * columns.size()));
    if (textBytes > m_text.size())
        m_text.resize(textBytes);
}

char* TableRows::addTextCell(qsizetype bytes)
{
    const qsizetype at = m_textSize;
    // Grown by doubling: the texts come a field at a time. A cell's offset is 32 bits:
    // beyond that the table fails as a container that cannot grow does.
    if (at + bytes > m_text.size()) {
        if (at + bytes > qsizetype(std::numeric_limits<quint32>::max()))
            qBadAlloc();
        m_text.resize(std::max(2 * m_text.size(), at + bytes + 4096));
    }
    m_textSize += bytes;
    m_cells.push_back(Cell{qint32(bytes), quint32(at)});
    return m_text.data() + at;
}

void TableRows::addText(QStringView text)
{
    // UTF-8 written straight into the buffer: its length first, then its bytes (ASCII,
    // by far the usual case, a byte a character). A text holding a lone surrogate is
    // left to Qt's encoder.
    const qsizetype n = text.size();
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80)
            bytes += 1;
        else if (u < 0x800)
            bytes += 2;
        else if (!QChar::isSurrogate(u))
            bytes += 3;
        else if (QChar::isHighSurrogate(u) && i + 1 < n && text[i + 1].isLowSurrogate())
            bytes += 4, ++i;
        else
            return addUtf8(text.toUtf8());
    }
    char* d = addTextCell(bytes);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            *d++ = char(u);
        } else if (u < 0x800) {
            *d++ = char(0xC0 | (u >> 6));
            *d++ = char(0x80 | (u & 0x3F));
        } else if (!QChar::isSurrogate(u)) {
            *d++ = char(0xE0 | (u >> 12));
            *d++ = char(0x80 | ((u >> 6) & 0x3F));
            *d++ = char(0x80 | (u & 0x3F));
        } else {
            const char32_t c = QChar::surrogateToUcs4(u, text[++i].unicode());
            *d++ = char(0xF0 | (c >> 18));
            *d++ = char(0x80 | ((c >> 12) & 0x3F));
            *d++ = char(0x80 | ((c >> 6) & 0x3F));
            *d++ = char(0x80 | (c & 0x3F));
        }
    }
}

void TableRows::addUtf8(QByteArrayView utf8)
{
    if (!utf8.isEmpty())
        memcpy(addTextCell(utf8.size()), utf8.data(), size_t(utf8.size()));
    else
        addTextCell(0);
}

TableRows::Cell TableRows::sharedText(QStringView text)
{
    addText(text);
    const Cell c = m_cells.back();
    m_cells.pop_back();
    m_keptText = m_textSize;
    return c;
}

void TableRows::endRow()
{
    // A missing cell is NULL, as an unbound parameter is.
    m_cells.resize(size_t((m_writer ? 1 : m_rows + 1) * columns.size()), Cell{Cell::Null, 0});
    ++m_rows;
    if (m_writer) {
        m_writer->write(*this);
        m_cells.clear();
        m_textSize = m_keptText;
    }
}

void TableRows::addRow(const QVariantList& values)
{
    for (const QVariant& v : values) {
        switch (v.typeId()) {
        case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
        case QMetaType::Long: case QMetaType::Short: case QMetaType::Bool:
            addInt(v.toInt());
            break;
        case QMetaType::UnknownType:
            addNull();
            break;
        default:
            addText(v.toString());
        }
    }
    endRow();
}

QVariantList TableRows::row(qsizetype r) const
{
    QVariantList out;
    const Cell* c = cells(r);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (c[i].isText())
            out << QString::fromUtf8(utf8(c[i]));
        else if (c[i].size == Cell::Integer)
            out << c[i].integer();
        else
            out << QVariant();
    }
    return out;
}

QStringList TableRows::rowTexts(qsizetype r) const
{
    QStringList out;
    for (const QVariant& v : row(r))
        out << v.toString(); // an integer as its digits, NULL as ""
    return out;
}

TableRows& ParsedRows::table(const QString& name, const QStringList& columns)
{
    TableRows& t = tables.emplace_back(name, columns);
    t.m_writer = writer;
    return t;
}

const TableRows* ParsedRows::rowsOf(const QString& table) const
{
    for (const TableRows& t : tables)
        if (t.table == table)
            return &t;
    return nullptr;
}

int ParsedRows::recordCount() const
{
    qsizetype most = 0;
    for (const TableRows& t : tables)
        most = std::max(most, t.rowCount());
    return int(most);
}

namespace {

// Sends the database's errors to the caller's sink for the duration of a store, and
// restores the database's own reporting afterwards.
class QuietErrors {
public:
    explicit QuietErrors(ProjectDatabase& db) : m_db(db), m_was(db.reportsErrors()) { db.setReportErrors(false); }
    ~QuietErrors() { m_db.setReportErrors(m_was); }

private:
    ProjectDatabase& m_db;
    bool m_was;
};

// Writes a parse in one transaction, row by row: begun with the first row (or by
// finish() when none came), the replaced tables emptied first. A row that the database
// refuses is shown and the other rows are still written; a transaction that cannot be
// begun, or a table that cannot be emptied, is shown and every later row is dropped.
class ParseWriter final : public RowWriter {
public:
    ParseWriter(ProjectDatabase& db, const ParsedRows& parsed, IMessageSink& sink)
        : m_db(db), m_parsed(parsed), m_sink(sink), m_quiet(db)
    {
    }

    void write(const TableRows& t) override { insert(t, t.lastRow()); }

    void insert(const TableRows& t, const TableRows::Cell* c)
    {
        if (!begin())
            return;
        PreparedInsert& insert = insertInto(t);
        // The texts stay in the table's buffer while SQLite reads them.
        for (int i = 0, width = int(t.columns.size()); i < width; ++i) {
            if (c[i].isText())
                insert.bindUtf8(i, t.utf8(c[i]));
            else if (c[i].size == TableRows::Cell::Integer)
                insert.bindInt(i, c[i].integer());
            // NULL: the bindings were cleared by the last exec()
        }
        if (!insert.exec()) {
            m_sink.message(insert.error(), IMessageSink::Icon::Error);
            m_clean = false;
        }
    }

    // Rebuilds CoorEdit when asked and commits; the tables are announced after the commit.
    bool finish(bool* committed)
    {
        if (committed)
            *committed = false;
        if (!begin())
            return false;
        m_inserts.clear();
        const ParsedRows& p = m_parsed;
        if (!p.rebuildCoorFrom.isEmpty()) {
            if (!m_db.ExecuteSql(QStringLiteral("Delete from CoorEdit"))
                || !m_db.ExecuteSql(QStringLiteral("Insert into CoorEdit(ID,SN,ECOOR,NCOOR,ZCOOR,CODE) select ID,SN,ECOOR,NCOOR,ZCOOR,CODE from ")
                                    + p.rebuildCoorFrom + QStringLiteral(" where ECOOR<>'' AND NCOOR<>''"))
                || !m_db.ExecuteSql(QStringLiteral("Update CoorEdit set ATTR=?"), {p.rebuildCoorAttr}))
                return fail();
        }
        if (!m_tx->commit())
            return fail();
        if (committed)
            *committed = true;
        return m_clean;
    }

private:
    bool begin()
    {
        if (m_tx)
            return !m_failed;
        m_tx.emplace(m_db);
        if (!m_tx->active())
            return fail();
        for (const QString& table : m_parsed.replaces)
            if (!m_db.ExecuteSql(QStringLiteral("delete from ") + table))
                return fail(); // rolled back: the old rows stay
        return true;
    }

    bool fail()
    {
        if (!m_failed)
            m_sink.message(m_db.LastError(), IMessageSink::Icon::Error);
        m_failed = true;
        return false;
    }

    PreparedInsert& insertInto(const TableRows& t)
    {
        for (auto& [table, insert] : m_inserts)
            if (table == &t)
                return *insert;
        m_inserts.emplace_back(&t, std::make_unique<PreparedInsert>(m_db, t.table, t.columns));
        return *m_inserts.back().second;
    }

    ProjectDatabase& m_db;
    const ParsedRows& m_parsed;
    IMessageSink& m_sink;
    QuietErrors m_quiet;
    // Rolled back unless committed; the inserts end before it does.
    std::optional<Transaction> m_tx;
    std::vector<std::pair<const TableRows*, std::unique_ptr<PreparedInsert>>> m_inserts;
    bool m_failed = false;
    bool m_clean = true;
};

} // namespace

bool storeParsedRows(ProjectDatabase& db, const ParsedRows& parsed, IMessageSink& sink, bool* committed)
{
    ParseWriter writer(db, parsed, sink);
    for (const TableRows& t : parsed.tables)
        for (qsizetype r = 0; r < t.rowCount(); ++r)
            writer.insert(t, t.cells(r));
    return writer.finish(committed);
}

bool storeWhileParsing(ProjectDatabase& db, const std::function<void(ParsedRows&)>& parse, IMessageSink& sink,
                       EmptyParse empty, bool* committed, int* records)
{
    if (committed)
        *committed = false;
    ParsedRows parsed;
    ParseWriter writer(db, parsed, sink);
    parsed.writer = &writer;
    parse(parsed);
    // Rows that a parser gathered in a table of its own and added whole.
    for (const TableRows& t : parsed.tables)
        if (!t.isStreamed())
            for (qsizetype r = 0; r < t.rowCount(); ++r)
                writer.insert(t, t.cells(r));
    const int count = parsed.recordCount();
    if (records)
        *records = count;
    if (count == 0 && empty == EmptyParse::Discard)
        return false; // no row came: the store never began
    return writer.finish(committed);
}

// ------------------------------------------------------------ comma-line texts

QList<QStringView> crlfLines(QStringView text, QStringView* tail)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // Finds each LF (a one-character search is much faster than one for "\r\n") and ends
    // a line there when a CR is before it; the character before a line's first is its LF.
    for (qsizetype lf = text.indexOf(QLatin1Char('\n'), 1); lf >= 0; lf = text.indexOf(QLatin1Char('\n'), lf + 1)) {
        if (text.at(lf - 1) != QLatin1Char('\r'))
            continue;
        lines.append(text.mid(start, lf - 1 - start));
        start = lf + 1;
    }
    if (tail)
        *tail = text.mid(start, n - start);
    return lines;
}

QList<QStringView> lfLines(QStringView text, QStringView* tail)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    for (;;) {
        const qsizetype lf = text.indexOf(QLatin1Char('\n'), start);
        if (lf < 0)
            break;
        const qsizetype end = lf > start && text.at(lf - 1) == QLatin1Char('\r') ? lf - 1 : lf;
        lines.append(text.mid(start, end - start));
        start = lf + 1;
    }
    if (tail)
        *tail = text.mid(start);
    return lines;
}

CommaLine::CommaLine(QStringView line) : m_line(line)
{
    const QChar* d = line.data();
    for (qsizetype i = 0, n = line.size(); i < n; ++i)
        if (d[i] == QLatin1Char(','))
            m_commas.append(i);
}

QStringView CommaLine::fieldView(int n) const
{
    if (n < 1 || n > m_commas.size())
        return QStringView();
    const qsizetype start = n == 1 ? 0 : m_commas[n - 2] + 1;
    return m_line.mid(start, m_commas[n - 1] - start);
}

QString CommaLine::value(int n) const
{
    if (n < 1 || n > m_commas.size() + 1)
        return QString();
    const qsizetype start = n == 1 ? 0 : m_commas[n - 2] + 1;
    const qsizetype end = n > m_commas.size() ? m_line.size() : m_commas[n - 1];
    return m_line.mid(start, end - start).toString();
}

QStringView CommaLine::restAfterView(int n) const
{
    if (n <= 0)
        return m_line;
    if (n > m_commas.size())
        return QStringView();
    return m_line.mid(m_commas[n - 1] + 1);
}

QString trimRight(QStringView s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n).toString();
}

QString trimLeft(QStringView s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    return s.mid(i).toString();
}

int leadingInt(QStringView s)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && s.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < n && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-'))) {
        negative = s.at(i) == QLatin1Char('-');
        ++i;
    }
    long long v = 0;
    while (i < n && s.at(i) >= QLatin1Char('0') && s.at(i) <= QLatin1Char('9')) {
        if (v <= std::numeric_limits<int>::max())
            v = v * 10 + (s.at(i).unicode() - '0');
        ++i;
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(v);
}

double leadingDouble(QStringView s)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && s.at(i).isSpace())
        ++i;
    QByteArray num;
    auto digit = [&](qsizetype k) { return k < n && s.at(k) >= QLatin1Char('0') && s.at(k) <= QLatin1Char('9'); };
    if (i < n && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-')))
        num += char(s.at(i++).unicode());
    bool any = false;
    while (digit(i)) { num += char(s.at(i++).unicode()); any = true; }
    if (i < n && s.at(i) == QLatin1Char('.')) {
        num += '.';
        ++i;
        while (digit(i)) { num += char(s.at(i++).unicode()); any = true; }
    }
    if (!any)
        return 0.0;
    if (i < n && (s.at(i) == QLatin1Char('e') || s.at(i) == QLatin1Char('E'))) {
        qsizetype k = i + 1;
        QByteArray exp = "e";
        if (k < n && (s.at(k) == QLatin1Char('+') || s.at(k) == QLatin1Char('-')))
            exp += char(s.at(k++).unicode());
        if (digit(k)) {
            while (digit(k)) {
                if (exp.size() < 8) // an absurd exponent is enough as it is
                    exp += char(s.at(k).unicode());
                ++k;
            }
            num += exp;
        }
    }
    bool ok = false;
    const double v = num.toDouble(&ok);
    return ok ? v : (num.startsWith('-') ? -HUGE_VAL : HUGE_VAL);
}

} // namespace kestrel

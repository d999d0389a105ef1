#include "comm/RecordStore.h"
#include "base/Messages.h"
#include "db/BulkInsert.h"
#include "db/ProjectDatabase.h"

#include <algorithm>

#include <QHash>
#include <cmath>
#include <limits>

namespace kestrel {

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
        most = std::max(most, t.rows.size());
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

// Inserts the rows of one table through one prepared insert. A row that the database
// refuses is reported, *clean is cleared and the other rows are still written.
void insertRows(ProjectDatabase& db, const TableRows& t, IMessageSink& sink, bool* clean)
{
    if (t.rows.isEmpty())
        return;
    PreparedInsert insert(db, t.table, t.columns);
    for (const QVariantList& row : t.rows) {
        const qsizetype n = std::min(row.size(), t.columns.size());
        for (qsizetype i = 0; i < n; ++i)
            insert.bindValue(int(i), row.at(i));
        if (!insert.exec()) {
            sink.message(insert.error(), IMessageSink::Icon::Error);
            *clean = false;
        }
    }
}

} // namespace

bool storeParsedRows(ProjectDatabase& db, const ParsedRows& parsed, IMessageSink& sink, bool* committed)
{
    if (committed)
        *committed = false;
    QuietErrors quiet(db);
    auto fail = [&]() {
        sink.message(db.LastError(), IMessageSink::Icon::Error);
        return false;
    };
    Transaction tx(db);
    if (!tx.active())
        return fail();
    for (const QString& table : parsed.replaces)
        if (!db.ExecuteSql(QStringLiteral("delete from ") + table))
            return fail(); // rolled back: the old rows stay
    bool clean = true;
    for (const TableRows& t : parsed.tables)
        insertRows(db, t, sink, &clean);
    if (!parsed.rebuildCoorFrom.isEmpty()) {
        if (!db.ExecuteSql(QStringLiteral("Delete from CoorEdit"))
            || !db.ExecuteSql(QStringLiteral("Insert into CoorEdit(ID,SN,ECOOR,NCOOR,ZCOOR,CODE) select ID,SN,ECOOR,NCOOR,ZCOOR,CODE from ")
                              + parsed.rebuildCoorFrom + QStringLiteral(" where ECOOR<>'' AND NCOOR<>''"))
            || !db.ExecuteSql(QStringLiteral("Update CoorEdit set ATTR=?"), {parsed.rebuildCoorAttr}))
            return fail();
    }
    if (!tx.commit())
        return fail();
    if (committed)
        *committed = true;
    return clean;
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

QString CommaLine::field(int n) const
{
    if (n < 1 || n > m_commas.size())
        return QString();
    const qsizetype start = n == 1 ? 0 : m_commas[n - 2] + 1;
    return m_line.mid(start, m_commas[n - 1] - start).toString();
}

QString CommaLine::value(int n) const
{
    if (n < 1 || n > m_commas.size() + 1)
        return QString();
    const qsizetype start = n == 1 ? 0 : m_commas[n - 2] + 1;
    const qsizetype end = n > m_commas.size() ? m_line.size() : m_commas[n - 1];
    return m_line.mid(start, end - start).toString();
}

QString CommaLine::restAfter(int n) const
{
    if (n <= 0)
        return m_line.toString();
    if (n > m_commas.size())
        return QString();
    return m_line.mid(m_commas[n - 1] + 1).toString();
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

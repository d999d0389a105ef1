/*
 * Writes and reads comma-separated text. Cells holding a comma, quote or line break are quoted
 * with inner quotes doubled, and rows end in CR LF. appendCsvLine makes the same bytes as csvLine
 * encoded to UTF-8, but it copies ASCII cells byte for byte and sends only non-ASCII cells through
 * QString. parseCsv reverses this in one pass with a quoted/unquoted state.
 */
#include "base/Csv.h"

namespace kestrel {

QString csvCell(const QString& text)
{
    // The scan stops at the first special character; for example `say "hi"` becomes `"say
    // ""hi"""`.
    bool needs = false;
    for (QChar c : text) {
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            needs = true;
            break;
        }
    }
    if (!needs)
        return text;
    QString q = text;
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString csvLine(const QStringList& cells)
{
    QString line;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i) line += QLatin1Char(',');
        line += csvCell(cells.at(i));
    }
    line += QLatin1String("\r\n");
    return line;
}

void appendCsvLine(QByteArray& out, std::span<const QByteArrayView> utf8Cells)
{
    bool first = true;
    for (const QByteArrayView cell : utf8Cells) {
        if (!first)
            out += ',';
        first = false;
        bool ascii = true, needs = false;
        for (const char c : cell) {
            // One pass over the bytes gathers both flags.
            ascii = ascii && uchar(c) < 0x80;
            needs = needs || c == ',' || c == '"' || c == '\n' || c == '\r';
        }
        if (!ascii) {
            // Through the text and back, so that malformed bytes come out as decoding makes them.
            out += csvCell(QString::fromUtf8(cell)).toUtf8();
        } else if (!needs) {
            out += cell;
        } else {
            out += '"';
            for (const char c : cell) {
                if (c == '"')
                    out += '"';
                out += c;
            }
            out += '"';
        }
    }
    out += "\r\n";
}

QList<QStringList> parseCsv(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    // Marks that the current line has begun, even with empty cells, so that a last line such as
    // `,` or `""` without a line end still becomes a row.
    bool any = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Inside quotes, a doubled quote is one literal quote, and a single quote ends
                // quoting. Any text after it continues the same cell.
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) { cell += c; ++i; }
                else quoted = false;
            } else {
                cell += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) { quoted = true; any = true; }
        else if (c == QLatin1Char(',')) { row << cell; cell.clear(); any = true; }
        else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF counts as one line end, and a lone CR or LF also ends a line.
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ++i;
            row << cell; cell.clear();
            rows << row; row.clear();
            any = false;
        } else { cell += c; any = true; }
    }
    // For example, "a,b\n" gives the one row [a,b], and "a,b\nc" gives the rows [a,b] and [c].
    if (any || !cell.isEmpty() || !row.isEmpty()) { row << cell; rows << row; }
    return rows;
}

} // namespace kestrel

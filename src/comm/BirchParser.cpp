#include "comm/BirchParser.h"
#include "comm/AlderParser.h"

namespace kestrel {

namespace {

enum Col { SN, NCOOR, ECOOR, ZCOOR, CODE, PH, PA, HD, IH, HA, VA, SD, NOTES, COLS };

const QStringList& birchColumns()
{
    static const QStringList c{"ID", "ATTR", "SN", "NCOOR", "ECOOR", "ZCOOR", "CODE", "PH", "PA", "HD", "IH", "HA", "VA", "SD", "NOTES"};
    return c;
}

QString kindName(QChar type)
{
    switch (type.unicode()) {
    case 'A': return QStringLiteral("输入坐标");
    case 'B': return QStringLiteral("测量坐标");
    case 'L': return QStringLiteral("后视坐标");
    case 'C': return QStringLiteral("测站");
    case 'D': return QStringLiteral("角度");
    case 'K': return QStringLiteral("后视角度");
    case 'E': return QStringLiteral("距离");
    case 'F': return QStringLiteral("注释");
    default: return QString();
    }
}

// Everything after the comma that closes field n, without its commas and without
// trailing white space.
QString restOfLine(const CommaLine& line, int n)
{
    QString r = line.restAfter(n);
    r.remove(QLatin1Char(','));
    return trimRight(r);
}

// An angle field in units of 1/7200 degree, written in degrees; not a number is 0.
QString angleField(const QString& v)
{
    return QString::asprintf("%.4f", leadingDouble(v) / 7200.0);
}

// Fills one row per record; `fill` sets the columns of a record type and returns false
// for types it does not know. `fill` reads the values with CommaLine::value, so a value
// that ends its line keeps its text when the instrument wrote no comma after it.
template <typename Fill>
ParsedRows parseBirch(const QString& text, const QString& coorAttr, Fill fill)
{
    ParsedRows out;
    out.replaces = QStringList{"BirchMeas"};
    out.rebuildCoorFrom = QStringLiteral("BirchMeas");
    out.rebuildCoorAttr = coorAttr;
    TableRows t = makeTable(QStringLiteral("BirchMeas"), birchColumns());
    int id = 0;
    for (QStringView raw : crlfLines(text)) {
        const CommaLine line(raw);
        if (!line.hasComma())
            continue;
        const QString type = line.field(1);
        if (type.size() != 1)
            continue;
        const QString kind = kindName(type.at(0));
        if (kind.isEmpty())
            continue;
        QString c[COLS];
        fill(type.at(0).unicode(), line, c);
        c[SN] = trimRight(c[SN]);
        QVariantList row;
        row.reserve(COLS + 2);
        row << ++id << QStringLiteral("Vega/Lyra_") + kind;
        for (const QString& v : c)
            row << v;
        t.rows.append(std::move(row));
    }
    out.tables = {std::move(t)};
    return out;
}

} // namespace

ParsedRows ParseBirchMeas(const QString& text)
{
    return parseBirch(text, QStringLiteral("Birch/Cedar_COOR"), [](char16_t type, const CommaLine& l, QString* c) {
        switch (type) {
        case 'A':
            c[SN] = l.value(2), c[NCOOR] = l.value(3), c[ECOOR] = l.value(4), c[ZCOOR] = l.value(5);
            c[CODE] = restOfLine(l, 5);
            break;
        case 'B':
            c[SN] = l.value(2), c[CODE] = l.value(3), c[NCOOR] = l.value(4), c[ECOOR] = l.value(5), c[ZCOOR] = l.value(6);
            c[PH] = TrimLeadingZeros(restOfLine(l, 6));
            break;
        case 'L':
        case 'K':
            c[SN] = l.value(2), c[NCOOR] = l.value(3), c[ECOOR] = l.value(4), c[ZCOOR] = l.value(5);
            c[PA] = l.value(6), c[PH] = l.value(7);
            c[HD] = TrimLeadingZeros(restOfLine(l, 7));
            break;
        case 'C':
            c[SN] = l.value(2), c[CODE] = l.value(3), c[NCOOR] = l.value(4), c[ECOOR] = l.value(5), c[ZCOOR] = l.value(6);
            c[IH] = TrimLeadingZeros(restOfLine(l, 6));
            break;
        case 'D':
            c[SN] = l.value(2), c[CODE] = l.value(3), c[VA] = l.value(4), c[HA] = l.value(5);
            c[PH] = restOfLine(l, 5);
            break;
        case 'E':
            c[SN] = l.value(2), c[CODE] = l.value(3), c[VA] = l.value(4), c[HA] = l.value(5), c[PH] = l.value(6);
            c[SD] = TrimLeadingZeros(restOfLine(l, 6));
            break;
        case 'F':
            c[NOTES] = TrimLeadingZeros(l.restAfter(1)).remove(QLatin1Char(','));
            break;
        }
    });
}

ParsedRows ParseBirchFile(const QString& text)
{
    return parseBirch(text, QStringLiteral("Birch/Cedar/Elm_COOR"), [](char16_t type, const CommaLine& l, QString* c) {
        switch (type) {
        case 'A':
            c[SN] = l.value(2), c[NCOOR] = l.value(3), c[ECOOR] = l.value(4), c[ZCOOR] = l.value(5);
            c[CODE] = restOfLine(l, 5);
            break;
        case 'B':
            c[SN] = l.value(2), c[NCOOR] = l.value(3), c[ECOOR] = l.value(4), c[ZCOOR] = l.value(5);
            c[PH] = TrimLeadingZeros(l.value(6)), c[CODE] = l.value(7);
            break;
        case 'L':
        case 'K':
            c[SN] = l.value(2), c[NCOOR] = l.value(3), c[ECOOR] = l.value(4), c[ZCOOR] = l.value(5);
            c[PA] = angleField(l.value(6)), c[PH] = l.value(7), c[HD] = TrimLeadingZeros(l.value(8));
            break;
        case 'C':
            c[SN] = l.value(2), c[NCOOR] = l.value(3), c[ECOOR] = l.value(4), c[ZCOOR] = l.value(5);
            c[IH] = TrimLeadingZeros(l.value(6)), c[CODE] = l.value(7);
            break;
        case 'D':
            c[SN] = l.value(2), c[VA] = angleField(l.value(3)), c[HA] = angleField(l.value(4));
            c[PH] = TrimLeadingZeros(l.value(5)), c[CODE] = l.value(6);
            break;
        case 'E':
            c[SN] = l.value(2), c[HA] = angleField(l.value(3)), c[VA] = angleField(l.value(4));
            c[PH] = l.value(5), c[CODE] = l.value(6), c[SD] = TrimLeadingZeros(l.value(7));
            break;
        case 'F':
            c[NOTES] = TrimLeadingZeros(l.restAfter(1));
            break;
        }
    });
}

} // namespace kestrel

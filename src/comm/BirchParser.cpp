#include "comm/BirchParser.h"

#include <QHash>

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

// How a column of a record is read (a value reads up to the next comma or the end of the
// line, so a value that ends its line keeps its text when the instrument wrote no comma
// after it): field n as it is, without leading zeros, or as an
// angle; the rest of the line after field n (commas removed), with or without its
// leading zeros; a note after field n, with or without its commas.
enum Take { Field, Unpadded, Angle, Rest, UnpaddedRest, Note, NoteNoCommas };
struct Put {
    Col col;
    Take take;
    int field;
};
// The columns of each record type.
using Layouts = QHash<char16_t, QList<Put>>;

QString take(const CommaLine& l, Take t, int n)
{
    switch (t) {
    case Field: return l.value(n);
    case Unpadded: return TrimLeadingZeros(l.value(n));
    case Angle: return angleField(l.value(n));
    case Rest: return restOfLine(l, n);
    case UnpaddedRest: return TrimLeadingZeros(restOfLine(l, n));
    case Note: return TrimLeadingZeros(l.restAfter(n));
    case NoteNoCommas: return TrimLeadingZeros(l.restAfter(n)).remove(QLatin1Char(','));
    }
    return QString();
}

// The columns of each record type as a download sends them and as a file holds them:
// the file gives angles in 1/7200 degree and puts the code after the values.
Layouts makeLayouts(bool file)
{
    struct Record {
        char16_t type;
        QList<Put> download;
        QList<Put> file;
    };
    const QList<Put> point {{SN, Field, 2}, {NCOOR, Field, 3}, {ECOOR, Field, 4}, {ZCOOR, Field, 5}};
    const QList<Put> coded {{SN, Field, 2}, {CODE, Field, 3}, {NCOOR, Field, 4}, {ECOOR, Field, 5}, {ZCOOR, Field, 6}};
    const QList<Put> backsight = point + QList<Put> {{PA, Field, 6}, {PH, Field, 7}, {HD, UnpaddedRest, 7}};
    const QList<Put> fileBacksight = point + QList<Put> {{PA, Angle, 6}, {PH, Field, 7}, {HD, Unpadded, 8}};
    const Record records[] = {
        {'A', point + QList<Put> {{CODE, Rest, 5}}, point + QList<Put> {{CODE, Rest, 5}}},
        {'B', coded + QList<Put> {{PH, UnpaddedRest, 6}}, point + QList<Put> {{PH, Unpadded, 6}, {CODE, Field, 7}}},
        {'L', backsight, fileBacksight},
        {'K', backsight, fileBacksight},
        {'C', coded + QList<Put> {{IH, UnpaddedRest, 6}}, point + QList<Put> {{IH, Unpadded, 6}, {CODE, Field, 7}}},
        {'D', {{SN, Field, 2}, {CODE, Field, 3}, {VA, Field, 4}, {HA, Field, 5}, {PH, Rest, 5}},
         {{SN, Field, 2}, {VA, Angle, 3}, {HA, Angle, 4}, {PH, Unpadded, 5}, {CODE, Field, 6}}},
        {'E', {{SN, Field, 2}, {CODE, Field, 3}, {VA, Field, 4}, {HA, Field, 5}, {PH, Field, 6}, {SD, UnpaddedRest, 6}},
         {{SN, Field, 2}, {HA, Angle, 3}, {VA, Angle, 4}, {PH, Field, 5}, {CODE, Field, 6}, {SD, Unpadded, 7}}},
        {'F', {{NOTES, NoteNoCommas, 1}}, {{NOTES, Note, 1}}},
    };
    Layouts out;
    for (const Record& r : records)
        out.insert(r.type, file ? r.file : r.download);
    return out;
}

const Layouts& birchLayouts(bool file)
{
    static const Layouts downloads = makeLayouts(false);
    static const Layouts files = makeLayouts(true);
    return file ? files : downloads;
}

// Fills one row per record, its columns read as the record type's layout says.
void parseBirch(const QString& text, const QString& coorAttr, const Layouts& layouts, ParsedRows& out)
{
    out.replaces = QStringList{"BirchMeas"};
    out.rebuildCoorFrom = QStringLiteral("BirchMeas");
    out.rebuildCoorAttr = coorAttr;
    TableRows& t = out.table(QStringLiteral("BirchMeas"), birchColumns());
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
        for (const Put& put : layouts.value(type.at(0).unicode()))
            c[put.col] = take(line, put.take, put.field);
        c[SN] = trimRight(c[SN]);
        t.addInt(++id);
        t.addText(QStringLiteral("Vega/Lyra_") + kind);
        for (const QString& v : c)
            t.addText(v);
        t.endRow();
    }
}

} // namespace

void ParseBirchMeas(const QString& text, ParsedRows& out)
{
    parseBirch(text, QStringLiteral("Birch/Cedar_COOR"), birchLayouts(false), out);
}

void ParseBirchFile(const QString& text, ParsedRows& out)
{
    parseBirch(text, QStringLiteral("Birch/Cedar/Elm_COOR"), birchLayouts(true), out);
}

ParsedRows ParseBirchMeas(const QString& text) { return gatheredRows(ParseBirchMeas, text); }
ParsedRows ParseBirchFile(const QString& text) { return gatheredRows(ParseBirchFile, text); }

} // namespace kestrel

/*
 * Turns comma-separated record text into rows of named tables held in a ParsedRows. Each
 * ParseAlder* filler sets the tables the result replaces, creates each table with a fixed column
 * list, and appends one row per record line with TableRows add* calls closed by endRow.
 * ParseAlderMeas also puts numeric codes' names in place and derives a coordinate row for each
 * record type that carries a point. Number texts in a final field go through the leading-zero
 * trimming. The one-argument overloads return a filled ParsedRows through gatheredRows.
 */
#include "comm/AlderParser.h"

namespace kestrel {

namespace {

const QStringList& coorColumns()
{
    // Every coordinate row below adds its cells in this order: ID, attribute, SN, N, E, Z, CODE.
    static const QStringList c{"ID", "ATTR", "SN", "NCOOR", "ECOOR", "ZCOOR", "CODE"};
    return c;
}

const QStringList& alderMeasColumns()
{
    // ID, ATTR and MARK followed by DATA1 to DATA23, 26 columns built once; each measurement row
    // adds exactly that many cells.
    static const QStringList c = [] {
        QStringList l{"ID", "ATTR", "MARK"};
        for (int i = 1; i <= 23; ++i)
            l << QStringLiteral("DATA%1").arg(i);
        return l;
    }();
    return c;
}

// The record lines of an Alder text: CR LF lines, trimmed, holding at least one comma.
// `rows` is given room for a row a line, and for texts twice the text's length: the
// names put in for numbers make them longer, and room never written takes no memory.
template <typename Fn>
void forEachRecordLine(const QString& text, TableRows& rows, Fn fn)
{
    const QList<QStringView> lines = crlfLines(text);
    rows.reserve(lines.size(), 2 * text.size());
    for (QStringView raw : lines) {
        // Lines without any comma after trimming are skipped and make no row.
        const CommaLine line(raw.trimmed());
        if (line.hasComma())
            fn(line);
    }
}

// "0" is an angle, "1" a distance; other values stay.
QStringView angleDistanceFlag(QStringView v)
{
    // The comparison is exact, so " 0" or "00" stays as it is.
    if (v == u"0")
        return u"角度";
    if (v == u"1")
        return u"距离";
    return v;
}

// TrimLeadingZeros as a part of the text itself; false when it needs a "0" that the
// text does not hold (a text that starts with its point).
bool trimmedInPlace(QStringView text, QStringView* out)
{
    // Examples: "007.5" gives "7.5", "00.5" and "0.5" give "0.5", ".5" returns false. Text without
    // a point makes indexOf return −1, so nothing is trimmed and "007" stays whole.
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    qsizetype i = 0;
    while (i < point && text.at(i) == QLatin1Char('0'))
        ++i;
    if (point > 0 && i == point)
        --i; // zeros up to the point leave one
    *out = text.mid(i);
    return point != 0;
}

// The names below are literals: views of them stay valid.
QStringView programName(QStringView field)
{
    // Codes 0 and 1 share a name; any code not listed, 5 to 13 included, gives a null view.
    switch (leadingInt(field)) {
    case 0:
    case 1: return u"测量";
    case 2: return u"放样";
    case 3: return u"自由设站";
    case 4: return u"COGO";
    case 14: return u"对边测量";
    case 15: return u"面积&体积测量";
    case 16: return u"悬高测量";
    case 17: return u"参考线";
    case 18: return u"建筑轴线";
    case 19: return u"导线测量";
    case 20: return u"道路放样";
    case 21: return u"高程传递";
    case 22: return u"隐藏点";
    default: return QStringView();
    }
}

QStringView recordTypeName(QStringView type, QStringView data1)
{
    // Only a one-character type has a name. Types P, S and T also switch on the number leading
    // data1, while Q compares data1 exactly.
    if (type.size() != 1)
        return QStringView();
    switch (type.at(0).unicode()) {
    case 'A': return u"测站";
    case 'B': return u"定向点";
    case 'C': return u"定向测量";
    case 'D': return u"定向结果";
    case 'E': return u"定向改正";
    case 'F':
    case 'G': return u"角度距离测量";
    case 'H': return u"参考目标点";
    case 'I': return u"偏置测量输入";
    case 'J': return u"放样结果";
    case 'K': return u"自由设站";
    case 'L': return u"高程传递";
    case 'M': return u"对边测量的结果";
    case 'N': return u"面积&体积测量的结果";
    case 'R': return u"悬高测量的结果";
    case 'U': return u"编码";
    case 'P':
        switch (leadingInt(data1)) {
        case 1: return u"COGO正算的输入值";
        case 2: return u"COGO-角角的输入值";
        case 3: return u"COGO-角边的输入值";
        case 4: return u"COGO-边边的输入值";
        case 5: return u"COGO-四点交会的输入值";
        case 6: return u"COGO-垂足的输入值";
        case 7: return u"COGO-侧点的输入值";
        case 8: return u"COGO-外延的输入值";
        default: return QStringView();
        }
    case 'Q':
        if (data1 == u"0")
            return u"COGO反算的结果";
        if (data1 == u"6")
            return u"垂足结果";
        if (data1 == u"9")
            return u"COGO的放样结果";
        // A one-character data1 among 1, 2, 3, 5, 7 and 8 names a generic result.
        if (data1.size() == 1 && QStringView(u"123578").contains(data1.at(0)))
            return u"COGO的结果";
        return QStringView();
    case 'S':
        switch (leadingInt(data1)) {
        case 0: return u"参考线的线平移";
        case 1: return u"参考线的线偏移";
        case 2: return u"参考线放样结果";
        default: return QStringView();
        }
    case 'T':
        switch (leadingInt(data1)) {
        case 3: return u"参考弧的结果";
        case 4: return u"参考弧-放样点";
        case 5: return u"参考弧-放样弧";
        case 6: return u"参考弧-放样弦";
        case 7: return u"参考弧-放样角度";
        default: return QStringView();
        }
    default: return QStringView();
    }
}

} // namespace

QString TrimLeadingZeros(const QString& text)
{
    QStringView v;
    // Only text starting with its point gets a "0" put in front; ".5" becomes "0.5".
    if (!trimmedInPlace(text, &v))
        return QLatin1Char('0') + text;
    // The original string is returned when nothing was trimmed, so no new string is built; empty
    // text stays empty.
    return v.size() == text.size() ? text : v.toString();
}

// The same rule as TrimLeadingZeros, but the cell is written straight into `rows`.
void AddTrimmedNumber(TableRows& rows, QStringView text)
{
    QStringView v;
    if (trimmedInPlace(text, &v))
        rows.addText(v);
    else
        rows.addText(QString(QLatin1Char('0')).append(text));
}

QString ProgramName(const QString& field) { return programName(field).toString(); }

QString RecordTypeName(const QString& type, const QString& data1) { return recordTypeName(type, data1).toString(); }

void ParseAlderMeas(const QString& text, ParsedRows& out)
{
    out.replaces = QStringList{"AlderMeas", "CoorEdit"};
    TableRows& meas = out.table(QStringLiteral("AlderMeas"), alderMeasColumns());
    TableRows& coor = out.table(QStringLiteral("CoorEdit"), coorColumns());
    // The attribute cells are made once and then added to every row with addCell.
    const TableRows::Cell attr = meas.sharedText(u"Lyra_Meas");
    const TableRows::Cell coorAttr = coor.sharedText(u"Lyra_Coor");
    int id = 0;
    int coorId = 0;
    forEachRecordLine(text, meas, [&](const CommaLine& line) {
        // Field 0 is not used and field 1 is the record type. Fields 2 to 24 become d[1] to d[23],
        // so each index matches its DATAn column, and d[0] is never filled.
        const QStringView type = line.fieldView(1).trimmed();
        QStringView d[24]; // d[1] .. d[23]
        for (int i = 1; i <= 23; ++i)
            d[i] = line.fieldView(i + 1);
        const QStringView mark = recordTypeName(type, d[1]);

        // Substitutions of the record type, and which fields make its point.
        int sn = 0, n = 0, e = 0, z = 0, code = 0; // indexes into d; 0: no point
        const QChar t = type.size() == 1 ? type.at(0) : QChar();
        switch (t.unicode()) {
        case 'A':
            // A replaced field takes the name for its code. programName gives an empty view for an
            // unknown code, so that field is written empty (type A with DATA6 "5" gets an empty
            // DATA6), while angleDistanceFlag keeps values it does not know.
            d[6] = programName(d[6]);
            sn = 1, n = 2, e = 3, z = 4;
            break;
        case 'B':
            d[7] = programName(d[7]);
            d[6] = angleDistanceFlag(d[6]);
            sn = 1, n = 3, e = 4, z = 5;
            break;
        case 'C':
            d[12] = programName(d[12]);
            d[11] = angleDistanceFlag(d[11]);
            sn = 1, n = 8, e = 9, z = 10;
            break;
        case 'D':
            d[9] = programName(d[9]);
            d[8] = angleDistanceFlag(d[8]);
            break;
        case 'E':
        case 'I':
            d[5] = programName(d[5]);
            break;
        case 'F':
        case 'G':
            d[12] = programName(d[12]);
            d[11] = angleDistanceFlag(d[11]);
            sn = 1, n = 8, e = 9, z = 10, code = 19;
            break;
        case 'H':
            d[6] = programName(d[6]);
            sn = 1, n = 3, e = 4, z = 5;
            break;
        // Type K only relabels DATA5 for 0 and 1 and makes no coordinate row.
        case 'K':
            if (d[5] == u"0")
                d[5] = u"测站结果";
            else if (d[5] == u"1")
                d[5] = u"测站改正";
            break;
        case 'U':
            d[12] = programName(d[12]);
            break;
        default:
            break;
        }

        if (sn) {
            // Coordinate IDs have their own counter, apart from the measurement IDs. CODE is
            // filled only for F and G (from DATA19) and is empty for the other types.
            coor.addInt(++coorId);
            coor.addCell(coorAttr);
            for (int i : {sn, n, e, z})
                coor.addText(d[i]);
            coor.addText(code ? d[code] : QStringView());
            coor.endRow();
        }
        // Every record line gets a measurement row, even one whose type has no name (empty MARK)
        // or no point.
        meas.addInt(++id);
        meas.addCell(attr);
        meas.addText(mark);
        for (int i = 1; i <= 23; ++i)
            meas.addText(d[i]);
        meas.endRow();
    });
}

void ParseAlderCoor(const QString& text, ParsedRows& out)
{
    out.replaces = QStringList{"CoorEdit"};
    TableRows& coor = out.table(QStringLiteral("CoorEdit"), coorColumns());
    int id = 0;
    forEachRecordLine(text, coor, [&](const CommaLine& line) {
        // Only records whose trimmed type field is exactly "C" are kept. Fields 2 to 5 fill SN to
        // ZCOOR, and field 6 is the CODE, with leading zeros trimmed.
        if (line.fieldView(1).trimmed() != u"C")
            return;
        coor.addInt(++id);
        coor.addText(u"Lyra_COOR");
        for (int i = 2; i <= 5; ++i)
            coor.addText(line.fieldView(i));
        AddTrimmedNumber(coor, line.fieldView(6));
        coor.endRow();
    });
}

void ParseAlderRoadStake(const QString& text, ParsedRows& out)
{
    out.replaces = QStringList{"AlderRoadStake", "CoorEdit"};
    TableRows& stake = out.table(QStringLiteral("AlderRoadStake"),
                                    QStringList{"ID", "ATTR", "DIST", "LABGRAP", "LABX", "LABY", "LABZ", "MEMO"});
    TableRows& coor = out.table(QStringLiteral("CoorEdit"), coorColumns());
    int id = 0;
    forEachRecordLine(text, stake, [&](const CommaLine& line) {
        // Each line makes a stake row and a coordinate row with the same ID. Fields 4 to 6 go into
        // both tables, as LABX to LABZ and as N, E, Z, while SN and CODE stay empty.
        ++id;
        stake.addInt(id);
        stake.addText(u"Lyra_RoadStake");
        for (int i = 2; i <= 6; ++i)
            stake.addText(line.fieldView(i));
        AddTrimmedNumber(stake, line.fieldView(7));
        stake.endRow();
        coor.addInt(id);
        coor.addText(u"Lyra_Coor");
        coor.addText(u"");
        for (int i = 4; i <= 6; ++i) // x, y, z
            coor.addText(line.fieldView(i));
        coor.addText(u"");
        coor.endRow();
    });
}

void ParseAlderBreakerSur(const QString& text, ParsedRows& out)
{
    out.replaces = QStringList{"AlderBreakerSur"};
    TableRows& t = out.table(QStringLiteral("AlderBreakerSur"), QStringList{"ID", "ATTR", "DIST", "WIDTH", "HIGH"});
    int id = 0;
    forEachRecordLine(text, t, [&](const CommaLine& line) {
        // Fields 2 and 3 give DIST and WIDTH, and field 4 gives HIGH with leading zeros trimmed.
        t.addInt(++id);
        t.addText(u"Lyra_BreakerSurface");
        t.addText(line.fieldView(2));
        t.addText(line.fieldView(3));
        AddTrimmedNumber(t, line.fieldView(4));
        t.endRow();
    });
}

void ParseAlderSurLine(const QString& text, ParsedRows& out)
{
    out.replaces = QStringList{"AlderSurLine"};
    TableRows& t = out.table(QStringLiteral("AlderSurLine"),
                                QStringList{"ID", "ATTR", "LINETYPE", "STARTDIST", "CIRCUS", "NCOOR", "ECOOR"});
    int id = 0;
    forEachRecordLine(text, t, [&](const CommaLine& line) {
        // Unlike the other fillers, this one starts at field 1, so fields 1 to 4 fill LINETYPE to
        // NCOOR and field 5 fills ECOOR.
        t.addInt(++id);
        t.addText(u"Lyra_SurfaceLine");
        for (int i = 1; i <= 4; ++i)
            t.addText(line.fieldView(i));
        AddTrimmedNumber(t, line.fieldView(5));
        t.endRow();
    });
}

// Each overload hands its filler to gatheredRows and returns the ParsedRows that comes back.
ParsedRows ParseAlderMeas(const QString& text) { return gatheredRows(ParseAlderMeas, text); }
ParsedRows ParseAlderCoor(const QString& text) { return gatheredRows(ParseAlderCoor, text); }
ParsedRows ParseAlderRoadStake(const QString& text) { return gatheredRows(ParseAlderRoadStake, text); }
ParsedRows ParseAlderBreakerSur(const QString& text) { return gatheredRows(ParseAlderBreakerSur, text); }
ParsedRows ParseAlderSurLine(const QString& text) { return gatheredRows(ParseAlderSurLine, text); }

} // namespace kestrel

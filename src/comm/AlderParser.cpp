#include "comm/AlderParser.h"

namespace kestrel {

namespace {

const QStringList& coorColumns()
{
    static const QStringList c{"ID", "ATTR", "SN", "NCOOR", "ECOOR", "ZCOOR", "CODE"};
    return c;
}

const QStringList& alderMeasColumns()
{
    static const QStringList c = [] {
        QStringList l{"ID", "ATTR", "MARK"};
        for (int i = 1; i <= 23; ++i)
            l << QStringLiteral("DATA%1").arg(i);
        return l;
    }();
    return c;
}

// The record lines of an Alder text: CR LF lines, trimmed, holding at least one comma.
template <typename Fn>
void forEachRecordLine(const QString& text, Fn fn)
{
    for (QStringView raw : crlfLines(text)) {
        const CommaLine line(raw.trimmed());
        if (line.hasComma())
            fn(line);
    }
}

// "0" is an angle, "1" a distance; other values stay.
QString angleDistanceFlag(const QString& v)
{
    if (v == QLatin1String("0"))
        return QStringLiteral("角度");
    if (v == QLatin1String("1"))
        return QStringLiteral("距离");
    return v;
}

} // namespace

QString TrimLeadingZeros(const QString& text)
{
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        return text;
    qsizetype i = 0;
    while (i < point && text.at(i) == QLatin1Char('0'))
        ++i;
    if (i == point)
        return QLatin1Char('0') + text.mid(point);
    return text.mid(i);
}

QString ProgramName(const QString& field)
{
    switch (leadingInt(field)) {
    case 0:
    case 1: return QStringLiteral("测量");
    case 2: return QStringLiteral("放样");
    case 3: return QStringLiteral("自由设站");
    case 4: return QStringLiteral("COGO");
    case 14: return QStringLiteral("对边测量");
    case 15: return QStringLiteral("面积&体积测量");
    case 16: return QStringLiteral("悬高测量");
    case 17: return QStringLiteral("参考线");
    case 18: return QStringLiteral("建筑轴线");
    case 19: return QStringLiteral("导线测量");
    case 20: return QStringLiteral("道路放样");
    case 21: return QStringLiteral("高程传递");
    case 22: return QStringLiteral("隐藏点");
    default: return QString();
    }
}

QString RecordTypeName(const QString& type, const QString& data1)
{
    if (type.size() != 1)
        return QString();
    switch (type.at(0).unicode()) {
    case 'A': return QStringLiteral("测站");
    case 'B': return QStringLiteral("定向点");
    case 'C': return QStringLiteral("定向测量");
    case 'D': return QStringLiteral("定向结果");
    case 'E': return QStringLiteral("定向改正");
    case 'F':
    case 'G': return QStringLiteral("角度距离测量");
    case 'H': return QStringLiteral("参考目标点");
    case 'I': return QStringLiteral("偏置测量输入");
    case 'J': return QStringLiteral("放样结果");
    case 'K': return QStringLiteral("自由设站");
    case 'L': return QStringLiteral("高程传递");
    case 'M': return QStringLiteral("对边测量的结果");
    case 'N': return QStringLiteral("面积&体积测量的结果");
    case 'R': return QStringLiteral("悬高测量的结果");
    case 'U': return QStringLiteral("编码");
    case 'P':
        switch (leadingInt(data1)) {
        case 1: return QStringLiteral("COGO正算的输入值");
        case 2: return QStringLiteral("COGO-角角的输入值");
        case 3: return QStringLiteral("COGO-角边的输入值");
        case 4: return QStringLiteral("COGO-边边的输入值");
        case 5: return QStringLiteral("COGO-四点交会的输入值");
        case 6: return QStringLiteral("COGO-垂足的输入值");
        case 7: return QStringLiteral("COGO-侧点的输入值");
        case 8: return QStringLiteral("COGO-外延的输入值");
        default: return QString();
        }
    case 'Q':
        if (data1 == QLatin1String("0"))
            return QStringLiteral("COGO反算的结果");
        if (data1 == QLatin1String("6"))
            return QStringLiteral("垂足结果");
        if (data1 == QLatin1String("9"))
            return QStringLiteral("COGO的放样结果");
        if (data1.size() == 1 && QStringLiteral("123578").contains(data1.at(0)))
            return QStringLiteral("COGO的结果");
        return QString();
    case 'S':
        switch (leadingInt(data1)) {
        case 0: return QStringLiteral("参考线的线平移");
        case 1: return QStringLiteral("参考线的线偏移");
        case 2: return QStringLiteral("参考线放样结果");
        default: return QString();
        }
    case 'T':
        switch (leadingInt(data1)) {
        case 3: return QStringLiteral("参考弧的结果");
        case 4: return QStringLiteral("参考弧-放样点");
        case 5: return QStringLiteral("参考弧-放样弧");
        case 6: return QStringLiteral("参考弧-放样弦");
        case 7: return QStringLiteral("参考弧-放样角度");
        default: return QString();
        }
    default: return QString();
    }
}

ParsedRows ParseAlderMeas(const QString& text)
{
    ParsedRows out;
    out.replaces = QStringList{"AlderMeas", "CoorEdit"};
    TableRows meas = makeTable(QStringLiteral("AlderMeas"), alderMeasColumns());
    TableRows coor = makeTable(QStringLiteral("CoorEdit"), coorColumns());
    const QString attr = QStringLiteral("Lyra_Meas");
    const QString coorAttr = QStringLiteral("Lyra_Coor");
    int id = 0;
    int coorId = 0;
    forEachRecordLine(text, [&](const CommaLine& line) {
        const QString type = line.field(1).trimmed();
        QString d[24]; // d[1] .. d[23]
        for (int i = 1; i <= 23; ++i)
            d[i] = line.field(i + 1);
        const QString mark = RecordTypeName(type, d[1]);

        // Substitutions of the record type, and which fields make its point.
        int sn = 0, n = 0, e = 0, z = 0, code = 0; // indexes into d; 0: no point
        const QChar t = type.size() == 1 ? type.at(0) : QChar();
        switch (t.unicode()) {
        case 'A':
            d[6] = ProgramName(d[6]);
            sn = 1, n = 2, e = 3, z = 4;
            break;
        case 'B':
            d[7] = ProgramName(d[7]);
            d[6] = angleDistanceFlag(d[6]);
            sn = 1, n = 3, e = 4, z = 5;
            break;
        case 'C':
            d[12] = ProgramName(d[12]);
            d[11] = angleDistanceFlag(d[11]);
            sn = 1, n = 8, e = 9, z = 10;
            break;
        case 'D':
            d[9] = ProgramName(d[9]);
            d[8] = angleDistanceFlag(d[8]);
            break;
        case 'E':
        case 'I':
            d[5] = ProgramName(d[5]);
            break;
        case 'F':
        case 'G':
            d[12] = ProgramName(d[12]);
            d[11] = angleDistanceFlag(d[11]);
            sn = 1, n = 8, e = 9, z = 10, code = 19;
            break;
        case 'H':
            d[6] = ProgramName(d[6]);
            sn = 1, n = 3, e = 4, z = 5;
            break;
        case 'K':
            if (d[5] == QLatin1String("0"))
                d[5] = QStringLiteral("测站结果");
            else if (d[5] == QLatin1String("1"))
                d[5] = QStringLiteral("测站改正");
            break;
        case 'U':
            d[12] = ProgramName(d[12]);
            break;
        default:
            break;
        }

        if (sn)
            coor.rows.append(QVariantList{++coorId, coorAttr, d[sn], d[n], d[e], d[z], code ? d[code] : QString()});
        QVariantList row;
        row.reserve(26);
        row << ++id << attr << mark;
        for (int i = 1; i <= 23; ++i)
            row << std::move(d[i]);
        meas.rows.append(std::move(row));
    });
    out.tables = {std::move(meas), std::move(coor)};
    return out;
}

ParsedRows ParseAlderCoor(const QString& text)
{
    ParsedRows out;
    out.replaces = QStringList{"CoorEdit"};
    TableRows coor = makeTable(QStringLiteral("CoorEdit"), coorColumns());
    const QString attr = QStringLiteral("Lyra_COOR");
    int id = 0;
    forEachRecordLine(text, [&](const CommaLine& line) {
        if (line.field(1).trimmed() != QLatin1String("C"))
            return;
        coor.rows.append(QVariantList{++id, attr, line.field(2), line.field(3), line.field(4), line.field(5),
                                      TrimLeadingZeros(line.field(6))});
    });
    out.tables = {std::move(coor)};
    return out;
}

ParsedRows ParseAlderRoadStake(const QString& text)
{
    ParsedRows out;
    out.replaces = QStringList{"AlderRoadStake", "CoorEdit"};
    TableRows stake = makeTable(QStringLiteral("AlderRoadStake"),
                                    QStringList{"ID", "ATTR", "DIST", "LABGRAP", "LABX", "LABY", "LABZ", "MEMO"});
    TableRows coor = makeTable(QStringLiteral("CoorEdit"), coorColumns());
    const QString attr = QStringLiteral("Lyra_RoadStake");
    const QString coorAttr = QStringLiteral("Lyra_Coor");
    int id = 0;
    forEachRecordLine(text, [&](const CommaLine& line) {
        ++id;
        const QString x = line.field(4), y = line.field(5), z = line.field(6);
        stake.rows.append(QVariantList{id, attr, line.field(2), line.field(3), x, y, z, TrimLeadingZeros(line.field(7))});
        coor.rows.append(QVariantList{id, coorAttr, QString(), x, y, z, QString()});
    });
    out.tables = {std::move(stake), std::move(coor)};
    return out;
}

ParsedRows ParseAlderBreakerSur(const QString& text)
{
    ParsedRows out;
    out.replaces = QStringList{"AlderBreakerSur"};
    TableRows t = makeTable(QStringLiteral("AlderBreakerSur"), QStringList{"ID", "ATTR", "DIST", "WIDTH", "HIGH"});
    const QString attr = QStringLiteral("Lyra_BreakerSurface");
    int id = 0;
    forEachRecordLine(text, [&](const CommaLine& line) {
        t.rows.append(QVariantList{++id, attr, line.field(2), line.field(3), TrimLeadingZeros(line.field(4))});
    });
    out.tables = {std::move(t)};
    return out;
}

ParsedRows ParseAlderSurLine(const QString& text)
{
    ParsedRows out;
    out.replaces = QStringList{"AlderSurLine"};
    TableRows t = makeTable(QStringLiteral("AlderSurLine"),
                                QStringList{"ID", "ATTR", "LINETYPE", "STARTDIST", "CIRCUS", "NCOOR", "ECOOR"});
    const QString attr = QStringLiteral("Lyra_SurfaceLine");
    int id = 0;
    forEachRecordLine(text, [&](const CommaLine& line) {
        t.rows.append(QVariantList{++id, attr, line.field(1), line.field(2), line.field(3), line.field(4),
                                   TrimLeadingZeros(line.field(5))});
    });
    out.tables = {std::move(t)};
    return out;
}

} // namespace kestrel

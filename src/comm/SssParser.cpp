#include "comm/SssParser.h"
#include "base/TextCodec.h"
#include "comm/AlderParser.h"
#include "comm/ByteLine.h"
#include "comm/VegaRows.h"

#include <cmath>

namespace kestrel {

using namespace vega;

namespace {

// The keyword of an SSS line: its first 8 characters without trailing blanks.
QString sssKeyword(QStringView line) { return trimRight(line.left(8)); }

// The last value of an HV, SD or HD line: the rest of the line without the line end,
// blanks and commas that may close it; its digits stay.
QString lastValue(const CommaLine& l, int n)
{
    QString r = l.restAfter(n);
    auto closing = [](QChar ch) { return ch.isSpace() || ch == QLatin1Char(','); };
    while (!r.isEmpty() && closing(r.back()))
        r.chop(1);
    return r;
}

// The distance and angle units of an SSS job from the text that holds them ("M,d"):
// the distance unit before the comma, the angle unit after it.
void sssUnits(QStringView values, QString* du, QString* au)
{
    const qsizetype comma = values.indexOf(QLatin1Char(','));
    *du = trimLeft(comma < 0 ? values : values.left(comma));
    *au = comma < 0 ? QString() : trimRight(values.mid(comma + 1));
}

bool isSssRecord(const QString& keyword)
{
    return keyword == QLatin1String("STN") || keyword == QLatin1String("BS") || keyword == QLatin1String("SS");
}

// An SSS angle in unit "d" (DDD.MMSS) as degree-minute-second text.
QString sssDms(const QString& v)
{
    const qsizetype point = v.indexOf(QLatin1Char('.'));
    const QString deg = point < 0 ? v : v.left(point);
    const QString frac = point < 0 ? QString() : v.mid(point + 1);
    return deg + QStringLiteral("°") + frac.left(2) + QStringLiteral("′") + frac.mid(2, 2) + QStringLiteral("″");
}

// A vertical angle in degrees, from the text in the job's angle unit.
double sssDegrees(const QString& v, const QString& unit)
{
    if (unit == QLatin1String("d")) {
        const qsizetype point = v.indexOf(QLatin1Char('.'));
        const QString whole = point < 0 ? v : v.left(point);
        const QString frac = point < 0 ? QString() : v.mid(point + 1);
        const double deg = std::fabs(double(leadingInt(whole)));
        const double minutes = leadingInt(frac.left(2)), seconds = leadingInt(frac.mid(2, 2));
        const double value = deg + minutes / 60.0 + seconds / 3600.0;
        return whole.trimmed().startsWith(QLatin1Char('-')) ? -value : value;
    }
    const double x = leadingDouble(v);
    if (unit == QLatin1String("g"))
        return x * 0.9; // 400 gon to the circle
    if (unit == QLatin1String("m"))
        return x * 0.05625; // 6400 mil to the circle
    return x;
}

} // namespace

void ParseSssCoor(const QString& text, ParsedRows& out)
{
    out.replaces = QStringList{"CoorEdit"};
    TableRows& coor = out.table(QStringLiteral("CoorEdit"), coorColumns());
    const QString attr = QStringLiteral("Vega_SSS_COOR");
    int id = 0;
    for (QStringView raw : lfLines(text)) {
        const CommaLine line(raw.trimmed());
        if (!line.hasComma())
            continue;
        // East comes before north in this layout; a height that ends the line is a value.
        coor.addInt(++id);
        coor.addText(attr);
        coor.addText(line.value(1));
        for (int v : {3, 2, 4})
            AddTrimmedNumber(coor, line.value(v));
        coor.addText(line.restAfterView(4));
        coor.endRow();
    }
}

void ParseSssMeas(const QString& text, ParsedRows& out)
{
    TableRows& meas = measTable(out);
    // Job files of field software end their lines with LF alone; instruments with CR LF.
    QStringView tail;
    const QList<QStringView> lines = lfLines(text, &tail);
    if (lines.size() < 2)
        return;

    // The units: from the header line whose keyword is "UNITS" when the lines before the
    // first record have one (job files carry JOB, INST, UNITS, ... lines); otherwise from
    // the second line, from its 7th character on.
    QString du, au;
    sssUnits(lines.at(1).mid(qMin<qsizetype>(6, lines.at(1).size())), &du, &au);
    for (qsizetype h = 0; h < lines.size() && !isSssRecord(sssKeyword(lines.at(h))); ++h) {
        const QStringView header = lines.at(h).trimmed();
        if (header.startsWith(QLatin1String("UNITS")) && (header.size() == 5 || header.at(5).isSpace())) {
            sssUnits(header.mid(5), &du, &au);
            break;
        }
    }
    const bool dms = au == QLatin1String("d");
    auto angle = [&](const QString& v) { return dms ? sssDms(TrimLeadingZeros(v)) : TrimLeadingZeros(v); };

    int id = 0;
    qsizetype i = 2;
    while (i < lines.size()) {
        const QStringView line = lines.at(i);
        const QString keyword = sssKeyword(line);
        const bool stn = keyword == QLatin1String("STN"), bs = keyword == QLatin1String("BS"),
                   ss = keyword == QLatin1String("SS");
        if (!isSssRecord(keyword)) {
            ++i;
            continue;
        }
        // The line after a record line is its companion, even the final piece without a line end.
        const QStringView companion = i + 1 < lines.size() ? lines.at(i + 1) : tail;
        i += 2;

        QString c[COLS];
        c[DU] = du;
        c[AU] = au;
        // Values are separated by commas: one that ends its line is a value too.
        const CommaLine own(line.mid(qMin<qsizetype>(8, line.size())));
        c[SN] = own.value(1);
        if (stn) {
            c[IH] = TrimLeadingZeros(own.value(2));
            c[CODE] = own.restAfter(2);
        } else {
            c[PH] = TrimLeadingZeros(own.value(2));
            if (ss)
                c[CODE] = own.restAfter(2);
        }

        const QString ck = sssKeyword(companion);
        const CommaLine comp(companion.mid(qMin<qsizetype>(8, companion.size())));
        QString observed; // "角度", "斜距", "平距", "坐标" or "" when the companion is of another kind
        if (ck == QLatin1String("XYZ")) {
            c[NCOOR] = TrimLeadingZeros(comp.value(1));
            c[ECOOR] = TrimLeadingZeros(comp.value(2));
            c[ZCOOR] = TrimLeadingZeros(comp.value(3));
            observed = QStringLiteral("坐标");
        } else if (!stn && (ck == QLatin1String("HV") || ck == QLatin1String("SD") || ck == QLatin1String("HD"))) {
            const QString ha = comp.value(1);
            const QString va = ck == QLatin1String("HV") ? lastValue(comp, 1) : comp.value(2);
            c[HA] = angle(ha);
            c[VA] = angle(va);
            if (ck == QLatin1String("HV")) {
                observed = QStringLiteral("角度");
            } else if (ck == QLatin1String("SD")) {
                c[SD] = TrimLeadingZeros(lastValue(comp, 2));
                observed = QStringLiteral("斜距");
            } else {
                c[HD] = TrimLeadingZeros(lastValue(comp, 2));
                const double t = std::tan(sssDegrees(TrimLeadingZeros(va), au) * M_PI / 180.0);
                c[HS] = t == 0.0 ? QStringLiteral("99999999999999") : QString::asprintf("%.3f", leadingDouble(c[HD]) / t);
                observed = QStringLiteral("平距");
            }
        }
        QString kind;
        if (stn)
            kind = QStringLiteral("测站");
        else if (bs)
            kind = observed.isEmpty() ? QString() : QStringLiteral("后视") + observed;
        else
            kind = observed.isEmpty() ? QStringLiteral("前视") : QStringLiteral("前视/侧视") + observed;
        if (c[SN].isEmpty())
            continue;
        addDogwoodRow(meas, ++id, QStringLiteral("Vega_SSS_Meas_") + kind, c);
    }
}

ParsedRows ParseSssMeas(const QString& text) { return gatheredRows(ParseSssMeas, text); }
ParsedRows ParseSssCoor(const QString& text) { return gatheredRows(ParseSssCoor, text); }

} // namespace kestrel

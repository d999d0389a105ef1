#include "comm/GtsParser.h"
#include "base/TextCodec.h"
#include "comm/AlderParser.h"
#include "comm/ByteLine.h"
#include "comm/VegaRows.h"

#include <QStringBuilder>
#include <QVarLengthArray>
#include <cmath>

namespace kestrel {

using namespace vega;

namespace {

constexpr qsizetype kBlock = 136;   // bytes of one transfer block
constexpr qsizetype kPayload = 128; // bytes of records it carries, after its first byte
constexpr qsizetype kCheck = 4;     // bytes of the check before a block's ETX

using Bytes = QByteArrayView;

// The part of `b` from `pos`, at most `n` bytes (all when n < 0); past the end it is
// shortened or empty.
Bytes sub(Bytes b, qsizetype pos, qsizetype n = -1)
{
    if (pos < 0)
        pos = 0;
    if (pos >= b.size())
        return Bytes();
    const qsizetype rest = b.size() - pos;
    return b.sliced(pos, n < 0 || n > rest ? rest : n);
}

Bytes left(Bytes b, qsizetype n) { return sub(b, 0, qMax<qsizetype>(0, n)); }
Bytes right(Bytes b, qsizetype n) { return sub(b, qMax<qsizetype>(0, b.size() - n)); }

QLatin1String latin1(Bytes b) { return QLatin1String(b.data(), b.size()); }

// Bytes from an instrument as text: ASCII as it is, anything else read as GBK.
QString gbkText(Bytes b)
{
    for (char ch : b)
        if (static_cast<unsigned char>(ch) >= 0x80)
            return fromGbk(b.toByteArray());
    return QString(latin1(b));
}

// The text before the first blank (all of it when there is none).
Bytes beforeBlank(Bytes b)
{
    const qsizetype sp = b.indexOf(' ');
    return sp < 0 ? b : left(b, sp);
}

// A field that holds no value: empty, or "*" only (such as "****").
bool noValue(Bytes b)
{
    for (char ch : b)
        if (ch != '*')
            return false;
    return true;
}

// Reads consecutive fixed-width fields; past the end a field is shortened or empty.
struct Cursor {
    Bytes b;
    qsizetype pos;
    Bytes take(qsizetype n)
    {
        const Bytes f = sub(b, pos, n);
        pos += n;
        return f;
    }
};

// A leading sign of a field, if it has one.
Bytes signOf(Bytes v) { return v.startsWith('+') || v.startsWith('-') ? left(v, 1) : Bytes(); }

// "d" angles: the last two digits are seconds, the two before minutes, the rest degrees.
QString dmsFromDigits(Bytes v)
{
    const Bytes sign = signOf(v);
    const Bytes d = sub(v, sign.size());
    const qsizetype n = d.size();
    return latin1(sign) % latin1(left(d, n - 4)) % QStringLiteral("°") % latin1(sub(d, qMax<qsizetype>(0, n - 4), qMin<qsizetype>(2, qMax<qsizetype>(0, n - 2))))
           % QStringLiteral("′") % latin1(right(d, 2)) % QStringLiteral("″");
}

// `prefix`, then TrimLeadingZeros of `whole` "." `fraction`, built in one go.
QString pointedNumber(Bytes prefix, Bytes whole, Bytes fraction)
{
    qsizetype point = whole.indexOf('.');
    if (point < 0)
        point = whole.size();
    qsizetype zeros = 0;
    while (zeros < point && whole.at(zeros) == '0')
        ++zeros;
    // Zeros up to the point leave one "0" before it.
    const QLatin1String zero(zeros == point ? "0" : "");
    return latin1(prefix) % zero % latin1(whole.sliced(zeros)) % QLatin1Char('.') % latin1(fraction);
}

// A decimal point before the last `decimals` digits, then without leading zeros.
QString withPoint(Bytes v, qsizetype decimals)
{
    const qsizetype cut = qMax<qsizetype>(0, v.size() - decimals);
    return pointedNumber(Bytes(), left(v, cut), sub(v, cut));
}

// A vertical or horizontal angle field by its unit letter. `narrow` is the width of
// the field in the narrow variant; wide fields carry one digit more.
QString gtsAngle(Bytes v, char unit, bool wide, qsizetype narrow)
{
    if (noValue(v))
        return QString();
    switch (unit) {
    case 'd': return dmsFromDigits(wide ? left(v, narrow) : v);
    // Gon run to 400, so they take the point where decimal degrees do.
    case 'D':
    case 'g': return withPoint(v, wide ? 5 : 4);
    case 'm': return withPoint(v, wide ? 4 : 3);
    default: return gbkText(v);
    }
}

// The compensation angles SAX and SAY of angle records.
QString gtsTilt(Bytes v, char unit)
{
    if (noValue(v))
        return QString();
    switch (unit) {
    case 'd': {
        const Bytes sign = signOf(v);
        const Bytes d = sub(v, sign.size());
        return latin1(sign) % latin1(left(d, 2)) % QStringLiteral("′") % latin1(right(d, 2)) % QStringLiteral("″");
    }
    case 'g': return FormatScaled(QString(latin1(v)), 10000.0);
    case 'm': return FormatScaled(QString(latin1(v)), 1000.0);
    default: return gbkText(v);
    }
}

// A distance of 5 integer digits and 3 (narrow) or 4 (wide) decimals, after a sign when
// the instrument wrote one ("+" is not kept).
QString gtsDistance(Bytes v)
{
    const Bytes sign = signOf(v);
    const Bytes d = sub(v, sign.size());
    if (noValue(d))
        return QString();
    return pointedNumber(sign == Bytes("-") ? sign : Bytes(), left(d, 5), sub(d, 5));
}

// A height difference: a sign, then 5 integer digits and 3 or 4 decimals.
QString gtsHeight(Bytes v)
{
    if (noValue(v))
        return QString();
    const Bytes d = sub(v, 1);
    return latin1(left(v, 1)) % latin1(left(d, 5)) % QLatin1Char('.') % latin1(sub(d, 5));
}

// A coordinate of the measurement records: a sign, 8 integer digits and 4 decimals.
QString gtsMeasCoordinate(Bytes v)
{
    if (noValue(v))
        return QString();
    return pointedNumber(left(v, 1), sub(v, 1, 8), sub(v, 9));
}

// A value of a wide record with a decimal point after its first `whole` characters.
QString pointAfter(Bytes v, qsizetype whole)
{
    if (noValue(v))
        return QString();
    return latin1(left(v, whole)) % QLatin1Char('.') % latin1(sub(v, whole));
}

QString compensator(Bytes v)
{
    if (v == Bytes("t"))
        return QStringLiteral("XON YON");
    if (v == Bytes("*"))
        return QStringLiteral("XOFF YOFF");
    if (v == Bytes("x"))
        return QStringLiteral("XON YOFF");
    return gbkText(v);
}

// The code (after the next "*", up to the following "_") and the target height
// (`width` bytes after the next ","; -1: the rest of the record up to a closing "_")
// from `pos` on.
void codeAndHeight(Bytes block, qsizetype pos, qsizetype width, QString* code, QString* height)
{
    pos = qMin(pos, block.size());
    const qsizetype star = block.indexOf('*', pos);
    if (star >= 0) {
        qsizetype end = block.indexOf('_', star + 1);
        if (end < 0)
            end = block.size();
        *code = gbkText(sub(block, star + 1, end - star - 1));
        pos = end;
    }
    const qsizetype comma = block.indexOf(',', pos);
    Bytes h = comma < 0 ? Bytes() : sub(block, comma + 1, width);
    if (width < 0 && h.contains('_'))
        h = left(h, h.indexOf('_'));
    *height = comma < 0 ? QString() : gbkText(h);
}

// The kinds of measurement records, in the order of measKinds().
enum Kind { STATION, ANGLE, SLOPE, LEVEL, COORD, COORD_OBS };

struct MeasKind {
    QString name;
    QString attr;        // the ATTR of its rows
    QList<int> columns;  // columns filled by the fields after the point name
};

const MeasKind& measKind(int kind)
{
    auto k = [](const QString& name, QList<int> columns) {
        return MeasKind{name, QStringLiteral("Vega_GTS_Meas_") + name, std::move(columns)};
    };
    static const MeasKind kinds[] = {
        k(QStringLiteral("测站"), {CODE, IH}),
        k(QStringLiteral("角度"), {VA, HA, SAX, SAY, AU, SKIP, CODE, PH}),
        k(QStringLiteral("斜距"), {SD, DU, VA, HA, AU, HD, SS, BS, GR, PC, CODE, PH}),
        k(QStringLiteral("平距"), {HD, DU, VA, HA, AU, HS, SS, BS, GR, PC, CODE, PH}),
        k(QStringLiteral("坐标(标准)"), {NCOOR, ECOOR, ZCOOR, DU, HA, AU, CODE, PH}),
        k(QStringLiteral("坐标(附观测值)"), {SD, DU, VA, HA, AU, NCOOR, ECOOR, ZCOOR, SS, BS, GR, PC, CODE, PH}),
    };
    return kinds[kind];
}

// One decoded measurement record: its kind, the point name, then its values in the
// order of the kind's columns.
struct MeasRecord {
    int kind = -1;
    QString name;
    QVarLengthArray<QString, 16> values;
};

// Decodes one record block (the text after its "_+" or "_'"); false when it is of no
// known kind.
bool decodeMeasRecord(Bytes block, MeasRecord& r)
{
    const qsizetype u = block.indexOf('_');
    if (u < 0)
        return false;
    const QString name = gbkText(left(block, u));
    const char afterU = u + 1 < block.size() ? block.at(u + 1) : '\0';
    if (afterU == '(') {
        // "_(code)height", or "_(code_)height_" as instruments that open stations with
        // "_'" write it: the closing "_" of each part is not part of the value.
        const qsizetype close = block.indexOf(')', u + 2);
        Bytes inner = close < 0 ? sub(block, u + 2) : sub(block, u + 2, close - u - 2);
        Bytes after = close < 0 ? Bytes() : sub(block, close + 1);
        if (inner.endsWith('_'))
            inner.chop(1);
        if (after.contains('_'))
            after = left(after, after.indexOf('_'));
        r = {STATION, name, {gbkText(inner), gbkText(after)}};
        return true;
    }
    const qsizetype m = u + 2;
    if (m >= block.size())
        return false;
    const char marker = block.at(m);
    QString code, height;
    switch (marker) {
    case '<':
    case '\'': {
        const bool w = marker == '\'';
        Cursor c{block, m + 1};
        const Bytes va = c.take(w ? 8 : 7), ha = c.take(w ? 9 : 8), sax = c.take(w ? 3 : 4), au = c.take(1),
                    say = c.take(w ? 3 : 4), further = c.take(3);
        const char unit = au.isEmpty() ? '\0' : au.at(0);
        codeAndHeight(block, c.pos, w ? 6 : 5, &code, &height);
        r = {ANGLE, name, {gtsAngle(va, unit, w, 7), gtsAngle(ha, unit, w, 8), gtsTilt(sax, unit),
                       gtsTilt(say, unit), gbkText(au), gbkText(further), code, height}};
        return true;
    }
    case '?':
    case '(':
    case 'R':
    case '*': {
        const bool slope = marker == '?' || marker == '(';
        const bool w = marker == '(' || marker == '*';
        Cursor c{block, m + 1};
        // A distance may carry a sign in front of its digits; the fields after it then
        // start one byte later.
        auto distance = [&]() {
            const bool sign = !signOf(sub(block, c.pos, 1)).isEmpty();
            return c.take((w ? 9 : 8) + (sign ? 1 : 0));
        };
        const Bytes dist = distance(), du = c.take(1), va = c.take(w ? 8 : 7), ha = c.take(w ? 9 : 8), au = c.take(1);
        const Bytes second = slope ? distance() : c.take(w ? 10 : 9);
        const Bytes ss = c.take(1), bs = c.take(2), gr = c.take(w ? 5 : 3), pc = c.take(w ? 4 : 3);
        c.take(3);
        const char unit = au.isEmpty() ? '\0' : au.at(0);
        codeAndHeight(block, c.pos, w ? 6 : 5, &code, &height);
        r = {slope ? SLOPE : LEVEL, name, {gtsDistance(dist), gbkText(du),
                       gtsAngle(va, unit, w, 7), gtsAngle(ha, unit, w, 8), gbkText(au),
                       slope ? gtsDistance(second) : gtsHeight(second), compensator(ss), gbkText(bs),
                       w ? pointAfter(gr, 4) : gbkText(gr), w ? pointAfter(pc, 3) : gbkText(pc), code, height}};
        return true;
    }
    case '[': {
        const char next = m + 1 < block.size() ? block.at(m + 1) : '\0';
        if (next == '/') {
            const Bytes au = sub(block, m + 51, 1);
            const char unit = au.isEmpty() ? '\0' : au.at(0);
            codeAndHeight(block, m + 55, -1, &code, &height);
            r = {COORD, name, {gtsMeasCoordinate(sub(block, m + 2, 13)),
                           gtsMeasCoordinate(sub(block, m + 15, 13)), gtsMeasCoordinate(sub(block, m + 28, 13)),
                           gbkText(sub(block, m + 41, 1)), gtsAngle(sub(block, m + 42, 9), unit, true, 8), gbkText(au), code,
                           height}};
        } else if (next == 'W') {
            const Bytes au = sub(block, m + 30, 1);
            const char unit = au.isEmpty() ? '\0' : au.at(0);
            codeAndHeight(block, m + 85, 6, &code, &height);
            r = {COORD_OBS, name, {gtsDistance(sub(block, m + 3, 9)), gbkText(sub(block, m + 12, 1)),
                           gtsAngle(sub(block, m + 13, 8), unit, true, 7), gtsAngle(sub(block, m + 21, 9), unit, true, 8),
                           gbkText(au), gtsMeasCoordinate(sub(block, m + 31, 13)), gtsMeasCoordinate(sub(block, m + 44, 13)),
                           gtsMeasCoordinate(sub(block, m + 57, 13)), compensator(sub(block, m + 70, 1)),
                           gbkText(sub(block, m + 71, 2)), QString(), QString(), code, height}};
        }
        return next == '/' || next == 'W';
    }
    default:
        return false;
    }
}

// Where the next measurement record starts at or after `from` (-1: none): at a "_+", or
// at a "_'" that opens a station ("_'", name, "_(").
qsizetype nextMeasRecord(Bytes b, qsizetype from)
{
    for (qsizetype p = b.indexOf('_', from); p >= 0 && p + 1 < b.size(); p = b.indexOf('_', p + 1)) {
        const char next = b.at(p + 1);
        if (next == '+')
            return p;
        if (next == '\'') {
            const qsizetype u = b.indexOf('_', p + 2);
            if (u > p + 2 && u + 1 < b.size() && b.at(u + 1) == '(')
                return p;
        }
    }
    return -1;
}

// Calls `fn` with every measurement record of an unblocked text that is of a known kind.
template<typename Fn>
void forEachMeasRecord(Bytes b, Fn fn)
{
    for (qsizetype p = nextMeasRecord(b, 0); p >= 0;) {
        const qsizetype next = nextMeasRecord(b, p + 2);
        const qsizetype end = next < 0 ? b.size() : next;
        MeasRecord r;
        if (decodeMeasRecord(sub(b, p + 2, end - p - 2), r))
            fn(r);
        p = next;
    }
}

bool isNumericColumn(int c)
{
    switch (c) {
    case VA: case HA: case SAX: case SAY: case SD: case HD: case HS: case NCOOR: case ECOOR: case ZCOOR:
    case GR: case PC: case PH: case IH:
        return true;
    default:
        return false;
    }
}

} // namespace

QString FormatScaled(const QString& field, double divisor)
{
    QString sign;
    QStringView digits(field);
    if (field.startsWith(QLatin1Char('+')) || field.startsWith(QLatin1Char('-'))) {
        sign = field.left(1);
        digits = digits.mid(1);
    }
    return sign + QString::asprintf("%.4f", leadingDouble(digits) / divisor);
}

QByteArray UnblockGts(const QByteArray& received)
{
    const Bytes b(received);
    QByteArray out;
    if (!b.contains(kStx)) {
        const qsizetype blocks = received.size() / kBlock;
        out.reserve(blocks * kPayload);
        for (qsizetype i = 0; i < blocks; ++i)
            out.append(received.constData() + i * kBlock + 1, kPayload);
        return out;
    }
    out.reserve(received.size());
    for (qsizetype stx = b.indexOf(kStx); stx >= 0;) {
        const qsizetype etx = b.indexOf(kEtx, stx + 1);
        if (etx < 0)
            break; // the last block was cut short
        // A block that a later STX opens again before this ETX was cut short.
        stx = b.lastIndexOf(kStx, etx);
        const qsizetype end = etx + 1;
        // A CR that ends the text is a CR LF cut short: the transfer broke off inside
        // this block's line end, and like any block not received whole it is dropped.
        if (end + 1 == b.size() && b.at(end) == '\r')
            break;
        out.append(left(sub(b, stx + 1, etx - stx - 1), etx - stx - 1 - kCheck).toByteArray());
        stx = b.indexOf(kStx, end);
    }
    return out;
}

QByteArray GtsRecords(const QByteArray& received)
{
    if (received.contains(kStx))
        return UnblockGts(received);
    // Saved without framing: line ends only break the text up, records never hold them.
    QByteArray out = received;
    out.removeIf([](char ch) { return ch == '\r' || ch == '\n'; });
    return out;
}

QString DecodeGtsCode(const QByteArray& unblocked)
{
    const Bytes b(unblocked);
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype p = b.indexOf(Bytes("_:"), from);
        if (p < 0)
            break;
        out += gbkText(sub(b, p + 2, 3)) + QLatin1Char(',') + gbkText(beforeBlank(sub(b, p + 5, 14))) + QLatin1String("\r\n");
        from = p + 2;
    }
    return out;
}

QString DecodeGtsCoor(const QByteArray& unblocked)
{
    // A field is a sign and 11 digits in thousandths; without "+" the value is negative.
    auto value = [](Bytes f) -> QString {
        if (f.isEmpty())
            return QString();
        const Bytes r = right(f, 11);
        const QString v = TrimLeadingZeros(latin1(left(r, 8)) + QLatin1Char('.') + latin1(right(r, 3)));
        return f.contains('+') ? v : QLatin1Char('-') + v;
    };
    const Bytes b(unblocked);
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype p = b.indexOf(Bytes("_+"), from);
        if (p < 0)
            break;
        out += gbkText(beforeBlank(sub(b, p + 2, 10))) + QLatin1Char(',') + value(sub(b, p + 15, 12)) + QLatin1Char(',')
               + value(sub(b, p + 30, 12)) + QLatin1Char(',') + value(sub(b, p + 45, 12)) + QLatin1String("\r\n");
        from = p + 2;
    }
    return out;
}

QString DecodeGtsMeas(const QByteArray& unblocked)
{
    QString out;
    forEachMeasRecord(unblocked, [&](const MeasRecord& r) {
        out += measKind(r.kind).name + QLatin1Char(',') + r.name;
        for (const QString& v : r.values)
            out += QLatin1Char(',') + v;
        out += QLatin1String("\r\n");
    });
    return out;
}

void ParseGtsMeas(const QByteArray& received, ParsedRows& out)
{
    TableRows& meas = measTable(out);
    TableRows::Cell attrs[COORD_OBS + 1];
    for (int k = STATION; k <= COORD_OBS; ++k)
        attrs[k] = meas.sharedText(measKind(k).attr);
    int id = 0;
    forEachMeasRecord(GtsRecords(received), [&](const MeasRecord& r) {
        const MeasKind& kind = measKind(r.kind);
        QStringView c[COLS];
        c[SN] = r.name;
        for (qsizetype i = 0; i < kind.columns.size(); ++i) {
            const int col = kind.columns[i];
            if (col == SKIP)
                continue;
            QStringView v = r.values[i];
            // The last value ends the record: blanks at its end are not part of it.
            if (i + 1 == kind.columns.size())
                while (!v.isEmpty() && v.back().isSpace())
                    v.chop(1);
            c[col] = v;
        }
        meas.addInt(++id);
        meas.addCell(attrs[r.kind]);
        for (int col = 0; col < COLS; ++col) {
            if (isNumericColumn(col))
                AddTrimmedNumber(meas, c[col]);
            else
                meas.addText(c[col]);
        }
        meas.endRow();
    });
}

void ParseGtsCoor(const QByteArray& received, ParsedRows& out)
{
    out.replaces = QStringList{"CoorEdit"};
    TableRows& coor = out.table(QStringLiteral("CoorEdit"), coorColumns());
    const QString decoded = DecodeGtsCoor(GtsRecords(received));
    int id = 0;
    for (QStringView raw : crlfLines(decoded)) {
        const CommaLine line(raw.trimmed());
        if (!line.hasComma())
            continue;
        coor.addInt(++id);
        coor.addText(u"Vega_GTS_COOR");
        coor.addText(line.fieldView(1));
        AddTrimmedNumber(coor, line.fieldView(2));
        AddTrimmedNumber(coor, line.fieldView(3));
        AddTrimmedNumber(coor, line.restAfterView(3));
        coor.addText(u"");
        coor.endRow();
    }
}

void ParseGtsCode(const QByteArray& received, ParsedRows& out)
{
    out.replaces = QStringList{"CodeEdit"};
    TableRows& code = out.table(QStringLiteral("CodeEdit"), QStringList{"ID", "ATTR", "SN", "CODE"});
    const QString decoded = DecodeGtsCode(GtsRecords(received));
    int id = 0;
    for (QStringView raw : crlfLines(decoded)) {
        const CommaLine line(raw.trimmed());
        if (!line.hasComma())
            continue;
        code.addInt(++id);
        code.addText(u"Vega_GTS_CODE");
        code.addText(line.fieldView(1));
        code.addText(line.restAfterView(1));
        code.endRow();
    }
}

ParsedRows ParseGtsMeas(const QByteArray& received) { return gatheredRows(ParseGtsMeas, received); }
ParsedRows ParseGtsCoor(const QByteArray& received) { return gatheredRows(ParseGtsCoor, received); }
ParsedRows ParseGtsCode(const QByteArray& received) { return gatheredRows(ParseGtsCode, received); }

} // namespace kestrel

// Conversion of Wren/Sparrow level lines into record lines.
//
// A level line is a row of '|'-separated fields. Field 2 is the identification block
// (at most 31 characters), fields 3, 4 and 5 are value blocks (at most 22 characters
// each). Positions inside a block are fixed; a short block reads as blank-padded.
#include "level/WrenRecord.h"

#include <cstdio>
#include <cstring>

namespace kestrel {

namespace {

const char* const kCodes[WREN_TYPE_COUNT] = {
    "LSTA", "LRb", "LRf", "LBZ", "LZH", "LDbDf", "LSH", "LEND", "LIM", "LSTOV", "LSTOP", "LCON", "SP", "SBZ", "SBP",
    "SSTOV", "SSTOP", "SIMV", "ADDN", "LFSTA", "LFEND", "LFCON", "LRSTA", "LREND", "LRCON", "LFRRES", "LFRRL12",
    "LFRRL34OTHERS", "LFREND"};

const char* const kNames[WREN_TYPE_COUNT] = {
    "线路开始", "后视点", "前视点", "基准点", "高程", "后视/前视距和", "线路高差", "线路结束", "线路中间点",
    "线路放样点值", "线路放样点", "线路继续", "单点测量", "基准点高程", "后视点高程", "放样点值", "放样点", "中间点",
    "注解", "往测开始", "往测结束", "往测继续", "返测开始", "返测结束", "返测继续", "往返测结果", "往返测结果",
    "往返测结果", "往返测结束"};

constexpr double kFootToMetre = 0.3048000000000001;
constexpr double kMetreToFoot = 3.280839895013122;

/// Characters `from` to `to` (inclusive) of a block, blank where the block is short.
QByteArray sub(const QByteArray& block, int from, int to)
{
    QByteArray out(to - from + 1, ' ');
    for (int i = from; i <= to && i < block.size(); ++i)
        out[i - from] = block.at(i);
    return out;
}

char at(const QByteArray& block, int i) { return i < block.size() ? block.at(i) : ' '; }

bool isBlank(const QByteArray& t) { return t.trimmed().isEmpty(); }

/// A fixed field may end in the first byte of a double-byte (GBK) character whose second
/// byte lay beyond the field; that half character is dropped.
QByteArray withoutCutCharacter(QByteArray t)
{
    int i = 0;
    while (i < t.size()) {
        if (static_cast<unsigned char>(t.at(i)) >= 0x81) {
            if (i + 1 >= t.size()) {
                t.chop(1);
                break;
            }
            i += 2;
        } else {
            ++i;
        }
    }
    return t;
}

/// Field `n` of the '|'-separated line, cut to `limit` characters.
QByteArray field(const QList<QByteArray>& fields, int n, int limit)
{
    return n < fields.size() ? fields.at(n).left(limit) : QByteArray();
}

struct ValueBlock {
    QByteArray raw;
    char letter0() const { return at(raw, 0); }
    char letter1() const { return at(raw, 1); }
    QByteArray value() const { return sub(raw, 2, 17).trimmed(); }
    QByteArray unit() const { return sub(raw, 18, 20); }
};

bool isFeet(const QByteArray& unit)
{
    return unit.size() >= 2 && (unit.at(0) == 'f' || unit.at(0) == 'F') && (unit.at(1) == 't' || unit.at(1) == 'T');
}

double toMetres(const QByteArray& value, bool feet)
{
    const double v = value.trimmed().toDouble();
    return feet ? v * kFootToMetre : v;
}

QByteArray fixed14(double metres, bool feet, int metreDecimals, int footDecimals)
{
    char buf[64];
    if (feet)
        std::snprintf(buf, sizeof buf, "%14.*f", footDecimals, metres * kMetreToFoot);
    else
        std::snprintf(buf, sizeof buf, "%14.*f", metreDecimals, metres);
    return QByteArray(buf);
}

const int kPlainReadings[5] = {2, 4, 4, 4, 4};
const char* const kPlainOrder[5] = {"BF", "BFFB", "BFBF", "BBFF", "FBBF"};
const char* const kMirroredOrder[5] = {"FB", "FBBF", "FBFB", "FFBB", "BFFB"};

/// Height difference and distance of one station whose readings were taken in `order`:
/// the backsight readings minus the foresight readings, averaged over the pairs; the
/// distance is the sum of a two-reading station, half the sum of a four-reading one.
void evaluate(const char* order, const double* s, const double* d, double* heightDiff, double* distance)
{
    const int n = int(std::strlen(order));
    double back = 0, fore = 0, dist = 0;
    for (int i = 0; i < n; ++i) {
        (order[i] == 'B' ? back : fore) += s[i];
        dist += d[i];
    }
    const double pairs = n / 2;
    *heightDiff = (back - fore) / pairs;
    *distance = dist / pairs;
}

} // namespace

const char* wrenCode(int type) { return type >= 0 && type < WREN_TYPE_COUNT ? kCodes[type] : ""; }

int wrenTypeOfCode(const QByteArray& code)
{
    for (int i = 0; i < WREN_TYPE_COUNT; ++i)
        if (code == kCodes[i])
            return i;
    return -1;
}

QString wrenDisplayName(const QByteArray& code)
{
    const int t = wrenTypeOfCode(code);
    return t < 0 ? QString() : QString::fromUtf8(kNames[t]);
}

int wrenMethodIndex(const QByteArray& m)
{
    static const char* const texts[10] = {"   BF", " BFFB", " BFBF", " BBFF", " FBBF",
                                          "  aBF", "aBFFB", "aBFBF", "aBBFF", "aFBBF"};
    for (int i = 0; i < 10; ++i)
        if (m == texts[i])
            return i;
    return 10;
}

void WrenStationState::reset(int newMethod)
{
    method = newMethod;
    counter = 0;
    lastDistance = 0;
    distancePending = false;
    completed = 0;
}

bool WrenStationState::addReading(double staff, double dist)
{
    if (method < 0 || method > 9)
        return false; // an unknown method evaluates no stations
    const int plain = method % 5;
    const int n = kPlainReadings[plain];
    const bool paired = method >= 5;
    if (counter >= 8)
        counter = 0;
    s[counter] = staff;
    d[counter] = dist;
    ++counter;
    const char* order = nullptr;
    int first = 0;
    if (counter == n) {
        order = kPlainOrder[plain];
    } else if (paired && counter == 2 * n) {
        order = kMirroredOrder[plain];
        first = n;
    } else {
        return false;
    }
    double h = 0, dd = 0;
    evaluate(order, s + first, d + first, &h, &dd);
    elevation += h;
    lastDistance = dd;
    distancePending = true;
    ++completed;
    if (!paired || first == n)
        counter = 0;
    return true;
}

namespace {

/// The point, identification, line and additional information of a measurement line,
/// and the value texts of its three blocks.
void readMeasurementFields(WrenRecord& r, const QByteArray& ident, const ValueBlock& b1, const ValueBlock& b2,
                           const ValueBlock& b3)
{
    r.point = withoutCutCharacter(sub(ident, 4, 11));
    r.ident = sub(ident, 12, 16);
    r.lineName = sub(ident, 27, 30);
    r.measCount = sub(ident, 26, 26);
    r.addInfo = sub(ident, 18, 25);
    r.addKind = isBlank(r.addInfo) ? 0 : (at(ident, 20) == ':' ? 1 : 2);
    r.grade = sub(ident, 20, 20);
    r.v1 = b1.value();
    r.v2 = b2.value();
    r.v3 = b3.value();
    r.unit = b1.unit();
    r.emitRecord = true;
}

/// The type of a staff reading ('R' block): back- or foresight in a line, else by the
/// sight state (intermediate, stake out, single point).
int readingType(const WrenConversionState& st, char which, bool inLine)
{
    if (which == 'b')
        return inLine ? WREN_LRB : WREN_SBP;
    if (which == 'f')
        return inLine ? WREN_LRF : WREN_SP;
    if (which == 'z') {
        switch (st.sight) {
        case SIGHT_SINGLE_INTERMEDIATE: return WREN_SIMV;
        case SIGHT_SINGLE_STAKEOUT: return WREN_SSTOP;
        case SIGHT_LINE_INTERMEDIATE: return WREN_LIM;
        case SIGHT_LINE_STAKEOUT: return WREN_LSTOP;
        default: return inLine ? WREN_LIM : WREN_SIMV;
        }
    }
    // A single measurement; after a "Backsight" header outside a line it is the
    // backsight point.
    return (!inLine && st.sight == SIGHT_BACK) ? WREN_SBP : WREN_SP;
}

/// An elevation: a benchmark when it opens a line (or stands alone), else the elevation
/// of the station just completed, with that station's distance and the height
/// difference from the previous elevation.
void convertElevation(WrenConversionState& st, WrenRecord& r, const ValueBlock& b3, bool inLine)
{
    // Its unit stands in the first value block, or in the third (the elevation's own)
    // when the first is empty.
    if (isBlank(r.unit))
        r.unit = b3.unit();
    const bool feet = isFeet(r.unit);
    const double z = toMetres(r.v3, feet);
    if (!inLine || !st.lineStarted) {
        r.type = inLine ? WREN_LBZ : WREN_SBZ;
        if (inLine)
            st.lineStarted = true;
        st.station.elevation = z;
    } else {
        r.type = WREN_LZH;
        const double dist = st.station.distancePending ? st.station.lastDistance : 0.0;
        st.station.distancePending = false;
        r.distance = fixed14(dist, feet, 3, 2);
        if (st.haveElevation)
            r.heightDiff = fixed14(z - st.lastElevation, feet, 5, 4);
    }
    st.lastElevation = z;
    st.haveElevation = true;
}

/// A measurement line ("KD1"): its type follows the letters of the first value block.
void convertMeasurement(WrenConversionState& st, WrenRecord& r, const QByteArray& ident, const QList<QByteArray>& fields)
{
    if (sub(ident, 12, 16) == "#####")
        return;
    const ValueBlock b1{field(fields, 3, 22)}, b2{field(fields, 4, 22)}, b3{field(fields, 5, 22)};
    readMeasurementFields(r, ident, b1, b2, b3);
    const bool inLine = r.lineName != "    ";
    switch (b1.letter0()) {
    case 'R':
        r.type = readingType(st, b1.letter1(), inLine);
        if (r.type == WREN_LRB || r.type == WREN_LRF) {
            const bool feet = isFeet(r.unit);
            st.station.addReading(toMetres(r.v1, feet), toMetres(r.v2, feet));
        }
        return;
    case 'S':
        r.type = WREN_LSH;
        r.endType = b2.letter0() == 'd' ? 1 : 0;
        if (r.endType == 0) {
            r.v2.clear();
            r.v3.clear();
        }
        return;
    case 'D':
        r.type = WREN_LDBDF;
        r.stations = sub(ident, 18, 20);
        return;
    case 'P':
        r.type = WREN_LFRRL34OTHERS;
        return;
    case 'L':
        r.type = WREN_LFRRL12;
        return;
    default:
        break;
    }
    if (b2.letter0() == 'd') {
        r.type = inLine ? WREN_LSTOV : WREN_SSTOV;
        r.unit = b2.unit();
        return;
    }
    convertElevation(st, r, b3, inLine);
}

/// The headers that only move the sight state; false for any other header.
bool followSightHeader(WrenConversionState& st, const QByteArray& header, bool inLine)
{
    if (header.startsWith("Backsight"))
        st.sight = SIGHT_BACK;
    else if (header.startsWith("Intermediate sight."))
        st.sight = inLine ? SIGHT_LINE_INTERMEDIATE : SIGHT_SINGLE_INTERMEDIATE;
    else if (header.startsWith("End of interm. sight."))
        st.sight = inLine ? SIGHT_LINE : SIGHT_NORMAL;
    else if (header.startsWith("Stake out"))
        st.sight = inLine ? SIGHT_LINE_STAKEOUT : SIGHT_SINGLE_STAKEOUT;
    else if (header.startsWith("End of stake out"))
        st.sight = inLine ? SIGHT_LINE : SIGHT_NORMAL;
    else if (!header.startsWith("Measurement repeated") && !header.startsWith("Station repeated")
             && !header.startsWith("Visual measurement"))
        return false; // the three repeat notes record nothing
    return true;
}

void emitType(WrenRecord& r, int type)
{
    r.type = type;
    r.emitRecord = true;
}

/// "Start-Line": a new line with its method and adjustment flag, and a fresh station.
void startLine(WrenConversionState& st, WrenRecord& r, const QByteArray& ident)
{
    emitType(r, WREN_LSTA);
    st.lineStarted = false;
    st.returnFlag1 = false;
    st.returnFlag2 = false;
    r.method = sub(ident, 20, 24);
    r.lineAdjusted = at(ident, 25) == '+';
    st.station.reset(wrenMethodIndex(r.method));
    st.methodOfLine.insert(r.lineName.trimmed(), st.station.method);
    st.sight = SIGHT_LINE;
}

/// "Return-Line measure": the return run of the line just measured forward.
void startReturnRun(WrenConversionState& st, WrenRecord& r)
{
    emitType(r, WREN_LRSTA);
    st.returnFlag1 = true;
    st.returnFlag2 = true;
    st.returnLine = r.lineName;
    r.returnRun = true;
    // The return run begins with a fresh station, measured like its forward run.
    st.station.reset(st.methodOfLine.value(r.lineName.trimmed(), st.station.method));
    st.sight = SIGHT_LINE;
}

/// A header line ("TO "): line starts, ends and continuations, sight changes and notes.
void convertHeader(WrenConversionState& st, WrenRecord& r, const QByteArray& ident)
{
    const QByteArray header = sub(ident, 4, 24);
    r.lineName = sub(ident, 27, 30);
    const bool inLine = st.sight == SIGHT_LINE || st.sight == SIGHT_LINE_INTERMEDIATE
                        || st.sight == SIGHT_LINE_STAKEOUT || r.lineName != "    ";
    if (followSightHeader(st, header, inLine))
        return;
    if (header.startsWith("Start")) {
        startLine(st, r, ident);
    } else if (header.startsWith("End-Line")) {
        emitType(r, st.returnFlag2 ? WREN_LREND : st.returnFlag1 ? WREN_LFEND : WREN_LEND);
        st.sight = SIGHT_LINE_ENDED;
    } else if (header.startsWith("Cont-Line")) {
        emitType(r, st.returnFlag2 ? WREN_LRCON : st.returnFlag1 ? WREN_LFCON : WREN_LCON);
        st.sight = SIGHT_LINE;
    } else if (header.startsWith("Return-Line measure")) {
        startReturnRun(st, r);
    } else if (header.startsWith("FR-Line Result")) {
        emitType(r, WREN_LFRRES);
    } else if (header.startsWith("End-FR-Line")) {
        emitType(r, WREN_LFREND);
    } else {
        emitType(r, WREN_ADDN);
        r.text = withoutCutCharacter(header);
        st.sight = SIGHT_NORMAL;
    }
}

/// The texts joined with commas.
QByteArray joinFields(std::initializer_list<QByteArray> parts)
{
    QByteArray out;
    bool first = true;
    for (const QByteArray& p : parts) {
        if (!first)
            out += ',';
        out += p;
        first = false;
    }
    return out;
}

/// The fields of a record line between the point identification and the unit.
QByteArray recordBody(const WrenRecord& r)
{
    const QByteArray addKind = QByteArray::number(r.addKind);
    switch (r.type) {
    case WREN_LSTA:
        return joinFields({r.method, QByteArray::number(r.lineAdjusted ? 1 : 0)});
    case WREN_LRB: case WREN_LRF: case WREN_SP: case WREN_SBP:
        return joinFields({r.v1, r.v2, r.measCount, addKind, r.addInfo});
    case WREN_LSTOV: case WREN_SSTOV:
        return joinFields({r.v2, r.v3, r.measCount, addKind, r.addInfo});
    case WREN_LZH:
        return joinFields({r.distance, r.v3, r.heightDiff, addKind, r.addInfo});
    case WREN_LIM: case WREN_LSTOP: case WREN_SSTOP: case WREN_SIMV:
        return joinFields({r.v1, r.v2, r.measCount, addKind, r.addInfo, r.v3});
    case WREN_LBZ: case WREN_SBZ:
        return r.v3;
    case WREN_ADDN:
        return r.text;
    case WREN_LDBDF:
        return joinFields({r.stations, r.v1, r.v2, r.v3});
    case WREN_LSH:
        return joinFields({r.v1, QByteArray::number(r.endType), r.v2, r.v3});
    case WREN_LFRRL12:
        return joinFields({r.v1, " ", r.v2, r.grade});
    case WREN_LFRRL34OTHERS:
        return joinFields({r.v1, r.v3, r.v2, r.grade});
    default:
        return QByteArray();
    }
}

} // namespace

void ConvertLevelLine(WrenConversionState& st, WrenRecord& r, const QByteArray& line)
{
    r = WrenRecord();
    const QList<QByteArray> fields = line.split('|');
    const QByteArray ident = field(fields, 2, 31);
    const QByteArray kind = ident.left(3);
    if (kind == "KD1")
        convertMeasurement(st, r, ident, fields);
    else if (kind == "TO ")
        convertHeader(st, r, ident);
    // Any other line is not a record.
}

QByteArray FormatRecordLine(const WrenRecord& r)
{
    QByteArray out = wrenCode(r.type);
    out += ',';
    out += joinFields({r.lineName, r.point, r.ident});
    out += ',';
    out += recordBody(r);
    out += ',';
    if (!isBlank(r.unit))
        out += r.unit;
    out += "\r\n";
    return out;
}

int RenameForwardRun(QList<QByteArray>& lines, int before, const QByteArray& lineName)
{
    const QByteArray wanted = lineName.trimmed();
    int rewritten = 0;
    for (int i = qMin(before, int(lines.size())) - 1; i >= 0; --i) {
        const QByteArray& l = lines.at(i);
        const int c1 = l.indexOf(',');
        if (c1 < 0)
            continue;
        const QByteArray code = l.left(c1);
        const char* newCode = code == "LSTA" ? "LFSTA" : code == "LCON" ? "LFCON" : code == "LEND" ? "LFEND" : nullptr;
        if (!newCode)
            continue;
        const int c2 = l.indexOf(',', c1 + 1);
        const QByteArray name = (c2 < 0 ? l.mid(c1 + 1) : l.mid(c1 + 1, c2 - c1 - 1)).trimmed();
        if (name != wanted)
            continue;
        QByteArray rest = l.mid(c1 + 1);
        while (rest.endsWith('\n') || rest.endsWith('\r'))
            rest.chop(1);
        lines[i] = QByteArray(newCode) + ',' + rest + "\r\n";
        ++rewritten;
        if (code == "LSTA")
            break;
    }
    return rewritten;
}

QByteArray ConvertWrenText(const QByteArray& received)
{
    WrenConversionState state;
    WrenRecord record;
    QList<QByteArray> lines;
    for (const QByteArray& line : received.split('\n')) {
        ConvertLevelLine(state, record, line);
        if (record.emitRecord)
            lines << FormatRecordLine(record);
        if (record.returnRun)
            RenameForwardRun(lines, int(lines.size()) - 1, state.returnLine);
    }
    QByteArray out;
    qsizetype total = 0;
    for (const QByteArray& l : lines)
        total += l.size();
    out.reserve(total);
    for (const QByteArray& l : lines)
        out += l;
    return out;
}

QByteArray cleanWrenReceived(const QByteArray& raw, bool* sawEnd)
{
    QByteArray text = raw;
    text.replace("\r", "");
    const int eot = text.indexOf('\x04', 1);
    if (sawEnd)
        *sawEnd = eot > 0;
    if (eot > 0)
        text.truncate(eot);
    return text;
}

} // namespace kestrel

#include "level/WrenStore.h"

#include "base/TextCodec.h"
#include "db/ProjectDatabase.h"
#include "db/Schema.h"
#include "level/WrenRecord.h"

#include <QHash>

namespace kestrel {

namespace {

constexpr double kFootToMetre = 0.3048000000000001;

// WrenMeas columns after ID and ATTR, in the table's order.
enum Col {
    DATATYPE, ROADNAME, PT, CODE, ROADTYPE, LINEADJYPE, SH, SHD, MEASTIME, ADDTYPE, ADDCONTENT, AVERHD, ZH, HS, STANUM,
    DB, DF, LHS, ENDTYPE, DZ, NOTE, LIMABS, PLAZALIMABS, HILLLIMABS, BACKABS, LEVELGRADE, COL_COUNT
};

/// Reads a record line field by field: each call takes the text up to the next comma.
class Cutter {
public:
    explicit Cutter(const QString& line) : m_line(line) {}
    QString next()
    {
        if (m_pos > m_line.size())
            return QString();
        int c = m_line.indexOf(QLatin1Char(','), m_pos);
        if (c < 0)
            c = int(m_line.size());
        const QString f = m_line.mid(m_pos, c - m_pos);
        m_pos = c + 1;
        return f.trimmed();
    }
    QString rest() const { return m_pos > m_line.size() ? QString() : m_line.mid(m_pos).trimmed(); }

private:
    QString m_line;
    int m_pos = 0;
};

/// Leading integer of a text, as the C library reads it (0 when there is none).
int leadingInt(const QString& t)
{
    const QByteArray b = t.trimmed().toLatin1();
    return std::atoi(b.constData());
}

QString feetToMetres(const QString& v)
{
    return QString::asprintf("%.5f", v.toDouble() * kFootToMetre);
}

// The forward run's method and adjustment, which the return run takes over. Kept per
// store call (one download).
struct StoreState {
    bool haveForward = false;
    QString roadType, lineAdj;
};

/// Reads the next fields into the columns `cols`, in that order.
void take(Cutter& cut, QStringList& v, std::initializer_list<int> cols)
{
    for (int c : cols)
        v[c] = cut.next();
}

/// Reads the fields after the point identification into the columns they travel in,
/// per record type. Returns the unit (the rest of the line) and sets `lengths` to the
/// columns that hold lengths.
QString readBody(Cutter& cut, int type, QStringList& v, QList<int>& lengths)
{
    switch (type) {
    case WREN_LSTA: case WREN_LFSTA: case WREN_LRSTA:
        v[ROADTYPE] = cut.next();
        v[LINEADJYPE] = cut.rest();
        return QString();
    case WREN_LRB: case WREN_LRF: case WREN_SP: case WREN_SBP: case WREN_LZH: case WREN_LSTOV: case WREN_SSTOV:
        take(cut, v, {SH, SHD, MEASTIME, ADDTYPE, ADDCONTENT});
        lengths = {SH, SHD, ZH};
        if (type == WREN_LZH)
            lengths << MEASTIME; // the height difference travels here
        return cut.rest();
    case WREN_LIM: case WREN_SIMV: case WREN_LSTOP: case WREN_SSTOP:
        take(cut, v, {SH, SHD, MEASTIME, ADDTYPE, ADDCONTENT, ZH});
        lengths = {SH, SHD, ZH};
        return cut.rest();
    case WREN_SBZ: case WREN_LBZ: case WREN_ADDN:
        v[ZH] = cut.next();
        if (type != WREN_ADDN)
            lengths = {ZH};
        return cut.rest();
    case WREN_LDBDF: case WREN_LSH:
        take(cut, v, {STANUM, DB, DF, ZH});
        if (type == WREN_LDBDF)
            lengths = {DB, DF, ZH};
        else
            lengths = {STANUM, DF, ZH}; // STANUM holds the line height difference
        return cut.rest();
    case WREN_LFRRL12: case WREN_LFRRL34OTHERS:
        take(cut, v, {LIMABS, HILLLIMABS, BACKABS, LEVELGRADE});
        lengths = {LIMABS, HILLLIMABS, BACKABS};
        return cut.rest();
    default:
        return QString();
    }
}

/// The adjustment flag and the kind of additional information as words; a return run
/// takes the method and adjustment of the forward run.
void nameCodes(int type, QStringList& v, StoreState& st)
{
    if (type == WREN_LSTA || type == WREN_LFSTA || type == WREN_LRSTA) {
        const int adj = leadingInt(v[LINEADJYPE]);
        if (adj == 0)
            v[LINEADJYPE] = QStringLiteral("未平差");
        else if (adj == 1)
            v[LINEADJYPE] = QStringLiteral("已平差");
    }
    if (type == WREN_LFSTA) {
        st.haveForward = true;
        st.roadType = v[ROADTYPE];
        st.lineAdj = v[LINEADJYPE];
    } else if (type == WREN_LRSTA) {
        v[ROADTYPE] = st.haveForward ? st.roadType : QString();
        v[LINEADJYPE] = st.haveForward ? st.lineAdj : QString();
    }
    if (!v[ADDTYPE].isEmpty()) {
        const int k = leadingInt(v[ADDTYPE]);
        if (k == 1)
            v[ADDTYPE] = QStringLiteral("时间");
        else if (k == 2)
            v[ADDTYPE] = QStringLiteral("温度");
    }
}

/// Moves the value of column `from` to column `to`, emptying `from`.
void moveValue(QStringList& v, int from, int to)
{
    v[to] = v[from];
    v[from].clear();
}

/// The line height difference record: height difference, closure and its word, and
/// the closing difference.
void placeLineHeight(QStringList& v)
{
    moveValue(v, STANUM, LHS);
    moveValue(v, DB, ENDTYPE);
    moveValue(v, DF, DZ);
    if (leadingInt(v[ENDTYPE]) == 0)
        v[ENDTYPE] = QStringLiteral("未闭合");
    else if (leadingInt(v[ENDTYPE]) == 1)
        v[ENDTYPE] = QStringLiteral("闭合");
}

/// A result record's limits: grades 1 and 2 have no plain or hill limit, grades 3
/// and 4 no first-order one.
void placeResultLimits(QStringList& v)
{
    const QString g = v[LEVELGRADE];
    if (g == QLatin1String("1") || g == QLatin1String("2")) {
        v[HILLLIMABS] = QStringLiteral("/");
        v[PLAZALIMABS] = QStringLiteral("/");
    } else if (g == QLatin1String("3") || g == QLatin1String("4")) {
        v[PLAZALIMABS] = v[LIMABS];
        v[LIMABS] = QStringLiteral("/");
    }
}

/// Values that travelled in another type's columns move to the columns the list shows
/// them in.
void placeValues(int type, QStringList& v)
{
    switch (type) {
    case WREN_LZH:
        // Distance, elevation and height difference.
        moveValue(v, SH, AVERHD);
        moveValue(v, SHD, ZH);
        moveValue(v, MEASTIME, HS);
        break;
    case WREN_LSTOV: case WREN_SSTOV:
        moveValue(v, SH, DZ);
        moveValue(v, SHD, ZH);
        break;
    case WREN_ADDN:
        moveValue(v, ZH, NOTE);
        break;
    case WREN_LSH:
        placeLineHeight(v);
        break;
    case WREN_LFRRL12: case WREN_LFRRL34OTHERS:
        placeResultLimits(v);
        break;
    default:
        break;
    }
}

QStringList valuesOf(const QString& line, StoreState& st)
{
    QStringList v;
    for (int i = 0; i < COL_COUNT; ++i)
        v << QString();
    if (!line.contains(QLatin1Char(',')))
        return v;
    Cutter cut(line);
    const QString code = cut.next();
    if (code.isEmpty())
        return v;
    const int type = wrenTypeOfCode(code.toLatin1());
    v[DATATYPE] = wrenDisplayName(code.toLatin1());
    take(cut, v, {ROADNAME, PT, CODE});
    QList<int> lengths; // values that are lengths, converted from feet
    const QString unit = readBody(cut, type, v, lengths);
    if (unit.trimmed().toUpper() == QLatin1String("FT"))
        for (int c : lengths)
            v[c] = feetToMetres(v[c]);
    nameCodes(type, v, st);
    placeValues(type, v);
    return v;
}

// A null text would be bound as SQL NULL; the columns hold '' when empty.
QVariant text(const QString& t) { return t.isNull() ? QVariant(QStringLiteral("")) : QVariant(t); }

int rowCount(ProjectDatabase& db, const QString& table)
{
    RecordSet& rs = db.GetRecordSet(QStringLiteral("select count(*) from ") + table);
    return rs.Eof() ? 0 : rs.GetCollect(0).toInt();
}

} // namespace

QStringList wrenMeasValues(const QString& recordLine)
{
    StoreState st;
    return valuesOf(recordLine, st);
}

bool StoreWrenRecords(ProjectDatabase& db, const QByteArray& recordText)
{
    QStringList lines = decodeFileText(recordText).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the text ends with CR LF
    int measId = rowCount(db, QStringLiteral("WrenMeas"));
    int adjId = rowCount(db, QStringLiteral("WrenADJ"));
    const QString attr = QStringLiteral("Wren/Sparrow_DATA");
    StoreState st;
    bool ok = true;
    QVariantList meas;
    QVariantList adj;
    for (const QString& line : lines) {
        const QStringList v = valuesOf(line, st);
        meas.clear();
        meas << ++measId << attr;
        for (const QString& t : v)
            meas << text(t);
        ok = db.InsertRow(QStringLiteral("WrenMeas"), tableColumns(QStringLiteral("WrenMeas")), meas) && ok;
        const int c1 = line.indexOf(QLatin1Char(','));
        const QString code = c1 < 0 ? QString() : line.left(c1).trimmed();
        if (code == QLatin1String("LSTA") || code == QLatin1String("LZH") || code == QLatin1String("LBZ")
            || code == QLatin1String("LSH")) {
            adj.clear();
            adj << ++adjId << text(v[DATATYPE]) << text(v[ROADNAME]) << text(v[PT]) << text(v[ZH]) << text(v[AVERHD])
                << text(v[HS]);
            ok = db.InsertRow(QStringLiteral("WrenADJ"), tableColumns(QStringLiteral("WrenADJ")), adj) && ok;
        }
    }
    return ok;
}

bool ReplaceWrenTables(ProjectDatabase& db, const QByteArray& recordText)
{
    Transaction tr(db);
    if (!tr.active())
        return false;
    if (!db.ExecuteSql(QStringLiteral("delete from WrenMeas")) || !db.ExecuteSql(QStringLiteral("delete from WrenADJ")))
        return false;
    bool ok = true;
    if (recordText.size() > 128)
        ok = StoreWrenRecords(db, recordText);
    return tr.commit() && ok;
}

bool ParseWrenReceived(ProjectDatabase& db, const QByteArray& received)
{
    return ReplaceWrenTables(db, ConvertWrenText(cleanWrenReceived(received)));
}

} // namespace kestrel

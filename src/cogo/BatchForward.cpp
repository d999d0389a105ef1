/*
 * Computes side-shot coordinates from downloaded total-station measurement rows in three table
 * layouts. A layout-specific function turns each row into a Record of one kind (station,
 * backsight, shot, coordinate or other), and a Walker consumes the records in row order: it keeps
 * the points known by name, the current station and its orientation, and for each oriented shot it
 * adds a point. Rows come either from the project database, with CoorEdit supplying the known
 * points, or from an instrument file run through its download parser. storeForwardPoints writes
 * the points back into CoorEdit, while forwardMessages and forwardCsv turn a result into text.
 */
#include "cogo/BatchForward.h"

#include <cmath>
#include <optional>

#include "base/Csv.h"
#include "base/Messages.h"
#include "base/TextCodec.h"
#include "comm/AlderParser.h"
#include "comm/BirchParser.h"
#include "comm/GtsParser.h"
#include "comm/SssParser.h"
#include "comm/RecordStore.h"
#include "db/ProjectDatabase.h"
#include "exchange/ImportRegistry.h"

namespace kestrel::cogo {

namespace {

/// One measurement row, whatever table it came from.
struct Record {
    // Rows of kind Other carry no data the Walker uses and are skipped.
    enum Kind { Other, Station, Backsight, Shot, Coordinate } kind = Other;
    QString name, code;
    // Set only when both N and E parse as numbers.
    std::optional<KnownPoint> point;   // coordinates the row carries
    std::optional<double> ih, ph;      // instrument and target height
    std::optional<double> ha, va;      // horizontal circle, zenith angle (radians)
    std::optional<double> sd, hd;      // slope, horizontal distance (metres)
    std::optional<double> azimuth;     // backsight azimuth the row states
};

// Reads cells by column name; it holds references, so a Row must not outlive the index and cells
// it was built from. An unknown column, or a row shorter than the index, reads as an empty string.
class Row {
public:
    Row(const QHash<QString, int>& index, const QStringList& cells) : m_index(index), m_cells(cells) {}
    QString text(const char* column) const
    {
        const int i = m_index.value(QString::fromLatin1(column), -1);
        return i >= 0 && i < m_cells.size() ? m_cells.at(i).trimmed() : QString();
    }
    // Empty, non-numeric, infinite or NaN text gives nullopt; otherwise the value is multiplied by
    // scale, so 328.084 with a scale of 0.3048 gives 100.0.
    std::optional<double> number(const char* column, double scale = 1) const
    {
        bool ok = false;
        const double v = text(column).toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return std::nullopt;
        return v * scale;
    }
    // Empty or unparsable text gives nullopt, so a missing reading never becomes a zero angle.
    std::optional<double> angle(const char* column, AngleUnit unit) const
    {
        const QString t = text(column);
        double r;
        if (t.isEmpty() || !parseAngle(t, unit, &r))
            return std::nullopt;
        return r;
    }
    // N and E are required; a missing Z gives z = 0 with hasZ false, so a 0 height is never
    // mistaken for a measured one.
    std::optional<KnownPoint> point(const char* n, const char* e, const char* z) const
    {
        const auto pn = number(n), pe = number(e), pz = number(z);
        if (!pn || !pe)
            return std::nullopt;
        return KnownPoint{*pn, *pe, pz.value_or(0), pz.has_value()};
    }

private:
    const QHash<QString, int>& m_index;
    const QStringList& m_cells;
};

/// The kind name a row's ATTR ends with, after the table's prefix.
QString kindOf(const QString& attr, const QStringList& prefixes)
{
    for (const QString& p : prefixes)
        if (attr.startsWith(p))
            return attr.mid(p.size());
    return attr;
}

// Each row's AU column overrides plainAngles for that row only; an AU value not listed here keeps
// plainAngles.
Record dogwoodRecord(const Row& row, const ForwardOptions& o)
{
    Record r;
    const QString kind = kindOf(row.text("ATTR"), {QStringLiteral("Vega_GTS_Meas_"), QStringLiteral("Vega_SSS_Meas_")});
    if (kind == QStringLiteral("测站"))
        r.kind = Record::Station;
    else if (kind.startsWith(QStringLiteral("后视")))
        r.kind = Record::Backsight;
    else if (kind == QStringLiteral("前视/侧视坐标") || kind.startsWith(QStringLiteral("坐标")))
        r.kind = Record::Coordinate;
    else if (kind.startsWith(QStringLiteral("前视")) || kind == QStringLiteral("角度") || kind == QStringLiteral("斜距")
             || kind == QStringLiteral("平距"))
        r.kind = Record::Shot;
    const QString au = row.text("AU");
    AngleUnit unit = o.plainAngles;
    if (au == QLatin1String("d")) unit = AngleUnit::Dms;
    else if (au == QLatin1String("D")) unit = AngleUnit::Degree;
    else if (au == QLatin1String("g")) unit = AngleUnit::Gon;
    else if (au == QLatin1String("m")) unit = AngleUnit::Mil;
    // Distances in feet (unit "f") are international feet.
    const double scale = row.text("DU").compare(QLatin1String("f"), Qt::CaseInsensitive) == 0 ? 0.3048 : 1;
    // The matching order matters: the coordinate tests come before the generic "前视" prefix, so a
    // "前视/侧视坐标" row becomes a Coordinate rather than a Shot.
    r.name = row.text("SN");
    r.code = row.text("CODE");
    r.point = row.point("NCOOR", "ECOOR", "ZCOOR");
    // Heights and distances get the feet scale, so 5 f becomes 1.524 m; the coordinates read just
    // above are never scaled.
    r.ih = row.number("IH", scale);
    r.ph = row.number("PH", scale);
    r.ha = row.angle("HA", unit);
    r.va = row.angle("VA", unit);
    r.sd = row.number("SD", scale);
    r.hd = row.number("HD", scale);
    return r;
}

Record birchRecord(const Row& row, const ForwardOptions& o)
{
    Record r;
    const QString kind = kindOf(row.text("ATTR"), {QStringLiteral("Vega/Lyra_")});
    if (kind == QStringLiteral("测站"))
        r.kind = Record::Station;
    else if (kind == QStringLiteral("后视坐标") || kind == QStringLiteral("后视角度"))
        r.kind = Record::Backsight;
    else if (kind == QStringLiteral("角度") || kind == QStringLiteral("距离"))
        r.kind = Record::Shot;
    else if (kind == QStringLiteral("输入坐标") || kind == QStringLiteral("测量坐标"))
        r.kind = Record::Coordinate;
    r.name = row.text("SN");
    r.code = row.text("CODE");
    r.point = row.point("NCOOR", "ECOOR", "ZCOOR");
    r.ih = row.number("IH");
    r.ph = row.number("PH");
    r.ha = row.angle("HA", o.plainAngles);
    r.va = row.angle("VA", o.plainAngles);
    r.sd = row.number("SD");
    if (r.kind != Record::Backsight) // a backsight's HD is the distance to it, not an observation here
        r.hd = row.number("HD");
    // The azimuth stated in PA is read only for backsight rows, and Walker uses it only when the
    // coordinates give no azimuth.
    if (r.kind == Record::Backsight)
        r.azimuth = row.angle("PA", o.plainAngles);
    return r;
}

// Alder rows: A station (name, N, E, Z, instrument height); B orientation point (name,
// -, N, E, Z); C orientation measurement and F/G angle-distance measurement (name, zenith
// angle, horizontal angle, target height, slope distance, horizontal distance).
Record alderRecord(const Row& row, const ForwardOptions& o)
{
    // A row whose MARK matches none of the cases stays Other, with only its name filled.
    Record r;
    const QString mark = row.text("MARK");
    r.name = row.text("DATA1");
    if (mark == QStringLiteral("测站")) {
        r.kind = Record::Station;
        r.point = row.point("DATA2", "DATA3", "DATA4");
        r.ih = row.number("DATA5");
    } else if (mark == QStringLiteral("定向点")) {
        r.kind = Record::Backsight;
        r.point = row.point("DATA3", "DATA4", "DATA5");
    } else if (mark == QStringLiteral("定向测量") || mark == QStringLiteral("角度距离测量")) {
        // An orientation measurement becomes a Backsight that carries a circle reading, so Walker
        // orients the station from it.
        r.kind = mark == QStringLiteral("定向测量") ? Record::Backsight : Record::Shot;
        r.va = row.angle("DATA2", o.plainAngles);
        r.ha = row.angle("DATA3", o.plainAngles);
        r.ph = row.number("DATA4");
        r.sd = row.number("DATA5");
        r.hd = row.number("DATA6");
        r.code = row.text("DATA19");
    }
    return r;
}

/// The walk through the records: one station at a time, oriented by its backsight.
class Walker {
public:
    // Takes the known points by value, so coordinate rows added during the walk never reach the
    // caller's hash.
    Walker(QHash<QString, KnownPoint> known, const ForwardOptions& o) : m_known(std::move(known)), m_options(o) {}

    // Records must arrive in field order: a station before its backsight and shots. A coordinate
    // row needs both a name and a point, and a later one of the same name overwrites the earlier.
    void add(const Record& r)
    {
        switch (r.kind) {
        case Record::Coordinate:
            if (r.point && !r.name.isEmpty())
                m_known.insert(r.name, *r.point);
            break;
        case Record::Station: startStation(r); break;
        case Record::Backsight: backsight(r); break;
        case Record::Shot: shot(r); break;
        case Record::Other: break;
        }
    }
    // Closes the last station so that it too can be listed as unoriented; the result is moved out,
    // so call this once.
    ForwardResult finish()
    {
        endStation();
        return std::move(m_result);
    }

private:
    // Closes the previous station first, then resets all per-station state. The row's own
    // coordinates win over a known point of the same name, and are also added to the known points
    // so later backsights can aim at this station.
    void startStation(const Record& r)
    {
        endStation();
        m_active = true;
        m_name = r.name;
        m_ih = r.ih.value_or(0);
        m_shots = 0;
        m_orientation.reset();
        m_orientationFromReading = false;
        m_backsightName.clear();
        m_backsightAzimuth.reset();
        m_station = r.point;
        if (!m_station && m_known.contains(r.name))
            m_station = m_known.value(r.name);
        if (r.point && !r.name.isEmpty())
            m_known.insert(r.name, *r.point);
        if (!m_station)
            m_result.notes << QStringLiteral("测站 %1 没有坐标，其碎部点未计算").arg(r.name);
        // With circleOriented, readings count as azimuths from the start; a backsight carrying a
        // reading still replaces this 0.
        if (m_options.circleOriented)
            m_orientation = 0;
    }

    // Does nothing before the first station. An empty name keeps the previous backsight name, so a
    // nameless reading applies to the last named backsight.
    void backsight(const Record& r)
    {
        if (!m_active)
            return;
        if (!r.name.isEmpty())
            m_backsightName = r.name;
        std::optional<KnownPoint> target = r.point;
        if (!target && m_known.contains(m_backsightName))
            target = m_known.value(m_backsightName);
        double dist, az;
        // An azimuth computed from the station and target coordinates takes precedence over one
        // the row states.
        if (m_station && target && inverse({m_station->n, m_station->e}, {target->n, target->e}, &dist, &az))
            m_backsightAzimuth = az;
        else if (r.azimuth)
            m_backsightAzimuth = r.azimuth;
        // Without an azimuth the record changes nothing, and the station may stay unoriented.
        if (!m_backsightAzimuth)
            return;
        // A reading on the backsight orients the circle; a backsight record without one
        // means the instrument set its circle to the backsight azimuth.
        if (r.ha) {
            m_orientation = *m_backsightAzimuth - *r.ha;
            m_orientationFromReading = true;
        } else if (!m_orientationFromReading) {
            m_orientation = 0;
        }
    }

    void shot(const Record& r)
    {
        // Shots from a station without coordinates are dropped uncounted, because startStation has
        // already noted that station.
        if (!m_active || !m_station)
            return;
        // A shot on the backsight point whose circle reading was not yet known orients
        // the station rather than adding a point.
        if (!r.name.isEmpty() && r.name == m_backsightName && m_backsightAzimuth && !m_orientationFromReading && r.ha) {
            m_orientation = *m_backsightAzimuth - *r.ha;
            m_orientationFromReading = true;
            return;
        }
        // Counted before the orientation check, so an unoriented station with shots is reported by
        // endStation instead of once per shot.
        ++m_shots;
        if (!m_orientation)
            return;
        if (!r.ha || (!r.sd && !r.hd)) {
            m_result.notes << QStringLiteral("点 %1 缺少水平角或距离，未计算").arg(r.name);
            return;
        }
        if (r.sd && !r.va) {
            m_result.notes << QStringLiteral("点 %1 有斜距而无垂直角，未计算").arg(r.name);
            return;
        }
        double hd, dz = 0;
        bool hasDz = false;
        // VA is a zenith angle: sd = 100 with va = 60° gives hd = 100·sin 60° = 86.603 and dz =
        // 100·cos 60° = 50.
        if (r.sd) {
            hd = *r.sd * std::sin(*r.va);
            dz = *r.sd * std::cos(*r.va);
            hasDz = true;
        } else {
            hd = *r.hd;
            // With only a horizontal distance, dz = hd·cot(va); a zenith angle with sine near zero
            // gives no height rather than a division by zero.
            if (r.va && std::fabs(std::sin(*r.va)) > 1e-12) {
                dz = *r.hd * std::cos(*r.va) / std::sin(*r.va);
                hasDz = true;
            }
        }
        // Azimuth = circle reading + orientation. With a backsight azimuth of 1.00 rad read at
        // 0.25, the orientation is 0.75, so a reading of 0.50 gives normalize(1.25).
        const Point p = polar({m_station->n, m_station->e}, normalize(*r.ha + *m_orientation), hd);
        ForwardPoint out;
        out.name = r.name;
        out.code = r.code;
        out.station = m_name;
        out.n = p.n;
        out.e = p.e;
        out.hasZ = hasDz && m_station->hasZ;
        if (out.hasZ)
            out.z = m_station->z + m_ih + dz - r.ph.value_or(0);
        if (!std::isfinite(out.n) || !std::isfinite(out.e) || (out.hasZ && !std::isfinite(out.z))) {
            m_result.notes << QStringLiteral("点 %1 的坐标超出数值范围，未计算").arg(r.name);
            return;
        }
        m_result.points.append(out);
    }

    // A station is listed as unoriented only if it had coordinates, took at least one shot and
    // never got an orientation.
    void endStation()
    {
        if (m_active && m_station && !m_orientation && m_shots > 0)
            m_result.unoriented << m_name;
        m_active = false;
    }

    QHash<QString, KnownPoint> m_known;
    ForwardOptions m_options;
    ForwardResult m_result;
    bool m_active = false;
    QString m_name;
    double m_ih = 0;
    int m_shots = 0;
    std::optional<KnownPoint> m_station;
    // Added to each circle reading to give an azimuth; empty means the station is not oriented
    // yet.
    std::optional<double> m_orientation;
    // Set once a circle reading has fixed the orientation; it stops reading-less backsights and
    // shots on the backsight from re-orienting the station.
    bool m_orientationFromReading = false;
    QString m_backsightName;
    std::optional<double> m_backsightAzimuth;
};

// Four decimals, as used in the CSV; storeForwardPoints writes three.
QString fixed4(double v) { return QString::number(v, 'f', 4); }

} // namespace

// Returns an empty name for a value outside the enum.
QString measTableName(MeasTable t)
{
    switch (t) {
    case MeasTable::Dogwood: return QStringLiteral("DogwoodMeas");
    case MeasTable::Birch: return QStringLiteral("BirchMeas");
    case MeasTable::Alder: return QStringLiteral("AlderMeas");
    }
    return QString();
}

// Leaves *t unchanged when it returns false.
bool measTableByKind(const QString& kind, MeasTable* t)
{
    if (kind == QLatin1String("vega-meas")) *t = MeasTable::Dogwood;
    else if (kind == QLatin1String("birch-meas")) *t = MeasTable::Birch;
    else if (kind == QLatin1String("alder-meas")) *t = MeasTable::Alder;
    else return false;
    return true;
}

// If a column name repeats, the last occurrence wins in the index. Rows are walked in the given
// order, and that order decides which shots belong to which station.
ForwardResult computeForward(MeasTable table, const QStringList& columns, const QList<QStringList>& rows,
                             QHash<QString, KnownPoint> known, const ForwardOptions& options)
{
    QHash<QString, int> index;
    for (int i = 0; i < columns.size(); ++i)
        index.insert(columns.at(i), i);
    Walker walker(std::move(known), options);
    for (const QStringList& cells : rows) {
        const Row row(index, cells);
        switch (table) {
        case MeasTable::Dogwood: walker.add(dogwoodRecord(row, options)); break;
        case MeasTable::Birch: walker.add(birchRecord(row, options)); break;
        case MeasTable::Alder: walker.add(alderRecord(row, options)); break;
        }
    }
    return walker.finish();
}

// Rows without a name or without N and E are skipped; because rows are read in ID order, a later
// row with the same SN replaces an earlier one.
QHash<QString, KnownPoint> knownPointsFromDatabase(ProjectDatabase& db)
{
    QHash<QString, KnownPoint> known;
    const QStringList cols{"SN", "NCOOR", "ECOOR", "ZCOOR"};
    const QHash<QString, int> index{{"SN", 0}, {"NCOOR", 1}, {"ECOOR", 2}, {"ZCOOR", 3}};
    for (const QStringList& cells : db.SelectTexts(QStringLiteral("select SN,NCOOR,ECOOR,ZCOOR from CoorEdit order by ID"), cols)) {
        const Row row(index, cells);
        if (const auto p = row.point("NCOOR", "ECOOR", "ZCOOR"); p && !cells.at(0).isEmpty())
            known.insert(cells.at(0), *p);
    }
    return known;
}

ForwardResult forwardFromDatabase(ProjectDatabase& db, MeasTable table, const ForwardOptions& options)
{
    const QString name = measTableName(table);
    QStringList columns;
    // Column names come from a query that returns no rows; if it cannot be opened, columns stays
    // empty.
    if (auto rs = db.OpenRecordSet(QStringLiteral("select * from %1 where 0").arg(name)); rs->IsOpen())
        columns = rs->ColumnNames();
    const QList<QStringList> rows = db.SelectTexts(QStringLiteral("select * from %1 order by ID").arg(name), columns);
    return computeForward(table, columns, rows, knownPointsFromDatabase(db), options);
}

// options is taken by value, so the birch-file angle unit applies only to this call. GTS bytes go
// through the GBK decoder, while the other formats use wholeTextWithCrLf.
bool forwardFromFile(const QString& format, const QByteArray& bytes, const QHash<QString, KnownPoint>& known,
                     ForwardOptions options, ForwardResult* result)
{
    ParsedRows parsed;
    MeasTable table;
    if (format == QLatin1String("gts")) {
        parsed = ParseGtsMeas(gbkBytesWithCrLf(bytes));
        table = MeasTable::Dogwood;
    } else if (format == QLatin1String("sss")) {
        parsed = ParseSssMeas(wholeTextWithCrLf(bytes));
        table = MeasTable::Dogwood;
    } else if (format == QLatin1String("birch")) {
        parsed = ParseBirchMeas(wholeTextWithCrLf(bytes));
        table = MeasTable::Birch;
    } else if (format == QLatin1String("birch-file")) {
        // The file import writes its angles as decimal degrees.
        parsed = ParseBirchFile(wholeTextWithCrLf(bytes));
        table = MeasTable::Birch;
        options.plainAngles = AngleUnit::Degree;
    } else if (format == QLatin1String("alder")) {
        parsed = ParseAlderMeas(wholeTextWithCrLf(bytes));
        table = MeasTable::Alder;
    } else {
        return false;
    }
    // A parse that yields no such table still returns true, with an empty result.
    const TableRows* rows = parsed.rowsOf(measTableName(table));
    QList<QStringList> texts;
    if (rows)
        for (qsizetype r = 0; r < rows->rowCount(); ++r)
            texts << rows->rowTexts(r);
    *result = computeForward(table, rows ? rows->columns : QStringList(), texts, known, options);
    return true;
}

bool storeForwardPoints(ProjectDatabase& db, const QList<ForwardPoint>& points, IMessageSink& sink)
{
    // Error reporting is switched off for the whole write and restored afterwards, so any error is
    // shown once, through sink.
    const bool reported = db.reportsErrors();
    db.setReportErrors(false);
    bool ok = false;
    {
        Transaction t(db);
        ok = t.active();
        // next starts at the largest existing ID; each new point takes the next number after it.
        qlonglong next = 0;
        QHash<QString, qlonglong> ids;
        if (ok) {
            for (const QStringList& r : db.SelectTexts(QStringLiteral("select ID,SN from CoorEdit order by ID"), {"ID", "SN"}, {}, false)) {
                next = std::max(next, r.at(0).toLongLong());
                // Maps names to IDs; when a name repeats, the row with the higher ID is the one
                // updated.
                ids.insert(r.at(1), r.at(0).toLongLong());
            }
            // A failed read of the existing rows counts as a failure, and nothing is written.
            ok = db.LastError().isEmpty();
        }
        const QString attr = QStringLiteral("Postproc_Forward");
        for (const ForwardPoint& p : points) {
            if (!ok)
                break;
            // A point without Z stores an empty ZCOOR rather than 0.
            const QString z = p.hasZ ? QString::number(p.z, 'f', 3) : QString();
            const QString n = QString::number(p.n, 'f', 3), e = QString::number(p.e, 'f', 3);
            if (ids.contains(p.name)) {
                ok = db.ExecuteSql(QStringLiteral("update CoorEdit set ATTR=?, NCOOR=?, ECOOR=?, ZCOOR=?, CODE=? where ID=?"),
                                   {attr, n, e, z, p.code, ids.value(p.name)});
            } else {
                // The new ID goes into ids at once, so a later point with the same name updates
                // this row instead of inserting another.
                ids.insert(p.name, ++next);
                ok = db.InsertRow(QStringLiteral("CoorEdit"), {"ID", "ATTR", "SN", "NCOOR", "ECOOR", "ZCOOR", "CODE"},
                                  {next, attr, p.name, n, e, z, p.code});
            }
        }
        // The transaction is committed only if every step succeeded; otherwise t goes out of scope
        // uncommitted.
        if (ok)
            ok = t.commit();
    }
    db.setReportErrors(reported);
    if (!ok)
        sink.message(db.LastError(), IMessageSink::Icon::Error);
    return ok;
}

// Unoriented stations come first, then the notes in the order the walk produced them.
QStringList forwardMessages(const ForwardResult& r)
{
    QStringList out;
    for (const QString& s : r.unoriented)
        out << QStringLiteral("测站 %1 缺少定向（无后视），其碎部点未计算").arg(s);
    return out + r.notes;
}

// A header line, then one line per point in computed order; Z is empty when the point has no
// height.
QString forwardCsv(const ForwardResult& r)
{
    QString out = csvLine({"点名", "N", "E", "Z", "代码", "测站"});
    for (const ForwardPoint& p : r.points)
        out += csvLine({p.name, fixed4(p.n), fixed4(p.e), p.hasZ ? fixed4(p.z) : QString(), p.code, p.station});
    return out;
}

} // namespace kestrel::cogo

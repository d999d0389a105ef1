/*
 * Describes and parses coordinate systems: the four datums with their ellipsoid, geographic EPSG
 * code, name and label; zone arithmetic for 3° and 6° zones; and a text form
 * "DATUM:KIND:ARG,option,…". parseSystem reads that form through datumOfName, parseSystemKind and
 * parseSystemOptions. It hands texts starting with "EPSG:", "ESRI:", "+" or "{", or containing
 * "[", to PROJ as a Custom system. CoordSystem::name() writes the short text form back, while
 * description() builds the Chinese display text.
 */
#include "geo/CoordSystem.h"

#include <cmath>
#include <proj.h>

namespace kestrel::geo {

Ellipsoid datumEllipsoid(Datum d)
{
    switch (d) {
    // Each pair is the semi-major axis in metres and the inverse flattening.
    case Datum::Cgcs2000: return {6378137.0, 298.257222101};
    case Datum::Xian1980: return {6378140.0, 298.257};      // IAG 1975
    case Datum::Beijing1954: return {6378245.0, 298.3};     // Krassowsky 1940
    case Datum::Wgs84: break;
    }
    // In this and the three functions below, Wgs84 and any value outside the enum fall through to
    // the WGS84 result.
    return {6378137.0, 298.257223563};
}

int datumGeographicEpsg(Datum d)
{
    switch (d) {
    case Datum::Cgcs2000: return 4490;
    case Datum::Xian1980: return 4610;
    case Datum::Beijing1954: return 4214;
    case Datum::Wgs84: break;
    }
    return 4326;
}

QString datumName(Datum d)
{
    switch (d) {
    case Datum::Cgcs2000: return QStringLiteral("CGCS2000");
    case Datum::Xian1980: return QStringLiteral("XIAN80");
    case Datum::Beijing1954: return QStringLiteral("BJ54");
    case Datum::Wgs84: break;
    }
    return QStringLiteral("WGS84");
}

QString datumLabel(Datum d)
{
    switch (d) {
    case Datum::Cgcs2000: return QStringLiteral("CGCS2000");
    case Datum::Xian1980: return QStringLiteral("西安80");
    case Datum::Beijing1954: return QStringLiteral("北京54");
    case Datum::Wgs84: break;
    }
    return QStringLiteral("WGS84");
}

// For 6° zones, zone 20 gives 6·20−3 = 117°; for 3° zones, zone 39 gives 3·39 = 117°.
double zoneCentralMeridian(int width, int zone) { return width == 6 ? 6.0 * zone - 3.0 : 3.0 * zone; }

int zoneOfLongitude(int width, double longitude)
{
    // 6° zones floor from 0°, so 117.5° gives zone 20; 3° zones round to the nearest multiple of
    // 3, so 117.5° gives lround(39.17) = 39 and 118.6° gives 40.
    return width == 6 ? int(std::floor(longitude / 6.0)) + 1 : int(std::lround(longitude / 3.0));
}

namespace {

bool datumOfName(const QString& raw, Datum* d)
{
    // Spaces, underscores and hyphens are removed and letters upper-cased, so "xian-80" and "Xian
    // 80" both match XIAN80.
    const QString n = raw.trimmed().toUpper().remove(QLatin1Char(' ')).remove(QLatin1Char('_')).remove(QLatin1Char('-'));
    static const struct { const char* name; Datum d; } names[] = {
        {"CGCS2000", Datum::Cgcs2000}, {"CGCS", Datum::Cgcs2000}, {"2000", Datum::Cgcs2000},
        {"XIAN80", Datum::Xian1980}, {"XIAN1980", Datum::Xian1980}, {"XIAN", Datum::Xian1980}, {"西安80", Datum::Xian1980},
        {"BJ54", Datum::Beijing1954}, {"BEIJING54", Datum::Beijing1954}, {"BEIJING1954", Datum::Beijing1954},
        {"北京54", Datum::Beijing1954}, {"WGS84", Datum::Wgs84},
    };
    // Matching is exact on the normalised text, and a bare "2000" also means CGCS2000.
    for (const auto& e : names)
        if (n == QString::fromUtf8(e.name)) {
            *d = e.d;
            return true;
        }
    return false;
}

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// Twelve significant digits, with trailing zeros dropped by the 'g' format.
QString number(double v) { return QString::number(v, 'g', 12); }

} // namespace

namespace {

/// An EPSG code or PROJ text, handed to PROJ as it is; false when PROJ does not know
/// it as a coordinate system.
bool parseProjSystem(const QString& t, CoordSystem* out, QString* error)
{
    // A new context is made for each call, with logging off so unknown texts print nothing; the
    // object and the context are both destroyed before returning.
    PJ_CONTEXT* ctx = proj_context_create();
    proj_log_level(ctx, PJ_LOG_NONE);
    PJ* crs = proj_create(ctx, t.toUtf8().constData());
    // Texts that PROJ accepts as something other than a coordinate system, such as a
    // +proj=pipeline, fail here.
    const bool ok = crs && proj_is_crs(crs);
    if (crs)
        proj_destroy(crs);
    proj_context_destroy(ctx);
    if (!ok)
        return fail(error, QStringLiteral("PROJ不认识坐标系“%1”").arg(t));
    CoordSystem s;
    // Only kind and definition are set; all other fields keep CoordSystem's defaults.
    s.kind = SystemKind::Custom;
    s.definition = t;
    *out = s;
    return true;
}

/// The kind after the datum ("GEO", "XYZ", "GK3", "GK6", "GK", "UTM") and its argument
/// into `s`; `bad` is the text for a kind or argument not known at all.
bool parseSystemKind(const QString& kind, const QString& arg, CoordSystem& s, QString* error, const QString& bad)
{
    if (kind == QLatin1String("GEO") || kind == QLatin1String("BLH")) {
        s.kind = SystemKind::Geographic;
        // arg arrives upper-cased from parseSystem; an empty arg means decimal degrees.
        if (arg.isEmpty() || arg == QLatin1String("DEG"))
            s.angles = AngleFormat::Decimal;
        else if (arg == QLatin1String("DMS"))
            s.angles = AngleFormat::Dmmss;
        else if (arg == QLatin1String("TEXT"))
            s.angles = AngleFormat::Text;
        else
            return fail(error, bad);
    } else if (kind == QLatin1String("XYZ")) {
        s.kind = SystemKind::Geocentric;
        // XYZ takes no argument, so "WGS84:XYZ:1" fails with the general text.
        if (!arg.isEmpty())
            return fail(error, bad);
    } else if (kind == QLatin1String("GK3") || kind == QLatin1String("GK6")) {
        s.kind = SystemKind::GaussKruger;
        s.zoneWidth = kind == QLatin1String("GK3") ? 3 : 6;
        // With no zone given, s.zone keeps its default; a given zone must be 1–120 for 3° zones or
        // 1–60 for 6° zones.
        if (!arg.isEmpty()) {
            bool ok = false;
            s.zone = arg.toInt(&ok);
            if (!ok || s.zone < 1 || s.zone > (s.zoneWidth == 3 ? 120 : 60))
                return fail(error, QStringLiteral("“%1”不是%2°带的带号").arg(arg).arg(s.zoneWidth));
        }
    } else if (kind == QLatin1String("GK")) {
        s.kind = SystemKind::GaussKruger;
        // zoneWidth 0 marks a system defined by its central meridian, which is required and must
        // lie from -180 to 360.
        s.zoneWidth = 0;
        bool ok = false;
        s.centralMeridian = arg.toDouble(&ok);
        if (!ok || !std::isfinite(s.centralMeridian) || s.centralMeridian < -180 || s.centralMeridian > 360)
            return fail(error, QStringLiteral("中央子午线“%1”无效").arg(arg));
    } else if (kind == QLatin1String("UTM")) {
        s.kind = SystemKind::Utm;
        QString z = arg;
        // A trailing S sets south; a trailing N or no letter leaves south as it was, so "50" and
        // "50N" are read alike.
        if (z.endsWith(QLatin1Char('S')) || z.endsWith(QLatin1Char('N'))) {
            s.south = z.endsWith(QLatin1Char('S'));
            z.chop(1);
        }
        bool ok = false;
        s.zone = z.toInt(&ok);
        if (!ok || s.zone < 1 || s.zone > 60)
            return fail(error, QStringLiteral("“%1”不是UTM带号").arg(arg));
    } else {
        return fail(error, bad);
    }
    return true;
}

/// The options after the first "," ("zone", "h=…") into `s`; `t` is the whole text.
bool parseSystemOptions(const QStringList& options, const QString& t, CoordSystem& s, QString* error)
{
    for (const QString& raw : options) {
        const QString o = raw.trimmed().toLower();
        // Options are lower-cased, so "ZONE" and "H=50" are accepted; "zone" applies only to zoned
        // Gauss-Krüger systems and "h=" to any Gauss-Krüger system with |h| up to 10000. Any other
        // option, or these on other kinds, fails.
        if (o == QLatin1String("zone") && s.kind == SystemKind::GaussKruger && s.zoneWidth != 0) {
            s.zonePrefix = true;
        } else if (o.startsWith(QLatin1String("h=")) && s.kind == SystemKind::GaussKruger) {
            bool ok = false;
            s.projectionHeight = o.mid(2).toDouble(&ok);
            if (!ok || !std::isfinite(s.projectionHeight) || std::fabs(s.projectionHeight) > 10000)
                return fail(error, QStringLiteral("投影面高程“%1”无效").arg(o.mid(2)));
        } else {
            return fail(error, QStringLiteral("选项“%1”不适用于坐标系“%2”").arg(raw.trimmed(), t));
        }
    }
    return true;
}

} // namespace

bool parseSystem(const QString& text, CoordSystem* out, QString* error)
{
    const QString t = text.trimmed();
    CoordSystem s;
    if (t.isEmpty())
        return fail(error, QStringLiteral("坐标系名称为空"));
    const QString bad = QStringLiteral("坐标系“%1”无法识别").arg(t);
    // EPSG codes and PROJ texts are handed to PROJ as they are.
    if (t.startsWith(QLatin1String("EPSG:"), Qt::CaseInsensitive) || t.startsWith(QLatin1Char('+'))
        || t.startsWith(QLatin1String("ESRI:"), Qt::CaseInsensitive) || t.startsWith(QLatin1Char('{'))
        || t.contains(QLatin1Char('[')))
        return parseProjSystem(t, out, error);
    // Commas separate the options, then the first part splits on ':'; "BJ54:GK3:39,zone,h=50"
    // gives datum BJ54, kind GK3, argument 39 and the options zone and h=50.
    QStringList options = t.split(QLatin1Char(','));
    const QStringList parts = options.takeFirst().split(QLatin1Char(':'));
    if (!datumOfName(parts.at(0), &s.datum))
        return fail(error, bad);
    // A bare datum name means geographic coordinates in decimal degrees.
    const QString kind = parts.size() > 1 ? parts.at(1).trimmed().toUpper() : QStringLiteral("GEO");
    const QString arg = parts.size() > 2 ? parts.at(2).trimmed().toUpper() : QString();
    // More than three ':' parts cannot be recognised.
    if (parts.size() > 3)
        return fail(error, bad);
    if (!parseSystemKind(kind, arg, s, error, bad) || !parseSystemOptions(options, t, s, error))
        return false;
    *out = s;
    return true;
}

QString CoordSystem::name() const
{
    // Custom systems return their PROJ text unchanged.
    if (kind == SystemKind::Custom)
        return definition;
    QString n = datumName(datum);
    switch (kind) {
    case SystemKind::Geographic:
        // Decimal geographic adds nothing, leaving the bare datum name that parseSystem reads as
        // GEO.
        if (angles == AngleFormat::Dmmss) n += QStringLiteral(":GEO:DMS");
        else if (angles == AngleFormat::Text) n += QStringLiteral(":GEO:TEXT");
        break;
    case SystemKind::Geocentric: n += QStringLiteral(":XYZ"); break;
    case SystemKind::GaussKruger:
        if (zoneWidth == 0)
            n += QStringLiteral(":GK:") + number(centralMeridian);
        else
            n += QStringLiteral(":GK%1").arg(zoneWidth) + (zone > 0 ? QStringLiteral(":%1").arg(zone) : QString());
        if (zonePrefix) n += QStringLiteral(",zone");
        // A projection height of exactly 0 is not written.
        if (projectionHeight != 0) n += QStringLiteral(",h=") + number(projectionHeight);
        break;
    // UTM always writes N or S, for example "WGS84:UTM:50N".
    case SystemKind::Utm: n += QStringLiteral(":UTM:%1%2").arg(zone).arg(south ? QLatin1Char('S') : QLatin1Char('N')); break;
    case SystemKind::Custom: break;
    }
    return n;
}

QString CoordSystem::description() const
{
    if (kind == SystemKind::Custom)
        return QStringLiteral("自定义：") + definition;
    const QString d = datumLabel(datum);
    switch (kind) {
    case SystemKind::Geographic: return d + QStringLiteral(" 大地坐标");
    case SystemKind::Geocentric: return d + QStringLiteral(" 空间直角坐标");
    case SystemKind::GaussKruger: {
        QString t = d + QStringLiteral(" 高斯投影");
        if (zoneWidth == 0)
            t += QStringLiteral(" 中央子午线%1°").arg(number(centralMeridian));
        else
            t += QStringLiteral(" %1°带").arg(zoneWidth) + (zone > 0 ? QStringLiteral(" %1带").arg(zone) : QString());
        if (zonePrefix) t += QStringLiteral(" 加带号");
        if (projectionHeight != 0) t += QStringLiteral(" 投影面高程%1米").arg(number(projectionHeight));
        return t;
    }
    case SystemKind::Utm: return d + QStringLiteral(" UTM %1%2带").arg(zone).arg(south ? QLatin1Char('S') : QLatin1Char('N'));
    case SystemKind::Custom: break;
    }
    return d;
}

QStringList coordinateLabels(const CoordSystem& s)
{
    switch (s.kind) {
    case SystemKind::Geographic: return {QStringLiteral("纬度B"), QStringLiteral("经度L"), QStringLiteral("大地高H")};
    case SystemKind::Geocentric: return {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")};
    case SystemKind::Custom: return {QStringLiteral("N/纬度"), QStringLiteral("E/经度"), QStringLiteral("高程")};
    default: break;
    }
    // Gauss-Krüger and UTM share the projected labels.
    return {QStringLiteral("N(x)"), QStringLiteral("E(y)"), QStringLiteral("高程H")};
}

} // namespace kestrel::geo

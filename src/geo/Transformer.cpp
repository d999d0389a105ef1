/*
 * Converts points between coordinate systems with PROJ; setup must run before transform, and each
 * setup discards everything built by the previous one. Setup builds one of three things: a direct
 * PROJ operation when either side is custom, a datum step for the 7- or 4-parameter model, or
 * nothing when the datums are compatible. Transform then takes the matching route: the direct
 * operation with built-in sides converted to and from geodetic degrees, the 4-parameter similarity
 * on zone-free plane coordinates, or toGeodetic, the optional datum step, then fromGeodetic. The
 * per-system pipelines are created lazily and cached in Impl by their PROJ text. The free
 * functions read, write and reduce point texts and coordinates around this.
 */
#include "geo/Transformer.h"

#include <QHash>
#include <cmath>
#include <proj.h>

namespace kestrel::geo {

namespace {

// Seventeen significant digits let a double pass through PROJ's text unchanged.
QString num(double v) { return QString::number(v, 'g', 17); }

// The height is added to the semi-major axis while rf stays, so the flattening is kept; for
// example a = 6378137 and height 50 give +a=6378187.
QString ellps(const Ellipsoid& e, double height = 0)
{
    return QStringLiteral(" +a=%1 +rf=%2").arg(num(e.a + height), num(e.rf));
}

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// Two datums need no datum step when they are equal or both are CGCS2000/WGS 84, which setup's
// None case depends on.
bool compatibleDatums(Datum a, Datum b)
{
    auto modern = [](Datum d) { return d == Datum::Cgcs2000 || d == Datum::Wgs84; };
    return a == b || (modern(a) && modern(b));
}

/// The zone number that the easting carries in front (its millions).
int prefixZone(double easting) { return int(std::floor(easting / 1e6)); }

/// The zone of a plane system for a point given in it.
bool zoneOfPlanePoint(const CoordSystem& s, const Point3& p, int* zone, QString* error)
{
    *zone = s.zone;
    // Only Gauss-Krüger systems with standard zones (zoneWidth not 0) need a zone found here; the
    // rest keep the system's zone.
    if (s.kind != SystemKind::GaussKruger || s.zoneWidth == 0)
        return true;
    if (s.zonePrefix) {
        // The zone is the millions of the easting: 38500123.4 gives floor(38.5001234) = 38.
        const int z = prefixZone(p.b);
        // 3° zones run from 1 to 120 and 6° zones from 1 to 60.
        if (z < 1 || z > (s.zoneWidth == 3 ? 120 : 60))
            return fail(error, QStringLiteral("东坐标%1前面没有有效的带号").arg(QString::number(p.b, 'f', 4)));
        // A zone fixed by the system must agree with the one the easting carries; a system zone of
        // 0 accepts any valid prefix.
        if (s.zone > 0 && z != s.zone)
            return fail(error, QStringLiteral("东坐标的带号%1与坐标系的带号%2不符").arg(z).arg(s.zone));
        *zone = z;
        return true;
    }
    // Without a prefix, the zone can only come from the system.
    if (s.zone == 0)
        return fail(error, QStringLiteral("高斯投影坐标需要带号（或东坐标前加带号）"));
    return true;
}

} // namespace

// Holds one PROJ context and everything created in it: direct and datum are built by setup, while
// cache is filled by transform through create and shared by every later call.
struct Transformer::Impl {
    // The context is destroyed in ~Impl only after reset has destroyed every object made in it.
    PJ_CONTEXT* ctx = proj_context_create();
    CoordSystem from, to;
    TransformParams params;
    PJ* direct = nullptr;   // custom → custom, or custom ↔ the geodetic system of the other side
    bool directFromCustom = false;
    PJ* datum = nullptr;    // 7 parameters (geodetic → geodetic) or 4 parameters (plane → plane)
    QHash<QString, PJ*> cache;
    bool swapFrom = true, swapTo = true; // custom sides whose PROJ order is (E, N)

    // PROJ's own logging is silenced; failures reach the caller as error text instead.
    Impl() { proj_log_level(ctx, PJ_LOG_NONE); }
    ~Impl() { reset(); proj_context_destroy(ctx); }
    void reset()
    {
        // Releases direct, datum and every cached pipeline, so a new setup starts empty and old
        // pipelines are not reused with new systems.
        for (PJ* p : {direct, datum})
            if (p) proj_destroy(p);
        direct = datum = nullptr;
        for (PJ* p : std::as_const(cache))
            proj_destroy(p);
        cache.clear();
    }

    // The cache owns what it returns, and callers must not destroy it. A failed creation caches
    // nothing, so the same text is tried again on the next call.
    PJ* create(const QString& def, QString* error)
    {
        if (PJ* p = cache.value(def))
            return p;
        PJ* p = proj_create(ctx, def.toUtf8().constData());
        if (!p) {
            fail(error, QStringLiteral("PROJ无法建立转换：%1").arg(QString::fromUtf8(proj_context_errno_string(ctx, proj_context_errno(ctx)))));
            return nullptr;
        }
        cache.insert(def, p);
        return p;
    }

    /// PROJ text that maps geodetic degrees (lon, lat, h) to the system (forward) and back.
    static QString geodeticStep(const CoordSystem& s, int zone)
    {
        const Ellipsoid e = datumEllipsoid(s.datum);
        // Points come in as degrees, but cart, utm and tmerc work in radians; run in PJ_INV also
        // turns their results back into degrees.
        const QString deg = QStringLiteral("+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step ");
        if (s.kind == SystemKind::Geocentric)
            return deg + QStringLiteral("+proj=cart") + ellps(e);
        if (s.kind == SystemKind::Utm)
            return deg + QStringLiteral("+proj=utm +zone=%1%2").arg(zone).arg(s.south ? QStringLiteral(" +south") : QString()) + ellps(e);
        // A zoneWidth of 0 means the system gives its own central meridian; otherwise the meridian
        // follows from the zone.
        const double cm = s.zoneWidth == 0 ? s.centralMeridian : zoneCentralMeridian(s.zoneWidth, zone);
        // With a prefix, zone 38 gives a false easting of 38500000, so PROJ's eastings already
        // carry the zone; without one it stays 500000.
        const double fe = 500000.0 + (s.zonePrefix ? zone * 1e6 : 0.0);
        // A projection height enlarges the ellipsoid by that height, flattening kept.
        return deg + QStringLiteral("+proj=tmerc +lat_0=0 +lon_0=%1 +k=1 +x_0=%2 +y_0=0").arg(num(cm), num(fe))
            + ellps(e, s.projectionHeight);
    }

    bool run(PJ* p, PJ_DIRECTION dir, double* x, double* y, double* z, QString* error)
    {
        // The error number is cleared first so that an earlier failure on the same object does not
        // fail this point.
        proj_errno_reset(p);
        PJ_COORD c = proj_coord(*x, *y, *z, 0);
        c = proj_trans(p, dir, c);
        // A point counts as failed if PROJ sets an error or returns any non-finite component; the
        // outputs are written only on success.
        if (proj_errno(p) != 0 || !std::isfinite(c.v[0]) || !std::isfinite(c.v[1]) || !std::isfinite(c.v[2]))
            return fail(error, QStringLiteral("PROJ无法转换该点（%1）")
                                   .arg(QString::fromUtf8(proj_context_errno_string(ctx, proj_errno(p)))));
        *x = c.v[0];
        *y = c.v[1];
        *z = c.v[2];
        return true;
    }

    /// Built-in system → geodetic degrees (lon, lat, h).
    bool toGeodetic(const CoordSystem& s, const Point3& in, Point3* geo, QString* error)
    {
        // Geographic points are stored as (lat, lon, h), while the geodetic order used here is
        // (lon, lat, h).
        if (s.kind == SystemKind::Geographic) {
            *geo = Point3{in.b, in.a, in.c};
            return true;
        }
        int zone = 0;
        if (!zoneOfPlanePoint(s, in, &zone, error))
            return false;
        PJ* p = create(geodeticStep(s, zone), error);
        if (!p)
            return false;
        // Geocentric points pass X, Y, Z in order; plane points are stored as (N, E), but PROJ's x
        // is the easting.
        double x = s.kind == SystemKind::Geocentric ? in.a : in.b;
        double y = s.kind == SystemKind::Geocentric ? in.b : in.a;
        double z = in.c;
        if (!run(p, PJ_INV, &x, &y, &z, error))
            return false;
        *geo = Point3{x, y, z};
        return true;
    }

    /// Geodetic degrees (lon, lat, h) → built-in system.
    bool fromGeodetic(const CoordSystem& s, const Point3& geo, Point3* out, QString* error)
    {
        if (s.kind == SystemKind::Geographic) {
            *out = Point3{geo.b, geo.a, geo.c};
            return true;
        }
        int zone = s.zone;
        // A zoned Gauss-Krüger system with no fixed zone takes the zone that contains the point's
        // longitude.
        if (s.kind == SystemKind::GaussKruger && s.zoneWidth != 0 && zone == 0)
            zone = zoneOfLongitude(s.zoneWidth, geo.a);
        PJ* p = create(geodeticStep(s, zone), error);
        if (!p)
            return false;
        double x = geo.a, y = geo.b, z = geo.c;
        if (!run(p, PJ_FWD, &x, &y, &z, error))
            return false;
        *out = s.kind == SystemKind::Geocentric ? Point3{x, y, z} : Point3{y, x, z};
        return true;
    }

    // A built-in side is represented by its datum's geographic EPSG CRS; toGeodetic and
    // fromGeodetic handle the rest of its conversion.
    static QString customOrGeodetic(const CoordSystem& s)
    {
        return s.kind == SystemKind::Custom ? s.definition : QStringLiteral("EPSG:%1").arg(datumGeographicEpsg(s.datum));
    }

    // The CRS is created outside the cache and destroyed here, so the check leaves nothing behind.
    bool isGeocentricCrs(const QString& def)
    {
        PJ* crs = proj_create(ctx, def.toUtf8().constData());
        const bool geocentric = crs && proj_get_type(crs) == PJ_TYPE_GEOCENTRIC_CRS;
        if (crs)
            proj_destroy(crs);
        return geocentric;
    }
};

Transformer::Transformer() : d(std::make_unique<Impl>()) {}
Transformer::~Transformer() = default;
const CoordSystem& Transformer::from() const { return d->from; }
const CoordSystem& Transformer::to() const { return d->to; }

// Reset runs first, so a failed setup leaves neither the old operation nor a new one.
bool Transformer::setup(const CoordSystem& from, const CoordSystem& to, const TransformParams& params, QString* error)
{
    d->reset();
    d->from = from;
    d->to = to;
    d->params = params;
    const bool custom = from.kind == SystemKind::Custom || to.kind == SystemKind::Custom;
    if (custom) {
        // Parameter sets are refused here because the custom route uses only the operation PROJ
        // chooses.
        if (params.model != TransformParams::Model::None)
            return fail(error, QStringLiteral("自定义坐标系（EPSG/PROJ）不能与七参数或四参数一起使用"));
        const QString a = Impl::customOrGeodetic(from), b = Impl::customOrGeodetic(to);
        PJ* raw = proj_create_crs_to_crs(d->ctx, a.toUtf8().constData(), b.toUtf8().constData(), nullptr);
        if (!raw)
            return fail(error, QStringLiteral("PROJ找不到从“%1”到“%2”的转换").arg(a, b));
        // The normalized operation uses (east, north) axis order, such as (lon, lat) for
        // geographic CRSs, whatever the CRS's official order; it is a separate object, so raw is
        // destroyed.
        d->direct = proj_normalize_for_visualization(d->ctx, raw);
        proj_destroy(raw);
        if (!d->direct)
            return fail(error, QStringLiteral("PROJ找不到从“%1”到“%2”的转换").arg(a, b));
        // Custom points are stored N-first and so are swapped to match the normalized order,
        // except geocentric (X, Y, Z) ones, which keep their order.
        d->swapFrom = !(from.kind == SystemKind::Custom && d->isGeocentricCrs(a));
        d->swapTo = !(to.kind == SystemKind::Custom && d->isGeocentricCrs(b));
        return true;
    }
    switch (params.model) {
    case TransformParams::Model::None:
        // No datum step is made, so transform goes straight from toGeodetic to fromGeodetic.
        if (!compatibleDatums(from.datum, to.datum))
            return fail(error, QStringLiteral("%1与%2之间没有公开的转换，请输入或计算七参数或四参数")
                                   .arg(datumLabel(from.datum), datumLabel(to.datum)));
        return true;
    case TransformParams::Model::Seven: {
        // Degrees become radians, then geocentric on the source ellipsoid, then Helmert, then
        // geodetic on the target ellipsoid, then degrees again. The first arg call fills %1 to %9,
        // and the second fills %10, the lowest placeholder left.
        const QString def =
            QStringLiteral("+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=cart%1"
                           " +step +proj=helmert +x=%2 +y=%3 +z=%4 +rx=%5 +ry=%6 +rz=%7 +s=%8 +convention=%9"
                           " +step +inv +proj=cart%10 +step +proj=unitconvert +xy_in=rad +xy_out=deg")
                .arg(ellps(datumEllipsoid(from.datum)), num(params.dx), num(params.dy), num(params.dz), num(params.rx),
                     num(params.ry), num(params.rz), num(params.ppm),
                     params.convention == TransformParams::Convention::PositionVector ? QStringLiteral("position_vector")
                                                                                      : QStringLiteral("coordinate_frame"))
                .arg(ellps(datumEllipsoid(to.datum)));
        d->datum = proj_create(d->ctx, def.toUtf8().constData());
        return d->datum ? true : fail(error, QStringLiteral("PROJ无法建立七参数转换"));
    }
    case TransformParams::Model::Four: {
        if (!from.isPlane() || !to.isPlane())
            return fail(error, QStringLiteral("四参数转换要求源坐标系和目标坐标系都是平面坐标（高斯投影或UTM）"));
        // PROJ's plane similarity turns the other way round: its angle is −α, its scale the factor.
        const QString def = QStringLiteral("+proj=helmert +x=%1 +y=%2 +theta=%3 +s=%4")
                                .arg(num(params.dx), num(params.dy), num(-params.rz), num(1.0 + params.ppm * 1e-6));
        d->datum = proj_create(d->ctx, def.toUtf8().constData());
        return d->datum ? true : fail(error, QStringLiteral("PROJ无法建立四参数转换"));
    }
    }
    // Only reached for a model value outside the enum; error is left as it was.
    return false;
}

bool Transformer::transform(const Point3& in, Point3* out, QString* error)
{
    // Non-finite input is refused before any route runs.
    if (!std::isfinite(in.a) || !std::isfinite(in.b) || !std::isfinite(in.c))
        return fail(error, QStringLiteral("坐标不是有限的数"));
    if (d->direct) {
        const CoordSystem& f = d->from;
        const CoordSystem& t = d->to;
        Point3 p = in;
        // A built-in source becomes (lon, lat, h) on its datum, matching the normalized
        // operation's order.
        if (f.kind != SystemKind::Custom && !d->toGeodetic(f, in, &p, error))
            return false;
        else if (f.kind == SystemKind::Custom && d->swapFrom)
            p = Point3{in.b, in.a, in.c};
        if (!d->run(d->direct, PJ_FWD, &p.a, &p.b, &p.c, error))
            return false;
        // The operation's result is then in the target datum's geographic CRS as (lon, lat, h),
        // which fromGeodetic places in the target system.
        if (t.kind != SystemKind::Custom)
            return d->fromGeodetic(t, p, out, error);
        *out = d->swapTo ? Point3{p.b, p.a, p.c} : p;
        return true;
    }
    if (d->params.model == TransformParams::Model::Four) {
        Point3 plane;
        int zone = 0;
        // The similarity acts on eastings without the zone prefix, so it is removed first.
        if (!reducedPlane(d->from, in, &plane, &zone, error))
            return false;
        double n = plane.a, e = plane.b, h = plane.c;
        if (!d->run(d->datum, PJ_FWD, &n, &e, &h, error))
            return false;
        const CoordSystem& t = d->to;
        if (t.kind == SystemKind::GaussKruger && t.zonePrefix) {
            // The target zone comes from the target system, or else from the source easting; for
            // example zone 38 and e = 500123.4 give 38500123.4.
            const int z = t.zone > 0 ? t.zone : zone;
            if (z <= 0)
                return fail(error, QStringLiteral("目标坐标系加带号，但不知道带号"));
            e += z * 1e6;
        }
        *out = Point3{n, e, in.c};
        return true;
    }
    Point3 geo;
    if (!d->toGeodetic(d->from, in, &geo, error))
        return false;
    // The datum object is null for the None model, so this step is skipped.
    if (d->datum && !d->run(d->datum, PJ_FWD, &geo.a, &geo.b, &geo.c, error))
        return false;
    return d->fromGeodetic(d->to, geo, out, error);
}

// For example, with a prefix and p.b = 38500123.4 this gives 500123.4 and zone 38; other plane
// systems are returned unchanged with the system's zone.
bool reducedPlane(const CoordSystem& s, const Point3& p, Point3* out, int* zone, QString* error)
{
    *zone = s.zone;
    if (!s.isPlane())
        return fail(error, QStringLiteral("不是平面坐标系"));
    if (s.kind == SystemKind::GaussKruger && s.zonePrefix) {
        if (!zoneOfPlanePoint(s, p, zone, error))
            return false;
        *out = Point3{p.a, p.b - *zone * 1e6, p.c};
        return true;
    }
    *out = p;
    return true;
}

bool readPoint(const CoordSystem& s, const QString& a, const QString& b, const QString& c, Point3* p, QString* error)
{
    // Only the height may be empty, and it then reads as 0.
    auto metres = [error](const QString& t, double* v, bool emptyIsZero) {
        const QString x = t.trimmed();
        if (x.isEmpty() && emptyIsZero) {
            *v = 0;
            return true;
        }
        bool ok = false;
        *v = x.toDouble(&ok);
        if (!ok || !std::isfinite(*v))
            return fail(error, QStringLiteral("“%1”不是数字").arg(x));
        return true;
    };
    if (s.kind == SystemKind::Geographic) {
        // Latitude and longitude are read in the system's angle format; only latitude gets a range
        // check.
        if (!parseAngle(a, s.angles, &p->a, error) || !parseAngle(b, s.angles, &p->b, error))
            return false;
        if (std::fabs(p->a) > 90)
            return fail(error, QStringLiteral("纬度%1超出±90°").arg(a.trimmed()));
    } else if (!metres(a, &p->a, false) || !metres(b, &p->b, false)) {
        return false;
    }
    return metres(c, &p->c, true);
}

QString metresText(double v)
{
    const QString t = QString::asprintf("%.4f", v);
    // A small negative such as -0.00004 prints as "-0.0000" and is written as zero.
    return t == QLatin1String("-0.0000") ? QStringLiteral("0.0000") : t;
}

QStringList writePoint(const CoordSystem& s, const Point3& p)
{
    const QString h = metresText(p.c);
    if (s.kind == SystemKind::Geographic)
        return {formatAngle(p.a, s.angles), formatAngle(p.b, s.angles), h};
    // For a custom system, values within ±90 and ±360 are printed as degrees with 10 decimals; all
    // other values are printed as metres.
    if (s.kind == SystemKind::Custom && std::fabs(p.a) <= 90 && std::fabs(p.b) <= 360) {
        // A geographic custom system: decimal degrees with 10 decimals.
        return {QString::asprintf("%.10f", p.a), QString::asprintf("%.10f", p.b), h};
    }
    return {metresText(p.a), metresText(p.b), h};
}

} // namespace kestrel::geo

#pragma once
#include <QString>
#include <QStringList>

#include "geo/GeoAngle.h"

namespace kestrel::geo {

/// The geodetic datums the program knows by name.
enum class Datum { Cgcs2000, Xian1980, Beijing1954, Wgs84 };

/// The ellipsoid of a datum: semi-major axis and inverse flattening.
struct Ellipsoid {
    double a;
    double rf;
};
Ellipsoid datumEllipsoid(Datum d);
/// The EPSG code of the datum's geographic system (4490, 4610, 4214, 4326).
int datumGeographicEpsg(Datum d);
/// The short name used in system names: CGCS2000, XIAN80, BJ54, WGS84.
QString datumName(Datum d);
/// The Chinese name shown in the window: "CGCS2000", "西安80", "北京54", "WGS84".
QString datumLabel(Datum d);

/// What the three numbers of a point are in a system.
enum class SystemKind {
    Geographic, ///< latitude, longitude, ellipsoidal height
    Geocentric, ///< X, Y, Z
    GaussKruger,///< N, E (false easting 500 km, optionally the zone in front), height
    Utm,        ///< N, E, height
    Custom      ///< any EPSG code or PROJ text; the order PROJ uses for display (N/lat first)
};

/// One coordinate system: a datum and a kind with its choices. Written and read as a
/// name such as "CGCS2000:GK3:39,zone" (see docs/transform.md).
struct CoordSystem {
    Datum datum = Datum::Cgcs2000;
    SystemKind kind = SystemKind::Geographic;
    AngleFormat angles = AngleFormat::Decimal; ///< geographic latitudes and longitudes
    int zoneWidth = 3;          ///< Gauss-Krüger: 3 or 6 degrees; 0 with a typed central meridian
    int zone = 0;               ///< Gauss-Krüger and UTM zone; 0 = from the longitude (or the easting)
    double centralMeridian = 0; ///< Gauss-Krüger with zoneWidth 0
    bool zonePrefix = false;    ///< the zone number stands in front of the easting (millions)
    double projectionHeight = 0;///< Gauss-Krüger on a surface this many metres above the ellipsoid
    bool south = false;         ///< UTM southern hemisphere
    QString definition;         ///< Custom: the EPSG code or PROJ text

    bool isPlane() const { return kind == SystemKind::GaussKruger || kind == SystemKind::Utm; }
    /// The name that parseSystem reads back to this system.
    QString name() const;
    /// A one-line Chinese description for the window and reports.
    QString description() const;
};

/// Reads a system name; false with *error set when the name is not one. A custom
/// definition is checked by PROJ.
bool parseSystem(const QString& text, CoordSystem* out, QString* error);

/// Central meridian of a Gauss-Krüger zone (3°: 3n, 6°: 6n − 3) and the zone that
/// holds a longitude (3°: nearest multiple of 3, 6°: ⌊λ/6⌋ + 1).
double zoneCentralMeridian(int width, int zone);
int zoneOfLongitude(int width, double longitude);

/// The labels of the three numbers of a point in the system ("纬度", "经度", "大地高" ...).
QStringList coordinateLabels(const CoordSystem& s);

} // namespace kestrel::geo

#pragma once
#include <QString>
#include <QStringList>
#include <memory>

#include "geo/CoordSystem.h"
#include "geo/TransformParams.h"

namespace kestrel::geo {

/// The three numbers of a point in a system: N/latitude/X, E/longitude/Y, height/Z
/// (latitudes and longitudes in decimal degrees).
struct Point3 {
    double a = 0, b = 0, c = 0;
};

/// Transforms points from one system to another on PROJ: the source coordinates are
/// taken to geodetic coordinates on their datum, moved to the target datum (with the
/// 7 parameters, or not at all when both datums are the same or CGCS2000 and WGS 84,
/// which agree to a few centimetres), and put in the target system. The 4-parameter
/// similarity acts between the plane coordinates directly. A custom system (EPSG code
/// or PROJ text) goes through the transformation PROJ chooses. Each instance owns its
/// PROJ context, so separate instances may run on separate threads.
class Transformer {
public:
    Transformer();
    ~Transformer();
    Transformer(const Transformer&) = delete;
    Transformer& operator=(const Transformer&) = delete;

    /// Prepares the transformation; false with *error set when it cannot be made
    /// (datums that need parameters, a 4-parameter set between non-plane systems ...).
    bool setup(const CoordSystem& from, const CoordSystem& to, const TransformParams& params, QString* error);
    /// Transforms one point; false with *error set when PROJ cannot (a point outside
    /// the projection's domain, an easting whose zone number does not fit the system).
    bool transform(const Point3& in, Point3* out, QString* error);

    const CoordSystem& from() const;
    const CoordSystem& to() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

/// Reads the three texts of a point in the system (angles in its format; an empty
/// height is 0); false with *error set when one is not a number.
bool readPoint(const CoordSystem& s, const QString& a, const QString& b, const QString& c, Point3* p, QString* error);
/// The three texts of a point: metres with 4 decimals, angles in the system's format.
QStringList writePoint(const CoordSystem& s, const Point3& p);

/// Metres with 4 decimals ("%.4f"); a value that rounds to zero is "0.0000", never "-0.0000".
QString metresText(double v);

/// Plane coordinates with the zone number taken off the easting (used by the
/// 4-parameter similarity, which works on eastings with the false easting of 500 km
/// alone). *zone receives the zone the easting carried (or the system's zone).
bool reducedPlane(const CoordSystem& s, const Point3& p, Point3* out, int* zone, QString* error);

} // namespace kestrel::geo

#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include "geo/CoordSystem.h"
#include "geo/TransformParams.h"
#include "geo/Transformer.h"

namespace kestrel::geo {

/// A point known in both systems; `use` false leaves it out of the solution (its
/// residual is then that of a check point).
struct CommonPoint {
    QString name;
    Point3 source, target;
    bool use = true;
};

/// Reads a common-point file: one point a line, "name a1 b1 c1 a2 b2 c2" (source then
/// target, in the two systems' coordinates and angle formats) or "name a1 b1 a2 b2"
/// for plane points; fields separated by commas, blanks or tabs; "#" lines and blank
/// lines skipped; a first line whose coordinates do not start like numbers is a header.
/// Every other line that does not read is listed in *errors ("第n行：…").
QList<CommonPoint> parseCommonPoints(const QString& text, const CoordSystem& from, const CoordSystem& to,
                                     QStringList* errors);

/// One point's residual: the given target coordinates minus the transformed source
/// (geocentric vX, vY, vZ for 7 parameters; vN, vE for 4, v[2] = 0), in metres.
struct PointResidual {
    QString name;
    bool used = true;
    double v[3] = {0, 0, 0};
};

struct Estimate {
    bool ok = false;
    QString error;
    TransformParams params;
    QList<PointResidual> residuals; ///< every point, used or not, in the order given
    int used = 0;                   ///< points in the solution
    double rms = 0;                 ///< √(Σv² / number of used coordinates)
    double sigma0 = 0;              ///< √(vᵀv / redundancy); 0 without redundancy
    /// The report the command line prints and the window shows.
    QString reportText() const;
};

/// Least-squares estimate of the parameters from the points in use: 7 parameters
/// (≥ 3 points; geocentric coordinates of both datums, solved by Gauss-Newton on the
/// model PROJ applies) or 4 parameters (≥ 2 points; plane coordinates without the zone
/// number in front of the easting).
Estimate estimateParams(TransformParams::Model model, const CoordSystem& from, const CoordSystem& to,
                        const QList<CommonPoint>& points,
                        TransformParams::Convention convention = TransformParams::Convention::CoordinateFrame);

} // namespace kestrel::geo

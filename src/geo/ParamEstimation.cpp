/*
 * Estimates seven-parameter (Bursa-Wolf) or four-parameter plane transformations from common
 * points by least squares. parseCommonPoints turns text lines into CommonPoint records.
 * estimateParams then converts every point's source and target into the model's working space
 * through modelCoordinates. It fits only the points in use with fitSeven, a Gauss-Newton solve in
 * solveSeven, or fitFour, a single linear solve. fillResiduals applies the returned model to every
 * point, check points included, and reportText writes the resulting Estimate as key=value lines.
 */
#include "geo/ParamEstimation.h"

#include <QRegularExpression>
#include <Eigen/Dense>
#include <functional>
#include <cmath>

namespace kestrel::geo {

namespace {

// Radians in one arc-second; rotations are solved in radians and stored in arc-seconds.
constexpr double kArcsec = 3.14159265358979323846 / 180.0 / 3600.0;

/// Splits a line at commas, or at runs of blanks and tabs when it holds no comma.
QStringList fieldsOf(const QString& line)
{
    // Splitting at commas keeps empty fields in the middle, so "a,,b" has three fields; it drops
    // trailing empty ones, so a line ending in a comma still has the right count.
    if (line.contains(QLatin1Char(','))) {
        QStringList f = line.split(QLatin1Char(','));
        for (QString& s : f)
            s = s.trimmed();
        while (!f.isEmpty() && f.last().isEmpty())
            f.removeLast();
        return f;
    }
    return line.split(QRegularExpression(QStringLiteral("[ \\t]+")), Qt::SkipEmptyParts);
}

/// Whether any coordinate field starts like a number (a header's titles do not).
bool startsLikeNumbers(const QStringList& f)
{
    // Starts at 1 to skip the point name, which may look like anything.
    for (qsizetype i = 1; i < f.size(); ++i) {
        const QString& t = f.at(i);
        if (!t.isEmpty() && (t.at(0).isDigit() || t.at(0) == QLatin1Char('-') || t.at(0) == QLatin1Char('+')
                             || t.at(0) == QLatin1Char('.')))
            return true;
    }
    return false;
}

/// The points' coordinates in the space the model works in: geocentric for 7
/// parameters, reduced plane for 4.
bool modelCoordinates(TransformParams::Model model, const CoordSystem& s, const QList<CommonPoint>& points, bool target,
                      QList<Eigen::Vector3d>* out, QString* error)
{
    Transformer toXyz;
    // Seven parameters act on the geocentric X, Y, Z of each side's own datum. So one Transformer
    // to the geocentric system of the same datum is set up, with empty parameters.
    if (model == TransformParams::Model::Seven) {
        if (s.kind == SystemKind::Custom)
            return (*error = QStringLiteral("七参数计算不支持自定义坐标系（EPSG/PROJ）")), false;
        CoordSystem xyz;
        xyz.datum = s.datum;
        xyz.kind = SystemKind::Geocentric;
        if (!toXyz.setup(s, xyz, TransformParams(), error))
            return false;
    } else if (!s.isPlane()) {
        return (*error = QStringLiteral("四参数计算要求两个坐标系都是平面坐标（高斯投影或UTM）")), false;
    }
    // Every point is converted, used or not, in input order, so out[i] matches points[i]. The
    // first point that fails stops the conversion.
    for (const CommonPoint& p : points) {
        const Point3& in = target ? p.target : p.source;
        Point3 r;
        int zone = 0;
        QString why;
        const bool ok = model == TransformParams::Model::Seven ? toXyz.transform(in, &r, &why)
                                                                : reducedPlane(s, in, &r, &zone, &why);
        if (!ok)
            return (*error = QStringLiteral("公共点%1：%2").arg(p.name, why)), false;
        *out << Eigen::Vector3d(r.a, r.b, r.c);
    }
    return true;
}

/// The rotation of the Bursa-Wolf model with small angles (radians); sign +1 for the
/// coordinate-frame convention, −1 for position vector.
Eigen::Matrix3d rotation(const Eigen::Vector3d& r, double sign)
{
    // This equals I + sign·(rx·g₀ + ry·g₁ + rz·g₂) with the g of solveSeven, so sign −1 gives the
    // transpose of the sign +1 matrix.
    Eigen::Matrix3d m;
    m << 1, sign * r.z(), -sign * r.y(),
         -sign * r.z(), 1, sign * r.x(),
         sign * r.y(), -sign * r.x(), 1;
    return m;
}

struct Seven {
    Eigen::Vector3d t, r; // metres, radians
    double s = 0;         // scale difference
    Eigen::Vector3d apply(const Eigen::Vector3d& x, double sign) const { return t + (1 + s) * rotation(r, sign) * x; }
};

/// Gauss-Newton on X₂ = T + (1 + s)·R(r)·X₁ about the centroid of the source points, so
/// that the rotations and scale come from the points' spread, not from their
/// distance to the earth's centre.
Seven solveSeven(const QList<Eigen::Vector3d>& x1, const QList<Eigen::Vector3d>& x2, double sign)
{
    // estimateParams ensures n ≥ 3, so the divisions below are defined and there are at least 9
    // equations for 7 unknowns.
    const int n = int(x1.size());
    Eigen::Vector3d c1 = Eigen::Vector3d::Zero(), c2 = Eigen::Vector3d::Zero();
    for (int i = 0; i < n; ++i) { c1 += x1[i]; c2 += x2[i]; }
    c1 /= n;
    c2 /= n;
    Eigen::Matrix<double, 7, 1> p = Eigen::Matrix<double, 7, 1>::Zero();
    p.head<3>() = c2 - c1; // T' = T + (1 + s)·R·c₁ − c₁ : the shift of the centroid
    // Skew generators of the rotation for rx, ry, rz (coordinate-frame signs).
    Eigen::Matrix3d g[3];
    g[0] << 0, 0, 0, 0, 0, 1, 0, -1, 0;
    g[1] << 0, 0, -1, 0, 0, 0, 1, 0, 0;
    g[2] << 0, 1, 0, -1, 0, 0, 0, 0, 0;
    // R is linear in r, so the columns below are exact partial derivatives. Each pass solves the
    // linearised system for a correction to T′, r and s.
    for (int iter = 0; iter < 20; ++iter) {
        Eigen::MatrixXd J(3 * n, 7);
        Eigen::VectorXd w(3 * n);
        const Eigen::Vector3d r = p.segment<3>(3);
        const double s = p(6);
        const Eigen::Matrix3d R = rotation(r, sign);
        for (int i = 0; i < n; ++i) {
            const Eigen::Vector3d d = x1[i] - c1;
            const Eigen::Vector3d model = c1 + p.head<3>() + (1 + s) * R * d;
            // Observed minus modelled, so the step solved from J·step ≈ w moves the model toward
            // the targets.
            w.segment<3>(3 * i) = (x2[i]) - model;
            J.block<3, 3>(3 * i, 0) = Eigen::Matrix3d::Identity();
            for (int k = 0; k < 3; ++k)
                J.block<3, 1>(3 * i, 3 + k) = (1 + s) * sign * g[k] * d;
            // ∂model/∂s = R·d.
            J.block<3, 1>(3 * i, 6) = R * d;
        }
        // Column-pivoting QR gives the least-squares step without forming normal equations.
        const Eigen::Matrix<double, 7, 1> step = J.colPivHouseholderQr().solve(w);
        p += step;
        // Stops when the shift step is below 1e-10 m and every rotation and scale step is below
        // 1e-16; otherwise it stops after 20 passes.
        if (step.head<3>().cwiseAbs().maxCoeff() < 1e-10 && step.segment<3>(3).cwiseAbs().maxCoeff() < 1e-16
            && std::fabs(step(6)) < 1e-16)
            break;
    }
    Seven out;
    out.r = p.segment<3>(3);
    out.s = p(6);
    // X₂ = c₁ + T' + (1 + s)R(X₁ − c₁)  ⇒  T = c₁ + T' − (1 + s)R·c₁.
    out.t = c1 + p.head<3>() - (1 + out.s) * rotation(out.r, sign) * c1;
    return out;
}

} // namespace

QList<CommonPoint> parseCommonPoints(const QString& text, const CoordSystem& from, const CoordSystem& to,
                                     QStringList* errors)
{
    QList<CommonPoint> points;
    int lineNo = 0;
    bool first = true;
    // lineNo counts every line, blank and # lines too, so messages name the line as it stands in
    // the text. Trimming also drops the carriage return of CRLF text.
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        ++lineNo;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList f = fieldsOf(line);
        // Only the first non-blank, non-comment line may be a header; a later line of titles is
        // reported as an error.
        const bool wasFirst = first;
        first = false;
        if (wasFirst && !startsLikeNumbers(f))
            continue; // a header line
        CommonPoint p;
        QString why;
        bool ok = false;
        // Seven fields carry three coordinates a side; five fields pass an empty third coordinate
        // to readPoint.
        if (f.size() == 7) {
            p.name = f.at(0);
            ok = readPoint(from, f.at(1), f.at(2), f.at(3), &p.source, &why)
                && readPoint(to, f.at(4), f.at(5), f.at(6), &p.target, &why);
        } else if (f.size() == 5) {
            p.name = f.at(0);
            ok = readPoint(from, f.at(1), f.at(2), QString(), &p.source, &why)
                && readPoint(to, f.at(3), f.at(4), QString(), &p.target, &why);
        } else {
            why = QStringLiteral("应有5个或7个字段，实有%1个").arg(f.size());
        }
        // A line that does not read is left out; the error list is optional.
        if (ok)
            points << p;
        else if (errors)
            *errors << QStringLiteral("第%1行：%2").arg(lineNo).arg(why);
    }
    return points;
}

namespace {

using ModelFn = std::function<Eigen::Vector3d(const Eigen::Vector3d&)>;

/// Fits seven parameters to the used points (geocentric) into `params`; returns the
/// fitted model.
ModelFn fitSeven(const QList<Eigen::Vector3d>& u1, const QList<Eigen::Vector3d>& u2,
                 TransformParams::Convention convention, TransformParams& params)
{
    const double sign = convention == TransformParams::Convention::PositionVector ? -1 : 1;
    const Seven s = solveSeven(u1, u2, sign);
    params.dx = s.t.x();
    params.dy = s.t.y();
    params.dz = s.t.z();
    // Radians become arc-seconds and the scale difference becomes ppm: s = 2.5e-6 gives ppm 2.5.
    params.rx = s.r.x() / kArcsec;
    params.ry = s.r.y() / kArcsec;
    params.rz = s.r.z() / kArcsec;
    params.ppm = s.s * 1e6;
    // The lambda holds its own copy of the solution, so the model stays valid after this call.
    return [s, sign](const Eigen::Vector3d& x) { return s.apply(x, sign); };
}

/// Fits four parameters to the used points (reduced plane) into `params`:
/// N₂ = ΔN + a·N₁ − b·E₁, E₂ = ΔE + b·N₁ + a·E₁ about the centroids, linear in a and b.
/// Returns the fitted model.
ModelFn fitFour(const QList<Eigen::Vector3d>& u1, const QList<Eigen::Vector3d>& u2, TransformParams& params)
{
    const int n = int(u1.size());
    Eigen::Vector2d c1 = Eigen::Vector2d::Zero(), c2 = Eigen::Vector2d::Zero();
    for (int i = 0; i < n; ++i) { c1 += u1[i].head<2>(); c2 += u2[i].head<2>(); }
    c1 /= n;
    c2 /= n;
    // With a = k·cos θ and b = k·sin θ the model is linear, so one solve on centroid-reduced
    // coordinates gives a and b. The N row is [dN, −dE] and the E row is [dE, dN].
    Eigen::MatrixXd A(2 * n, 2);
    Eigen::VectorXd w(2 * n);
    for (int i = 0; i < n; ++i) {
        const Eigen::Vector2d d1 = u1[i].head<2>() - c1, d2 = u2[i].head<2>() - c2;
        A.row(2 * i) << d1.x(), -d1.y();
        A.row(2 * i + 1) << d1.y(), d1.x();
        w(2 * i) = d2.x();
        w(2 * i + 1) = d2.y();
    }
    const Eigen::Vector2d ab = A.colPivHouseholderQr().solve(w);
    const double a = ab.x(), b = ab.y();
    // The shifts make the transformed source centroid land on the target centroid.
    const double dn = c2.x() - (a * c1.x() - b * c1.y());
    const double de = c2.y() - (b * c1.x() + a * c1.y());
    // The four parameters reuse dx, dy and rz, which toText writes as dn, de and rotation.
    params.dx = dn;
    params.dy = de;
    params.rz = std::atan2(b, a) / kArcsec;
    // Scale k = √(a² + b²): a = 1.00001, b = 0 gives ppm 10 and rotation 0.
    params.ppm = (std::hypot(a, b) - 1) * 1e6;
    return [a, b, dn, de](const Eigen::Vector3d& x) {
        // Height is not in the model; the third component is 0, and only two residuals are kept.
        return Eigen::Vector3d(dn + a * x.x() - b * x.y(), de + b * x.x() + a * x.y(), 0);
    };
}

/// The residual of every point under `apply` and, from the used ones, the RMS and
/// the standard error of unit weight.
void fillResiduals(Estimate& e, const QList<CommonPoint>& points, const QList<Eigen::Vector3d>& x1,
                   const QList<Eigen::Vector3d>& x2, const ModelFn& apply, int perPoint, int unknowns)
{
    double vtv = 0;
    for (qsizetype i = 0; i < points.size(); ++i) {
        PointResidual r;
        r.name = points.at(i).name;
        r.used = points.at(i).use;
        const Eigen::Vector3d v = x2.at(i) - apply(x1.at(i));
        for (int k = 0; k < perPoint; ++k)
            r.v[k] = v(k);
        // Check points get a residual but add nothing to vᵀv.
        if (r.used)
            for (int k = 0; k < perPoint; ++k)
                vtv += v(k) * v(k);
        e.residuals << r;
    }
    // e.used must already be set. Four points under seven parameters give 12 observations and
    // redundancy 12 − 7 = 5. Two points under four parameters give 4 − 4 = 0, so sigma0 is 0.
    const int observations = perPoint * e.used;
    e.rms = std::sqrt(vtv / observations);
    e.sigma0 = observations > unknowns ? std::sqrt(vtv / (observations - unknowns)) : 0.0;
}

} // namespace

Estimate estimateParams(TransformParams::Model model, const CoordSystem& from, const CoordSystem& to,
                        const QList<CommonPoint>& points, TransformParams::Convention convention)
{
    Estimate e;
    e.params.model = model;
    e.params.convention = convention;
    e.params.from = from.name();
    e.params.to = to.name();
    // Three points give 9 equations for 7 unknowns; two plane points give 4 for 4.
    const int need = model == TransformParams::Model::Seven ? 3 : 2;
    for (const CommonPoint& p : points)
        e.used += p.use ? 1 : 0;
    if (model == TransformParams::Model::None) {
        e.error = QStringLiteral("请选择七参数或四参数模型");
        return e;
    }
    if (e.used < need) {
        e.error = QStringLiteral("%1参数计算至少需要%2个公共点，现有%3个")
                      .arg(model == TransformParams::Model::Seven ? QStringLiteral("七") : QStringLiteral("四"))
                      .arg(need)
                      .arg(e.used);
        return e;
    }
    // Both sides convert all points, check points included, so every point gets a residual. A
    // point that fails on either side stops the estimate.
    QList<Eigen::Vector3d> x1, x2;
    if (!modelCoordinates(model, from, points, false, &x1, &e.error)
        || !modelCoordinates(model, to, points, true, &x2, &e.error))
        return e;
    QList<Eigen::Vector3d> u1, u2;
    // The fit sees only the points in use, kept in the same order in u1 and u2.
    for (qsizetype i = 0; i < points.size(); ++i)
        if (points.at(i).use) {
            u1 << x1.at(i);
            u2 << x2.at(i);
        }
    // The unknowns 7 and 4 are the parameter counts used for the redundancy of sigma0.
    if (model == TransformParams::Model::Seven)
        fillResiduals(e, points, x1, x2, fitSeven(u1, u2, convention, e.params), 3, 7);
    else
        fillResiduals(e, points, x1, x2, fitFour(u1, u2, e.params), 2, 4);
    e.ok = true;
    return e;
}

QString Estimate::reportText() const
{
    // A failed estimate reports only its error text.
    if (!ok)
        return error + QLatin1Char('\n');
    QString t;
    const bool seven = params.model == TransformParams::Model::Seven;
    if (seven) {
        t += QStringLiteral("model=7\nconvention=%1\n")
                 .arg(params.convention == TransformParams::Convention::PositionVector ? QStringLiteral("position_vector")
                                                                                       : QStringLiteral("coordinate_frame"));
        // Same keys as TransformParams::toText, but with fixed decimals: 4 for metres, 6 for
        // arc-seconds and ppm.
        t += QString::asprintf("dx=%.4f\ndy=%.4f\ndz=%.4f\nrx=%.6f\nry=%.6f\nrz=%.6f\nppm=%.6f\n", params.dx, params.dy,
                               params.dz, params.rx, params.ry, params.rz, params.ppm);
    } else {
        t += QString::asprintf("model=4\ndn=%.4f\nde=%.4f\nrotation=%.6f\nppm=%.6f\n", params.dx, params.dy, params.rz,
                               params.ppm);
    }
    t += QString::asprintf("points=%d\nrms=%.4f\nsigma0=%.4f\n", used, rms, sigma0);
    for (const PointResidual& r : residuals) {
        t += QStringLiteral("residual=%1,%2,").arg(r.name, r.used ? QStringLiteral("used") : QStringLiteral("check"));
        // Two residual values for four parameters and three for seven, matching what fillResiduals
        // filled.
        t += metresText(r.v[0]) + QLatin1Char(',') + metresText(r.v[1])
            + (seven ? QLatin1Char(',') + metresText(r.v[2]) : QString()) + QLatin1Char('\n');
    }
    return t;
}

} // namespace kestrel::geo

/*
 * Reads typed angles in several units into radians, formats radians back as D.MMSS or 度分秒 text,
 * and does coordinate geometry on north/east points: inverse, polar, forward intersection,
 * resection and polygon area. The run* functions are the calculator's path through it. They read
 * typed fields with readNumbers and readAngle (which goes through parseAngle), call the geometry,
 * and fill a Result of key/label/value lines that resultKeyValues and resultText turn into output.
 * The first bad field stops a computation with one message in `error`. D.MMSS conversion and
 * azimuths come from CAngleCalc.
 */
#include "cogo/Cogo.h"

#include <QRegularExpression>
#include <cmath>

#include "adjust/AngleCalc.h"

namespace kestrel::cogo {

namespace {

// Degrees per radian: degrees divided by it give radians, radians times it give degrees.
constexpr double kRho = 180.0 / kPi;

bool finiteNumber(const QString& text, double* out)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

/// 度分秒 text: degrees, minutes and seconds each followed by its sign; minutes and
/// seconds may be left out from the right ("12°", "12°30′").
bool parseDmsText(const QString& text, double* degrees)
{
    // Groups: 1 sign, 2 degrees, 3 optional minutes, 4 optional seconds. Each mark is accepted in
    // several forms, and the minutes and seconds groups are optional independently of each other.
    static const QRegularExpression re(QStringLiteral(
        "^([+-]?)\\s*(\\d+(?:\\.\\d+)?)\\s*[°度]\\s*(?:(\\d+(?:\\.\\d+)?)\\s*[′'分]\\s*)?"
        "(?:(\\d+(?:\\.\\d+)?)\\s*(?:″|\"|''|秒)\\s*)?$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    // Example: "12°30′36″" gives 12 + 30/60 + 36/3600 = 12.51 degrees.
    const double d = m.captured(2).toDouble();
    const double mi = m.captured(3).isEmpty() ? 0 : m.captured(3).toDouble();
    const double s = m.captured(4).isEmpty() ? 0 : m.captured(4).toDouble();
    // Fractional degrees or minutes only stand when nothing follows them.
    if ((!m.captured(3).isEmpty() && m.captured(2).contains(QLatin1Char('.')))
        || (!m.captured(4).isEmpty() && m.captured(3).contains(QLatin1Char('.'))))
        return false;
    // Only minutes and seconds are bounded here; the size of the whole angle is checked in
    // parseAngle.
    if (mi >= 60 || s >= 60)
        return false;
    const double v = d + mi / 60 + s / 3600;
    *degrees = m.captured(1) == QLatin1String("-") ? -v : v;
    return true;
}

/// D.MMSS number text: whole seconds through the adjustment's own conversion, digits
/// beyond the seconds as fractions of a second.
bool parseDmmss(const QString& text, double* degrees)
{
    // Groups: sign, whole degrees, and the digits after the point, which may be empty ("12." is
    // accepted). An exponent or a leading point does not match.
    static const QRegularExpression re(QStringLiteral("^([+-]?)(\\d+)(?:\\.(\\d*))?$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    QString frac = m.captured(3);
    // Missing digits count as zeros, so "12.3" reads as 12°30′00″ (frac "3000").
    while (frac.size() < 4)
        frac.append(QLatin1Char('0'));
    // Example: "123.04055" gives frac "04055", so minutes 04, seconds 05, and the extra "5" adds
    // 0.5″ below.
    const int minutes = frac.left(2).toInt();
    const int seconds = frac.mid(2, 2).toInt();
    if (minutes >= 60 || seconds >= 60)
        return false;
    // Rebuilt from the whole minutes and seconds only, so CAngleCalc sees exactly four decimals
    // and the finer digits are added separately.
    const double whole = m.captured(2).toDouble() + minutes / 100.0 + seconds / 10000.0;
    // The guard of the adjustment: 10.1000 lies just below 10.1 as a double.
    double v = CAngleCalc().DmsToDeg(whole + 5e-8);
    // Digits past the fourth are read as a decimal fraction of a second and added in degrees.
    if (frac.size() > 4)
        v += (QStringLiteral("0.") + frac.mid(4)).toDouble() / 3600;
    *degrees = m.captured(1) == QLatin1String("-") ? -v : v;
    return true;
}

// Fixed-point text with exactly `decimals` digits after the point.
QString fixed(double v, int decimals) { return QString::number(v, 'f', decimals); }

/// Reads the numbers of a computation's fields; the first bad one names itself.
bool readNumbers(const QStringList& in, const QStringList& labels, QList<double>* out, QString* error)
{
    // The count is checked before any value is parsed. Values are appended to `out`, so the caller
    // passes an empty list.
    if (in.size() != labels.size()) {
        *error = QStringLiteral("需要 %1 个数值，给出了 %2 个").arg(labels.size()).arg(in.size());
        return false;
    }
    for (int i = 0; i < in.size(); ++i) {
        double v;
        if (!finiteNumber(in.at(i), &v)) {
            *error = QStringLiteral("%1 不是有效数字：%2").arg(labels.at(i), in.at(i));
            return false;
        }
        out->append(v);
    }
    return true;
}

// Puts the field's label in front of parseAngle's message so the user sees which field was bad.
bool readAngle(const QString& text, AngleUnit unit, const QString& label, double* out, QString* error)
{
    QString why;
    if (!parseAngle(text, unit, out, &why)) {
        *error = QStringLiteral("%1 %2").arg(label, why);
        return false;
    }
    return true;
}

} // namespace

// The match is exact and case-sensitive; `unit` is unchanged for an unknown name.
bool angleUnitByName(const QString& name, AngleUnit* unit)
{
    static const QList<QPair<QString, AngleUnit>> names = {{"dms", AngleUnit::Dms}, {"deg", AngleUnit::Degree},
                                                           {"gon", AngleUnit::Gon}, {"rad", AngleUnit::Radian},
                                                           {"mil", AngleUnit::Mil}};
    for (const auto& n : names)
        if (n.first == name) {
            *unit = n.second;
            return true;
        }
    return false;
}

bool parseAngle(const QString& text, AngleUnit unit, double* radians, QString* error)
{
    // `error` is optional here, while the readAngle and run* callers always pass one.
    const QString t = text.trimmed();
    double v = 0;
    bool ok = false;
    switch (unit) {
    case AngleUnit::Dms:
        // A plain number is always read as D.MMSS, so "45.5" in this unit is 45°50′ and not 45.5°;
        // the 度分秒 form applies only to text carrying a degree mark.
        ok = parseDmmss(t, &v) || parseDmsText(t, &v);
        v /= kRho;
        break;
    case AngleUnit::Degree: ok = finiteNumber(t, &v); v /= kRho; break;
    case AngleUnit::Gon: ok = finiteNumber(t, &v); v *= kPi / 200; break;
    case AngleUnit::Radian: ok = finiteNumber(t, &v); break;
    case AngleUnit::Mil: ok = finiteNumber(t, &v); v *= kPi / 3200; break;
    }
    // Beyond a million turns an angle is a typing error, and its texts would overflow.
    if (ok && std::fabs(v) > 2 * kPi * 1e6) {
        if (error)
            *error = QStringLiteral("角度超出范围：%1").arg(t);
        return false;
    }
    if (!ok) {
        if (error)
            *error = unit == AngleUnit::Dms ? QStringLiteral("不是有效的角度（D.MMSS 或 度°分′秒″，分、秒小于60）：%1").arg(t)
                                            : QStringLiteral("不是有效的角度：%1").arg(t);
        return false;
    }
    *radians = v;
    return true;
}

double normalize(double radians)
{
    // fmod keeps the sign of its input, so negative angles are shifted up by one turn; for example
    // −π/2 becomes 3π/2.
    double a = std::fmod(radians, 2 * kPi);
    if (a < 0)
        a += 2 * kPi;
    if (a >= 2 * kPi) // fmod of a tiny negative value rounds up to 2π
        a = 0;
    return a;
}

QString dmsText(double radians, int decimals)
{
    // Rounds once to whole units of 10^−decimals seconds and splits them, so a carry can never
    // show 60″ or 60′. Example with decimals 1 and 10.5°: units 378000, d = 10, m = 630 % 60 = 30,
    // s = 0.0, giving "10°30′00.0″".
    const double scale = std::pow(10.0, decimals);
    const long long units = std::llround(std::fabs(radians) * kRho * 3600 * scale);
    const long long perSecond = std::llround(scale);
    const long long d = units / (3600 * perSecond);
    const long long m = units / (60 * perSecond) % 60;
    const double s = double(units % (60 * perSecond)) / scale;
    // The sign is shown only when the rounded value is nonzero, so a tiny negative angle prints
    // without "-".
    const QString sign = radians < 0 && units != 0 ? QStringLiteral("-") : QString();
    // Seconds are padded to two integer digits, plus the point and decimals when there are any,
    // e.g. "05.0" or "05".
    const int width = decimals > 0 ? decimals + 3 : 2;
    return sign + QStringLiteral("%1°%2′%3″").arg(d).arg(m, 2, 10, QLatin1Char('0')).arg(s, width, 'f', decimals, QLatin1Char('0'));
}

QString dmmssText(double radians)
{
    const double deg = radians * kRho;
    // The magnitude is formatted and the sign is put back by hand; the "-" is left off when the
    // text is the zero text "0.0000".
    const QString text = CAngleCalc().DegToDms(std::fabs(deg));
    return deg < 0 && text != QLatin1String("0.0000") ? QStringLiteral("-") + text : text;
}

bool inverse(Point a, Point b, double* distance, double* azimuth)
{
    // When the points count as the same, the outputs are left untouched; the tolerance is
    // CAngleCalc::samePoint's.
    if (CAngleCalc::samePoint(a.n, a.e, b.n, b.e))
        return false;
    *distance = std::hypot(b.n - a.n, b.e - a.e);
    *azimuth = CAngleCalc().Azimuth(a.n, a.e, b.n, b.e);
    return true;
}

Point polar(Point from, double azimuth, double distance)
{
    // N grows with cos and E with sin because azimuths run clockwise from north; for example,
    // azimuth π/2 and distance 10 from (0, 0) give (0, 10).
    return {from.n + distance * std::cos(azimuth), from.e + distance * std::sin(azimuth)};
}

bool intersection(Point a, Point b, double alpha, double beta, Point* p, QString* error)
{
    double base, azAB;
    if (!inverse(a, b, &base, &azAB)) {
        *error = QStringLiteral("已知点 A 与 B 重合");
        return false;
    }
    // These bounds keep sin(α+β) positive, so AP comes out positive. With AB = 10 and α = β = 60°,
    // the sine rule below gives AP = 10·sin60°/sin120° = 10, an equilateral triangle. Subtracting
    // α from the azimuth of AB turns counterclockwise.
    if (alpha <= 0 || beta <= 0 || alpha + beta >= kPi) {
        *error = QStringLiteral("交会角不成三角形（α、β 须大于0且 α+β 小于180°）");
        return false;
    }
    // Sine rule in the triangle ABP; AP turns counterclockwise from AB by α.
    const double ap = base * std::sin(beta) / std::sin(alpha + beta);
    *p = polar(a, azAB - alpha, ap);
    return true;
}

bool resection(Point a, Point b, Point c, double dirA, double dirB, double dirC, Point* p, QString* error,
               QString* warning)
{
    // Tienstra's weights: with the triangle's inner angles A, B, C and the angles the
    // station sees opposite them, P = Σ w·X / Σ w, w = 1 / (cot A − cot observed).
    const double cross = (b.e - a.e) * (c.n - a.n) - (b.n - a.n) * (c.e - a.e);
    // `cross` is twice the signed area of ABC. Comparing it with the square of the longest side
    // makes the collinearity test independent of scale; a zero longest side means all three points
    // coincide.
    const double size = std::max({std::hypot(b.n - a.n, b.e - a.e), std::hypot(c.n - a.n, c.e - a.e),
                                  std::hypot(c.n - b.n, c.e - b.e)});
    if (size == 0 || std::fabs(cross) < 1e-9 * size * size) {
        *error = QStringLiteral("已知点 A、B、C 在一条直线上或重合，无法后方交会");
        return false;
    }
    // Directions grow clockwise; for a triangle that runs counterclockwise on the map
    // the observed angles are taken the other way round.
    const double s = cross < 0 ? 1 : -1;
    // Each seen angle is the angle at P over the side opposite that point; for example, seenA lies
    // between the directions to B and C.
    const double seenA = normalize(s * (dirC - dirB));
    const double seenB = normalize(s * (dirA - dirC));
    const double seenC = normalize(s * (dirB - dirA));
    // The unsigned angle at `at` between the rays to q and r, in [0, π]; remainder folds the
    // azimuth difference to the nearest turn.
    auto inner = [](Point at, Point q, Point r) {
        double d1, d2, az1, az2;
        inverse(at, q, &d1, &az1);
        inverse(at, r, &d2, &az2);
        return std::fabs(std::remainder(az2 - az1, 2 * kPi));
    };
    // As P nears the circle through A, B and C, the two cotangents approach each other and the
    // weight blows up, which the back-substitution below catches.
    auto weight = [](double triangle, double seen) { return 1 / (1 / std::tan(triangle) - 1 / std::tan(seen)); };
    const double wa = weight(inner(a, b, c), seenA);
    const double wb = weight(inner(b, c, a), seenB);
    const double wc = weight(inner(c, a, b), seenC);
    const double sum = wa + wb + wc;
    const Point r{(wa * a.n + wb * b.n + wc * c.n) / sum, (wa * a.e + wb * b.e + wc * c.e) / sum};
    // Back-substitution: on the danger circle the weights break down and the point
    // found does not see the observed angles.
    bool ok = std::isfinite(r.n) && std::isfinite(r.e);
    if (ok) {
        double d, azA, azB, azC;
        // `d` only takes the unused distances. Only the differences B−A and C−A are compared, so
        // the unknown orientation of the circle readings cancels.
        ok = inverse(r, a, &d, &azA) && inverse(r, b, &d, &azB) && inverse(r, c, &d, &azC);
        const double tol = 1.0 / 3600 / kRho; // one second
        ok = ok && std::fabs(std::remainder((azB - azA) - (dirB - dirA), 2 * kPi)) < tol
             && std::fabs(std::remainder((azC - azA) - (dirC - dirA), 2 * kPi)) < tol;
    }
    if (!ok) {
        *error = QStringLiteral("待定点位于危险圆上（与 A、B、C 共圆），无法唯一确定");
        return false;
    }
    if (warning) {
        // Centre of the circle through A, B and C.
        const double d = 2 * (a.n * (b.e - c.e) + b.n * (c.e - a.e) + c.n * (a.e - b.e));
        const double a2 = a.n * a.n + a.e * a.e, b2 = b.n * b.n + b.e * b.e, c2 = c.n * c.n + c.e * c.e;
        const Point o{(a2 * (b.e - c.e) + b2 * (c.e - a.e) + c2 * (a.e - b.e)) / d,
                      (a2 * (c.n - b.n) + b2 * (a.n - c.n) + c2 * (b.n - a.n)) / d};
        const double radius = std::hypot(a.n - o.n, a.e - o.e);
        // Cleared first so that text from an earlier call does not stay when P is far from the
        // circle.
        warning->clear();
        // P is near the circle when its distance from the centre is within 5% of the radius; with
        // radius 100 that is anywhere from 95 to 105.
        if (std::fabs(std::hypot(r.n - o.n, r.e - o.e) - radius) < 0.05 * radius)
            *warning = QStringLiteral("待定点接近危险圆，结果不可靠");
    }
    *p = r;
    return true;
}

bool polygon(const QList<Point>& points, double* area, double* perimeter)
{
    const qsizetype n = points.size();
    if (n < 3)
        return false;
    // Shoelace sum in the form Σ nᵢ(eᵢ₊₁ − eᵢ₋₁), which is twice the signed area; its sign follows
    // the direction of travel, hence the fabs. For the square (0,0), (0,1), (1,1), (1,0) it is −2,
    // giving area 1 and perimeter 4.
    double twice = 0, length = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const Point& p = points.at(i);
        const Point& next = points.at((i + 1) % n);
        const Point& prev = points.at((i + n - 1) % n);
        twice += p.n * (next.e - prev.e);
        // The modulo index includes the closing edge from the last point back to the first.
        length += std::hypot(next.n - p.n, next.e - p.e);
    }
    *area = std::fabs(twice) / 2;
    *perimeter = length;
    return true;
}

QList<NamedPoint> parsePointList(const QString& text, QStringList* errors)
{
    // Separators are any run of ASCII commas, full-width commas or whitespace.
    static const QRegularExpression sep(QStringLiteral("[,，\\s]+"));
    QList<NamedPoint> out;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QStringList cells = line.split(sep, Qt::SkipEmptyParts);
        NamedPoint np;
        double n = 0, e = 0;
        bool ok = false;
        // Two leading numbers take precedence, so "1,100,200" reads as N 1, E 100 with an
        // automatic name and not as a point named 1. The automatic name counts the points accepted
        // so far, plus one.
        if (cells.size() >= 2 && finiteNumber(cells.at(0), &n) && finiteNumber(cells.at(1), &e)) {
            ok = true;
            np.name = QString::number(out.size() + 1);
        } else if (cells.size() >= 3 && finiteNumber(cells.at(1), &n) && finiteNumber(cells.at(2), &e)) {
            ok = true;
            np.name = cells.at(0);
        }
        if (!ok) {
            // The line number is 1-based and counts skipped lines too; at most 60 characters of
            // the line are quoted.
            errors->append(QStringLiteral("第 %1 行不是点（点名,N,E 或 N,E）：%2").arg(i + 1).arg(line.left(60)));
            continue;
        }
        np.p = {n, e};
        out.append(np);
    }
    return out;
}

QString resultKeyValues(const Result& r)
{
    QString s;
    for (const ResultLine& l : r)
        s += l.key + QLatin1Char('=') + l.value + QLatin1Char('\n');
    return s;
}

QString resultText(const Result& r)
{
    QString s;
    for (const ResultLine& l : r)
        s += l.label + QStringLiteral("：") + l.value + QLatin1Char('\n');
    return s;
}

bool runInverse(const QStringList& in, Result* out, QString* error)
{
    QList<double> v;
    if (!readNumbers(in, {"N1", "E1", "N2", "E2"}, &v, error))
        return false;
    // The azimuth is given three ways: 度分秒 to a tenth of a second, D.MMSS, and degrees to 8
    // places. ΔN and ΔE are the second point minus the first.
    double dist, az;
    if (!inverse({v[0], v[1]}, {v[2], v[3]}, &dist, &az)) {
        *error = QStringLiteral("两点重合，没有方位角");
        return false;
    }
    *out = {{"distance", "平距", fixed(dist, 4)},
            {"azimuth", "方位角", dmsText(az, 1)},
            {"azimuth_dmmss", "方位角(D.MMSS)", dmmssText(az)},
            {"azimuth_deg", "方位角(度)", fixed(az * kRho, 8)},
            {"dn", "ΔN", fixed(v[2] - v[0], 4)},
            {"de", "ΔE", fixed(v[3] - v[1], 4)}};
    return true;
}

bool runForward(const QStringList& in, AngleUnit unit, Result* out, QString* error)
{
    // The count is checked first because the fields are picked by index. The azimuth is field 2,
    // read in `unit`, and the distance is field 3. The numbers are read before the angle, so a bad
    // number is reported first.
    if (in.size() != 4) {
        *error = QStringLiteral("需要 N、E、方位角、距离 4 个值");
        return false;
    }
    QList<double> v;
    double az;
    if (!readNumbers({in[0], in[1], in[3]}, {"N", "E", "距离"}, &v, error)
        || !readAngle(in[2], unit, QStringLiteral("方位角"), &az, error))
        return false;
    const Point p = polar({v[0], v[1]}, az, v[2]);
    *out = {{"n", "N", fixed(p.n, 4)},
            {"e", "E", fixed(p.e, 4)},
            {"dn", "ΔN", fixed(p.n - v[0], 4)},
            {"de", "ΔE", fixed(p.e - v[1], 4)}};
    return true;
}

bool runAngle(const QString& value, AngleUnit unit, Result* out, QString* error)
{
    // Shows the one angle in every output form; D.MMSS text comes from dmmssText, so it is rounded
    // to whole seconds.
    double a;
    if (!readAngle(value, unit, QStringLiteral("角度"), &a, error))
        return false;
    *out = {{"dmmss", "D.MMSS", dmmssText(a)},
            {"dms", "度分秒", dmsText(a, 2)},
            {"deg", "十进制度", fixed(a * kRho, 8)},
            {"gon", "百分度(gon)", fixed(a * 200 / kPi, 8)},
            {"rad", "弧度", fixed(a, 10)}};
    return true;
}

bool runIntersection(const QStringList& in, AngleUnit unit, Result* out, QString* error)
{
    if (in.size() != 6) {
        *error = QStringLiteral("需要 NA、EA、NB、EB、α、β 6 个值");
        return false;
    }
    QList<double> v;
    double alpha, beta;
    // The first four fields are the coordinates of A and B and the last two are α and β in `unit`;
    // the AP and BP lengths are measured back from the point found.
    if (!readNumbers(in.mid(0, 4), {"NA", "EA", "NB", "EB"}, &v, error)
        || !readAngle(in[4], unit, QStringLiteral("α"), &alpha, error)
        || !readAngle(in[5], unit, QStringLiteral("β"), &beta, error))
        return false;
    Point p;
    if (!intersection({v[0], v[1]}, {v[2], v[3]}, alpha, beta, &p, error))
        return false;
    *out = {{"n", "NP", fixed(p.n, 4)},
            {"e", "EP", fixed(p.e, 4)},
            {"ap", "AP 边长", fixed(std::hypot(p.n - v[0], p.e - v[1]), 4)},
            {"bp", "BP 边长", fixed(std::hypot(p.n - v[2], p.e - v[3]), 4)}};
    return true;
}

bool runResection(const QStringList& in, AngleUnit unit, Result* out, QString* error)
{
    if (in.size() != 9) {
        *error = QStringLiteral("需要 NA、EA、NB、EB、NC、EC 和三个方向值共 9 个值");
        return false;
    }
    QList<double> v;
    double d[3];
    // Six coordinates, then the directions to A, B and C as circle readings in `unit`; the first
    // field that fails stops the reading.
    if (!readNumbers(in.mid(0, 6), {"NA", "EA", "NB", "EB", "NC", "EC"}, &v, error)
        || !readAngle(in[6], unit, QStringLiteral("方向A"), &d[0], error)
        || !readAngle(in[7], unit, QStringLiteral("方向B"), &d[1], error)
        || !readAngle(in[8], unit, QStringLiteral("方向C"), &d[2], error))
        return false;
    Point p;
    QString warning;
    if (!resection({v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}, d[0], d[1], d[2], &p, error, &warning))
        return false;
    double dist, azA;
    // The orientation is the azimuth from P to A minus the reading to A, normalized into [0, 2π);
    // adding it to a reading gives that ray's azimuth.
    inverse(p, {v[0], v[1]}, &dist, &azA);
    *out = {{"n", "NP", fixed(p.n, 4)},
            {"e", "EP", fixed(p.e, 4)},
            {"orientation", "定向角(方位角−方向值)", dmsText(normalize(azA - d[0]), 1)}};
    // The warning is appended as an extra result line only when resection set one.
    if (!warning.isEmpty())
        out->append({"warning", "注意", warning});
    return true;
}

bool runPolygon(const QString& pointList, Result* out, QString* error)
{
    QStringList errors;
    const QList<NamedPoint> pts = parsePointList(pointList, &errors);
    // Any bad line fails the whole computation with the first message; point names are dropped.
    if (!errors.isEmpty()) {
        *error = errors.first();
        return false;
    }
    QList<Point> ps;
    for (const NamedPoint& p : pts)
        ps.append(p.p);
    // One mu is a fifteenth of a hectare, about 666.67 m²; 10000 m² gives 1 hectare and 15 mu.
    double area, perimeter;
    if (!polygon(ps, &area, &perimeter)) {
        *error = QStringLiteral("至少需要 3 个点");
        return false;
    }
    *out = {{"points", "点数", QString::number(ps.size())},
            {"area", "面积(平方米)", fixed(area, 4)},
            {"hectare", "面积(公顷)", fixed(area / 10000, 6)},
            {"mu", "面积(亩)", fixed(area / (10000.0 / 15), 4)},
            {"perimeter", "周长(米)", fixed(perimeter, 4)}};
    return true;
}

} // namespace kestrel::cogo

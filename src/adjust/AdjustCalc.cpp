// The "计算" command of the adjustment form: five traverse kinds and three leveling
// kinds, computed on the grid's cell texts. Every value that a later step needs is
// written as its display text first and read back from it, so the results are
// those of the displayed, rounded figures.
#include "adjust/AdjustCalc.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <map>

#include "adjust/AngleCalc.h"

namespace kestrel {

namespace {

using Icon = IMessageSink::Icon;

// Guards added to a parsed D.MMSS number before it is split: a text such as
// 10.1000 is held as a double just below 10.1 and would lose a second.
constexpr double kGuard = 5e-8;
constexpr double kSpurGuard = 1e-6;

QString f5(double v) { return QString::asprintf("%.5f", v); }

// Half away from zero: -25.0 stays -25, 24.5 becomes 25, -24.5 becomes -25.
long long roundHalfAway(double x)
{
    const double r = std::round(x * 1e6) / 1e6; // noise first
    return integerPart(r < 0 ? -std::floor(-r + 0.5) : std::floor(r + 0.5));
}

// Difference of two azimuths in degrees, brought into (-180, 180].
double azimuthDifference(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    if (d > 180) d -= 360;
    else if (d <= -180) d += 360;
    return d;
}

class Calculator {
public:
    Calculator(AdjustGrid& g, const AdjustOptions& o, AdjustFields& f, IMessageSink& s)
        : grid(g), opt(o), fields(f), sink(s), n(g.rowCount()) {}

    AdjustOutcome run();

private:
    AdjustGrid& grid;
    const AdjustOptions& opt;
    AdjustFields& fields;
    IMessageSink& sink;
    CAngleCalc ac;
    const int n;
    int tolCount = 0;   // n_t of the tolerance
    // What this run computed, for the verdict of the final step.
    bool angleClosure = false;   // fb (kinds 0, 1, 3)
    bool coordClosure = false;   // f and K (kinds 0, 1, 3, 4)
    bool levelClosure = false;   // fh (kinds 5, 6)

    double v(int r, int c) const { return grid.value(r, c); }
    void set(int r, int c, const QString& t) { grid.setText(r, c, t); }
    double angle(int r, int c, double guard = kGuard) const { return ac.DmsToDeg(v(r, c) + guard); }

    double propagate(double prev, double beta) const
    {
        double a = opt.angleMode == 1 ? prev - beta + 180 : prev + beta - 180;
        if (a < 0) a += 360;
        else if (a >= 360) a -= 360;
        return a;
    }

    AdjustOutcome stop(const QString& text)
    {
        sink.message(text, Icon::Warning);
        return AdjustOutcome::Stopped;
    }
    bool identical(int r1, int r2, int cx, int cy) const
    {
        return CAngleCalc::samePoint(v(r1, cx), v(r1, cy), v(r2, cx), v(r2, cy));
    }
    AdjustOutcome identicalStop(int r1, int r2)
    {
        return stop(QStringLiteral("第%1行与第%2行的点坐标相同，无法计算方位角").arg(r1 + 1).arg(r2 + 1));
    }
    double azimuthOf(int r1, int r2, int cx, int cy) const
    {
        return ac.Azimuth(v(r1, cx), v(r1, cy), v(r2, cx), v(r2, cy));
    }
    double distanceOf(int r1, int r2, int cx, int cy) const
    {
        const double dx = v(r2, cx) - v(r1, cx), dy = v(r2, cy) - v(r1, cy);
        return std::sqrt(dx * dx + dy * dy);
    }

    // Sides of rows [from, to]: azimuth column az (guarded), length column d;
    // increments written to dxCol, dyCol. Returns the unformatted sums.
    void sides(int from, int to, int az, int d, int dxCol, int dyCol, double& sx, double& sy, double& sd)
    {
        sx = sy = sd = 0;
        for (int i = from; i <= to; ++i) {
            const double a = ac.DegToRad(angle(i, az));
            const double len = v(i, d);
            const double dx = len * std::cos(a), dy = len * std::sin(a);
            set(i, dxCol, f5(dx));
            set(i, dyCol, f5(dy));
            sx += dx; sy += dy; sd += len;
        }
    }

    // Distributes fx, fy over the sides of rows [from, to] in proportion to their
    // lengths and carries the coordinates; the end point of the last side is
    // returned instead of written.
    void distribute(int from, int to, int d, int dxCol, int dyCol, int adxCol, int adyCol, int xCol, int yCol,
                    double sumD, double fx, double fy, double& endX, double& endY)
    {
        endX = endY = 0;
        for (int i = from; i <= to; ++i) {
            const double len = v(i, d);
            const double share = sumD != 0 ? len / sumD : 0;
            const double adx = v(i, dxCol) - share * fx;
            const double ady = v(i, dyCol) - share * fy;
            set(i, adxCol, f5(adx));
            set(i, adyCol, f5(ady));
            const double x = v(i, xCol) + adx, y = v(i, yCol) + ady;
            if (i < to) {
                set(i + 1, xCol, f5(x));
                set(i + 1, yCol, f5(y));
            } else {
                endX = x;
                endY = y;
            }
        }
    }

    void closureFigures(double sumD, double fx, double fy)
    {
        coordClosure = true;
        fields.L = f5(sumD);
        fields.fx = f5(fx);
        fields.fy = f5(fy);
        const double fxv = cellNumber(fields.fx), fyv = cellNumber(fields.fy);
        fields.f = f5(std::sqrt(fxv * fxv + fyv * fyv));
        const double fv = cellNumber(fields.f);
        // A closure of 0 at the shown precision has no finite relative misclosure.
        fields.K = fv == 0 ? QStringLiteral("∞") : QString::number(integerPart(sumD / fv));
    }

    static bool off(double a, double b) { return std::fabs(a - b) >= 0.001; }

    // Whole-second corrections of the observed angles; `reversed` turns their sign
    // (right angles of kind 3).
    std::vector<int> corrections(const std::vector<double>& beta, long long fb, bool reversed)
    {
        std::vector<int> c = angleCorrections(beta, fb);
        if (reversed)
            for (int& x : c) x = -x;
        return c;
    }

    AdjustOutcome closedOuter();
    AdjustOutcome closed();
    AdjustOutcome spur();
    AdjustOutcome twoAngle();
    AdjustOutcome oneAngle();
    void leveling(bool annexed);
    void spurLeveling();
    void finalStep();
    void verdict(double fr);
};

AdjustOutcome Calculator::run()
{
    // A cell that is not a number would be read as its numeric prefix (110.4x27 as
    // 110.4): refuse the calculation before anything is written.
    int badRow = 0, badColumn = 0;
    if (firstNonNumberCell(grid, &badRow, &badColumn))
        return stop(QStringLiteral("第%1行 %2 不是有效的数值").arg(badRow + 1).arg(grid.headers().value(badColumn)));
    fields.fbOverLimit = fields.KOverLimit = fields.fhOverLimit = false;

    AdjustOutcome o = AdjustOutcome::Completed;
    switch (grid.kind()) {
    case ADJ_CLOSED_OUTER: o = closedOuter(); break;
    case ADJ_CLOSED: o = closed(); break;
    case ADJ_SPUR: o = spur(); break;
    case ADJ_TWO_ANGLE: o = twoAngle(); break;
    case ADJ_ONE_ANGLE: o = oneAngle(); break;
    case ADJ_LEVEL_CLOSED: leveling(false); break;
    case ADJ_LEVEL_ANNEXED: leveling(true); break;
    case ADJ_LEVEL_SPUR: spurLeveling(); break;
    default: return stop(QStringLiteral("ERROR"));
    }
    if (o == AdjustOutcome::Completed)
        finalStep();
    return o;
}

// Kind 0: rows A (outer point), B, loop stations, B again.
AdjustOutcome Calculator::closedOuter()
{
    if (n < 3)
        return stop(QStringLiteral("点数小于3，不满足计算条件!"));
    if (identical(0, 1, 11, 12))
        return identicalStop(0, 1);
    set(0, 5, ac.RadToDms(azimuthOf(0, 1, 11, 12)));
    set(0, 6, f5(distanceOf(0, 1, 11, 12)));
    tolCount = n - 1;

    std::vector<double> beta;
    double sum = 0;
    for (int i = 2; i <= n - 1; ++i) {
        beta.push_back(angle(i, 2));
        sum += beta.back();
    }
    fields.sumAngle = ac.DegToDms(sum);
    const long long fb = wholePart(sum * 3600 - double(n - 4) * 180 * 3600);
    fields.fb = QString::number(fb);
    angleClosure = true;

    const std::vector<int> c = corrections(beta, fb, false);
    for (int i = 2; i <= n - 1; ++i) {
        const int ci = c[size_t(i - 2)];
        set(i, 3, QString::number(ci));
        set(i, 4, ac.DegToDms(beta[size_t(i - 2)] + ci / 3600.0));
    }
    set(1, 3, QStringLiteral("0"));
    set(1, 4, grid.text(1, 2));

    double sumAdj = 0;
    for (int i = 1; i <= n - 1; ++i) {
        const double b = angle(i, 2) + v(i, 3) / 3600;
        sumAdj += b;
        const double a = propagate(angle(i - 1, 5), b);
        if (i != n - 1)
            set(i, 5, ac.DegToDms(a));
    }
    fields.sumAdjAngle = ac.DegToDms(sumAdj);

    double sx, sy, sd;
    sides(1, n - 2, 5, 6, 7, 8, sx, sy, sd);
    const double fx = sx, fy = sy;
    double ex = 0, ey = 0;
    distribute(1, n - 2, 6, 7, 8, 9, 10, 11, 12, sd, fx, fy, ex, ey);
    closureFigures(sd, fx, fy);
    if (n - 2 >= 1 && (off(ex, v(n - 1, 11)) || off(ey, v(n - 1, 12))))
        sink.message(QStringLiteral("闭合点坐标计算错误，请检查"), Icon::Warning);
    return AdjustOutcome::Completed;
}

// Kind 1: rows P, new stations, Q, P again.
AdjustOutcome Calculator::closed()
{
    if (n < 3)
        return stop(QStringLiteral("点数小于3，不满足计算条件!"));
    const int q = n - 2, p = n - 1;
    if (identical(q, p, 11, 12))
        return identicalStop(q, p);
    set(q, 5, ac.RadToDms(azimuthOf(q, p, 11, 12)));
    set(q, 6, f5(distanceOf(q, p, 11, 12)));
    tolCount = n - 1;

    std::vector<double> beta;
    double sum = 0;
    for (int i = 1; i <= n - 1; ++i) {
        beta.push_back(angle(i, 2));
        sum += beta.back();
    }
    fields.sumAngle = ac.DegToDms(sum);
    const long long fb = wholePart(sum * 3600 - double(n - 3) * 180 * 3600);
    fields.fb = QString::number(fb);
    angleClosure = true;

    const std::vector<int> c = corrections(beta, fb, false);
    for (int i = 1; i <= n - 1; ++i) {
        const int ci = c[size_t(i - 1)];
        set(i, 3, QString::number(ci));
        set(i, 4, ac.DegToDms(beta[size_t(i - 1)] + ci / 3600.0));
    }

    set(0, 5, ac.DegToDms(propagate(angle(q, 5), angle(p, 4))));

    double sumAdj = 0;
    for (int i = 1; i <= n - 1; ++i) {
        const double b = angle(i, 2) + v(i, 3) / 3600;
        sumAdj += b;
        if (i > n - 2)
            continue;
        const double a = propagate(angle(i - 1, 5), b);
        if (i < n - 2)
            set(i, 5, ac.DegToDms(a));
        else if (std::fabs(azimuthDifference(a, angle(q, 5))) >= 0.0003)
            sink.message(QStringLiteral("方位角不闭合!"), Icon::Warning);
    }
    fields.sumAdjAngle = ac.DegToDms(sumAdj);

    double sx, sy, sd;
    sides(0, n - 3, 5, 6, 7, 8, sx, sy, sd);
    const double fx = v(0, 11) + sx - v(q, 11);
    const double fy = v(0, 12) + sy - v(q, 12);
    if (v(0, 11) != v(p, 11) || v(0, 12) != v(p, 12))
        return stop(QStringLiteral("闭合点坐标不相同，请检查"));
    double ex = 0, ey = 0;
    distribute(0, n - 3, 6, 7, 8, 9, 10, 11, 12, sd, fx, fy, ex, ey);
    closureFigures(sd, fx, fy);
    if (off(ex, v(q, 11)) || off(ey, v(q, 12)))
        sink.message(QStringLiteral("闭合点坐标计算错误，请检查"), Icon::Warning);
    return AdjustOutcome::Completed;
}

// Kind 2: rows A, B, new points; no closure.
AdjustOutcome Calculator::spur()
{
    if (n < 3)
        return stop(QStringLiteral("点数小于3，不满足计算条件!"));
    if (identical(0, 1, 7, 8))
        return identicalStop(0, 1);
    tolCount = n - 2;
    set(0, 3, ac.RadToDms(azimuthOf(0, 1, 7, 8)));
    double sumD = 0;
    for (int i = 1; i <= n - 2; ++i) {
        const double b = angle(i, 2, kSpurGuard);
        const double a = propagate(angle(i - 1, 3, kSpurGuard), b);
        set(i, 3, ac.DegToDms(a));
        const double len = v(i, 4);
        sumD += len;
        set(i, 5, f5(len * std::cos(ac.DegToRad(a))));
        set(i, 6, f5(len * std::sin(ac.DegToRad(a))));
        set(i + 1, 7, f5(v(i, 7) + v(i, 5)));
        set(i + 1, 8, f5(v(i, 8) + v(i, 6)));
    }
    fields.routeLength = f5(sumD);
    fields.L = fields.routeLength;
    return AdjustOutcome::Completed;
}

// Kind 3: rows A, B, new stations, C, D.
AdjustOutcome Calculator::twoAngle()
{
    if (n < 5)
        return stop(QStringLiteral("点数小于5，不满足计算条件!"));
    const int c = n - 2, d = n - 1;
    if (identical(0, 1, 11, 12))
        return identicalStop(0, 1);
    if (identical(c, d, 11, 12))
        return identicalStop(c, d);
    tolCount = n - 2;
    set(0, 5, ac.RadToDms(azimuthOf(0, 1, 11, 12)));
    set(0, 6, f5(distanceOf(0, 1, 11, 12)));
    const double azCD = azimuthOf(c, d, 11, 12);
    set(c, 5, ac.RadToDms(azCD));
    set(c, 6, f5(distanceOf(c, d, 11, 12)));

    std::vector<double> beta;
    double alphaC = 0;
    for (int i = 1; i <= c; ++i) {
        beta.push_back(angle(i, 2));
        const double a = propagate(angle(i - 1, 5), beta.back());
        if (i < c)
            set(i, 5, ac.DegToDms(a));
        else
            alphaC = a;
    }
    // The misclosure to the nearest second, halves away from zero; the two
    // azimuths are compared across north, so 359°59'50" against 0°00'05" is -15".
    const double known = cellNumber(ac.RadToDegText(azCD));
    const long long fb = roundHalfAway(azimuthDifference(alphaC, known) * 3600);
    fields.fb = QString::number(fb);
    angleClosure = true;

    // A right angle turns the azimuth the other way, so its correction takes the
    // opposite sign.
    const std::vector<int> corr = corrections(beta, fb, opt.angleMode == 1);
    for (int i = 1; i <= c; ++i) {
        const int ci = corr[size_t(i - 1)];
        const double b = beta[size_t(i - 1)] + ci / 3600.0;
        set(i, 3, QString::number(ci));
        set(i, 4, ac.DegToDms(b));
        const double a = propagate(angle(i - 1, 5), b);
        if (i < c)
            set(i, 5, ac.DegToDms(a));
    }

    double sx, sy, sd;
    sides(1, n - 3, 5, 6, 7, 8, sx, sy, sd);
    const double fx = v(1, 11) + sx - v(c, 11);
    const double fy = v(1, 12) + sy - v(c, 12);
    double ex = 0, ey = 0;
    distribute(1, n - 3, 6, 7, 8, 9, 10, 11, 12, sd, fx, fy, ex, ey);
    closureFigures(sd, fx, fy);
    fields.routeLength = fields.L;
    if (off(ex, v(c, 11)) || off(ey, v(c, 12)))
        sink.message(QStringLiteral("附合导线坐标计算错误，请检查！"), Icon::Warning);
    return AdjustOutcome::Completed;
}

// Kind 4: rows A, B, new stations, E; no angular closure.
AdjustOutcome Calculator::oneAngle()
{
    if (n < 4)
        return stop(QStringLiteral("点数小于4，不满足计算条件!"));
    if (identical(0, 1, 9, 10))
        return identicalStop(0, 1);
    tolCount = n - 2;
    set(0, 3, ac.RadToDms(azimuthOf(0, 1, 9, 10)));
    double sx = 0, sy = 0, sd = 0;
    for (int i = 1; i <= n - 2; ++i) {
        const double a = propagate(angle(i - 1, 3), angle(i, 2));
        set(i, 3, ac.DegToDms(a));
        const double len = v(i, 4);
        const double dx = len * std::cos(ac.DegToRad(a)), dy = len * std::sin(ac.DegToRad(a));
        set(i, 5, f5(dx));
        set(i, 6, f5(dy));
        sx += dx; sy += dy; sd += len;
    }
    const int e = n - 1;
    const double fx = v(1, 9) + sx - v(e, 9);
    const double fy = v(1, 10) + sy - v(e, 10);
    double ex = 0, ey = 0;
    distribute(1, n - 2, 4, 5, 6, 7, 8, 9, 10, sd, fx, fy, ex, ey);
    closureFigures(sd, fx, fy);
    if (off(ex, v(e, 9)) || off(ey, v(e, 10)))
        sink.message(QStringLiteral("附合导线坐标计算错误，请检查！"), Icon::Warning);
    return AdjustOutcome::Completed;
}

void Calculator::leveling(bool annexed)
{
    double sumL = 0, sumN = 0, sumH = 0;
    for (int i = 0; i <= n - 2; ++i) {
        sumL += cellNumber(grid.text(i, 2).trimmed());
        sumN += cellNumber(grid.text(i, 3).trimmed());
        sumH += cellNumber(grid.text(i, 4).trimmed());
    }
    fields.levelL = sumL;
    fields.levelN = sumN;
    fields.routeLength = f5(sumL).trimmed();
    fields.L = fields.routeLength;

    double fh = sumH;
    if (annexed && n > 0)
        fh = sumH - (v(n - 1, 7) - v(0, 7));
    fields.fh = f5(fh).trimmed();
    levelClosure = true;
    const double fhMm = cellNumber(fields.fh) * 1000;

    const int wcol = opt.distMode == 1 ? 3 : 2;
    std::vector<double> w;
    for (int i = 0; i <= n - 2; ++i)
        w.push_back(v(i, wcol));
    double total = 0;
    for (double x : w) total += x;
    if (!w.empty() && total == 0)
        sink.message(opt.distMode == 1 ? QStringLiteral("各测段测站数之和为0，闭合差未分配")
                                       : QStringLiteral("各测段距离之和为0，闭合差未分配"),
                     Icon::Warning);
    const std::vector<long long> corr = levelCorrections(w, fhMm);
    for (int i = 0; i <= n - 2; ++i)
        set(i, 5, QString::number(corr[size_t(i)]));

    for (int i = 0; i <= n - 2; ++i) {
        const double h = v(i, 4) + v(i, 5) * 0.001;
        set(i, 6, f5(h));
        if (i < n - 2)
            set(i + 1, 7, f5(v(i, 7) + v(i, 6)).trimmed());
    }
}

void Calculator::spurLeveling()
{
    double sumL = 0, sumN = 0;
    for (int i = 0; i <= n - 2; ++i) {
        sumL += v(i, 2);
        sumN += v(i, 3);
        set(i + 1, 5, f5(v(i, 4) + v(i, 5)).trimmed());
    }
    fields.levelL = sumL;
    fields.levelN = sumN;
    fields.routeLength = f5(sumL);
    fields.L = fields.routeLength;
}

void Calculator::finalStep()
{
    const int g = opt.grade;
    double fr = 0;
    if (!isLevelingKind(grid.kind())) {
        static const double k[] = {3.6, 5, 10, 16, 24};
        if (g >= 0 && g < 5)
            fr = k[g] * std::sqrt(double(tolCount));
    } else if (opt.distMode == 0) {
        static const double k[] = {4, 12, 20, 30};
        if (g >= 0 && g < 4)
            fr = k[g] * std::sqrt(fields.levelL / 1000);
    } else if (opt.distMode == 1) {
        static const double k[] = {0, 3, 5, 10};
        if (g >= 0 && g < 4)
            fr = k[g] * std::sqrt(fields.levelN);
    }
    fields.fr = QStringLiteral("±") + f5(fr);
    verdict(cellNumber(f5(fr)));
    sink.message(QStringLiteral("平差计算完成!"));
}

// Compares each misclosure this run computed with its limit, both as shown. A grade without a
// tolerance (fr = 0: 二等 by stations) has nothing to compare. The calculation has
// finished either way, so the verdict is a notice, not a failure.
void Calculator::verdict(double fr)
{
    // A misclosure equal to its limit is within it; fh_mm carries the noise of "* 1000".
    if (angleClosure && fr > 0 && std::fabs(cellNumber(fields.fb)) > fr) {
        fields.fbOverLimit = true;
        sink.message(QStringLiteral("角度闭合差超限!"));
    }
    const long long limit = relativeClosureLimit(opt.grade);
    // K is "∞" for a closure of 0, which is never over.
    if (coordClosure && limit > 0 && isNumberText(fields.K) && cellNumber(fields.K) < double(limit)) {
        fields.KOverLimit = true;
        sink.message(QStringLiteral("导线全长相对闭合差超限!"));
    }
    if (levelClosure && fr > 0 && std::fabs(cellNumber(fields.fh)) * 1000 > fr + 1e-6) {
        fields.fhOverLimit = true;
        sink.message(QStringLiteral("高差闭合差超限!"));
    }
}

} // namespace

long long relativeClosureLimit(int grade)
{
    // 三等, 四等, 一级, 二级, 三级: the relative closure limits of the same grade table
    // whose angle misclosure limits (3.6, 5, 10, 16, 24 √n seconds) the final step uses.
    static const long long limits[] = {55000, 35000, 15000, 10000, 5000};
    return grade >= 0 && grade < 5 ? limits[grade] : 0;
}

long long wholePart(double x)
{
    return integerPart(std::round(x * 1e6) / 1e6);
}

std::vector<int> angleCorrections(const std::vector<double>& angles, long long fb)
{
    const long long m = static_cast<long long>(angles.size());
    std::vector<int> out(angles.size(), 0);
    if (m == 0)
        return out;
    const long long v = -(fb / m);
    const long long r = std::llabs(fb % m);
    std::vector<double> sorted = angles;
    std::sort(sorted.begin(), sorted.end(), std::greater<double>());
    for (size_t i = 0; i < angles.size(); ++i) {
        long long c = v;
        if (r > 0 && angles[i] >= sorted[size_t(r - 1)])
            c = fb > 0 ? v - 1 : v + 1;
        out[i] = int(std::clamp<long long>(c, INT_MIN, INT_MAX));
    }
    return out;
}

std::vector<long long> levelCorrections(const std::vector<double>& w, double fhMm)
{
    std::vector<long long> c(w.size(), 0);
    double total = 0;
    for (double x : w) total += x;
    if (w.empty() || total == 0)
        return c;
    double sumV = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        c[i] = wholePart(-(w[i] / total) * fhMm);
        sumV += double(c[i]);
    }
    const long long r = wholePart(std::fabs(fhMm) - std::fabs(sumV));
    std::vector<double> sorted = w;
    std::sort(sorted.begin(), sorted.end(), std::greater<double>());
    // The k-th heaviest weight goes to the first leg of that weight.
    std::map<double, size_t> firstLeg;
    for (size_t i = 0; i < w.size(); ++i)
        firstLeg.emplace(w[i], i);
    for (long long k = 0; k < r && k < static_cast<long long>(sorted.size()); ++k) {
        const size_t i = firstLeg.at(sorted[size_t(k)]);
        // A leg whose share rounded down to 0 takes the sign of the others, so
        // that the corrections still add up to -fh.
        if (c[i] > 0 || (c[i] == 0 && fhMm < 0)) c[i] += 1;
        else c[i] -= 1;
    }
    return c;
}

AdjustOutcome calculateAdjustment(AdjustGrid& grid, const AdjustOptions& options, AdjustFields& fields, IMessageSink& sink)
{
    Calculator calc(grid, options, fields, sink);
    return calc.run();
}

} // namespace kestrel

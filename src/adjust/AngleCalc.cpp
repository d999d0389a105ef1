/*
 * Angle conversions and locale-independent number reading for the adjustment grid. Azimuth picks
 * the quadrant of atan(dy/dx) from the signs of dx and dy. RadToDms goes through a four-decimal
 * degree text that cellNumber reads back before DegToDms rounds to seconds, and DmsToDeg undoes
 * the D.MMSS packing. cellNumber and isNumberText share readNumber, which takes the sign itself
 * and parses the rest with std::from_chars.
 */
#include "adjust/AngleCalc.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace kestrel {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

double CAngleCalc::Azimuth(double x1, double y1, double x2, double y2) const
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    if (dx == 0 && dy == 0)
        return std::numeric_limits<double>::quiet_NaN();
    // A vertical direction is settled before the division, which would otherwise divide by zero.
    if (dx == 0)
        return dy > 0 ? kPi / 2 : 4.71238898038469;
    // atan gives a value in (-π/2, π/2) and the branches add π or 2π by quadrant: dx = -1, dy = 1
    // gives -π/4 + π = 3π/4, and dx = 1, dy = -1 gives -π/4 + 2π = 7π/4.
    const double t = std::atan(dy / dx);
    if (dx > 0) {
        if (dy == 0) return 0;
        if (dy > 0) return t;
        return t + 2 * kPi;
    }
    if (dy == 0) return kPi;
    return t + kPi;
}

QString CAngleCalc::RadToDegText(double a) const
{
    return QString::asprintf("%.4f", a * 180.0 / kPi);
}

double CAngleCalc::DegToRad(double d) const
{
    return d * 0.017453292519943295;
}

QString CAngleCalc::RadToDms(double a) const
{
    // The round trip through text fixes the degrees at four decimals before seconds are derived.
    return DegToDms(cellNumber(RadToDegText(a)));
}

QString CAngleCalc::DegToDms(double d) const
{
    // Example: 10.99999 gives 10 degrees, 59 minutes and 60.464 seconds before truncation, so sec
    // 60 carries into min 60, which carries again, giving 11.0000.
    long long deg = integerPart(d);
    long long min = integerPart((d - double(deg)) * 60);
    // Seconds come from the whole value minus degrees and minutes rather than from the minute
    // remainder, and the added 0.5 rounds them to the nearest second.
    long long sec = integerPart(d * 3600 - double(deg) * 3600 - double(min) * 60 + 0.5);
    if (sec == 60) { min += 1; sec = 0; }
    if (min == 60) { deg += 1; min = 0; }
    QString m = QString::number(min);
    QString s = QString::number(sec);
    if (m.size() < 2) m.prepend(QLatin1Char('0'));
    if (s.size() < 2) s.prepend(QLatin1Char('0'));
    return QString::number(deg) + QLatin1Char('.') + m + s;
}

double CAngleCalc::DmsToDeg(double v) const
{
    // Example: 10.30 gives d 10, t 30, m 30 and s 0, so 10.5 degrees.
    const double d = std::trunc(v);
    const double t = (v - d) * 100;
    const double m = std::trunc(t);
    const double s = std::trunc((t - m) * 100);
    return d + m / 60 + s / 3600;
}

long long integerPart(double x)
{
    if (std::isnan(x))
        return 0;
    // The bound lies just below the largest long long, so both clamped results stay representable.
    constexpr double limit = 9.2e18;
    if (x >= limit) return static_cast<long long>(limit);
    if (x <= -limit) return -static_cast<long long>(limit);
    return static_cast<long long>(std::trunc(x));
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Reads the longest numeric prefix after leading blanks; *rest points past it.
// False when there is no finite number.
bool readNumber(const QByteArray& b, double* value, const char** rest)
{
    const char* p = b.constData();
    const char* end = p + b.size();
    while (p < end && isBlank(*p))
        ++p;
    bool negative = false;
    // std::from_chars accepts no leading plus, so the sign is consumed here; it does accept a
    // minus, which is why a second sign is refused here rather than passed on.
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            return false; // "--1" is not a number
    }
    double v = 0;
    const auto r = std::from_chars(p, end, v, std::chars_format::general);
    // from_chars in general format also reads inf and nan and reports out of range on overflow;
    // all of these end here as no number.
    if (r.ec != std::errc() || !std::isfinite(v))
        return false;
    *value = negative ? -v : v;
    *rest = r.ptr;
    return true;
}

} // namespace

double cellNumber(const QString& text)
{
    // Characters outside Latin-1 become '?', which ends the numeric prefix at that point.
    const QByteArray b = text.toLatin1();
    double v = 0;
    const char* rest = nullptr;
    return readNumber(b, &v, &rest) ? v : 0;
}

bool isNumberText(const QString& text)
{
    // A character outside Latin-1 turns into '?' below and so is refused too.
    const QByteArray b = text.toLatin1();
    double v = 0;
    const char* rest = nullptr;
    if (!readNumber(b, &v, &rest))
        return false;
    const char* end = b.constData() + b.size();
    // Blanks after the number are allowed; anything else after it makes the text not a number.
    while (rest < end && isBlank(*rest))
        ++rest;
    return rest == end;
}

} // namespace kestrel

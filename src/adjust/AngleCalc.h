#pragma once
#include <QString>

namespace kestrel {

/// Angle utilities of the adjustment form. Angles in the grid are D.MMSS texts
/// (123.0405 is 123°04'05"); azimuths are measured clockwise from +X (north).
class CAngleCalc {
public:
    virtual ~CAngleCalc() = default;

    /// Azimuth of the direction from point 1 to point 2 in radians, in [0, 2π).
    /// Two identical points have no azimuth: the result is NaN (callers check
    /// samePoint() first and report it).
    double Azimuth(double x1, double y1, double x2, double y2) const;
    /// "%.4f" of the angle in degrees.
    QString RadToDegText(double a) const;
    double DegToRad(double d) const;
    /// D.MMSS text of an angle in radians, first rounded to four decimals of a degree.
    QString RadToDms(double a) const;
    /// D.MMSS text of decimal degrees, rounded to whole seconds with carries.
    QString DegToDms(double d) const;
    /// Decimal degrees of a D.MMSS number; fractions of a second are dropped.
    double DmsToDeg(double v) const;

    static bool samePoint(double x1, double y1, double x2, double y2) { return x1 == x2 && y1 == y2; }
};

/// A number read from a cell the way C's text-to-double reads it: leading blanks
/// skipped, the longest prefix that forms a number, 0 when there is none. Does not
/// depend on the process locale. "nan", "inf" and overflowing texts are not finite
/// numbers and read as 0, so that no computation sorts or truncates a NaN.
double cellNumber(const QString& text);

/// Whether the whole text, blanks around it aside, is one finite number in C
/// notation ("110.4027", "-5", "1e3"). "110.4x27", "1,5", "nan" and "" are not.
bool isNumberText(const QString& text);

/// The integer part of a double as a 64-bit integer: NaN is 0, values beyond the
/// range are clamped (a plain conversion of those is undefined).
long long integerPart(double x);

} // namespace kestrel

#pragma once
#include <QString>

namespace kestrel::geo {

/// How geographic latitudes and longitudes are written: decimal degrees, the D.MMSS
/// number (39.5426123 is 39°54'26.123") or 度分秒 text (39°54′26.123″).
enum class AngleFormat { Decimal, Dmmss, Text };

/// Reads an angle in the format; false (and *error set) when the text is not one.
/// The D.MMSS form is read from its digits, so no binary rounding moves a second;
/// minutes and seconds must be below 60. The text form accepts °′″, ' ", 度分秒 and
/// ":" between the parts, a leading sign, and a trailing N/E (positive) or S/W.
/// Unlike CAngleCalc's D.MMSS helpers of the adjustment form, which stop at whole
/// seconds, these keep every decimal: a second of latitude is 31 m on the ground.
bool parseAngle(const QString& text, AngleFormat format, double* degrees, QString* error = nullptr);

/// Writes decimal degrees in the format: decimal with 10 decimals, D.MMSS with 6
/// decimals of the second (10 decimals in all), text with 6 decimals of the second.
QString formatAngle(double degrees, AngleFormat format);

} // namespace kestrel::geo

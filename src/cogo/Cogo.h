#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace kestrel::cogo {

// Coordinate geometry of the calculator (kestrel-calcpad, kestrel-cli cogo) and of the
// batch forward computation. X is north (N), Y is east (E); azimuths run clockwise from
// north; every angle inside is in radians.

constexpr double kPi = 3.14159265358979323846;

struct Point {
    double n = 0;
    double e = 0;
};

struct NamedPoint {
    QString name;
    Point p;
};

/// Units an angle is typed or shown in. Dms is D.MMSS (123.0405 is 123°04′05″; digits
/// after the seconds are fractions of a second), or a 度分秒 text such as 123°04′05.5″.
enum class AngleUnit { Dms, Degree, Gon, Radian, Mil };

/// Reads an angle typed in `unit`; false with `error` set for a text that is not one
/// (minutes or seconds of 60 and more included).
bool parseAngle(const QString& text, AngleUnit unit, double* radians, QString* error = nullptr);
/// A unit by its name: "dms", "deg", "gon", "rad", "mil"; false for another name.
bool angleUnitByName(const QString& name, AngleUnit* unit);

/// The angle in [0, 2π).
double normalize(double radians);
/// 度分秒 text with `decimals` digits of the seconds, e.g. "123°04′05.0″" (sign kept).
QString dmsText(double radians, int decimals = 1);
/// D.MMSS text rounded to whole seconds (the program's angle texts).
QString dmmssText(double radians);

/// Distance and azimuth from a to b. Two equal points have no azimuth: false.
bool inverse(Point a, Point b, double* distance, double* azimuth);
/// The point at `distance` along `azimuth` from `from`.
Point polar(Point from, double azimuth, double distance);

/// Forward intersection: P seen from the known A and B, with α the angle at A between
/// AB and AP and β the angle at B between BA and BP; A, B, P run counterclockwise on
/// the map (P lies left of the line from A to B). False with `error` when the rays do
/// not meet (α + β of 180° or more, or an angle of 0).
bool intersection(Point a, Point b, double alpha, double beta, Point* p, QString* error);

/// Resection: the station P from the directions it observed to the known A, B and C
/// (circle readings; any orientation). False with `error` when A, B, C lie on a line
/// or P lies on the circle through them (the danger circle: no unique solution).
/// `warning` is set when P lies close to that circle, where the result is weak.
bool resection(Point a, Point b, Point c, double dirA, double dirB, double dirC, Point* p, QString* error,
               QString* warning = nullptr);

/// Area (always positive) and perimeter of the closed polygon through the points in
/// order. Fewer than three points: false.
bool polygon(const QList<Point>& points, double* area, double* perimeter);

/// Reads a list of points, one per line: "name,N,E[,...]" or "N,E" (comma, blank or tab
/// separated). Blank lines and lines starting with '#' are skipped; any other line that
/// does not give two finite numbers adds a message "第 n 行 ..." to `errors`.
QList<NamedPoint> parsePointList(const QString& text, QStringList* errors);

/// One line of a result: a key for the command line, a label for the window, the value.
struct ResultLine {
    QString key;
    QString label;
    QString value;
};
using Result = QList<ResultLine>;
/// "key=value" lines, LF ended (the command line's output).
QString resultKeyValues(const Result& r);
/// "label：value" lines (the calculator's copyable text).
QString resultText(const Result& r);

// The calculator's computations from typed texts. Each returns false with `error` set
// (a Chinese message naming the bad field) or fills `out`.
bool runInverse(const QStringList& in, Result* out, QString* error);                      // N1 E1 N2 E2
bool runForward(const QStringList& in, AngleUnit unit, Result* out, QString* error);      // N E azimuth distance
bool runAngle(const QString& value, AngleUnit unit, Result* out, QString* error);         // one angle
bool runIntersection(const QStringList& in, AngleUnit unit, Result* out, QString* error); // NA EA NB EB α β
bool runResection(const QStringList& in, AngleUnit unit, Result* out, QString* error);    // NA EA NB EB NC EC dA dB dC
bool runPolygon(const QString& pointList, Result* out, QString* error);

} // namespace kestrel::cogo

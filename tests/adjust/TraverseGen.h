#pragma once
// Builds adjustment grids from true coordinates: every side has an azimuth of
// whole seconds (the sights to and from the known points: whole hundredths of a
// degree, so that the azimuth read back from coordinates is exact), so the true
// angles are whole seconds and known errors can be added to them.
#include <QString>
#include <QStringList>
#include <QList>
#include <cmath>
#include <vector>

namespace gen {

constexpr double kPi = 3.14159265358979323846;

inline long long norm(long long s)
{
    const long long full = 360LL * 3600;
    s %= full;
    return s < 0 ? s + full : s;
}

/// D.MMSS text of whole seconds, typed from the definition of the notation.
inline QString dms(long long s)
{
    s = norm(s);
    return QString::asprintf("%lld.%02lld%02lld", s / 3600, (s % 3600) / 60, s % 60);
}

inline double rad(long long s) { return double(s) / 3600.0 * kPi / 180.0; }

struct Pt { double x, y; };

inline Pt step(Pt p, long long az, double len) { return {p.x + len * std::cos(rad(az)), p.y + len * std::sin(rad(az))}; }

/// Angle at a station between the incoming and the outgoing side.
inline long long angleAt(long long azIn, long long azOut, int mode)
{
    return mode == 0 ? norm(azOut - azIn + 180 * 3600) : norm(azIn - azOut + 180 * 3600);
}

inline QString c6(double v) { return QString::asprintf("%.6f", v); }
inline QString c5(double v) { return QString::asprintf("%.5f", v); }

/// A grid of `cols` empty cells per row with the sequence numbers.
inline QList<QStringList> blank(int rows, int cols)
{
    QList<QStringList> g;
    for (int r = 0; r < rows; ++r) {
        QStringList row;
        for (int c = 0; c < cols; ++c) row << QString();
        row[0] = QString::number(r + 1);
        g << row;
    }
    return g;
}

/// A traverse between known points: sight A->B, the new sides from B to the end
/// point, sight end->D. The true points come with it.
struct Connecting {
    long long azAB = 162972;                 // 45.27 degrees
    long long azEnd = 444420;                // 123.45 degrees (kind 3: C->D)
    Pt B{5000, 3000};
    std::vector<long long> az{270733, 369227, 219909, 319471};   // sides B->P1 ... Pk->C
    std::vector<double> len{212.345, 187.654, 240.012, 199.998};
    std::vector<Pt> pts() const
    {
        std::vector<Pt> p{B};
        for (size_t i = 0; i < az.size(); ++i) p.push_back(step(p.back(), az[i], len[i]));
        return p; // B, P1..Pk, C (E)
    }
};

} // namespace gen

#pragma once
#include <QString>

namespace kestrel::geo {

/// A datum transformation between two systems: none, the 7-parameter Bursa-Wolf
/// transformation of geocentric coordinates, or the 4-parameter similarity of plane
/// coordinates.
///
/// Bursa-Wolf: X₂ = T + (1 + m)·R·X₁ with R = I + [rotation skew matrix] (small angles).
/// With the coordinate-frame convention (the usual one in Chinese texts)
///   R = [[1, rz, −ry], [−rz, 1, rx], [ry, −rx, 1]];
/// the position-vector convention uses the transposed rotation.
/// Similarity: N₂ = ΔN + (1 + m)(N₁ cos α − E₁ sin α), E₂ = ΔE + (1 + m)(N₁ sin α + E₁ cos α),
/// α counted like an azimuth (from N towards E).
struct TransformParams {
    enum class Model { None, Seven, Four };
    enum class Convention { CoordinateFrame, PositionVector };
    Model model = Model::None;
    Convention convention = Convention::CoordinateFrame;
    double dx = 0, dy = 0, dz = 0; ///< translations in metres (Four: dx = ΔN, dy = ΔE)
    double rx = 0, ry = 0, rz = 0; ///< rotations in seconds of arc (Four: rz = α)
    double ppm = 0;                ///< scale difference m in parts per million
    QString from, to;              ///< the system names the set was made for (informative)

    /// The parameter file's text (name=value lines, see docs/transform.md).
    QString toText() const;
};

/// Reads a parameter file's text; false with *error set when it is not one (every
/// value must be a finite number; unknown names are an error, "#" lines comments).
bool parseParams(const QString& text, TransformParams* out, QString* error);

} // namespace kestrel::geo

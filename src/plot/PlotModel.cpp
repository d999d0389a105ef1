/*
 * Loads the coordinate table into plot points and keeps the transform between survey metres and
 * pixels. The scale is s = 50 × metres per pixel, and the data centre (cN, cE) is drawn at the
 * centre pixel. setPoints recomputes the extents, and fit then derives scale, step and centres
 * from them. Zoom and pan only change scale or centre. Segments hold copies of their end
 * coordinates.
 */
#include "plot/PlotModel.h"

#include <QtMath>
#include <algorithm>
#include <cmath>

#include "db/ProjectDatabase.h"

namespace kestrel {

QList<PlotPoint> loadPlotPoints(ProjectDatabase& db)
{
    QList<PlotPoint> out;
    // Columns are read by position: 0 SN, 1 ECOOR, 2 NCOOR, 3 ZCOOR, 4 CODE.
    auto rs = db.OpenRecordSet(QStringLiteral("select SN,ECOOR,NCOOR,ZCOOR,CODE from CoorEdit"));
    if (!rs->IsOpen())
        return out;
    while (!rs->Eof()) {
        bool okE = false, okN = false;
        const double e = rs->GetCollect(1).trimmed().toDouble(&okE);
        const double n = rs->GetCollect(2).trimmed().toDouble(&okN);
        if (okE && okN && qIsFinite(e) && qIsFinite(n))
            out.append(PlotPoint{rs->GetCollect(0), n, e, rs->GetCollect(3).trimmed(), rs->GetCollect(4).trimmed()});
        rs->MoveNext();
    }
    return out;
}

PlotExtents plotExtents(const QList<PlotPoint>& points)
{
    PlotExtents x;
    for (const PlotPoint& p : points) {
        if (!x.valid) {
            // The first point seeds all four extremes, so a single point gives zero ranges.
            x = PlotExtents{true, p.n, p.n, p.e, p.e};
            continue;
        }
        x.minN = std::min(x.minN, p.n);
        x.maxN = std::max(x.maxN, p.n);
        x.minE = std::min(x.minE, p.e);
        x.maxE = std::max(x.maxE, p.e);
    }
    return x;
}

void PlotModel::setPoints(QList<PlotPoint> points)
{
    m_points = std::move(points);
    m_extents = plotExtents(m_points);
}

void PlotModel::fit(int w, int h)
{
    if (!m_extents.valid)
        return;
    // Example: E 100–300, N 50–150 in 800 × 600 gives m = 200 and p = 570. Then s = 50·200/570 ≈
    // 17.54, so the 200 m span covers 570 px, and the step is ≈ 1.754.
    const double rangeN = m_extents.maxN - m_extents.minN;
    const double rangeE = m_extents.maxE - m_extents.minE;
    double m = std::max(rangeE, rangeN);
    // This catches both a zero span and NaN.
    if (!(m > 0))
        m = kSinglePointSpan; // one position: show it centred with a span around it
    // The floor of 1 keeps the division finite in windows 30 pixels or smaller.
    const int p = std::max(1, std::min(w, h) - 30);
    m_scale = m_initialScale = 50.0 * m / p;
    m_step = 0.1 * m_initialScale;
    m_centre = QPoint(w / 2, h / 2);
    m_cN = m_extents.minN + rangeN / 2;
    m_cE = m_extents.minE + rangeE / 2;
    m_fitted = true;
}

QPointF PlotModel::toPixelF(double e, double n) const
{
    // Far outside any screen positions are held at ±1e9 so that they convert to int
    // safely; a position that is no number at all (extremes near the double range) too.
    auto offset = [this](double metres) {
        // Truncation toward zero matches the int conversion described for toPixel.
        const double px = std::trunc(metres * 50.0 / m_scale);
        return std::isnan(px) ? 1e9 : std::clamp(px, -1e9, 1e9);
    };
    return QPointF(m_centre.x() + offset(e - m_cE), m_centre.y() - offset(n - m_cN));
}

QPoint PlotModel::toPixel(double e, double n) const
{
    const QPointF p = toPixelF(e, n);
    // The centre pixel is added to offsets of up to ±1e9, so the result is clamped again to stay
    // within int range.
    return QPoint(int(std::clamp(p.x(), -2e9, 2e9)), int(std::clamp(p.y(), -2e9, 2e9)));
}

QPointF PlotModel::toSurvey(const QPointF& pixel) const
{
    // This inverts toPixelF without truncation. The minus sign undoes the flipped y axis, since
    // screen y grows downward.
    return QPointF(m_cE + (pixel.x() - m_centre.x()) * m_scale / 50.0, m_cN - (pixel.y() - m_centre.y()) * m_scale / 50.0);
}

void PlotModel::zoomIn()
{
    if (m_scale < kScaleFloor) {
        m_scale = kScaleFloor;
        return;
    }
    const double next = m_scale - m_step;
    // Repeated subtraction of the step leaves a remainder of rounding noise where the
    // exact result is 0: treat that as reaching 0.
    m_scale = next <= m_step * 1e-9 ? kScaleFloor : next;
}

void PlotModel::zoomOut()
{
    // At exactly 500000 one more step is still added. The next click sets the scale back to
    // 500000.
    if (m_scale <= kScaleCeiling)
        m_scale += m_step;
    else
        m_scale = kScaleCeiling;
}

bool PlotModel::pan(const QPoint& delta)
{
    // The test uses the centre before the move, so the last accepted pan can carry it past the
    // limit. From there every pan returns false.
    if (std::abs(m_centre.x()) > kPanLimit || std::abs(m_centre.y()) > kPanLimit)
        return false;
    m_centre += delta;
    return true;
}

void PlotModel::zoomAt(const QPointF& pixel, double factor)
{
    // This rejects zero, negative and NaN factors.
    if (!(factor > 0))
        return;
    const QPointF fixed = toSurvey(pixel);
    // The lower bound is 1e-6, not kScaleFloor, so zoomAt can go finer than zoomIn allows.
    m_scale = std::clamp(m_scale * factor, 1e-6, kScaleCeiling);
    // Move the data centre (not the centre pixel) so that `fixed` stays under the cursor.
    m_cE = fixed.x() - (pixel.x() - m_centre.x()) * m_scale / 50.0;
    m_cN = fixed.y() + (pixel.y() - m_centre.y()) * m_scale / 50.0;
}

bool PlotModel::connect(const QString& from, const QString& to)
{
    const PlotPoint* a = nullptr;
    const PlotPoint* b = nullptr;
    for (const PlotPoint& p : m_points) {
        // Only the first point with each name is used. from == to always ends as the same position
        // and returns false.
        if (!a && p.name == from) a = &p;
        if (!b && p.name == to) b = &p;
        if (a && b) break;
    }
    if (!a || !b || (a->e == b->e && a->n == b->n))
        return false;
    // Coordinates are copied, so a later setPoints leaves existing segments where they were.
    m_segments.append(PlotSegment{from, to, a->e, a->n, b->e, b->n});
    m_drawSegments = true;
    return true;
}

void PlotModel::removeSegment(int index)
{
    if (index >= 0 && index < m_segments.size())
        m_segments.removeAt(index);
}

} // namespace kestrel

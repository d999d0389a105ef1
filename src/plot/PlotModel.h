#pragma once
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <utility>

namespace kestrel {

class ProjectDatabase;

/// A point of the coordinate table as the plot draws it (metres; N north, E east).
struct PlotPoint {
    PlotPoint() = default;
    PlotPoint(QString name, double n, double e, QString height = {}, QString code = {})
        : name(std::move(name)), n(n), e(e), height(std::move(height)), code(std::move(code)) {}

    QString name;
    double n = 0;
    double e = 0;
    QString height; ///< the elevation as stored ("" when none)
    QString code;
};

/// The numeric extremes of a set of points.
struct PlotExtents {
    bool valid = false;
    double minN = 0, maxN = 0, minE = 0, maxE = 0;
    bool operator==(const PlotExtents&) const = default;
};

/// A straight segment between two named points, kept in survey coordinates so that it
/// follows every zoom and pan of the points it joins.
struct PlotSegment {
    QString from, to;
    double e1 = 0, n1 = 0, e2 = 0, n2 = 0;
};

/// Reads the points of `CoorEdit` in table order. Rows whose north or east text is not
/// a number are left out (they have no place on the plot).
QList<PlotPoint> loadPlotPoints(ProjectDatabase& db);
/// Numeric minimum and maximum of north and east.
PlotExtents plotExtents(const QList<PlotPoint>& points);

/// Where the plot puts the points: the scale s (50 times the metres per pixel), the
/// centre of the data (cN, cE) drawn at the centre pixel, the zoom and pan tools, and
/// the segments drawn between points.
class PlotModel {
public:
    static constexpr double kInitialScale = 0.5;
    static constexpr double kScaleFloor = 0.1;
    static constexpr double kScaleCeiling = 500000;
    static constexpr int kPanLimit = 10000;
    /// The span in metres shown when all points coincide (a single point).
    static constexpr double kSinglePointSpan = 10;

    void setPoints(QList<PlotPoint> points);
    const QList<PlotPoint>& points() const { return m_points; }
    const PlotExtents& extents() const { return m_extents; }

    /// First display in a client area of w × h: the points fill a square of
    /// min(w, h) − 30 pixels around the centre pixel (w/2, h/2). Without points the
    /// scale, centre pixel and data centre keep their values.
    void fit(int w, int h);
    bool isFitted() const { return m_fitted; }

    double scale() const { return m_scale; }
    double initialScale() const { return m_initialScale; }
    double step() const { return m_step; }
    QPoint centrePixel() const { return m_centre; }
    double centreN() const { return m_cN; }
    double centreE() const { return m_cE; }

    /// Pixel of a survey position: x = cx + int((E − cE)·50/s), y = cy − int((N − cN)·50/s).
    QPoint toPixel(double e, double n) const;
    /// The same before conversion to int (still truncated toward zero), for clipping.
    QPointF toPixelF(double e, double n) const;
    /// Survey position (E, N) of a pixel.
    QPointF toSurvey(const QPointF& pixel) const;

    /// One zoom-in click: below the floor 0.1 the scale is set to the floor, otherwise it
    /// drops by the step; a step that would bring it to 0 or below leaves it at the floor.
    void zoomIn();
    /// One zoom-out click: up by the step while at most 500000, otherwise set to 500000.
    void zoomOut();
    /// Moves the centre pixel by `delta`; refused (false) while the centre pixel lies more
    /// than 10000 pixels off in x or y.
    bool pan(const QPoint& delta);
    /// Multiplies the scale by `factor`, keeping the survey position under `pixel` in place.
    void zoomAt(const QPointF& pixel, double factor);
    /// Back to the first display for the current points in w × h.
    void restore(int w, int h) { m_fitted = false; fit(w, h); }

    /// Adds a segment between the first points named `from` and `to`; false when a name
    /// is unknown or both are the same position.
    bool connect(const QString& from, const QString& to);
    const QList<PlotSegment>& segments() const { return m_segments; }
    void removeSegment(int index);
    void clearSegments() { m_segments.clear(); }
    /// The segment shown highlighted: 1-based number, 0 for all segments, −1 for none.
    int selectedSegment() const { return m_selected; }
    void setSelectedSegment(int number) { m_selected = number; }
    /// Whether segments are drawn (set by the first connection).
    bool drawSegments() const { return m_drawSegments; }

private:
    QList<PlotPoint> m_points;
    PlotExtents m_extents;
    bool m_fitted = false;
    double m_scale = kInitialScale;
    double m_initialScale = kInitialScale;
    double m_step = 0.1 * kInitialScale;
    QPoint m_centre{0, 0};
    double m_cN = 0, m_cE = 0;
    QList<PlotSegment> m_segments;
    int m_selected = -1;
    bool m_drawSegments = false;
};

} // namespace kestrel

#include "plot/PlotRenderer.h"

#include <QFontMetrics>
#include <QLineF>
#include <QPainter>
#include <QPolygonF>
#include <QStringList>
#include <cmath>
#include <algorithm>
#include <vector>

#include "plot/PlotModel.h"

namespace kestrel {

namespace {

/// Cells of the client area taken by names already drawn (4 × 4 pixel cells).
class Occupancy {
public:
    Occupancy(const QRect& area) : m_area(area), m_w((area.width() + 3) / 4 + 1), m_h((area.height() + 3) / 4 + 1),
                                   m_cells(size_t(m_w) * size_t(m_h), 0) {}
    /// Marks the rectangle when none of its cells is taken; false when one is.
    bool take(const QRect& r)
    {
        const QRect c = r.intersected(m_area);
        if (c.isEmpty())
            return true;
        const int x0 = (c.left() - m_area.left()) / 4, x1 = (c.right() - m_area.left()) / 4;
        const int y0 = (c.top() - m_area.top()) / 4, y1 = (c.bottom() - m_area.top()) / 4;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (m_cells[size_t(y) * m_w + x])
                    return false;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                m_cells[size_t(y) * m_w + x] = 1;
        return true;
    }
    bool takenAt(const QPoint& p) const
    {
        if (!m_area.contains(p))
            return false;
        return m_cells[size_t((p.y() - m_area.top()) / 4) * m_w + (p.x() - m_area.left()) / 4] != 0;
    }

private:
    QRect m_area;
    int m_w, m_h;
    std::vector<unsigned char> m_cells;
};

/// Clips the line to the rectangle (Liang–Barsky); false when nothing of it is inside.
bool clipLine(QLineF& line, const QRectF& r)
{
    double t0 = 0, t1 = 1;
    const double dx = line.dx(), dy = line.dy();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {line.x1() - r.left(), r.right() - line.x1(), line.y1() - r.top(), r.bottom() - line.y1()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) { if (t > t1) return false; if (t > t0) t0 = t; }
        else { if (t < t0) return false; if (t < t1) t1 = t; }
    }
    const QPointF a = line.p1();
    line = QLineF(a.x() + t0 * dx, a.y() + t0 * dy, a.x() + t1 * dx, a.y() + t1 * dy);
    return true;
}

/// The pixels of one point's circle relative to the point, as QPainter draws the
/// ellipse of the symbol's box with a one-pixel pen; used to stamp many points fast.
struct Stamp {
    struct Px { int dx, dy; QRgb argb; };
    std::vector<Px> pixels;
};

/// The box of a point's circle: (x−2, y−2, x+2, y+2) at the default size 4.
QRect symbolBox(const QPoint& at, int size)
{
    return QRect(at.x() - size / 2, at.y() - size / 2, size, size);
}

Stamp makeStamp(const QPen& pen, int size)
{
    const int side = size + 5, c = side / 2;
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(symbolBox(QPoint(c, c), size));
    }
    Stamp s;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (qAlpha(img.pixel(x, y)) == 255)
                s.pixels.push_back({x - c, y - c, img.pixel(x, y)});
    return s;
}

/// The image the painter draws into, when pixels may be written straight into it.
QImage* directTarget(QPainter& painter)
{
    QPaintDevice* dev = painter.device();
    if (!dev || dev->devType() != QInternal::Image || !painter.transform().isIdentity() || painter.hasClipping())
        return nullptr;
    auto* img = static_cast<QImage*>(dev);
    const auto f = img->format();
    if ((f != QImage::Format_ARGB32_Premultiplied && f != QImage::Format_RGB32 && f != QImage::Format_ARGB32)
        || img->devicePixelRatio() != 1.0 || !img->isDetached())
        return nullptr;
    return img;
}

/// Label widths: ASCII from a table of advances, anything else measured.
class LabelWidth {
public:
    explicit LabelWidth(const QFontMetrics& fm) : m_fm(fm)
    {
        for (int c = 0; c < 128; ++c)
            m_ascii[c] = fm.horizontalAdvance(QChar(c));
    }
    int operator()(const QString& text) const
    {
        int w = 0;
        for (QChar ch : text) {
            if (ch.unicode() >= 128)
                return m_fm.horizontalAdvance(text);
            w += m_ascii[ch.unicode()];
        }
        return w;
    }

private:
    const QFontMetrics& m_fm;
    int m_ascii[128];
};

QString scaleText(double metres)
{
    if (metres >= 1000)
        return QStringLiteral("%1 km").arg(metres / 1000);
    return QStringLiteral("%1 m").arg(metres);
}

// A bar at the bottom left: the line, a tick at each end and in the middle, the length
// above it.
void drawScaleBar(QPainter& painter, const PlotModel& model, const QRect& area, const QFontMetrics& fm,
                  PlotDrawStats* stats)
{
    const double metresPerPixel = model.scale() / 50.0;
    const double metres = scaleBarLength(metresPerPixel, std::max(0, area.width() / 4));
    if (!(metres > 0))
        return;
    const int length = int(std::lround(metres / metresPerPixel));
    const int x0 = area.left() + 12, y = area.bottom() - 12;
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(x0, y, x0 + length, y);
    painter.setPen(QPen(Qt::black, 1));
    for (int x : {x0, x0 + length / 2, x0 + length})
        painter.drawLine(x, y - (x == x0 + length / 2 ? 3 : 6), x, y);
    const QString text = scaleText(metres);
    painter.drawText(QPoint(x0 + (length - fm.horizontalAdvance(text)) / 2, y - 8 - fm.descent()), text);
    stats->scaleBarMetres = metres;
    stats->scaleBarPixels = length;
}

// An arrow at the top right pointing up (north), its left half filled, "N" above it.
void drawNorthArrow(QPainter& painter, const QRect& area, const QFontMetrics& fm, PlotDrawStats* stats)
{
    const int cx = area.right() - 24, top = area.top() + 12 + fm.height(), bottom = top + 28;
    const QPointF tip(cx, top), left(cx - 8, bottom), right(cx + 8, bottom), notch(cx, bottom - 8);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::black);
    painter.drawPolygon(QPolygonF{tip, left, notch});
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(QPolygonF{tip, notch, right});
    const QString n = QStringLiteral("N");
    painter.drawText(QPoint(cx - fm.horizontalAdvance(n) / 2, top - 2 - fm.descent()), n);
    stats->northArrowDrawn = true;
}

} // namespace

QString plotLabel(const PlotPoint& point, const PlotStyle& style)
{
    if (style.showNames && !style.showHeights && !style.showCodes)
        return point.name; // the common case: no new string
    QStringList parts;
    if (style.showNames && !point.name.isEmpty())
        parts << point.name;
    if (style.showHeights && !point.height.isEmpty())
        parts << point.height;
    if (style.showCodes && !point.code.isEmpty())
        parts << point.code;
    return parts.join(QLatin1Char(' '));
}

double scaleBarLength(double metresPerPixel, int maxPixels)
{
    if (!(metresPerPixel > 0) || !std::isfinite(metresPerPixel) || maxPixels <= 0)
        return 0;
    const double most = metresPerPixel * maxPixels;
    if (!std::isfinite(most))
        return 0;
    // A tiny tolerance keeps an exact fit (say 100 m in 100 pixels) from rounding down.
    double decade = std::pow(10.0, std::floor(std::log10(most)));
    for (;;) {
        for (double step : {5.0, 2.0, 1.0})
            if (step * decade <= most * (1 + 1e-9))
                return step * decade;
        decade /= 10;
        if (decade < 1e-12)
            return 0;
    }
}

PlotDrawStats renderPlot(QPainter& painter, const PlotModel& model, const QRect& area, const PlotStyle& style)
{
    PlotDrawStats stats;
    painter.save();
    painter.fillRect(area, style.background);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QPen red(Qt::red, 0, Qt::SolidLine);
    painter.setPen(red);
    painter.setBrush(Qt::NoBrush);
    painter.setFont(style.font);
    const QFontMetrics fm(style.font, painter.device());
    const int ascent = fm.ascent();
    const int textHeight = fm.height();

    // Labels start at (x + size/2 + 4, y − 5); a point left of the area may still show its label.
    const int size = std::clamp(style.symbolSize, PlotStyle::kMinSymbolSize, PlotStyle::kMaxSymbolSize);
    const int reach = size / 2 + 1;
    const QRect visible = area.adjusted(-reach, -reach, reach, reach);
    const QRect nameReach = area.adjusted(-400, -textHeight, 0, 5);
    Occupancy taken(area);
    const LabelWidth labelWidth(fm);
    // Circles are stamped straight into an image target; any other device gets ellipses.
    QImage* direct = directTarget(painter);
    static const Stamp defaultStamp = makeStamp(QPen(Qt::red, 0, Qt::SolidLine), PlotStyle().symbolSize);
    const Stamp sizedStamp = direct && size != PlotStyle().symbolSize ? makeStamp(red, size) : Stamp();
    const Stamp& stamp = size == PlotStyle().symbolSize ? defaultStamp : sizedStamp;
    const QRect writable = direct ? area.intersected(direct->rect()) : QRect();
    uchar* bits = direct ? direct->bits() : nullptr;
    const qsizetype stride = direct ? direct->bytesPerLine() : 0;
    struct Label { QPoint at; QString text; };
    const bool anyLabel = style.showNames || style.showHeights || style.showCodes;
    std::vector<Label> labels;

    for (const PlotPoint& p : model.points()) {
        const QPoint px = model.toPixel(p.e, p.n);
        if (visible.contains(px)) {
            if (direct) {
                for (const Stamp::Px& sp : stamp.pixels) {
                    const int x = px.x() + sp.dx, y = px.y() + sp.dy;
                    if (writable.contains(x, y))
                        reinterpret_cast<QRgb*>(bits + y * stride)[x] = sp.argb;
                }
            } else {
                painter.drawEllipse(symbolBox(px, size));
            }
            ++stats.pointsDrawn;
        }
        if (!anyLabel || !nameReach.contains(px))
            continue;
        QString text = plotLabel(p, style);
        if (text.isEmpty())
            continue;
        const QPoint at(px.x() + size / 2 + 4, px.y() - 5);
        if (style.autoHideNames) {
            // A label whose first cell is taken cannot be placed: skip measuring it.
            if (taken.takenAt(at)) { ++stats.namesHidden; continue; }
            const QRect box(at, QSize(labelWidth(text), textHeight));
            if (!taken.take(box)) { ++stats.namesHidden; continue; }
        }
        labels.push_back(Label{at, std::move(text)});
    }

    if (!labels.empty()) {
        painter.setPen(Qt::blue);
        for (const Label& l : labels)
            painter.drawText(QPoint(l.at.x(), l.at.y() + ascent), l.text);
        stats.namesDrawn = int(labels.size());
    }

    if (model.drawSegments()) {
        const QRectF clip = QRectF(area).adjusted(-4, -4, 4, 4);
        const QPen green(Qt::green, 2, Qt::SolidLine);
        const auto& segs = model.segments();
        for (int i = 0; i < segs.size(); ++i) {
            const PlotSegment& s = segs.at(i);
            QLineF line(model.toPixelF(s.e1, s.n1), model.toPixelF(s.e2, s.n2));
            if (!clipLine(line, clip))
                continue;
            painter.setPen(i + 1 == model.selectedSegment() ? green : red);
            painter.drawLine(line);
            ++stats.segmentsDrawn;
        }
    }
    if (style.scaleBar && model.extents().valid)
        drawScaleBar(painter, model, area, fm, &stats);
    if (style.northArrow)
        drawNorthArrow(painter, area, fm, &stats);
    painter.restore();
    return stats;
}

} // namespace kestrel

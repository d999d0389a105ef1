#include "plot/PlotRenderer.h"

#include <QFontMetrics>
#include <QLineF>
#include <QPainter>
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
/// ellipse (x−2, y−2, x+2, y+2) with a one-pixel pen; used to stamp many points fast.
struct Stamp {
    struct Px { int dx, dy; QRgb argb; };
    std::vector<Px> pixels;
};

Stamp makeStamp(const QPen& pen)
{
    QImage img(9, 9, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRect(2, 2, 4, 4));
    }
    Stamp s;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            if (qAlpha(img.pixel(x, y)) == 255)
                s.pixels.push_back({x - 4, y - 4, img.pixel(x, y)});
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

} // namespace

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

    // Names start at (x + 6, y − 5); a point left of the area may still show its name.
    const QRect visible = area.adjusted(-3, -3, 3, 3);
    const QRect nameReach = area.adjusted(-400, -textHeight, 0, 5);
    Occupancy taken(area);
    const LabelWidth labelWidth(fm);
    // Circles are stamped straight into an image target; any other device gets ellipses.
    QImage* direct = directTarget(painter);
    static const Stamp stamp = makeStamp(QPen(Qt::red, 0, Qt::SolidLine));
    const QRect writable = direct ? area.intersected(direct->rect()) : QRect();
    uchar* bits = direct ? direct->bits() : nullptr;
    const qsizetype stride = direct ? direct->bytesPerLine() : 0;
    struct Label { QPoint at; const QString* text; };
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
                painter.drawEllipse(QRect(px.x() - 2, px.y() - 2, 4, 4));
            }
            ++stats.pointsDrawn;
        }
        if (!style.showNames || p.name.isEmpty() || !nameReach.contains(px))
            continue;
        const QPoint at(px.x() + 6, px.y() - 5);
        if (style.autoHideNames) {
            // A name whose first cell is taken cannot be placed: skip measuring it.
            if (taken.takenAt(at)) { ++stats.namesHidden; continue; }
            const QRect box(at, QSize(labelWidth(p.name), textHeight));
            if (!taken.take(box)) { ++stats.namesHidden; continue; }
        }
        labels.push_back(Label{at, &p.name});
    }

    if (!labels.empty()) {
        painter.setPen(Qt::blue);
        for (const Label& l : labels)
            painter.drawText(QPoint(l.at.x(), l.at.y() + ascent), *l.text);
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
    painter.restore();
    return stats;
}

} // namespace kestrel

#pragma once
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

namespace kestrel {

class PlotModel;
struct PlotPoint;

/// What the plot shows besides the points (the "图片设置"), and how it is drawn.
struct PlotStyle {
    bool showNames = true;     ///< the "点名" label
    bool showHeights = false;  ///< the "高程" label
    bool showCodes = false;    ///< the "代码" label
    bool autoHideNames = true; ///< leave out a label that would overlap one already drawn
    int symbolSize = 4;        ///< the point circle's diameter in pixels
    bool scaleBar = false;     ///< a scale bar at the bottom left
    bool northArrow = false;   ///< a north arrow at the top right
    QFont font;
    QColor background = Qt::white;

    static constexpr int kMinSymbolSize = 2;
    static constexpr int kMaxSymbolSize = 20;
};

/// What one drawing did (for the status bar and for tests).
struct PlotDrawStats {
    int pointsDrawn = 0;
    int namesDrawn = 0;  ///< labels drawn (name, elevation and code as chosen)
    int namesHidden = 0; ///< labels left out because they would overlap
    int segmentsDrawn = 0;
    double scaleBarMetres = 0; ///< the length the scale bar stands for; 0: none drawn
    int scaleBarPixels = 0;
    bool northArrowDrawn = false;
};

/// The label of a point under a style: its name, elevation and code as chosen, in that
/// order, separated by blanks; "" when none of them is chosen or all are empty.
QString plotLabel(const PlotPoint& point, const PlotStyle& style);

/// The length a scale bar stands for: the largest 1, 2 or 5 × 10^k metres that is at
/// most `maxPixels` long at `metresPerPixel`; 0 when there is no such length.
double scaleBarLength(double metresPerPixel, int maxPixels);

/// Draws the plot into `area` (client coordinates): each point a red circle of the
/// style's symbol size around it (the box (x−2, y−2, x+2, y+2) at the default 4) with
/// its label in blue from (x + size/2 + 4, y−5), north up; then the segments in red, the
/// selected one in green two pixels wide; then the scale bar and north arrow in black.
/// The window, the PNG and the SVG export all draw through here.
PlotDrawStats renderPlot(QPainter& painter, const PlotModel& model, const QRect& area, const PlotStyle& style = {});

} // namespace kestrel

#pragma once
#include <QColor>
#include <QFont>
#include <QRect>

class QPainter;

namespace kestrel {

class PlotModel;

struct PlotStyle {
    bool showNames = true;     ///< the "点名" setting
    bool autoHideNames = true; ///< leave out a name that would overlap one already drawn
    QFont font;
    QColor background = Qt::white;
};

/// What one drawing did (for the status bar and for tests).
struct PlotDrawStats {
    int pointsDrawn = 0;
    int namesDrawn = 0;
    int namesHidden = 0;
    int segmentsDrawn = 0;
};

/// Draws the plot into `area` (client coordinates): each point a red circle in the box
/// (x−2, y−2, x+2, y+2) with its name in blue from (x+6, y−5), north up; then the
/// segments in red, the selected one in green two pixels wide.
PlotDrawStats renderPlot(QPainter& painter, const PlotModel& model, const QRect& area, const PlotStyle& style = {});

} // namespace kestrel

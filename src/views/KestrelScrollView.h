#pragma once
#include <QImage>
#include <QWidget>

#include "plot/PlotModel.h"
#include "plot/PlotRenderer.h"

class QMenu;

namespace kestrel {

class CKestrelApp;
class CPage1;
class CommandRegistry;

/// The "展绘点" tab: the points of the coordinate table as red circles with blue names,
/// north up, with the zoom in / zoom out / pan tools, restore, the right-click menu
/// "绘图编辑" and the segments of the line-connection panel.
class CKestrelScrollView : public QWidget {
    Q_OBJECT
public:
    enum ToolMode { ToolNone = 0, ToolZoomIn = 1, ToolZoomOut = 2, ToolPan = 3 };

    /// `commands`: the registry whose tool actions follow the tool in use (none: no actions).
    explicit CKestrelScrollView(CKestrelApp& app, CommandRegistry* commands = nullptr, QWidget* parent = nullptr);
    ~CKestrelScrollView() override;

    PlotModel& model() { return m_model; }
    const PlotModel& model() const { return m_model; }
    void setPanel(CPage1* panel) { m_panel = panel; }
    CPage1* panel() const { return m_panel; }

    /// Tool commands (each toggles its tool): 152, 153, 194.
    void OnZoomIn() { toggleTool(ToolZoomIn); }
    void OnZoomOut() { toggleTool(ToolZoomOut); }
    void OnPan() { toggleTool(ToolPan); }
    /// "还原" (169): extents, scale and centre of the first display for the current
    /// points; the tools are switched off.
    void OnRestore();
    int toolMode() const { return m_toolMode; }
    bool toolChosen() const { return m_toolChosen; }

    bool showNames() const { return m_settings.showNames; }
    void setShowNames(bool show);
    /// What the plot shows besides the points (labels, symbol size, scale bar, north
    /// arrow); the font and background are the view's own.
    const PlotStyle& plotSettings() const { return m_settings; }
    void setPlotSettings(const PlotStyle& settings);
    /// "图形编辑": the picture settings dialog (not waited for).
    void OnPictureSettings();
    /// "导出图片": the plot as PNG and, beside it, SVG.
    void OnExportPicture();
    /// Writes the plot as it is shown: PNG at `pngPath` and SVG at `svgPath` ("" = none).
    bool exportPicture(const QString& pngPath, const QString& svgPath);

    /// The right-click menu "绘图编辑" (the caller owns it).
    QMenu* createContextMenu();

    /// Reads the coordinate table again; when the extents changed the first display is
    /// done again; the panel's name lists follow.
    void OnCoordinatesChanged();

    /// Draws what the view shows into an image of its size.
    QImage renderImage() const;
    PlotStyle style() const;
    const PlotDrawStats& lastDrawStats() const { return m_stats; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void toggleTool(ToolMode mode);
    void firstDisplay();
    void reload(bool force);
    void updateToolCursor();
    void syncToolActions();

    CKestrelApp& m_app;
    CommandRegistry* m_commands;
    PlotModel m_model;
    CPage1* m_panel = nullptr;
    bool m_displayed = false;
    int m_toolMode = ToolNone;
    bool m_toolInactive[4] = {true, true, true, true}; // per mode: true = not active
    bool m_toolChosen = false;
    bool m_dragging = false;
    QPoint m_anchor;
    PlotStyle m_settings;
    PlotDrawStats m_stats;
    QImage m_buffer;
};

} // namespace kestrel

/*
 * Implements the plot tab, a widget that keeps a PlotModel of the coordinate table's points and
 * paints it through renderPlot(). Points reach the model only through reload(), which runs on the
 * database's tablesChanged announcement for CoorEdit, and through OnRestore(). The first fit waits
 * until the widget has a size, in firstDisplay(). The state of the three exclusive mouse tools
 * (zoom in, zoom out, pan) lives in m_toolMode, m_toolChosen and m_toolInactive, and
 * syncToolActions() mirrors it into the checkable commands. The installer at the end creates the
 * view and its segment panel and routes the plot commands to the view.
 */
#include "views/KestrelScrollView.h"

#include <QAction>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QSvgGenerator>

#include "app/KestrelApp.h"
#include "app/MainFrame.h"
#include "base/TextCodec.h"
#include "uikit/FileChooser.h"
#include "views/Page1.h"
#include "views/PicSetDlg.h"

namespace kestrel {

namespace {

/// A magnifier with a plus (zoom in) or a minus (zoom out), hot spot in the lens.
QCursor magnifierCursor(bool plus)
{
    // Each stroke is drawn first wide in white and then narrower in black, so the cursor shows on
    // both light and dark plots.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 4));
    p.drawEllipse(QRectF(3, 3, 18, 18));
    p.drawLine(QPointF(19, 19), QPointF(29, 29));
    p.setPen(QPen(Qt::black, 2));
    p.drawEllipse(QRectF(3, 3, 18, 18));
    p.setPen(QPen(Qt::black, 3));
    p.drawLine(QPointF(19, 19), QPointF(29, 29));
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(QPointF(8, 12), QPointF(16, 12));
    if (plus)
        p.drawLine(QPointF(12, 8), QPointF(12, 16));
    p.end();
    // The hot spot (12, 12) is the centre of the lens circle drawn in (3, 3)–(21, 21).
    return QCursor(pm, 12, 12);
}

// Compares only name, n and e, in list order, so the same points in another order count as a
// change.
bool samePoints(const QList<PlotPoint>& a, const QList<PlotPoint>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.at(i).name != b.at(i).name || a.at(i).n != b.at(i).n || a.at(i).e != b.at(i).e)
            return false;
    return true;
}

QStatusBar* statusBarOf(QWidget* w)
{
    // Returns null when the widget's top-level window is not a QMainWindow.
    auto* main = qobject_cast<QMainWindow*>(w->window());
    return main ? main->statusBar() : nullptr;
}

} // namespace

CKestrelScrollView::CKestrelScrollView(CKestrelApp& app, CommandRegistry* commands, QWidget* parent)
    : QWidget(parent), m_app(app), m_commands(commands)
{
    setObjectName(QStringLiteral("plotView"));
    setMouseTracking(true);
    // Qt does not erase the background before paintEvent, which then draws the buffer over the
    // widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    // The points change only when the database says the coordinate table did.
    connect(&app.db(), &ProjectDatabase::tablesChanged, this, [this](const QStringList& tables) {
        // The table name is matched without regard to case.
        if (tables.contains(QStringLiteral("CoorEdit"), Qt::CaseInsensitive))
            OnCoordinatesChanged();
    });
    // Without a connection, the model stays empty until the first announcement.
    if (m_app.db().IsConnected())
        reload(false);
}

CKestrelScrollView::~CKestrelScrollView() = default;

PlotStyle CKestrelScrollView::style() const
{
    // The font is taken from the widget on every call, so a font change on the view applies at the
    // next paint without touching m_settings.
    PlotStyle s = m_settings;
    s.font = font();
    return s;
}

void CKestrelScrollView::firstDisplay()
{
    m_displayed = true;
    // Fits the points to the current widget size. Setting m_displayed first lets reload() refit on
    // later changes instead of waiting for a paint.
    m_model.fit(width(), height());
}

void CKestrelScrollView::OnCoordinatesChanged()
{
    reload(false);
}

void CKestrelScrollView::reload(bool force)
{
    QList<PlotPoint> points = loadPlotPoints(m_app.db());
    // An unforced reload skips an unchanged point list, so repeated announcements keep the user's
    // zoom and pan.
    if (!force && samePoints(points, m_model.points()))
        return;
    const PlotExtents before = m_model.extents();
    m_model.setPoints(std::move(points));
    // New extents (an import, a download, an edit): the first display is done again.
    if (m_displayed && (force || !(before == m_model.extents()) || !m_model.isFitted()))
        m_model.restore(width(), height());
    // The segment panel is refilled on every reload that gets past the comparison, whether or not
    // the view was refitted.
    if (m_panel)
        m_panel->Fill();
    update();
}

void CKestrelScrollView::OnRestore()
{
    // Unlike reload(), this always reads the table and always refits.
    m_model.setPoints(loadPlotPoints(m_app.db()));
    m_model.restore(width(), height());
    m_displayed = true;
    // No tool stays armed: the next tool command switches its tool on.
    m_toolChosen = false;
    m_toolMode = ToolNone;
    // Every tool slot goes back to inactive, so the next tool command arms its tool instead of
    // turning it off.
    for (bool& inactive : m_toolInactive)
        inactive = true;
    unsetCursor();
    syncToolActions();
    if (m_panel)
        m_panel->Fill();
    update();
}

void CKestrelScrollView::toggleTool(ToolMode mode)
{
    // An inactive tool is armed and the other slots are disarmed. For example, with ZoomIn armed,
    // choosing Pan marks slots 1–3 inactive, clears Pan's slot and sets m_toolMode to ToolPan.
    // Choosing the armed tool again sets the mode to ToolNone.
    if (m_toolInactive[mode]) {
        for (int m = 1; m <= 3; ++m)
            m_toolInactive[m] = true;
        m_toolInactive[mode] = false;
        m_toolMode = mode;
    } else {
        m_toolMode = ToolNone;
        m_toolInactive[mode] = true;
    }
    // m_toolChosen stays true even after the tool is turned off. Left presses are then swallowed
    // by the default branch of mousePressEvent instead of reaching QWidget.
    m_toolChosen = true;
    updateToolCursor();
    syncToolActions();
}

void CKestrelScrollView::updateToolCursor()
{
    switch (m_toolMode) {
    case ToolZoomIn: setCursor(magnifierCursor(true)); break;
    case ToolZoomOut: setCursor(magnifierCursor(false)); break;
    case ToolPan: setCursor(m_dragging ? Qt::ClosedHandCursor : Qt::OpenHandCursor); break;
    default: unsetCursor(); break;
    }
}

void CKestrelScrollView::syncToolActions()
{
    if (!m_commands)
        return;
    // A command is checked only while its tool is both chosen and current, so after OnRestore()
    // all three are unchecked.
    const std::pair<int, int> tools[] = {{cmd::ZoomIn, ToolZoomIn}, {cmd::ZoomOut, ToolZoomOut}, {cmd::Pan, ToolPan}};
    for (const auto& [id, mode] : tools)
        m_commands->action(id)->setChecked(m_toolChosen && m_toolMode == mode);
}

void CKestrelScrollView::setShowNames(bool show)
{
    m_settings.showNames = show;
    update();
}

void CKestrelScrollView::setPlotSettings(const PlotStyle& settings)
{
    m_settings = settings;
    update();
}

void CKestrelScrollView::paintEvent(QPaintEvent*)
{
    // No query here: the points change only through OnCoordinatesChanged() and the
    // document's announcements, which read the table once.
    if (!m_displayed)
        firstDisplay();
    // Drawn into an image first: points are stamped into an image much faster than
    // a painter draws them one by one onto the window.
    const qreal dpr = devicePixelRatioF();
    // The buffer is sized in device pixels. For example, a 400 × 300 widget at ratio 1.5 gives a
    // 600 × 450 image, and setting the ratio on the image lets the painter keep working in widget
    // coordinates.
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    // The image is reallocated only when its pixel size changes; otherwise the same image is
    // painted over again.
    if (m_buffer.size() != pixels)
        m_buffer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_buffer.setDevicePixelRatio(dpr);
    {
        QPainter bp(&m_buffer);
        // The statistics of the last screen paint are kept in m_stats. The inner block ends the
        // buffer's painter before the image is copied to the widget.
        m_stats = renderPlot(bp, m_model, rect(), style());
    }
    QPainter p(this);
    p.drawImage(0, 0, m_buffer);
}

void CKestrelScrollView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Another program (a companion writing back) may have changed the file meanwhile.
    m_app.db().announceOtherWrites();
    // A page of the tab widget has its size when it is shown.
    if (!m_displayed && !size().isEmpty())
        firstDisplay();
}

QImage CKestrelScrollView::renderImage() const
{
    // Exports use the widget's logical size at ratio 1, whatever the screen's scale, unlike the
    // buffer in paintEvent.
    QImage img(size(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    renderPlot(p, m_model, img.rect(), style());
    return img;
}

void CKestrelScrollView::mousePressEvent(QMouseEvent* event)
{
    // Without a chosen tool, the click goes to QWidget as usual.
    if (event->button() != Qt::LeftButton || !m_toolChosen)
        return QWidget::mousePressEvent(event);
    switch (m_toolMode) {
    // The zooms take no position, so where the user clicks does not matter; the repaint waits for
    // the button release.
    case ToolZoomIn: m_model.zoomIn(); break;
    case ToolZoomOut: m_model.zoomOut(); break;
    case ToolPan:
        m_anchor = event->position().toPoint();
        m_dragging = true;
        updateToolCursor();
        break;
    default: break;
    }
}

void CKestrelScrollView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_toolChosen)
        return QWidget::mouseReleaseEvent(event);
    if (m_toolMode == ToolPan && m_dragging) {
        m_dragging = false;
        // The pan is applied once, on release, by the whole offset of the drag, so the plot does
        // not move while dragging.
        m_model.pan(event->position().toPoint() - m_anchor);
        updateToolCursor();
    }
    // Repaints after a click with any armed tool, including the zooms done at press time.
    if (m_toolMode != ToolNone)
        update();
}

void CKestrelScrollView::mouseMoveEvent(QMouseEvent* event)
{
    // The survey coordinates under the cursor are shown only once the model is fitted: N is the
    // point's y, E its x, each with three decimals.
    if (QStatusBar* bar = statusBarOf(this); bar && m_model.isFitted()) {
        const QPointF s = m_model.toSurvey(event->position());
        bar->showMessage(QString::asprintf("N: %.3f  E: %.3f", s.y(), s.x()));
    }
    QWidget::mouseMoveEvent(event);
}

void CKestrelScrollView::wheelEvent(QWheelEvent* event)
{
    const int dy = event->angleDelta().y();
    if (dy == 0 || !m_model.isFitted())
        return;
    // One notch: a quarter closer or farther, about the point under the cursor.
    m_model.zoomAt(event->position(), dy > 0 ? 0.8 : 1.25);
    update();
    event->accept();
}

QMenu* CKestrelScrollView::createContextMenu()
{
    auto* menu = new QMenu(QStringLiteral("绘图编辑"), this);
    menu->setObjectName(QStringLiteral("plotMenu202"));
    QAction* settings = menu->addAction(QStringLiteral("图形编辑"));
    settings->setData(32775);
    connect(settings, &QAction::triggered, this, &CKestrelScrollView::OnPictureSettings);
    QAction* exportPic = menu->addAction(QStringLiteral("导出图片"));
    connect(exportPic, &QAction::triggered, this, &CKestrelScrollView::OnExportPicture);
    return menu;
}

void CKestrelScrollView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createContextMenu();
    // popup() returns at once, so the menu cannot be deleted here; WA_DeleteOnClose frees it when
    // it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void CKestrelScrollView::OnPictureSettings()
{
    // The dialog starts from the current settings. When it is accepted, the style it builds from
    // m_settings becomes the view's style. open() returns at once, and the dialog deletes itself
    // when it closes.
    auto* dlg = new CPicSetDlg(m_settings, this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    connect(dlg, &QDialog::accepted, this, [this, dlg] { setPlotSettings(dlg->settings(m_settings)); });
    dlg->open();
}

void CKestrelScrollView::OnExportPicture()
{
    // The overwrite prompt is on, and .png is appended when the user types no suffix.
    const QString path = fileChooser().saveFileName(window(), QStringLiteral("导出图片"), QStringLiteral("PNG图片 (*.png)"),
                                                    QStringLiteral("png"), true);
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    // The SVG goes beside the PNG with the same base name: for /a/plot.v1.png, completeBaseName()
    // is plot.v1, which gives /a/plot.v1.svg.
    const QString svg = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".svg");
    // exportPicture() reports its own failures, so only success needs a message here.
    if (exportPicture(path, svg))
        m_app.sink().message(QStringLiteral("图片导出成功！"));
}

bool CKestrelScrollView::exportPicture(const QString& pngPath, const QString& svgPath)
{
    // The PNG is encoded in memory first, so the file gets its bytes from a single
    // writeFileAtomically() call.
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        renderImage().save(&buffer, "PNG");
    }
    QString error = writeFileAtomically(pngPath, png);
    // The SVG is skipped when the PNG write failed or no SVG path was given. The same error
    // variable then reports whichever write failed.
    if (error.isEmpty() && !svgPath.isEmpty()) {
        QByteArray svg;
        QBuffer buffer(&svg);
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator gen;
        gen.setOutputDevice(&buffer);
        gen.setSize(size());
        // The view box equals the widget rectangle, so the SVG uses the same coordinates as the
        // screen.
        gen.setViewBox(rect());
        gen.setTitle(QStringLiteral("展绘点"));
        {
            // The painter ends at the close of this block, before the SVG bytes are written out.
            QPainter p(&gen);
            renderPlot(p, m_model, rect(), style());
        }
        error = writeFileAtomically(svgPath, svg);
    }
    if (!error.isEmpty()) {
        m_app.sink().message(QStringLiteral("图片保存失败！\r\n%1").arg(error), IMessageSink::Icon::Warning);
        return false;
    }
    return true;
}

namespace {

CommandInstaller install([](CMainFrame& frame) {
    // Creates the plot view in the plot tab and links it to its segment panel in both directions.
    auto* view = new CKestrelScrollView(frame.app(), &frame.commands());
    frame.setClientWidget(CMainFrame::PlotTab, view);
    auto* panel = new CPage1(*view);
    view->setPanel(panel);
    frame.setSegmentPanel(panel);

    CMainFrame* f = &frame;
    // Each tool command becomes checkable. When it runs, it first brings the plot tab to the front
    // and then calls the given member function on the view.
    auto tool = [f, view](int id, void (CKestrelScrollView::*fn)()) {
        f->commands().action(id)->setCheckable(true);
        f->commands().setHandler(id, [f, view, fn] {
            f->showClientTab(CMainFrame::PlotTab);
            (view->*fn)();
        });
    };
    tool(cmd::ZoomIn, &CKestrelScrollView::OnZoomIn);
    tool(cmd::ZoomOut, &CKestrelScrollView::OnZoomOut);
    tool(cmd::Pan, &CKestrelScrollView::OnPan);
    // Restore is not made checkable; it shows the plot tab and refits through OnRestore().
    frame.commands().setHandler(cmd::Restore, [f, view] {
        f->showClientTab(CMainFrame::PlotTab);
        view->OnRestore();
    });
});

} // namespace

} // namespace kestrel

/*
 * Builds the main window. A tab widget fills the centre, and its first tab splits the data list
 * above a remark editor; around it sit a top tool bar, a left dock of navigation pages, a right
 * dock that appears only beside the plot tab, and a status bar. Every menu entry, tool button and
 * navigation button goes through the shared command registry. Handlers are set first in
 * createCommands and then by each registered installer. Client tabs live in a table indexed by tab
 * kind, so later widgets can replace a tab or be inserted in a fixed order. Geometry, dock layout
 * and the right bar's wanted state are restored from settings at construction and saved on close.
 */
#include "app/MainFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "app/KestrelApp.h"
#include "base/InstallPaths.h"
#include "db/SafetyCopy.h"
#include "uikit/Icons.h"
#include "views/KestrelView.h"
#include "views/NameColumnFit.h"

namespace kestrel {

namespace {
// One button of a navigation page: its text and tooltip as UTF-8 literals, and the command id it
// triggers.
struct NavButton {
    const char* text;
    const char* tip;
    int id;
};
struct NavPage {
    const char* title;
    QList<NavButton> buttons;
};

// Built once, on first call; createNavigation turns each page into one tab of the left dock, in
// this order.
const QList<NavPage>& navigationPages()
{
    static const QList<NavPage> pages = {
        {"文件管理",
         {{"输入文件", "选择您要读取的文件", cmd::Open},
          {"输出文件", "输出文件到磁盘", cmd::ExportText},
          {"输出Corvid数据", "Corvid数据", cmd::ExportCorvid},
          {"输出CASS数据", "CASS数据", cmd::ExportCass},
          {"输出DXF文件", "DXF文件", cmd::ExportDxf},
          {"输出SD卡文件", "保存为SD卡文件", cmd::ExportSdCard}}},
        {"数据编辑",
         {{"常规坐标", "用户自定义坐标输入", cmd::CoordEdit},
          {"常规编码", "用户自定义编码输入", cmd::CodeEdit},
          {"Alder平面定线", "道路测量中的平面定线", cmd::AlderAlignment}}},
        {"串口通讯",
         {{"通讯配置", "通讯配置", cmd::ComConfig},
          {"上传", "上传", cmd::Upload},
          {"下载", "下载", cmd::Download},
          {"USB下载", "通过USB下载数据", cmd::UsbDownload},
          {"USB上传坐标", "USB方式上传坐标", cmd::UsbUploadCoord},
          {"USB上传代码", "USB方式上传代码", cmd::UsbUploadCode}}},
        {"工具",
         {{"坐标转换", "坐标转换", cmd::Transit},
          {"坐标计算", "坐标计算小工具", cmd::Calcpad},
          {"坐标批量正算", "坐标批量正算", cmd::Postproc}}},
    };
    return pages;
}
} // namespace

CMainFrame::CMainFrame(CKestrelApp& app, QWidget* parent)
    : QMainWindow(parent), m_app(app), m_doc(this), m_commands(this)
{
    setObjectName(QStringLiteral("mainFrame"));
    setWindowTitle(QStringLiteral("外业数据中心"));
    setWindowIcon(commandIcon(0));
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
    // The client area, bars and docks are created before createCommands, because the toggles it
    // installs take those widgets. Installers run last, so they find every widget and may replace
    // handlers set earlier.
    createClientArea();
    createToolBar();
    createNavigation();
    createRightBar();
    createStatusBar();
    createCommands();
    createMenus();
    for (const auto& install : CommandInstaller::all())
        install(*this);
    m_app.messageBoxes().setParent(this);

    QSettings settings;
    restoreGeometry(settings.value(QStringLiteral("MainFrame/geometry")).toByteArray());
    // restoreState fails on a first run with no saved state. The docks then get default widths:
    // the left one at least 250 pixels and never below its own minimum width, the right one 240.
    if (!restoreState(settings.value(QStringLiteral("MainFrame/state")).toByteArray()))
        resizeDocks({m_leftBar, m_rightBar}, {std::max(250, m_leftBar->minimumWidth()), 240}, Qt::Horizontal);
    // The restored layout may have hidden bars: the check marks follow.
    const std::pair<int, QWidget*> toggles[] = {{cmd::ToggleToolBar, m_toolBar}, {cmd::ToggleLeftBar, m_leftBar},
                                                {cmd::ToggleStatusBar, statusBar()}};
    for (const auto& [id, bar] : toggles)
        m_commands.action(id)->setChecked(!bar->isHidden());
    // Defaults to true when nothing was saved; placeRightBar then decides whether the dock
    // actually shows, depending on the current tab.
    m_rightBarWanted = settings.value(QStringLiteral("MainFrame/rightBar"), true).toBool();
    placeRightBar();
}

CMainFrame::~CMainFrame()
{
    // The tabs and the right bar signal while their children are taken down after this
    // destructor: nothing of the frame may answer them any more.
    if (m_tabs)
        disconnect(m_tabs, nullptr, this, nullptr);
    if (m_rightBar)
        disconnect(m_rightBar, nullptr, this, nullptr);
}

// Saved under the same keys the constructor reads. The right bar's stored value is the user's
// wish, not whether it is visible right now.
void CMainFrame::closeEvent(QCloseEvent* event)
{
    QSettings settings;
    settings.setValue(QStringLiteral("MainFrame/geometry"), saveGeometry());
    settings.setValue(QStringLiteral("MainFrame/state"), saveState());
    settings.setValue(QStringLiteral("MainFrame/rightBar"), m_rightBarWanted);
    QMainWindow::closeEvent(event);
}

void CMainFrame::createClientArea()
{
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("clientTabs"));
    m_tabs->setDocumentMode(true);
    auto* splitter = new QSplitter(Qt::Vertical, m_tabs);
    m_list = new CKestrelView(m_app, m_doc, m_commands, splitter);
    fitNameColumns(m_list);
    m_remark = new QPlainTextEdit(splitter);
    m_remark->setObjectName(QStringLiteral("remarkView"));
    m_remark->setPlainText(QStringLiteral(" 备注："));
    splitter->addWidget(m_list);
    splitter->addWidget(m_remark);
    // A 5:1 stretch gives the list most of the height when the splitter grows.
    splitter->setStretchFactor(0, 5);
    splitter->setStretchFactor(1, 1);
    m_tabs->addTab(splitter, QStringLiteral("列表显示"));
    m_clientWidgets[ListTab] = splitter;
    auto* plotPlaceholder = new QWidget(m_tabs);
    m_tabs->addTab(plotPlaceholder, QStringLiteral("展绘点"));
    m_clientWidgets[PlotTab] = plotPlaceholder;
    setCentralWidget(m_tabs);
    // Switching tabs shows or hides the right dock, since that dock belongs to the plot tab.
    connect(m_tabs, &QTabWidget::currentChanged, this, &CMainFrame::placeRightBar);
}

void CMainFrame::setClientWidget(ClientTab tab, QWidget* widget)
{
    // Looked up by the ClientTab value, so entry i is the title of tab i.
    static const char* titles[] = {"列表显示", "展绘点", "平差计算", "平差报告"};
    QWidget* old = m_clientWidgets[tab];
    if (old) {
        const int index = m_tabs->indexOf(old);
        // The new widget goes in at the old widget's index, which pushes the old one to index+1,
        // where it is removed; the old widget is deleted once control returns to the event loop.
        m_tabs->insertTab(index, widget, QString::fromUtf8(titles[tab]));
        m_tabs->removeTab(index + 1);
        old->deleteLater();
    } else {
        // Keep the tabs in their fixed order whatever order the widgets arrive in.
        int index = 0;
        // For example, with only the list and plot tabs present, the report widget (fourth title)
        // counts two filled slots before it and goes in at index 2. A form widget (third title)
        // arriving later also counts two, so it lands before the report.
        for (int t = 0; t < tab; ++t)
            if (m_clientWidgets[t]) ++index;
        m_tabs->insertTab(index, widget, QString::fromUtf8(titles[tab]));
    }
    m_clientWidgets[tab] = widget;
    // Replacing the plot widget changes what counts as the plot tab, so the right dock's
    // visibility is recomputed.
    placeRightBar();
}

QWidget* CMainFrame::clientWidget(ClientTab tab) const { return m_clientWidgets[tab]; }

void CMainFrame::showClientTab(ClientTab tab)
{
    // A slot that was never filled leaves the current tab as it is.
    if (m_clientWidgets[tab])
        m_tabs->setCurrentWidget(m_clientWidgets[tab]);
}

void CMainFrame::createToolBar()
{
    m_toolBar = new QToolBar(QStringLiteral("主工具栏"), this);
    m_toolBar->setObjectName(QStringLiteral("mainToolBar"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setIconSize(QSize(24, 24));
    // These are the registry's shared actions, so an icon set here also shows wherever the same
    // action appears.
    for (int id : {int(cmd::Open), int(cmd::Pan), int(cmd::ZoomIn), int(cmd::ZoomOut), int(cmd::Restore),
                   int(cmd::ListExport), int(cmd::ExitWindow)}) {
        QAction* a = m_commands.action(id);
        a->setIcon(commandIcon(id));
        if (id == cmd::Open)
            a->setIconText(QStringLiteral("读文件"));
        m_toolBar->addAction(a);
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);
}

void CMainFrame::createNavigation()
{
    m_leftBar = new QDockWidget(QStringLiteral("左侧工具栏"), this);
    m_leftBar->setObjectName(QStringLiteral("leftBar"));
    m_navigation = new QTabWidget(m_leftBar);
    m_navigation->setObjectName(QStringLiteral("navigation"));
    m_navigation->setTabPosition(QTabWidget::North);
    m_navigation->setDocumentMode(true);
    // All four pages' tabs are shown: the bar is as wide as they need, never scrolled.
    m_navigation->setUsesScrollButtons(false);
    for (const NavPage& page : navigationPages()) {
        auto* w = new QWidget(m_navigation);
        auto* layout = new QVBoxLayout(w);
        layout->setSpacing(2);
        for (const NavButton& b : page.buttons) {
            auto* button = new QToolButton(w);
            QAction* a = m_commands.action(b.id);
            button->setText(QString::fromUtf8(b.text));
            button->setToolTip(QString::fromUtf8(b.tip));
            button->setIcon(commandIcon(b.id));
            button->setIconSize(QSize(30, 30));
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            button->setAutoRaise(true);
            // Expanding width makes each button fill the width of its page.
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            button->setProperty("commandId", b.id);
            // The button is not the action's own widget, so it copies the action's enabled state
            // now and again on every change, for example when a later setHandler enables the
            // action.
            button->setEnabled(a->isEnabled());
            connect(a, &QAction::changed, button, [button, a] { button->setEnabled(a->isEnabled()); });
            // A navigation button sends its command exactly like the menu entry.
            connect(button, &QToolButton::clicked, this, [this, id = b.id] { m_commands.trigger(id); });
            layout->addWidget(button);
        }
        layout->addStretch(1);
        m_navigation->addTab(w, QString::fromUtf8(page.title));
    }
    m_leftBar->setWidget(m_navigation);
    // Never narrower than 150 pixels nor than the four page tabs side by side.
    const int minimum = std::max(150, m_navigation->minimumSizeHint().width());
    m_navigation->setMinimumWidth(minimum);
    m_leftBar->setMinimumWidth(minimum);
    addDockWidget(Qt::LeftDockWidgetArea, m_leftBar);
}

void CMainFrame::createRightBar()
{
    m_rightBar = new QDockWidget(QStringLiteral("右侧工具栏"), this);
    m_rightBar->setObjectName(QStringLiteral("rightBar"));
    // The dock may only sit on the right edge, so it cannot be dragged to another side.
    m_rightBar->setAllowedAreas(Qt::RightDockWidgetArea);
    m_rollUp = new QToolBox(m_rightBar);
    // An empty first page, which setSegmentPanel replaces with a given panel under the same title.
    m_rollUp->addItem(new QWidget(m_rollUp), QStringLiteral("连线成图"));
    m_rightBar->setWidget(m_rollUp);
    addDockWidget(Qt::RightDockWidgetArea, m_rightBar);
}

void CMainFrame::placeRightBar()
{
    if (!m_rightBar)
        return;
    // The dock shows only when it is wanted and the plot tab is current; a missing plot widget
    // counts as not being on the plot.
    const bool onPlot = m_clientWidgets[PlotTab] && m_tabs->currentWidget() == m_clientWidgets[PlotTab];
    // The flag tells the visibilityChanged handler in createCommands that this hide comes from
    // here, so that handler does not clear m_rightBarWanted.
    m_placingRightBar = true;
    m_rightBar->setVisible(m_rightBarWanted && onPlot);
    m_placingRightBar = false;
    // Hidden on the first tab, the bar got no room from the initial layout: the first
    // time it shows it takes its usual width (as far as the client area can give it).
    if (m_rightBar->isVisible() && m_rightBar->width() < 200)
        resizeDocks({m_rightBar}, {240}, Qt::Horizontal);
    if (QAction* a = m_commands.action(cmd::ToggleRightBar))
        a->setChecked(m_rightBarWanted);
}

void CMainFrame::setSegmentPanel(QWidget* panel)
{
    // Takes out the current first page and schedules it for deletion, then inserts the new panel
    // at the same index, so the page count stays as it was.
    QWidget* old = m_rollUp->widget(0);
    m_rollUp->removeItem(0);
    if (old) old->deleteLater();
    m_rollUp->insertItem(0, panel, QStringLiteral("连线成图"));
}

void CMainFrame::createStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));
    bar->showMessage(QStringLiteral("就绪"));
    for (const char* indicator : {"CAP", "NUM", "SCRL"}) {
        auto* label = new QLabel(QString::fromLatin1(indicator), bar);
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumWidth(40);
        // addPermanentWidget keeps these 40-pixel labels at the right end, so messages shown in
        // the bar never cover them.
        bar->addPermanentWidget(label);
    }
}

// The handler flips the bar's hidden state and then sets the check mark from the result, so the
// menu and the bar agree afterwards. isHidden is used instead of isVisible, so a bar counts as
// shown even before the window itself appears.
void CMainFrame::addToggle(int id, QWidget* bar)
{
    QAction* a = m_commands.action(id);
    a->setCheckable(true);
    a->setChecked(!bar->isHidden());
    m_commands.setHandler(id, [a, bar] {
        bar->setHidden(!bar->isHidden());
        a->setChecked(!bar->isHidden());
    });
    // The check mark follows the bar also when it is closed by its own button.
    if (auto* dock = qobject_cast<QDockWidget*>(bar))
        connect(dock, &QDockWidget::visibilityChanged, a, [a, bar] { a->setChecked(!bar->isHidden()); });
    else if (auto* tb = qobject_cast<QToolBar*>(bar))
        connect(tb, &QToolBar::visibilityChanged, a, [a, bar] { a->setChecked(!bar->isHidden()); });
}

void CMainFrame::createCommands()
{
    // Both exit commands close the window, which runs closeEvent and saves the settings.
    m_commands.setHandler(cmd::ExitApp, [this] { close(); });
    m_commands.setHandler(cmd::ExitWindow, [this] { close(); });
    m_commands.action(cmd::Open)->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    addToggle(cmd::ToggleToolBar, m_toolBar);
    addToggle(cmd::ToggleLeftBar, m_leftBar);
    // The right bar belongs to the plot: its toggle says whether it shows there.
    m_commands.action(cmd::ToggleRightBar)->setCheckable(true);
    m_commands.setHandler(cmd::ToggleRightBar, [this] {
        m_rightBarWanted = !m_rightBarWanted;
        placeRightBar();
    });
    connect(m_rightBar, &QDockWidget::visibilityChanged, this, [this] {
        // Closed by its own button: no longer wanted.
        if (!m_placingRightBar && m_rightBar->isHidden()) {
            m_rightBarWanted = false;
            m_commands.action(cmd::ToggleRightBar)->setChecked(false);
        }
    });
    addToggle(cmd::ToggleStatusBar, statusBar());

    // Commands of the list view.
    auto show = [this](int id, int kind) { m_commands.setHandler(id, [this, kind] { showClientTab(ListTab); m_list->ShowKind(kind); }); };
    show(cmd::CoordEdit, KIND_COORD);
    show(cmd::CodeEdit, KIND_CODE);
    show(cmd::AlderAlignment, KIND_ALDER_ALIGNMENT);
    show(cmd::JuniperCoord, KIND_JUNIPER_COORD);
    show(cmd::JuniperXsect, KIND_JUNIPER_XSECT);
    show(cmd::JuniperHCurve, KIND_JUNIPER_HCURVE);
    show(cmd::JuniperVCurve, KIND_JUNIPER_VCURVE);
    // USB download sets the list's kind and has the document tell every view to rebuild, instead
    // of calling ShowKind.
    m_commands.setHandler(cmd::UsbDownload, [this] {
        m_list->setKind(KIND_USB);
        m_doc.UpdateAllViews();
    });
    // The USB upload commands show the table without changing the kind's columns.
    m_commands.setHandler(cmd::UsbUploadCoord, [this] { m_list->DeleteAllItems(); m_list->FillFromTable(KIND_COORD); });
    m_commands.setHandler(cmd::UsbUploadCode, [this] { m_list->DeleteAllItems(); m_list->FillFromTable(KIND_CODE); });
    m_commands.setHandler(cmd::ListExport, [this] { m_list->ExportCsv(); });

    // Companion programs and the help file are looked up by name among the installed resources;
    // launchCompanion does nothing for a name that is not found.
    m_commands.setHandler(cmd::Transit, [] { launchCompanion(QStringLiteral("kestrel-transit")); });
    m_commands.setHandler(cmd::Calcpad, [] { launchCompanion(QStringLiteral("kestrel-calcpad")); });
    // The batch forward computation writes into the database this window shows.
    m_commands.setHandler(cmd::Postproc, [this] {
        launchCompanion(QStringLiteral("kestrel-postproc"), {QStringLiteral("--db"), m_app.db().path()});
    });
    m_commands.setHandler(cmd::Help, [] { launchCompanion(QStringLiteral("Help.pdf")); });
    m_commands.setHandler(cmd::RestoreLast, [this] { restoreLastWork(); });
}

// Asks before overwriting only when the working tables already hold rows. A declined question, or
// an error text from the restore, leaves the list as it was. On success it shows the coordinate
// kind and reports the row count that the restore wrote into rows.
void CMainFrame::restoreLastWork()
{
    IMessageSink& sink = m_app.sink();
    if (hasWorkingRows(m_app.db()) && !sink.question(QStringLiteral("当前的工作数据将被上次退出时的数据替换，是否继续？")))
        return;
    int rows = 0;
    const QString why = restoreWorkingTables(m_app.db(), &rows);
    if (!why.isEmpty()) {
        sink.message(why, IMessageSink::Icon::Warning);
        return;
    }
    showClientTab(ListTab);
    m_list->ShowKind(KIND_COORD);
    sink.message(QStringLiteral("已恢复上次的工作数据：%1 行").arg(rows));
}

// In each id list a 0 adds a separator, since no command uses id 0. The menus share the registry's
// actions, so an entry without a handler appears disabled.
void CMainFrame::createMenus()
{
    QMenuBar* bar = menuBar();
    auto add = [this](QMenu* m, std::initializer_list<int> ids) {
        for (int id : ids) {
            if (id == 0) m->addSeparator();
            else m->addAction(m_commands.action(id));
        }
    };
    add(bar->addMenu(QStringLiteral("文件(&F)")), {cmd::Open, cmd::RestoreLast, 0, cmd::ExitApp});
    add(bar->addMenu(QStringLiteral("显示(&S)")), {cmd::ToggleToolBar, cmd::ToggleLeftBar, cmd::ToggleRightBar, cmd::ToggleStatusBar});
    add(bar->addMenu(QStringLiteral("数据(&D)")),
        {cmd::CoordEdit, cmd::CodeEdit, cmd::AlderAlignment, 0, cmd::JuniperCoord, cmd::JuniperXsect, cmd::JuniperHCurve,
         cmd::JuniperVCurve, 0, cmd::ListExport, cmd::ExportText, cmd::ExportCorvid, cmd::ExportCass, cmd::ExportDxf,
         cmd::ExportSdCard, cmd::FieldBook});
    add(bar->addMenu(QStringLiteral("仪器(&I)")),
        {cmd::ComConfig, cmd::Download, cmd::Upload, 0, cmd::UsbDownload, cmd::UsbUploadCoord, cmd::UsbUploadCode, 0,
         cmd::QuillLevel, cmd::WrenLevel});
    add(bar->addMenu(QStringLiteral("平差(&A)")), {cmd::AdjustForm, cmd::AdjustReport});
    add(bar->addMenu(QStringLiteral("工具(&T)")), {cmd::Transit, cmd::Calcpad, cmd::Postproc});
    add(bar->addMenu(QStringLiteral("帮助(&H)")), {cmd::Help, 0, cmd::About});
}

void CMainFrame::showModeless(QWidget* dialog)
{
    // Top-left corner at the list's client origin plus (350, 250), keeping the size;
    // moved down and right while another open dialog of the window has that corner,
    // so two dialogs never hide each other exactly.
    const QPoint origin = m_list ? m_list->viewport()->mapToGlobal(QPoint(0, 0)) : mapToGlobal(QPoint(0, 0));
    // Only direct children of the frame are compared, which covers dialogs created with the frame
    // as parent.
    const QList<QWidget*> others = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    auto taken = [&](QPoint corner) {
        for (const QWidget* w : others)
            if (w != dialog && w->isWindow() && w->isVisible() && w->pos() == corner)
                return true;
        return false;
    };
    QPoint corner = origin + QPoint(350, 250);
    // For example, if one dialog already sits at origin+(350,250), the next goes to
    // origin+(380,280) and a third to origin+(410,310).
    while (taken(corner))
        corner += QPoint(30, 30);
    dialog->move(corner);
    dialog->show();
    // raise and activateWindow also bring an already open dialog to the front.
    dialog->raise();
    dialog->activateWindow();
}

void CMainFrame::launchCompanion(const QString& fileName, const QStringList& arguments)
{
    // An empty path means the resource was not found; nothing is started and no message is shown.
    const QString path = findResource(fileName);
    if (path.isEmpty())
        return;
    // An executable file is started detached, with the arguments. A PDF, or any file that is not
    // executable, goes to the desktop's default opener, and the arguments are dropped.
    if (QFileInfo(path).isExecutable() && !fileName.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        QProcess::startDetached(path, arguments);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace kestrel

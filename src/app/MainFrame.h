#pragma once
#include <QMainWindow>
#include <functional>

#include "app/CommandRegistry.h"
#include "app/KestrelDoc.h"

class QDockWidget;
class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QToolBar;
class QToolBox;

namespace kestrel {

class CKestrelApp;
class CKestrelView;

/// The main window: menus, tool bar, status bar, the left navigation bar, the right
/// bar with the line-connection panel, and the client tabs. Areas add their commands
/// through CommandInstaller and their widgets through the set... members.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    /// Tabs of the client area, in order.
    enum ClientTab { ListTab = 0, PlotTab = 1, AdjustFormTab = 2, AdjustReportTab = 3 };

    explicit CMainFrame(CKestrelApp& app, QWidget* parent = nullptr);
    ~CMainFrame() override;

    CKestrelApp& app() { return m_app; }
    CKestrelDoc& doc() { return m_doc; }
    CommandRegistry& commands() { return m_commands; }
    CKestrelView* listView() { return m_list; }
    /// The remark pane under the list.
    QPlainTextEdit* remarkView() { return m_remark; }
    QTabWidget* clientTabs() { return m_tabs; }
    QToolBar* toolBar() { return m_toolBar; }
    QDockWidget* leftBar() { return m_leftBar; }
    QDockWidget* rightBar() { return m_rightBar; }
    QTabWidget* navigation() { return m_navigation; }

    /// Puts a widget into a client tab (the plot, the adjustment form or report); the
    /// frame takes ownership. The adjustment tabs appear when their widgets arrive.
    void setClientWidget(ClientTab tab, QWidget* widget);
    QWidget* clientWidget(ClientTab tab) const;
    /// Shows a client tab.
    void showClientTab(ClientTab tab);
    /// Puts the line-connection panel into the right bar's "连线成图" page.
    void setSegmentPanel(QWidget* panel);

    /// Places a modeless dialog as the list view's dialogs are placed and shows it.
    void showModeless(QWidget* dialog);
    /// Shows the one dialog of type Dlg: the one there is comes forward, or `make()` builds
    /// one. Without `reopen` the dialog goes away when closed; with it the dialog is kept
    /// when closed and `reopen(dlg)` prepares it again each time it is shown anew.
    template <class Dlg, class Make> void showSingleModeless(Make make, const std::function<void(Dlg*)>& reopen = {})
    {
        Dlg* dlg = findChild<Dlg*>();
        if (!dlg) {
            dlg = make();
            if (!reopen)
                dlg->setAttribute(Qt::WA_DeleteOnClose);
            dlg->setWindowFlag(Qt::Dialog);
        } else if (reopen) {
            reopen(dlg);
        }
        showModeless(dlg);
    }

    /// Starts a companion program or document that lies beside the program (or in the
    /// installed data folder); a missing file is ignored.
    static void launchCompanion(const QString& fileName, const QStringList& arguments = {});
    /// "恢复上次的工作数据": the working tables of the safety copy copied back, after a
    /// question when the current ones hold rows; the list then shows the coordinates.
    void restoreLastWork();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createCommands();
    void createMenus();
    void createToolBar();
    void createNavigation();
    void createRightBar();
    void createClientArea();
    void createStatusBar();
    void addToggle(int id, QWidget* bar);
    /// Shows the right bar on the plot tab when it is wanted and hides it on every other
    /// tab; the 显示 menu's check mark tells whether it is wanted.
    void placeRightBar();

    CKestrelApp& m_app;
    CKestrelDoc m_doc;
    CommandRegistry m_commands;
    CKestrelView* m_list = nullptr;
    QPlainTextEdit* m_remark = nullptr;
    QTabWidget* m_tabs = nullptr;
    QToolBar* m_toolBar = nullptr;
    QDockWidget* m_leftBar = nullptr;
    QDockWidget* m_rightBar = nullptr;
    QTabWidget* m_navigation = nullptr;
    QToolBox* m_rollUp = nullptr;
    bool m_rightBarWanted = true; ///< the right bar's 显示 menu state (it shows on the plot tab only)
    bool m_placingRightBar = false;
    QWidget* m_clientWidgets[4] = {nullptr, nullptr, nullptr, nullptr};
};

} // namespace kestrel

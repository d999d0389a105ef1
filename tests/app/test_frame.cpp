// The main window offscreen: menus, bar toggles, navigation, the list's column sets,
// right-click menus, the CSV list export, shut-down and the single-instance lock.
#include <QAction>
#include <QDockWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include "app/KestrelApp.h"
#include "app/MainFrame.h"
#include "app/Splash.h"
#include "base/TextCodec.h"
#include "support/FrameFixture.h"
#include "support/TestSupport.h"
#include "uikit/FileChooser.h"
#include "views/KestrelView.h"

using namespace kestrel;
using namespace testsupport;

class TestFrame : public QObject, protected FrameFixture {
    Q_OBJECT

    QMenu* menu(const QString& title)
    {
        // Returns the submenu of the first menu-bar action whose text matches exactly, the
        // mnemonic "&" included; nullptr when none matches, which the callers that pass it
        // straight to entries() do not check.
        for (QAction* a : m_frame->menuBar()->actions())
            if (a->text() == title)
                return a->menu();
        return nullptr;
    }
    QStringList entries(QMenu* m)
    {
        QStringList out;
        // Separators are skipped, so the compared lists ignore how a menu is grouped.
        for (QAction* a : m->actions())
            if (!a->isSeparator()) out << a->text();
        return out;
    }

private slots:
    void initTestCase()
    {
        // These names must be set before the first default-constructed QSettings, so that init()
        // and the frame's layout saving both use the same store.
        QCoreApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
        QCoreApplication::setApplicationName(QStringLiteral("Kestrel"));
    }
    void init()
    {
        // Each test starts from the default bar layout; without this, state saved by
        // barPositionsPersist or layoutAtLaptopSize, such as a hidden tool bar or right bar, would
        // carry into later tests.
        QSettings().clear();
        QVERIFY(openFrame());
    }
    void cleanup()
    {
        // Qt Test calls this after every test function, so the frame opened in init() is closed
        // each time.
        closeFrame({"CoorEdit"});
    }

    void titleMenusAndToolBar()
    {
        QCOMPARE(m_frame->windowTitle(), QStringLiteral("外业数据中心"));
        QVERIFY(menu(QStringLiteral("文件(&F)")));
        QCOMPARE(entries(menu(QStringLiteral("文件(&F)"))), QStringList({"打开(&O)...", "恢复上次的工作数据", "退出(&X)"}));
        // The command is looked up by id in the frame's command table, not through the menu, so
        // the shortcut is checked on the action that the menu and tool bar share.
        QCOMPARE(m_frame->commands().action(57645)->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
        QCOMPARE(entries(menu(QStringLiteral("显示(&S)"))),
                 QStringList({"主工具栏(&T)", "左侧工具栏(&L)", "右侧工具栏(&R)", "状态栏(&S)"}));
        QStringList tools;
        for (QAction* a : m_frame->toolBar()->actions())
            tools << a->iconText();
        QCOMPARE(tools, QStringList({"读文件", "平移", "放大", "缩小", "还原", "列表导出", "退出"}));
        QCOMPARE(m_frame->toolBar()->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QStringList tabs;
        for (int i = 0; i < m_frame->clientTabs()->count(); ++i)
            tabs << m_frame->clientTabs()->tabText(i);
        QCOMPARE(tabs.mid(0, 2), QStringList({"列表显示", "展绘点"}));
        QCOMPARE(m_frame->remarkView()->toPlainText(), QStringLiteral(" 备注："));
        // Commands in menus of their own: every one has a place.
        for (int id : {57651, 57652, 57654, 57655, 57615, 57646, 248, 57664, 57670, 57678, 57682, 57679}) {
            bool found = false;
            for (QAction* top : m_frame->menuBar()->actions())
                for (QAction* a : top->menu()->actions())
                    if (a->data().toInt() == id) found = true;
            // The id is the failure message, so a failing run names the command that has no place.
            QVERIFY2(found, qPrintable(QString::number(id)));
        }
    }

    void everyCommandWithoutHandlerIsDisabled()
    {
        for (QAction* top : m_frame->menuBar()->actions())
            for (QAction* a : top->menu()->actions()) {
                if (a->isSeparator()) continue;
                // The rule checked is that a menu entry is enabled exactly when its command id has
                // a handler; separators carry no id and are skipped.
                QCOMPARE(a->isEnabled(), m_frame->commands().hasHandler(a->data().toInt()));
            }
    }

    void barToggles_data()
    {
        QTest::addColumn<int>("id");
        QTest::newRow("tool bar") << 32773;
        QTest::newRow("left bar") << 32771;
        QTest::newRow("right bar") << 32772;
        QTest::newRow("status bar") << 32774;
    }
    void barToggles()
    {
        QFETCH(int, id);
        // Children of a hidden window never report isVisible() as true, so the frame must be shown
        // before any bar is checked.
        m_frame->show();
        // Any id other than the first three falls through to the status bar, which is why the data
        // rows hold exactly four ids.
        QWidget* bar = id == 32773 ? static_cast<QWidget*>(m_frame->toolBar())
                     : id == 32771 ? static_cast<QWidget*>(m_frame->leftBar())
                     : id == 32772 ? static_cast<QWidget*>(m_frame->rightBar())
                                   : static_cast<QWidget*>(m_frame->statusBar());
        // The right bar only shows while the plot tab is current, so without this the first
        // isVisible check would fail for that row.
        if (id == 32772)
            m_frame->showClientTab(CMainFrame::PlotTab); // the right bar shows with the plot
        QAction* a = m_frame->commands().action(id);
        QVERIFY(a->isCheckable());
        QVERIFY(a->isChecked());
        QVERIFY(bar->isVisible());
        a->trigger();
        QVERIFY(!bar->isVisible());
        QVERIFY(!a->isChecked());
        a->trigger();
        QVERIFY(bar->isVisible());
        QVERIFY(a->isChecked());
        // Only bars that are dock widgets have their own close button; for the tool bar and status
        // bar the cast gives nullptr and this part is skipped.
        if (auto* dock = qobject_cast<QDockWidget*>(bar)) {
            // Closed by its own button: the check mark follows.
            dock->close();
            // Closing the dock directly must clear the action's check, and triggering it again
            // must bring the same dock back.
            QVERIFY(!a->isChecked());
            a->trigger();
            QVERIFY(dock->isVisible());
        }
    }

    void navigationPages()
    {
        QTabWidget* nav = m_frame->navigation();
        QStringList pages;
        for (int i = 0; i < nav->count(); ++i)
            pages << nav->tabText(i);
        QCOMPARE(pages, QStringList({"文件管理", "数据编辑", "串口通讯", "工具"}));
        QStringList buttons;
        for (int i = 0; i < nav->count(); ++i)
            for (QToolButton* b : nav->widget(i)->findChildren<QToolButton*>())
                buttons << QStringLiteral("%1|%2|%3").arg(b->text(), b->toolTip()).arg(b->property("commandId").toInt());
        const QStringList expected = {
            "输入文件|选择您要读取的文件|57645", "输出文件|输出文件到磁盘|57610", "输出Corvid数据|Corvid数据|57612",
            "输出CASS数据|CASS数据|57613", "输出DXF文件|DXF文件|57648", "输出SD卡文件|保存为SD卡文件|57647",
            "常规坐标|用户自定义坐标输入|57638", "常规编码|用户自定义编码输入|57639", "Alder平面定线|道路测量中的平面定线|57650",
            "通讯配置|通讯配置|57614", "上传|上传|57676", "下载|下载|57675",
            "USB下载|通过USB下载数据|57678", "USB上传坐标|USB方式上传坐标|57682", "USB上传代码|USB方式上传代码|57679",
            "坐标转换|坐标转换|57671", "坐标计算|坐标计算小工具|61446", "坐标批量正算|坐标批量正算|61449"};
        QCOMPARE(buttons, expected);
    }

    void navigationButtonActsLikeTheMenu()
    {
        // One row is seeded so that both the button path and the menu path can be shown to fill
        // the same list.
        QVERIFY(m_app->db().InsertRow("CodeEdit", {"ID", "ATTR", "SN", "CODE"}, {1, "Manual_Input_Data", "7", "树"}));
        QToolButton* codes = nullptr;
        for (QToolButton* b : m_frame->navigation()->findChildren<QToolButton*>())
            if (b->property("commandId").toInt() == 57639) codes = b;
        QVERIFY(codes);
        // A real mouse click is used so the button's own signal path runs, not a direct call.
        QTest::mouseClick(codes, Qt::LeftButton);
        QCOMPARE(m_frame->listView()->kind(), int(KIND_CODE));
        const ListData& l = m_frame->listView()->listData();
        QCOMPARE(l.headers(), QStringList({"序号", "列表属性", "编号", "编码"}));
        QCOMPARE(l.rows.toList(), QList<QStringList>({{"1", "Manual_Input_Data", "7", "树"}}));
        // The menu entry of the same id gives the same list.
        m_frame->listView()->ShowKind(KIND_COORD);
        m_frame->commands().action(57639)->trigger();
        QCOMPARE(m_frame->listView()->listData().rows.size(), 1);
        QCOMPARE(m_frame->listView()->model().headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("编码"));
    }

    void listColumnsForEveryKind()
    {
        CKestrelView* view = m_frame->listView();
        for (const QString& line : fixtureLines(QStringLiteral("views/columns.txt"))) {
            // Each fixture line reads "KindName: header|width|L, ..."; the part before the first
            // ": " names the kind.
            const int kind = kindFromName(line.section(QStringLiteral(": "), 0, 0));
            m_frame->listView()->setKind(kind);
            // Columns are read only after UpdateAllViews, once the view has rebuilt for the new
            // kind.
            m_frame->doc().UpdateAllViews();
            QStringList cols;
            for (int c = 0; c < view->model().columnCount(); ++c) {
                const int align = view->model().headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
                cols << QStringLiteral("%1|%2|%3")
                            .arg(view->model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString())
                            .arg(view->columnWidth(c))
                            .arg(align & Qt::AlignLeft ? 'L' : 'C');
            }
            // The whole line is rebuilt and compared, so a failure shows the expected and actual
            // column sets side by side.
            QCOMPARE(line.section(QStringLiteral(": "), 0, 0) + QStringLiteral(": ") + cols.join(QStringLiteral(", ")), line);
        }
        // A kind without a column set (an upload selector) leaves the list as it is.
        m_frame->listView()->setKind(KIND_UPLOAD_ALDER);
        m_frame->doc().UpdateAllViews();
        // This relies on the last kind in columns.txt having 点名 in column 2, since the list is
        // expected to keep that kind's columns.
        QCOMPARE(view->model().headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("点名"));
    }

    void rightClickMenus()
    {
        CKestrelView* view = m_frame->listView();
        view->ShowKind(KIND_COORD);
        // -1 stands for a click on no row; the caller owns the returned menu, hence the
        // unique_ptr.
        std::unique_ptr<QMenu> none(view->createContextMenu(-1));
        QVERIFY(none);
        QCOMPARE(none->title(), QStringLiteral("列表编辑"));
        QStringList texts;
        for (QAction* a : none->actions()) texts << a->text();
        QCOMPARE(texts, QStringList({"添加", "编辑", "删除记录", "删除所有", "数据导出"}));
        // Entries 1 and 2 act on a row, so with no row they must be disabled while the rest stay
        // usable.
        QVERIFY(!none->actions().at(1)->isEnabled());
        QVERIFY(!none->actions().at(2)->isEnabled());

        m_frame->listView()->setKind(KIND_VEGA_MEAS);
        m_frame->doc().UpdateAllViews();
        std::unique_ptr<QMenu> vega(view->createContextMenu(-1));
        texts.clear();
        // For this kind the three export entries are listed but every one must be disabled.
        for (QAction* a : vega->actions()) { texts << a->text(); QVERIFY(!a->isEnabled()); }
        QCOMPARE(texts, QStringList({"角度导出", "平距导出", "斜距导出"}));

        m_frame->listView()->setKind(KIND_ALDER_MEAS);
        m_frame->doc().UpdateAllViews();
        // For this kind no menu is built even for a valid row, and nullptr comes back.
        QVERIFY(!view->createContextMenu(0));
    }

    void doubleClickStoresTheRow()
    {
        QVERIFY(m_app->db().InsertRow("CoorEdit", {"ID", "SN"}, {1, "A"}));
        CKestrelView* view = m_frame->listView();
        view->ShowKind(KIND_COORD);
        m_frame->show();
        // The 400-pixel height puts the point (10, 380) inside the viewport but below the single
        // row, giving a double click on empty space.
        view->resize(800, 400);
        // The click lands in the middle of row 0, column 2, so the stored row must be 0.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model().index(0, 2)).center());
        QCOMPARE(view->selectedRow(), 0);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(10, 380));
        // A double click that hits no row resets the stored row to -1 and does not leave the last
        // one.
        QCOMPARE(view->selectedRow(), -1);
    }

    void csvExport()
    {
        QVERIFY(m_app->db().InsertRow("CoorEdit", {"ID", "ATTR", "SN", "NCOOR", "ECOOR", "ZCOOR", "CODE"},
                                      {1, "Import_Data", "O'Brien", "1.000", "2.000", "3.000", "a,b"}));
        m_frame->listView()->ShowKind(KIND_COORD);
        const QString out = m_dir.filePath(QStringLiteral("list.csv"));
        // The fake chooser's queue of answers stands in for the save dialog; each trigger takes
        // one answer.
        m_chooser.answers = {out};
        m_frame->commands().trigger(171);
        QCOMPARE(m_sink.messages, QStringList({"数据导出成功！"}));
        // Expected bytes: GBK text, CRLF line ends, the field "a,b" quoted because of its comma,
        // and "O'Brien" left unquoted because an apostrophe needs no quoting.
        QCOMPARE(readFile(out), toGbk(QStringLiteral("序号,列表属性,点名,北坐标(N),东坐标(E),高程(Z),代码\r\n"
                                                     "1,Import_Data,O'Brien,1.000,2.000,3.000,\"a,b\"\r\n")));
        // Cancelled: nothing happens. Unwritable: "Open file failed!" and no file.
        m_sink.clear();
        // An empty answer means the dialog was cancelled: no file and no message.
        m_chooser.answers = {QString()};
        m_frame->commands().trigger(171);
        QVERIFY(m_sink.messages.isEmpty());
        // The parent folder does not exist, so opening fails; the export does not create folders,
        // and no file may be left behind.
        m_chooser.answers = {m_dir.filePath(QStringLiteral("missing/list.csv"))};
        m_frame->commands().trigger(171);
        QCOMPARE(m_sink.messages, QStringList({"Open file failed!"}));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("missing/list.csv"))));
    }

    void emptyListExportsTheHeaderOnly()
    {
        m_frame->listView()->ShowKind(KIND_JUNIPER_VCURVE);
        const QString out = m_dir.filePath(QStringLiteral("empty.csv"));
        m_chooser.answers = {out};
        m_frame->commands().trigger(171);
        // With no rows the file still holds the header line of the kind's columns.
        QCOMPARE(readFile(out), toGbk(QStringLiteral("序号,列表属性,桩号,高程,长度\r\n")));
    }

    void shutDownEmptiesWorkingTables()
    {
        QVERIFY(m_app->db().InsertRow("CoorEdit", {"ID"}, {1}));
        QVERIFY(m_app->db().InsertRow("AlderMeas", {"ID"}, {1}));
        // shutDown must empty CoorEdit but leave AlderMeas alone; the test reads the same
        // Adjustment.db file with a second connection to see what was kept.
        m_app->shutDown();
        ProjectDatabase db(m_dir.filePath(QStringLiteral("Adjustment.db")), &m_sink);
        QVERIFY(db.Connect());
        QVERIFY(db.GetRecordSet(QStringLiteral("select * from CoorEdit")).Eof());
        QVERIFY(!db.GetRecordSet(QStringLiteral("select * from AlderMeas")).Eof());
        // The AlderMeas row survives shutDown, so it is removed here by hand to keep it out of the
        // file.
        db.ExecuteSql(QStringLiteral("delete from AlderMeas"));
    }

    void barPositionsPersist()
    {
        m_frame->show();
        m_frame->commands().trigger(32773); // hide the tool bar
        // Closing saves the bar layout to QSettings, which the next CMainFrame reads when it is
        // built.
        m_frame->close();                   // saves the layout
        CMainFrame again(*m_app);
        again.show();
        QVERIFY(again.toolBar()->isHidden());
        QVERIFY(!again.commands().action(32773)->isChecked());
        again.commands().trigger(32773);
        again.close();
        CMainFrame third(*m_app);
        // The third frame is never shown; isHidden() reports the explicit hide flag restored from
        // the settings, so it works without showing the window.
        QVERIFY(!third.toolBar()->isHidden());
    }

    // At 1366×768: the right bar shows with the plot tab only, its toggle decides whether
    // it shows there (also in the next session); the navigation's page tabs all show.
    void layoutAtLaptopSize()
    {
        m_frame->resize(1366, 768);
        m_frame->show();
        // Waiting for the window to be exposed makes the dock and tab geometry real before widths
        // and rectangles are measured.
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        QDockWidget* right = m_frame->rightBar();
        QAction* toggle = m_frame->commands().action(32772);
        QTabWidget* tabs = m_frame->clientTabs();
        QVERIFY(tabs->count() >= 4);
        // Switches the client tab and reports whether the right bar is visible afterwards.
        auto shownOn = [&](int tab) {
            m_frame->showClientTab(CMainFrame::ClientTab(tab));
            return right->isVisible();
        };
        QCOMPARE(shownOn(CMainFrame::ListTab), false);
        QCOMPARE(shownOn(CMainFrame::PlotTab), true);
        // At this window size the right bar must still get a usable width of at least 200 pixels.
        QVERIFY(right->width() >= 200);
        QCOMPARE(shownOn(CMainFrame::AdjustFormTab), false);
        QCOMPARE(shownOn(CMainFrame::AdjustReportTab), false);
        QVERIFY(toggle->isChecked());
        // Switched off on the list tab: the plot tab no longer shows it.
        QCOMPARE(shownOn(CMainFrame::ListTab), false);
        // The toggle is switched off while the bar is hidden on the list tab, and the plot tab
        // must then respect it.
        toggle->trigger();
        QVERIFY(!toggle->isChecked());
        QCOMPARE(shownOn(CMainFrame::PlotTab), false);
        toggle->trigger();
        QVERIFY(right->isVisible() && toggle->isChecked());
        // The bar is left off before closing, so the saved state is unchecked and the next session
        // must start with it hidden on the plot tab.
        toggle->trigger();
        QVERIFY(!right->isVisible());
        m_frame->close();
        CMainFrame again(*m_app);
        again.resize(1366, 768);
        again.show();
        again.showClientTab(CMainFrame::PlotTab);
        QVERIFY(!again.rightBar()->isVisible());
        QVERIFY(!again.commands().action(32772)->isChecked());
        again.commands().trigger(32772);
        QVERIFY(again.rightBar()->isVisible());
        again.showClientTab(CMainFrame::ListTab);
        QVERIFY(!again.rightBar()->isVisible());

        // Every page tab lies whole inside the navigation's tab bar: no scroll arrows.
        QTabBar* bar = again.navigation()->tabBar();
        QCOMPARE(bar->count(), 4);
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        for (int i = 0; i < bar->count(); ++i)
            QVERIFY2(bar->rect().contains(bar->tabRect(i)), qPrintable(bar->tabText(i)));
        // QTabBar's scroll arrows are QToolButton children that only show when the tabs overflow,
        // so none may be visible.
        for (QToolButton* arrow : bar->findChildren<QToolButton*>())
            QVERIFY(!arrow->isVisible());
    }

    // The point-name column grows to the longest name, from its set width up to a limit.
    void nameColumnFitsItsNames()
    {
        m_frame->resize(1366, 768);
        m_frame->show();
        CKestrelView* view = m_frame->listView();
        view->ShowKind(KIND_COORD);
        // With no rows, column 2 keeps its set width of 50.
        QCOMPARE(view->columnWidth(2), 50); // empty: the set width
        const QString chainage = QStringLiteral("K12+345.6左边桩");
        QVERIFY(m_app->db().InsertRow("CoorEdit", {"ID", "ATTR", "SN", "NCOOR", "ECOOR", "ZCOOR", "CODE"},
                                      {1, "A", chainage, "1", "2", "3", "C"}));
        view->ShowKind(KIND_COORD);
        const int needed = view->fontMetrics().horizontalAdvance(chainage);
        // QTRY_VERIFY is used because the width may be set later from the event loop; the column
        // must end wider than the name's pixel advance.
        QTRY_VERIFY(view->columnWidth(2) > needed);
        QVERIFY(view->columnWidth(2) <= 240);
        const int fitted = view->columnWidth(2);
        // A name of hundreds of characters stops at the limit; the other columns keep theirs.
        QVERIFY(m_app->db().InsertRow("CoorEdit", {"ID", "ATTR", "SN", "NCOOR", "ECOOR", "ZCOOR", "CODE"},
                                      {2, "A", QString(300, QLatin1Char('W')), "1", "2", "3", "C"}));
        view->ShowKind(KIND_COORD);
        QTRY_COMPARE(view->columnWidth(2), 240);
        // Column 3 must keep its set width of 130, so only the name column is resized.
        QCOMPARE(view->columnWidth(3), 130);
        // The first name fitted below the limit, so it was sized to its text and not capped.
        QVERIFY(fitted < 240);
    }

    void splashClosesAtTheFirstKeyOrAfterItsTime()
    {
        SplashScreen splash;
        // 60000 ms is long enough that only the key press can close this splash within the test.
        splash.showFor(60000);
        QVERIFY(splash.isVisible());
        // The key is sent to the main frame, not to the splash, so the splash must react to key
        // input anywhere in the application.
        QTest::keyClick(m_frame.get(), Qt::Key_A);
        QVERIFY(!splash.isVisible());
        SplashScreen timed;
        timed.showFor(50);
        QVERIFY(timed.isVisible());
        // A 50 ms splash must close on its own; the 5000 ms wait only bounds the test.
        QTRY_VERIFY_WITH_TIMEOUT(!timed.isVisible(), 5000);
    }

    void aboutBoxClosesOnClick()
    {
        CAboutDlg about(m_frame.get());
        about.show();
        QVERIFY(about.isVisible());
        // A click anywhere on the dialog, here at (10, 10), must close it as accepted.
        QTest::mouseClick(&about, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!about.isVisible());
        QCOMPARE(about.result(), int(QDialog::Accepted));
    }

    void secondInstanceIsRefused()
    {
        QTemporaryDir run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Pointing XDG_RUNTIME_DIR at a temporary folder keeps the lock file there, away from any
        // other running copy.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run.path());
        // Messages go to stderr so the second process's refusal can be read below.
        env.insert(QStringLiteral("KESTREL_MESSAGES"), QStringLiteral("stderr"));
        const QString db = m_dir.filePath(QStringLiteral("instances.db"));
        {
            ProjectDatabase seed(db, &m_sink);
            QVERIFY(seed.Connect());
            QVERIFY(seed.InsertRow("CoorEdit", {"ID", "SN"}, {1, "KEEP"}));
        }
        QProcess first;
        first.setProcessEnvironment(env);
        first.start(QStringLiteral(KESTREL_BIN_DIR "/kestrel"), {"--db", db, "--no-splash"});
        QVERIFY(first.waitForStarted());
        const QString lock = run.filePath(QStringLiteral("{1C6780D1-4078-41fa-8F5F-8FCC82BD15DD}.lock"));
        // The lock file appearing shows the first copy is running before the second is started; up
        // to 20 s is allowed for start-up.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lock), 20000);

        QProcess second;
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(KESTREL_BIN_DIR "/kestrel"), {"--db", db, "--no-splash"});
        QVERIFY(second.waitForFinished(20000));
        // The refused copy must exit with a nonzero code and print the refusal, while the first
        // copy keeps running.
        QVERIFY(second.exitCode() != 0);
        QVERIFY(QString::fromUtf8(second.readAllStandardError()).contains(QStringLiteral("应用程序已经在运行!")));
        QCOMPARE(first.state(), QProcess::Running);
        first.kill();
        first.waitForFinished();
        // The refused copy emptied nothing.
        QCOMPARE(QString::fromUtf8(sqliteShell(db, QStringLiteral("select SN from CoorEdit"))).trimmed(), QStringLiteral("KEEP"));
    }
};

// QTEST_MAIN supplies main() and the application object; the .moc include is needed because a
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestFrame)
#include "test_frame.moc"

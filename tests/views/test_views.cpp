// The record editors, deletion and the plot with its line-connection panel, driven
// through the real main window offscreen.
#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "app/KestrelApp.h"
#include "app/MainFrame.h"
#include "comm/RecordStore.h"
#include "db/RecordEdits.h"
#include "exchange/ImportRegistry.h"
#include "support/FrameFixture.h"
#include "support/TestSupport.h"
#include "uikit/FileChooser.h"
#include "views/KestrelScrollView.h"
#include "views/KestrelView.h"
#include "views/Page1.h"
#include "views/PicSetDlg.h"
#include "views/RecordEditDlg.h"

using namespace kestrel;
using namespace testsupport;

// Drives the real main window offscreen. The frame, application, sink, file chooser and directory
// come from FrameFixture, and each test opens the frame on a freshly removed database file.
class TestViews : public QObject, protected FrameFixture {
    Q_OBJECT

    QString rows(const QString& sql) { return QString::fromUtf8(sqliteShell(dbPath(), sql)).trimmed(); }
    CKestrelView* list() { return m_frame->listView(); }
    // The plot is the client widget of the plot tab; the cast yields null if that widget is not a
    // CKestrelScrollView.
    CKestrelScrollView* plot() { return qobject_cast<CKestrelScrollView*>(m_frame->clientWidget(CMainFrame::PlotTab)); }
    CPage1* panel() { return plot()->panel(); }
    // A command that cannot be triggered fails the test at once, so later checks never run against
    // an unchanged window.
    void trigger(int id) { QVERIFY(m_frame->commands().trigger(id)); }

    // Returns the first visible dialog of that type among the frame's children. Closed dialogs
    // that still exist are skipped, and null means none is open.
    template <class Dlg> Dlg* openDialog()
    {
        const auto all = m_frame->findChildren<Dlg*>();
        for (Dlg* d : all)
            if (d->isVisible()) return d;
        return nullptr;
    }
    // Runs pending deferred deletions, so dialogs closed earlier are really destroyed before the
    // next command opens one.
    void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // Collects, in form order, the texts of label widgets visible in the dialog. Rows hidden for
    // another curve element and rows with no label widget are left out.
    QStringList labelsOf(QDialog* dlg)
    {
        QStringList out;
        for (QFormLayout* form : dlg->findChildren<QFormLayout*>())
            for (int r = 0; r < form->rowCount(); ++r) {
                QLayoutItem* item = form->itemAt(r, QFormLayout::LabelRole);
                auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
                if (label && label->isVisibleTo(dlg)) out << label->text();
            }
        return out;
    }
    // Writes a coordinate straight into the table, past the editors, with ID 0, ATTR Import_Data
    // and elevation 0.
    void addCoord(const QString& name, const QString& n, const QString& e)
    {
        QVERIFY(m_app->db().InsertRow("CoorEdit", {"ID", "ATTR", "SN", "NCOOR", "ECOOR", "ZCOOR"},
                                      {0, "Import_Data", name, n, e, "0"}));
    }

private slots:
    void init()
    {
        // Each test starts from an empty file. The fixed window size keeps plot geometry the same
        // from run to run.
        QFile::remove(dbPath());
        QVERIFY(openFrame());
        m_frame->resize(1100, 700);
    }
    void cleanup() { closeFrame(); }

    // Each row gives a kind, the titles of its add and edit dialogs, and the field labels in form
    // order.
    void editorTitlesAndFields_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("addTitle");
        QTest::addColumn<QString>("editTitle");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("coord") << int(KIND_COORD) << "增加坐标" << "坐标编辑"
                               << QStringList{"点名：", "北坐标（N）：", "东坐标（E）：", "高程（Z）：", "编码："};
        QTest::newRow("code") << int(KIND_CODE) << "增加编码" << "编码编辑" << QStringList{"编号：", "编码："};
        QTest::newRow("quill") << int(KIND_QUILL) << "增加记录" << "数据编辑"
                               << QStringList{"点名：", "后视读数：", "后视距离：", "前视读数：", "前视距离：", "注释："};
        QTest::newRow("wren") << int(KIND_WREN_DATA) << "增加记录" << "数据编辑" << QStringList{"点号：", "代码：", "坐标："};
        QTest::newRow("juniper coord") << int(KIND_JUNIPER_COORD) << "坐标编辑" << "坐标编辑"
                                       << QStringList{"点名：", "北坐标（N）：", "东坐标（E）：", "高程（Z）：", "编码：", "串号：",
                                                      "起始点参考号：", "终止点参考号："};
        QTest::newRow("alignment") << int(KIND_ALDER_ALIGNMENT) << "道路测量-平面定线" << "道路测量-平面定线"
                                   << QStringList{"序号：", "定线类型：", "起始里程：", "半径：", "北坐标（N）：", "东坐标（E）："};
        QTest::newRow("cross section") << int(KIND_JUNIPER_XSECT) << "Juniper横断面数据编辑" << "Juniper横断面数据编辑"
                                       << QStringList{"序号：", "桩号：", "偏差：", "高程：", "编码："};
        QTest::newRow("vertical curve") << int(KIND_JUNIPER_VCURVE) << "竖曲线数据编辑" << "竖曲线数据编辑"
                                        << QStringList{"序号：", "桩号：", "高程：", "长度："};
    }
    void editorTitlesAndFields()
    {
        QFETCH(int, kind);
        QFETCH(QString, addTitle);
        QFETCH(QString, editTitle);
        QFETCH(QStringList, labels);
        list()->ShowKind(kind);
        trigger(cmd::AddRecord);
        auto* add = openDialog<CRecordEditDlg>();
        QVERIFY(add);
        QCOMPARE(add->windowTitle(), addTitle);
        QCOMPARE(add->saveButton()->text(), QStringLiteral("添加"));
        QCOMPARE(labelsOf(add), labels);
        // Only the alignment editor carries a hint label, and only the vertical curve editor has a
        // finish button.
        QCOMPARE(add->findChild<QLabel*>(QStringLiteral("hint")) != nullptr, kind == KIND_ALDER_ALIGNMENT);
        QCOMPARE(add->finishButton() != nullptr, kind == KIND_JUNIPER_VCURVE);
        // Escape cancels.
        QTest::keyClick(add, Qt::Key_Escape);
        QVERIFY(!add->isVisible());
        flushDeletes();

        // One row through the dialog (Enter saves), then edit it.
        trigger(cmd::AddRecord);
        add = openDialog<CRecordEditDlg>();
        // Every enabled field gets "1". Named tables then get the name K'1, so an apostrophe goes
        // through the save and the reload.
        const QList<QLineEdit*> edits = add->findChildren<QLineEdit*>();
        for (QLineEdit* e : edits)
            if (e->isEnabled()) e->setText(QStringLiteral("1"));
        if (QLineEdit* sn = add->field(QStringLiteral("SN"))) sn->setText(QStringLiteral("K'1"));
        // Return in the last field saves, and the dialog stays open so the next record can be
        // typed.
        QTest::keyClick(add->field(edits.last()->objectName()), Qt::Key_Return);
        QVERIFY(m_sink.messages.isEmpty());
        QCOMPARE(list()->listData().rows.size(), 1);
        QVERIFY(add->isVisible()); // stays open for the next record
        add->close();
        flushDeletes();

        list()->setSelectedRow(0);
        trigger(cmd::EditRecord);
        auto* edit = openDialog<CRecordEditDlg>();
        QVERIFY(edit);
        QCOMPARE(edit->windowTitle(), editTitle);
        QCOMPARE(edit->saveButton()->text(), QStringLiteral("保存"));
        // The key cannot be changed when editing, except in the alignment and vertical curve
        // editors. The key field is SN where the table has one, ID otherwise.
        const bool keyLocked = kind != KIND_ALDER_ALIGNMENT && kind != KIND_JUNIPER_VCURVE;
        QLineEdit* key = edit->field(QStringLiteral("SN")) ? edit->field(QStringLiteral("SN")) : edit->field(QStringLiteral("ID"));
        QCOMPARE(key->isEnabled(), !keyLocked);
        QCOMPARE(key->text(), edit->field(QStringLiteral("SN")) ? QStringLiteral("K'1") : QStringLiteral("1"));
        QLineEdit* last = edit->findChildren<QLineEdit*>().last();
        // A coordinate value comes back formatted to three decimals ("1.000"). A code, or any
        // other table's value, comes back as typed ("1").
        QCOMPARE(last->text(), kind == KIND_COORD && last->objectName() != QLatin1String("CODE") ? "1.000" : "1");
        last->setText(QStringLiteral("2"));
        QTest::keyClick(last, Qt::Key_Return);
        QVERIFY(m_sink.messages.isEmpty());
        // Saving an edit closes the dialog for every kind but the vertical curve.
        QCOMPARE(edit->isVisible(), kind == KIND_JUNIPER_VCURVE); // the vertical curve stays open
        QCOMPARE(list()->listData().rows.size(), 1);
        // The list is refreshed after the edit: its one row now holds the new value "2".
        QVERIFY(list()->listData().rows.row(0).contains(QStringLiteral("2")));
        edit->close();
    }

    void duplicateAndNotANumberKeepTheDialogOpen()
    {
        list()->ShowKind(KIND_COORD);
        trigger(cmd::AddRecord);
        auto* dlg = openDialog<CRecordEditDlg>();
        dlg->field("SN")->setText("A");
        dlg->field("NCOOR")->setText("3512345.678");
        dlg->field("ECOOR")->setText("512345.678");
        dlg->field("ZCOOR")->setText("10");
        dlg->saveButton()->click();
        // North keeps all its digits (3512345.678) and elevation 10 is stored as 10.000.
        QCOMPARE(rows("select SN, NCOOR, ECOOR, ZCOOR from CoorEdit"), QStringLiteral("A|3512345.678|512345.678|10.000"));
        // Saving the same name twice is refused as a duplicate, and the dialog stays open.
        dlg->saveButton()->click();
        QCOMPARE(m_sink.messages, QStringList{"存在相同的点名，请重新命名！"});
        dlg->field("SN")->setText("B");
        dlg->field("ECOOR")->setText("5123x");
        m_sink.clear();
        // A non-number in E gives one message naming the E field. Nothing is written, and the
        // dialog keeps what was typed.
        dlg->saveButton()->click();
        QCOMPARE(m_sink.messages.size(), 1);
        QVERIFY(m_sink.messages.first().contains(QStringLiteral("东坐标（E）")));
        QVERIFY(dlg->isVisible());
        QCOMPARE(dlg->field("ECOOR")->text(), QStringLiteral("5123x")); // the typing is kept
        QCOMPARE(rows("select count(*) from CoorEdit"), QStringLiteral("1"));
    }

    void editAndDeleteWithoutARowDoNothing()
    {
        addCoord("A", "1", "1");
        list()->ShowKind(KIND_COORD);
        // With no row selected, edit and delete open nothing and ask nothing; they only put a hint
        // in the status bar.
        list()->setSelectedRow(-1);
        trigger(cmd::EditRecord);
        trigger(cmd::DeleteRecord);
        QVERIFY(!openDialog<CRecordEditDlg>());
        QVERIFY(m_sink.messages.isEmpty());
        QCOMPARE(m_frame->statusBar()->currentMessage(), QStringLiteral("请先选择一条记录"));
        QCOMPARE(rows("select count(*) from CoorEdit"), QStringLiteral("1"));
    }

    void deleteKeyAsksAndRenumbers()
    {
        for (const char* n : {"A", "O'Brien", "C"})
            addCoord(QString::fromLatin1(n), "1", "1");
        list()->ShowKind(KIND_COORD);
        m_frame->show();
        // Row 1, column 2 is the SN cell of "O'Brien". The frame is shown so the Delete key
        // reaches the list.
        list()->setCurrentIndex(list()->model().index(1, 2));
        // The sink answers the confirmation. "No" leaves all three rows, "yes" deletes and
        // renumbers C from 3 to 2.
        m_sink.answer = false;
        QTest::keyClick(list(), Qt::Key_Delete);
        QCOMPARE(m_sink.messages, QStringList{"确定要删除点名为<O'Brien>的记录吗？"});
        QCOMPARE(rows("select count(*) from CoorEdit"), QStringLiteral("3"));
        m_sink.answer = true;
        QTest::keyClick(list(), Qt::Key_Delete);
        QCOMPARE(rows("select ID, SN from CoorEdit"), QStringLiteral("1|A\n2|C"));
        QCOMPARE(list()->listData().rows.size(), 2);
        // The panel's point list follows the delete without being told.
        QCOMPARE(comboItems(panel()->fromList()), QStringList({"A", "C"}));

        m_sink.clear();
        // Delete-all asks once, then empties the table, the list and the panel's point list.
        trigger(cmd::DeleteAll);
        QCOMPARE(m_sink.messages, QStringList{"确定要删除所有的记录吗？"});
        QCOMPARE(rows("select count(*) from CoorEdit"), QStringLiteral("0"));
        QVERIFY(list()->listData().rows.isEmpty());
        QCOMPARE(panel()->fromList()->count(), 0);
    }

    void horizontalCurveDialogs()
    {
        list()->ShowKind(KIND_JUNIPER_HCURVE);
        trigger(cmd::AddRecord);
        auto* add = openDialog<CHCurveEditDlg>();
        QVERIFY(add);
        QCOMPARE(add->windowTitle(), QStringLiteral("Juniper平曲线数据编辑"));
        // An add starts on the START element.
        QVERIFY(add->kindButton("START")->isChecked());
        QCOMPARE(add->kindButton("SPIRAL")->text(), QStringLiteral("缓和曲线"));
        struct Case { const char* kind; QStringList labels; };
        // Each case switches element after text was typed into the first field. The labels become
        // that element's own, and every value field is cleared so no typing carries over.
        const Case cases[] = {{"PT", {"E：", "N：", "半径：", "A1", "A2"}}, {"STRAIGHT", {"方位角：", "距离："}},
                              {"ARC", {"半径：", "弧长："}}, {"SPIRAL", {"半径：", "长度："}},
                              {"START", {"桩号：", "E：", "N："}}};
        for (const Case& c : cases) {
            add->valueFields().at(0)->setText("typed");
            add->kindButton(c.kind)->click();
            QCOMPARE(labelsOf(add), c.labels);
            for (QLineEdit* e : add->valueFields())
                QVERIFY(e->text().isEmpty());
        }
        add->kindButton("ARC")->click();
        add->valueFields().at(0)->setText("300");
        add->valueFields().at(1)->setText("50");
        add->saveButton()->click();
        // ARC's two values go to RA and ARCLENGTH, under the ARC ATTR.
        QCOMPARE(rows("select ID, ATTR, RA, ARCLENGTH from JuniperHonriCurve"),
                 QStringLiteral("1|Manual_JuniperHonriCurve_ARC|300|50"));
        add->close();

        list()->setSelectedRow(0);
        trigger(cmd::EditRecord);
        auto* edit = openDialog<CHCurveEditDlg>();
        QVERIFY(edit);
        // Editing reads the element back from the row's ATTR. It shows it in the heading and also
        // stores it in the application's m_strCurveKind.
        QCOMPARE(edit->heading()->text(), QStringLiteral("定义元素：ARC(弧)"));
        QCOMPARE(m_app->m_strCurveKind, QStringLiteral("ARC"));
        QCOMPARE(edit->idField()->text(), QStringLiteral("1"));
        // The edit form adds the ID row ahead of the element's fields, loaded with the row's
        // values.
        QCOMPARE(labelsOf(edit), QStringList({"序号：", "半径：", "弧长："}));
        QCOMPARE(edit->valueFields().at(0)->text(), QStringLiteral("300"));
        edit->valueFields().at(1)->setText("55");
        edit->saveButton()->click();
        // Saving an edit closes the dialog and rewrites only the changed row.
        QVERIFY(!edit->isVisible());
        QCOMPARE(rows("select RA, ARCLENGTH from JuniperHonriCurve"), QStringLiteral("300|55"));
    }

    void verticalCurveCompletion()
    {
        list()->ShowKind(KIND_JUNIPER_VCURVE);
        trigger(cmd::AddRecord);
        auto* dlg = openDialog<CRecordEditDlg>();
        // Finishing with no rows shows the same message as the database call and keeps the dialog
        // open.
        dlg->finishButton()->click();
        QCOMPARE(m_sink.messages, QStringList{"目前没有竖曲线数据，请添加后操作"});
        QVERIFY(dlg->isVisible());
        dlg->field("STUNNO")->setText("0");
        dlg->field("HEIGHT")->setText("100");
        dlg->field("LENGTH")->setText("30");
        dlg->saveButton()->click();
        // After one row, finishing zeroes its LENGTH (30 → 0.000) and closes the dialog; the list
        // shows the new value.
        dlg->finishButton()->click();
        QVERIFY(!dlg->isVisible());
        QCOMPARE(rows("select LENGTH from JuniperVerCurve"), QStringLiteral("0.000"));
        QCOMPARE(list()->listData().rows.row(0).last(), QStringLiteral("0.000"));
    }

    void plotToolsAndPanel()
    {
        // The points span N 0..400 and E 0..1000.
        addCoord("A", "0", "0");
        addCoord("B", "400", "1000");
        addCoord("C", "0", "1000");
        m_frame->show();
        // Restore shows the plot tab and fits the points. The fitted scale s0 is the reference for
        // every zoom check below.
        trigger(cmd::Restore); // shows the plot tab and fits the points
        QCOMPARE(m_frame->clientTabs()->currentWidget(), static_cast<QWidget*>(plot()));
        PlotModel& model = plot()->model();
        const double s0 = model.initialScale();
        QVERIFY(s0 > 0);
        QCOMPARE(model.centrePixel(), QPoint(plot()->width() / 2, plot()->height() / 2));

        // A click does nothing until a tool is chosen.
        QTest::mouseClick(plot(), Qt::LeftButton, {}, QPoint(50, 50));
        QCOMPARE(model.scale(), s0);
        trigger(cmd::ZoomIn);
        QVERIFY(m_frame->commands().action(cmd::ZoomIn)->isChecked());
        // With the zoom-in tool armed, a click takes the scale from s0 to 0.9·s0.
        QTest::mouseClick(plot(), Qt::LeftButton, {}, QPoint(50, 50));
        QCOMPARE(model.scale(), s0 - 0.1 * s0);
        // Choosing zoom out unchecks zoom in, since only one tool is armed at a time.
        trigger(cmd::ZoomOut);
        QVERIFY(!m_frame->commands().action(cmd::ZoomIn)->isChecked());
        QTest::mouseClick(plot(), Qt::LeftButton, {}, QPoint(50, 50));
        QTest::mouseClick(plot(), Qt::LeftButton, {}, QPoint(50, 50));
        // Two zoom-out clicks from 0.9·s0 are expected to reach 1.1·s0, i.e. two steps of 0.1·s0.
        QVERIFY(qAbs(model.scale() - 1.1 * s0) < 1e-9);
        trigger(cmd::Pan);
        const QPoint centre = model.centrePixel();
        QTest::mousePress(plot(), Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseRelease(plot(), Qt::LeftButton, {}, QPoint(130, 80));
        // The drag from (100,100) to (130,80) moves the centre by the same (+30,-20).
        QCOMPARE(model.centrePixel(), centre + QPoint(30, -20));
        trigger(cmd::Pan); // toggled off
        QCOMPARE(plot()->toolMode(), int(CKestrelScrollView::ToolNone));
        trigger(cmd::Pan);
        // The model is panned directly past the limit. The later (-50,0) drag must leave the
        // centre at centre + (20030,-20).
        model.pan(QPoint(20000, 0)); // beyond the pan limit: further pans are refused
        QTest::mousePress(plot(), Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseRelease(plot(), Qt::LeftButton, {}, QPoint(50, 100));
        QCOMPARE(model.centrePixel(), centre + QPoint(20030, -20));
        // Restore brings back scale and centre, and disarms the tools.
        trigger(cmd::Restore);
        QCOMPARE(model.scale(), s0);
        QCOMPARE(model.centrePixel(), centre);
        QVERIFY(!plot()->toolChosen());
        QVERIFY(!m_frame->commands().action(cmd::Pan)->isChecked());
        QTest::mouseClick(plot(), Qt::LeftButton, {}, QPoint(50, 50));
        QCOMPARE(model.scale(), s0);
        trigger(cmd::ZoomIn); // one command arms the tool again
        QTest::mouseClick(plot(), Qt::LeftButton, {}, QPoint(50, 50));
        QCOMPARE(model.scale(), s0 - 0.1 * s0);
        // The wheel zooms about the cursor.
        const QPointF under = model.toSurvey(QPointF(200, 150));
        // A wheel step of +120 at (200,150) zooms in, lowering the scale. The survey point under
        // the cursor keeps its x, so the zoom is about the cursor.
        QWheelEvent wheel(QPointF(200, 150), plot()->mapToGlobal(QPointF(200, 150)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(plot(), &wheel);
        QVERIFY(model.scale() < s0 - 0.1 * s0);
        QVERIFY(qAbs(model.toSurvey(QPointF(200, 150)).x() - under.x()) < 1e-6);
        trigger(cmd::Restore);
        // The status bar follows the cursor: at the centre pixel, the middle of the data.
        QTest::mouseMove(plot(), model.centrePixel());
        // The centre pixel maps to the middle of the data: N (0+400)/2 = 200, E (0+1000)/2 = 500.
        // QTRY waits for the status update.
        QTRY_COMPARE(m_frame->statusBar()->currentMessage(), QStringLiteral("N: 200.000  E: 500.000"));

        // Segments from the panel.
        CPage1* p = panel();
        // The "from" list keeps index 0 (A) throughout, so each connection starts at A.
        QCOMPARE(comboItems(p->fromList()), QStringList({"A", "B", "C"}));
        QCOMPARE(comboItems(p->segmentList()), QStringList{"所有线段"});
        p->toList()->setCurrentIndex(1);
        p->connectButton()->click();
        p->toList()->setCurrentIndex(0);
        // A to A adds no segment. The two real ones are numbered in order and named by their end
        // points.
        p->connectButton()->click(); // A to A: nothing
        p->toList()->setCurrentIndex(2);
        p->connectButton()->click();
        QCOMPARE(comboItems(p->segmentList()), QStringList({"所有线段", "线段1<A,B>", "线段2<A,C>"}));
        p->segmentList()->setCurrentIndex(2);
        // Selection follows the activated signal. Setting the index alone would not emit it.
        emit p->segmentList()->activated(2);
        QCOMPARE(model.selectedSegment(), 2);
        p->deleteButton()->click();
        QCOMPARE(comboItems(p->segmentList()), QStringList({"所有线段", "线段1<A,B>"}));
        QCOMPARE(model.selectedSegment(), -1);
        // After a delete, no segment is selected, so deleting again removes nothing.
        p->deleteButton()->click(); // nothing chosen since: nothing removed
        QCOMPARE(model.segments().size(), 1);
        p->toList()->setCurrentIndex(2);
        p->connectButton()->click();
        // Index 0 is the all-segments entry; deleting with it chosen removes every segment.
        emit p->segmentList()->activated(0); // "所有线段"
        p->deleteButton()->click();
        QVERIFY(model.segments().isEmpty());
        QCOMPARE(comboItems(p->segmentList()), QStringList{"所有线段"});
    }

    void plotFollowsTheCoordinateTable()
    {
        addCoord("A", "0", "0");
        addCoord("B", "100", "100");
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        m_frame->showClientTab(CMainFrame::PlotTab);
        // The fit spans 0..100 in N and E. Adding a point at 1000,1000 widens both spans tenfold,
        // and the fitted scale grows by the same factor.
        const double s0 = plot()->model().initialScale();
        // An edit through the coordinate editor reaches the plot and the panel.
        list()->ShowKind(KIND_COORD);
        trigger(cmd::AddRecord);
        auto* dlg = openDialog<CRecordEditDlg>();
        dlg->field("SN")->setText("far");
        dlg->field("NCOOR")->setText("1000");
        dlg->field("ECOOR")->setText("1000");
        dlg->field("ZCOOR")->setText("0");
        dlg->saveButton()->click();
        dlg->close();
        // A save through the coordinate editor reaches the panel's point lists.
        QCOMPARE(comboItems(panel()->toList()), QStringList({"A", "B", "far"}));
        QVERIFY(qAbs(plot()->model().initialScale() - 10 * s0) < 1e-9);
        // A table replaced through another connection (a download worker) and announced
        // when the worker is done.
        {
            // The second connection closes at the end of this block, before the announcement.
            ProjectDatabase other(dbPath());
            QVERIFY(other.Connect());
            QVERIFY(other.ExecuteSql("delete from CoorEdit"));
            QVERIFY(other.InsertRow("CoorEdit", {"ID", "SN", "NCOOR", "ECOOR"}, {1, "X", "5", "5"}));
        }
        // The frame's connection did not make these writes. Only this announcement makes the list,
        // plot and panel reload.
        m_app->db().announceOtherWrites();
        QTRY_COMPARE(comboItems(panel()->fromList()), QStringList{"X"});
        // One point left: it is fitted to the centre pixel.
        QCOMPARE(plot()->model().toPixel(5, 5), plot()->model().centrePixel());
    }

    // Writes through the project database, by whichever path, reach the list that shows
    // the table and the plot (with its panel) through the database's announcement alone:
    // nobody tells the views.
    void databaseWritesRefreshListAndPlot_data()
    {
        // "names" is what list column 2 (SN), the plot's points and the panel must all show
        // afterwards.
        QTest::addColumn<QString>("write");
        QTest::addColumn<QStringList>("names"); // the coordinate table's names afterwards
        QTest::newRow("edit") << "edit" << QStringList{"A", "B", "E1"};
        QTest::newRow("delete") << "delete" << QStringList{"B"};
        QTest::newRow("store") << "store" << QStringList{"S1", "S2"};
        QTest::newRow("import") << "import" << QStringList{"I1"};
        QTest::newRow("rolled back") << "rollback" << QStringList{"A", "B"};
    }
    void databaseWritesRefreshListAndPlot()
    {
        QFETCH(QString, write);
        QFETCH(QStringList, names);
        addCoord("A", "0", "0");
        addCoord("B", "100", "100");
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        m_frame->showClientTab(CMainFrame::PlotTab);
        list()->ShowKind(KIND_COORD);
        QCOMPARE(list()->listData().rows.size(), 2);

        ProjectDatabase& db = m_app->db();
        // A separate sink keeps the write's own messages apart from the frame's.
        RecordingSink sink;
        if (write == "edit") {
            // An editor add appends E1 after A and B.
            QCOMPARE(addRecord(db, sink, KIND_COORD, {}, {"E1", "50", "60", "1", ""}), SaveResult::Saved);
        } else if (write == "delete") {
            QVERIFY(deleteRecord(db, KIND_COORD, "A"));
        } else if (write == "store") {
            // The parsed rows replace CoorEdit, so only S1 and S2 remain.
            ParsedRows parsed;
            parsed.replaces = {"CoorEdit"};
            TableRows t = makeTable("CoorEdit", {"ID", "SN", "NCOOR", "ECOOR"});
            t.addRow({1, "S1", "1", "2"});
            t.addRow({2, "S2", "3", "4"});
            parsed.tables = {t};
            QVERIFY(storeParsedRows(db, parsed, sink));
        } else if (write == "import") {
            QTemporaryDir dir;
            const QString path = dir.filePath("points.txt");
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // An import of one line leaves only I1 in the table.
            f.write("I1,7,8,9,K\r\n");
            f.close();
            ImportOptions o;
            o.path = path;
            QVERIFY(runImport(db, o, sink).ok);
        } else {
            // The transaction ends without a commit. The delete is undone, and A and B are
            // expected to remain.
            Transaction tx(db);
            QVERIFY(db.ExecuteSql("delete from CoorEdit"));
        }
        QVERIFY2(sink.messages.isEmpty(), qPrintable(sink.messages.join('|')));

        QStringList listed;
        for (const QStringList& row : list()->listData().rows.toList())
            listed << row.value(2);
        QCOMPARE(listed, names);
        QStringList plotted;
        for (const PlotPoint& p : plot()->model().points())
            plotted << p.name;
        QCOMPARE(plotted, names);
        QCOMPARE(comboItems(panel()->fromList()), names);
    }

    void pictureSettingsMenuAndExport()
    {
        addCoord("A", "0", "0");
        addCoord("B", "10", "20");
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        m_frame->showClientTab(CMainFrame::PlotTab);
        // The context menu is built on request and owned by this test.
        std::unique_ptr<QMenu> menu(plot()->createContextMenu());
        QCOMPARE(menu->title(), QStringLiteral("绘图编辑"));
        QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("图形编辑"));
        QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("导出图片"));

        menu->actions().at(0)->trigger();
        auto* dlg = plot()->findChild<CPicSetDlg*>();
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("图片设置"));
        QCOMPARE(dlg->list()->item(0)->text(), QStringLiteral("点名"));
        QCOMPARE(dlg->list()->item(0)->checkState(), Qt::Checked);
        dlg->list()->item(0)->setCheckState(Qt::Unchecked);
        // Rejecting drops the unchecked box, so names stay shown.
        dlg->reject(); // "取消" changes nothing
        QVERIFY(plot()->showNames());
        // The rejected dialog is destroyed, so the findChild below finds only the new one.
        flushDeletes();
        menu->actions().at(0)->trigger();
        dlg = plot()->findChild<CPicSetDlg*>();
        dlg->list()->item(0)->setCheckState(Qt::Unchecked);
        dlg->accept();
        QVERIFY(!plot()->showNames());
        plot()->repaint();
        // With names off, the repaint draws both points and no names.
        QCOMPARE(plot()->lastDrawStats().namesDrawn, 0);
        QCOMPARE(plot()->lastDrawStats().pointsDrawn, 2);

        const QString png = m_dir.filePath(QStringLiteral("plot.png"));
        // The chooser's answer becomes the export path. An SVG with the same base name is written
        // beside the PNG.
        m_chooser.answers = {png};
        menu->actions().at(1)->trigger();
        QCOMPARE(m_sink.messages, QStringList{"图片导出成功！"});
        QImage img(png);
        QCOMPARE(img.size(), plot()->size());
        const QByteArray svg = readFile(m_dir.filePath(QStringLiteral("plot.svg")));
        QVERIFY(svg.contains("<svg"));
        QCOMPARE(svg.count("<circle"), 2);
        // B has N 10, E 20 and is looked up with toPixel(20, 10). The SVG circle sits at that
        // pixel with radius 2, half the default symbol size 4.
        const QPoint b = plot()->model().toPixel(20, 10);
        QVERIFY(svg.contains(QStringLiteral("cx=\"%1\" cy=\"%2\" r=\"2\"").arg(b.x()).arg(b.y()).toLatin1()));
    }

    // "图片设置" turns the labels, symbol size, scale bar and north arrow on; the window
    // draws them and the exported PNG and SVG show the same.
    void pictureSettingsChangeWhatIsDrawnAndExported()
    {
        // The first name mixes Latin text, digits and Chinese, so the SVG check below covers a
        // label drawn in runs of more than one script.
        QVERIFY(m_app->db().InsertRow("CoorEdit", {"ID", "ATTR", "SN", "NCOOR", "ECOOR", "ZCOOR", "CODE"},
                                      {1, "A", "K12+345.6左边桩", "100", "200", "20.125", "WALL"}));
        QVERIFY(m_app->db().InsertRow("CoorEdit", {"ID", "ATTR", "SN", "NCOOR", "ECOOR", "ZCOOR", "CODE"},
                                      {2, "A", "P2", "300", "600", "31.500", "TREE"}));
        m_frame->resize(1366, 768);
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        m_frame->showClientTab(CMainFrame::PlotTab);
        // Restore after showing fits the points to the final window size, not the size before
        // resize.
        trigger(cmd::Restore); // fitted to the window's final size
        plot()->repaint();
        const QImage before = plot()->grab().toImage();
        // By default there is no scale bar (0 metres) and no north arrow.
        QCOMPARE(plot()->lastDrawStats().scaleBarMetres, 0.0);
        QVERIFY(!plot()->lastDrawStats().northArrowDrawn);

        plot()->OnPictureSettings();
        auto* dlg = plot()->findChild<CPicSetDlg*>();
        QVERIFY(dlg);
        QStringList items;
        for (int i = 0; i < dlg->list()->count(); ++i)
            items << dlg->list()->item(i)->text() + (dlg->list()->item(i)->checkState() == Qt::Checked ? "+" : "-");
        // Only point names start checked; heights, codes, scale bar and north arrow start off.
        QCOMPARE(items, QStringList({"点名+", "高程-", "代码-", "比例尺-", "指北针-"}));
        QCOMPARE(dlg->symbolSize()->value(), 4);
        for (int i = 1; i < dlg->list()->count(); ++i)
            dlg->list()->item(i)->setCheckState(Qt::Checked);
        dlg->symbolSize()->setValue(9);
        dlg->accept();
        const PlotStyle& set = plot()->plotSettings();
        QVERIFY(set.showNames && set.showHeights && set.showCodes && set.scaleBar && set.northArrow);
        QCOMPARE(set.symbolSize, 9);
        plot()->repaint();
        const PlotDrawStats& stats = plot()->lastDrawStats();
        QCOMPARE(stats.namesDrawn, 2);
        QVERIFY(stats.northArrowDrawn);
        // The scale bar length comes from scaleBarLength, given a fiftieth of the scale and a
        // quarter of the plot width.
        QCOMPARE(stats.scaleBarMetres, scaleBarLength(plot()->model().scale() / 50, plot()->width() / 4));
        QVERIFY(stats.scaleBarMetres > 0);
        // Both grabs are converted to the same format before comparing, so any difference lies in
        // the pixels.
        const QImage after = plot()->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QVERIFY(after != before.convertToFormat(QImage::Format_ARGB32_Premultiplied));

        // The PNG is the window's picture, pixel for pixel; the SVG has the same labels.
        const QString png = m_dir.filePath(QStringLiteral("labels.png"));
        const QString svg = m_dir.filePath(QStringLiteral("labels.svg"));
        QVERIFY(plot()->exportPicture(png, svg));
        // The PNG export must equal the window's own repaint, pixel for pixel.
        QCOMPARE(QImage(png).convertToFormat(QImage::Format_ARGB32_Premultiplied), after);
        // The SVG writes a label in runs of one script each: join the runs' text.
        QString text;
        // Each text run's content is captured and the runs are joined. A label split across runs
        // is then found whole: name, height and code separated by spaces.
        const QRegularExpression run(QStringLiteral(">([^<]*)</text>"));
        for (const QRegularExpressionMatch& m : run.globalMatch(QString::fromUtf8(readFile(svg))))
            text += m.captured(1) + QLatin1Char('|');
        text.remove(QStringLiteral("|"));
        for (const QString& label : {QStringLiteral("K12+345.6左边桩 20.125 WALL"), QStringLiteral("P2 31.500 TREE"),
                                     QStringLiteral("%1 m").arg(stats.scaleBarMetres), QStringLiteral("N")})
            QVERIFY2(text.contains(label), qPrintable(text));
        // Circles of the chosen size: the box (x−4, y−4) of 9 pixels.
        const QByteArray svgBytes = readFile(svg);
        // Symbol size 9 gives radius 4.5 on both circles.
        QCOMPARE(svgBytes.count("<circle"), 2);
        QCOMPARE(svgBytes.count("r=\"4.5\""), 2);

        // Offscreen grab for the documentation.
        const QByteArray out = qgetenv("KESTREL_SHOT");
        if (!out.isEmpty())
            QVERIFY(m_frame->grab().save(QString::fromLocal8Bit(out)));
    }

    void screenshot()
    {
        const char* names[] = {"K1", "K2", "K3", "K4", "BM'1", "控制点"};
        // Coordinates of survey size, in N, E order, with one name containing an apostrophe and
        // one in Chinese.
        const double pos[][2] = {{3512300.0, 512200.0}, {3512450.5, 512260.0}, {3512380.0, 512520.0},
                                 {3512210.0, 512480.0}, {3512330.0, 512350.0}, {3512480.0, 512580.0}};
        for (int i = 0; i < 6; ++i)
            addCoord(QString::fromUtf8(names[i]), QString::number(pos[i][0], 'f', 3), QString::number(pos[i][1], 'f', 3));
        m_frame->show();
        m_frame->showClientTab(CMainFrame::PlotTab);
        trigger(cmd::Restore);
        CPage1* p = panel();
        // Five segments: a ring through K1..K4, and BM'1 to the last point.
        for (auto [a, b] : {std::pair{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}}) {
            p->fromList()->setCurrentIndex(a);
            p->toList()->setCurrentIndex(b);
            p->connectButton()->click();
        }
        // Index 2 in the segment list is the second segment, since index 0 is the all-segments
        // entry.
        emit p->segmentList()->activated(2);
        const QImage shot = m_frame->grab().toImage();
        const QImage view = plot()->grab().toImage();
        // Counts strongly red and strongly green pixels in the plot alone. The view must show more
        // than 200 red and more than 100 green.
        int red = 0, green = 0;
        for (int y = 0; y < view.height(); ++y)
            for (int x = 0; x < view.width(); ++x) {
                const QRgb c = view.pixel(x, y);
                if (qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80) ++red;
                if (qGreen(c) > 200 && qRed(c) < 80 && qBlue(c) < 80) ++green;
            }
        QVERIFY(red > 200);
        QVERIFY(green > 100);
        // With KESTREL_SHOT set, the frame grab taken before the pixel count is saved.
        const QByteArray out = qgetenv("KESTREL_SHOT");
        if (!out.isEmpty())
            QVERIFY(shot.save(QString::fromLocal8Bit(out)));
    }
};

QTEST_MAIN(TestViews)
#include "test_views.moc"

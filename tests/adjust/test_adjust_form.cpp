// The adjustment form and report view offscreen: the kind change, typing into the
// grid, append/delete/clear, CSV save and open, import, calculation, the report
// and the two tabs of the main window.
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "adjust/ui/AdjustGridModel.h"
#include "adjust/ui/KestrelHDFormView.h"
#include "adjust/ui/KestrelReportView.h"
#include "app/KestrelApp.h"
#include "app/MainFrame.h"
#include "base/TextCodec.h"
#include "support/TestSupport.h"
#include "uikit/FileChooser.h"

using namespace kestrel;
using namespace testsupport;

class TestAdjustForm : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<ProjectDatabase> m_db;
    std::unique_ptr<CKestrelHDFormView> m_form;
    std::unique_ptr<CKestrelReportView> m_report;
    RecordingSink m_sink;
    ScriptedFileChooser m_chooser;

    // Finds a descendant of the form by object name. Callers use the result without a null check,
    // so every name passed must match an objectName set inside the form.
    template <typename T> T* child(const char* name) { return m_form->findChild<T*>(QString::fromLatin1(name)); }
    QPushButton* button(const char* name) { return child<QPushButton>(name); }
    // Returns the current text of the named line edit, so tests can compare field values with
    // plain strings.
    QString field(const char* name) { return child<QLineEdit>(name)->text(); }

    // The combo index is the adjustment kind number, as the calls with ADJ_ constants show.
    // Setting an index the combo already holds emits no change, so this only triggers the form's
    // kind handling when the kind really differs.
    void setKind(int kind) { child<QComboBox>("kindCombo")->setCurrentIndex(kind); }

    // Scrolls first because visualRect of a cell outside the viewport lies outside it, and a click
    // there would miss the grid.
    QRect cellRect(int row, int col)
    {
        AdjustGridView* v = m_form->gridView();
        v->scrollTo(v->model()->index(row, col));
        return v->visualRect(v->model()->index(row, col));
    }
    void clickCell(int row, int col)
    {
        // In these tests a single click on a cell opens its editor, which typeRow expects to find
        // right afterwards.
        QTest::mouseClick(m_form->gridView()->viewport(), Qt::LeftButton, {}, cellRect(row, col).center());
    }
    // Returns the focused widget only when it is the grid's cell editor, identified by its object
    // name, and null otherwise. Tests use this to tell whether a cell edit is open.
    QLineEdit* editor()
    {
        auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return e && e->objectName() == QLatin1String("cellEditor") ? e : nullptr;
    }
    /// Types the texts into a row from a starting cell, Tab between cells.
    void typeRow(int row, int firstCol, const QStringList& texts)
    {
        // The click opens the first editor. For each text, selectAll makes the typing replace any
        // old text, and Tab commits it and opens the next cell to the right. For example,
        // typeRow(0, 1, {"BM1", "100", "2", "1.234"}) fills columns 1 to 4 of row 0. The Escape at
        // the end cancels the editor that the last Tab opened, so nothing more is committed.
        clickCell(row, firstCol);
        for (int i = 0; i < texts.size(); ++i) {
            QLineEdit* e = editor();
            QVERIFY2(e, "no cell editor open");
            e->selectAll();
            QTest::keyClicks(e, texts[i]);
            QTest::keyClick(e, Qt::Key_Tab);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }

private slots:
    // Runs once, so these rows are in the database for every test. The WrenADJ row of line L1 and
    // the single QuillMeas row produce the two import entries that kindChange checks. The
    // QuillMeas row also drives importQuill: BDIST + FDIST = 20 + 20 gives 40, and BPOS - FPOS =
    // 1.5 - 1.0 gives 0.5.
    void initTestCase()
    {
        m_db = std::make_unique<ProjectDatabase>(m_dir.filePath(QStringLiteral("form.db")), &m_sink);
        QVERIFY(m_db->Connect());
        QVERIFY(m_db->InsertRow(QStringLiteral("WrenADJ"), {"ID", "DATATYPE", "ROADNAME", "PT", "ZH", "AVERHD", "HS"},
                                {1, "基准点", "L1", "BM1", "10.000", "", ""}));
        QVERIFY(m_db->InsertRow(QStringLiteral("QuillMeas"), {"ID", "SN", "BPOS", "BDIST", "FPOS", "FDIST"},
                                {1, "A", "1.5", "20", "1.0", "20"}));
        // Routes the form's and report's file dialogs to m_chooser, which hands out queued answers
        // in order.
        setFileChooser(&m_chooser);
    }
    void init()
    {
        // Each test gets a fresh form with the default kind and an empty grid. The form keeps a
        // reference to *m_db, so the database must outlive it.
        m_form = std::make_unique<CKestrelHDFormView>(*m_db);
        m_report = std::make_unique<CKestrelReportView>();
        m_form->setSink(&m_sink);
        m_report->setSink(&m_sink);
        // Links the two views, so the report button fills m_report.
        m_form->setReportView(m_report.get());
        m_form->resize(1300, 700);
        m_form->show();
        // editor() depends on QApplication::focusWidget, which needs an exposed, active window
        // before clicks and key presses land.
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_form->activateWindow();
        // Drops any messages posted while the form was being built, so each test compares only its
        // own messages.
        m_sink.clear();
        m_chooser.answers.clear();
    }
    void cleanup()
    {
        // The form holds a pointer to the report view, so the form is destroyed first.
        m_form.reset();
        m_report.reset();
    }

    // Index 0 is the default kind. Its 13 columns match the width list of the "0" row in
    // kindChange_data. It is a traverse kind, so import is disabled.
    void firstDisplay()
    {
        QCOMPARE(child<QComboBox>("kindCombo")->currentText(), QStringLiteral("闭合导线(含外支点)"));
        QCOMPARE(child<QLabel>("titleLabel")->text(), QStringLiteral("闭合导线(含外支点)---平差计算表"));
        const QFont f = child<QLabel>("titleLabel")->font();
        QCOMPARE(f.pixelSize(), 25);
        QCOMPARE(f.weight(), QFont::Bold);
        QCOMPARE(f.family(), QStringLiteral("Arial"));
        QCOMPARE(child<QLabel>("titleLabel")->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QVERIFY(!child<QComboBox>("importCombo")->isEnabled() && !button("importButton")->isEnabled());
        QVERIFY(!child<QLineEdit>("fhEdit")->isEnabled() && child<QLineEdit>("fbEdit")->isEnabled());
        QCOMPARE(m_form->gridView()->model()->columnCount(), 13);
        QCOMPARE(m_form->gridView()->columnWidth(1), 50);
        QCOMPARE(child<QComboBox>("angleModeCombo")->count(), 2);
        QCOMPARE(child<QComboBox>("distModeCombo")->itemText(1), QStringLiteral("测站数"));
    }

    // Each row gives, for one kind, the width of every grid column (the list length is the column
    // count), the names of the closure fields that stay enabled, and the first grade on offer.
    void kindChange_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<QString>("firstGrade");
        QTest::newRow("0") << 0 << QList<int>{50, 100, 70, 50, 70, 70, 80, 80, 80, 90, 90, 110, 110} << QStringList{"fEdit", "frEdit", "fxEdit", "fyEdit", "KEdit", "fbEdit"} << "三等";
        QTest::newRow("2") << 2 << QList<int>{50, 100, 80, 80, 100, 100, 100, 140, 140} << QStringList{} << "三等";
        QTest::newRow("4") << 4 << QList<int>{50, 100, 70, 70, 80, 80, 80, 90, 90, 110, 110} << QStringList{"fEdit", "fxEdit", "fyEdit", "KEdit"} << "三等";
        QTest::newRow("6") << 6 << QList<int>{50, 100, 100, 50, 100, 80, 100, 140} << QStringList{"frEdit", "fhEdit"} << "二等";
        QTest::newRow("7") << 7 << QList<int>{50, 100, 100, 50, 100, 140} << QStringList{} << "二等";
    }
    void kindChange()
    {
        QFETCH(int, kind);
        QFETCH(QList<int>, widths);
        QFETCH(QStringList, enabled);
        QFETCH(QString, firstGrade);
        // A row and an fb value are put in first, so the test can see that a kind change clears
        // both.
        button("appendButton")->click();
        child<QLineEdit>("fbEdit")->setText(QStringLiteral("5"));
        // For kind 0, the form already shows 0, so the test switches to 1 first and then back.
        // Otherwise the change handler would not run. For other kinds, the second call sets the
        // same index again and does nothing.
        setKind(kind == 0 ? 1 : kind);
        setKind(kind);
        QCOMPARE(m_form->grid().rowCount(), 0);
        QCOMPARE(field("fbEdit"), QString());
        QCOMPARE(child<QLabel>("titleLabel")->text(), adjustKindLabel(kind) + QStringLiteral("---平差计算表"));
        QList<int> actual;
        for (int c = 0; c < m_form->gridView()->model()->columnCount(); ++c)
            actual << m_form->gridView()->columnWidth(c);
        QCOMPARE(actual, widths);
        for (const char* f : {"fEdit", "frEdit", "fhEdit", "fxEdit", "fyEdit", "KEdit", "fbEdit"})
            QCOMPARE(child<QLineEdit>(f)->isEnabled(), enabled.contains(QString::fromLatin1(f)));
        QCOMPARE(child<QComboBox>("gradeCombo")->itemText(0), firstGrade);
        // Only kinds 5 and up are leveling kinds, so only they enable import. Their import list is
        // built from the data inserted in initTestCase.
        const bool level = kind >= 5;
        QCOMPARE(button("importButton")->isEnabled(), level);
        if (level) {
            QStringList items;
            for (int i = 0; i < child<QComboBox>("importCombo")->count(); ++i)
                items << child<QComboBox>("importCombo")->itemText(i);
            QCOMPARE(items, (QStringList{"Wren 线路:L1", "Quill"}));
        }
    }

    void typeCalculateAndReport()
    {
        // Grade index 2 is the grade that the report later shows as "四等".
        setKind(ADJ_LEVEL_CLOSED);
        child<QComboBox>("gradeCombo")->setCurrentIndex(2);
        for (int i = 0; i < 4; ++i)
            QTest::mouseClick(button("appendButton"), Qt::LeftButton);
        QCOMPARE(m_form->grid().text(3, 0), QStringLiteral("4"));
        // input cells are light green, the others white
        const QAbstractItemModel* model = m_form->gridView()->model();
        // The first row's known-height column is an input and is light green. The same column in a
        // middle row is white.
        QCOMPARE(model->index(0, 7).data(Qt::BackgroundRole).value<QColor>(), QColor(127, 255, 212));
        QCOMPARE(model->index(1, 7).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
        QCOMPARE(model->index(3, 2).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));

        // Columns 1 to 4 take point name, distance, station count and height difference. The last
        // row only repeats BM1 to close the loop.
        typeRow(0, 1, {"BM1", "100", "2", "1.234"});
        typeRow(1, 1, {"2", "200", "4", "-0.567"});
        typeRow(2, 1, {"3", "100", "2", "-0.657"});
        typeRow(3, 1, {"BM1"});
        // Enter moves down: the two known heights
        clickCell(0, 7);
        QVERIFY(editor());
        QTest::keyClicks(editor(), "50.000");
        QTest::keyClick(editor(), Qt::Key_Return);
        QTRY_COMPARE(m_form->gridView()->currentIndex().row(), 1);
        for (int r = 1; r < 3; ++r) {
            QTRY_VERIFY(editor());
            QTest::keyClick(editor(), Qt::Key_Return);
            QTRY_COMPARE(m_form->gridView()->currentIndex().row(), r + 1);
        }
        QTRY_VERIFY(editor());
        QTest::keyClicks(editor(), "50.000");
        // the edit still open is taken by "计算"
        QTest::mouseClick(button("calcButton"), Qt::LeftButton);
        // The value typed into row 3 is in the grid, so clicking calcButton commits the open edit
        // before calculating.
        QCOMPARE(m_form->grid().text(3, 7), QStringLiteral("50.000"));
        QCOMPARE(m_form->grid().text(0, 1), QStringLiteral("BM1"));
        QCOMPARE(m_form->grid().text(2, 4), QStringLiteral("-0.657"));
        QCOMPARE(m_sink.messages, QStringList{"平差计算完成!"});
        // fh = 1.234 - 0.567 - 0.657 = 0.010 m, and L = 100 + 200 + 100 = 400. The result
        // ±12.64911 equals 20·√0.4. Row 1 takes a -6 mm correction. Row 2's height of 50.659 = 50
        // + 1.234 - 0.002 - 0.567 - 0.006 shows that row 0 took -2 mm. The report figures 51.23200
        // and -0.57300 are these corrected values.
        QCOMPARE(field("fhEdit"), QStringLiteral("0.01000"));
        QCOMPARE(field("LEdit"), QStringLiteral("400.00000"));
        QCOMPARE(field("frEdit"), QStringLiteral("±12.64911"));
        QCOMPARE(model->index(1, 5).data().toString(), QStringLiteral("-6"));
        QCOMPARE(model->index(2, 7).data().toString(), QStringLiteral("50.65900"));

        child<QLineEdit>("projectEdit")->setText(QStringLiteral("测区A"));
        child<QLineEdit>("calcNameEdit")->setText(QStringLiteral("李四"));
        m_sink.clear();
        QTest::mouseClick(button("reportButton"), Qt::LeftButton);
        QCOMPARE(m_sink.messages, QStringList{"成功生成报表，请切换到平差报告标签！"});
        const QString text = m_report->reportText();
        for (const char* s : {"闭合水准", "测区A", "四等", "51.23200", "-0.57300", "0.01000", "±12.64911", "李四"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);
        // The report also stores the header fields in the database. sqliteShell returns the
        // columns separated by '|'.
        QCOMPARE(QString::fromUtf8(sqliteShell(m_db->path(), "select ProjectName, CalcName, Grade, fh from AdjustCommonFields")),
                 QStringLiteral("测区A|李四|四等|0.01000\n"));

        // PDF export from the report view
        const QString pdf = m_dir.filePath(QStringLiteral("view.pdf"));
        // This queued answer is the path the PDF export dialog receives.
        m_chooser.answers << pdf;
        m_sink.clear();
        QTest::mouseClick(m_report->findChild<QPushButton*>(QStringLiteral("pdfButton")), Qt::LeftButton);
        QCOMPARE(m_sink.messages, QStringList{"报表已导出为PDF！"});
        QVERIFY(readFile(pdf).startsWith("%PDF"));
    }

    // Loads the fixture straight into the grid at the default first grade. The messages show that
    // both warnings are posted and the calculation still completes.
    void overLimitShownInRed()
    {
        setKind(ADJ_CLOSED);
        RecordingSink ignored;
        QVERIFY(loadGridCsv(m_form->grid(), dataPath(QStringLiteral("adjust/kind1_closed_square.csv")), ignored));
        child<QLineEdit>("projectEdit")->setText(QStringLiteral("城北控制网"));
        button("calcButton")->click();
        // 三等: |fb| = 12" > 7.2", K = 13418 below 55000
        QCOMPARE(m_sink.messages, (QStringList{"角度闭合差超限!", "导线全长相对闭合差超限!", "平差计算完成!"}));
        auto textColour = [this](const char* name) { return child<QLineEdit>(name)->palette().color(QPalette::Text); };
        QCOMPARE(textColour("fbEdit"), QColor(Qt::red));
        QCOMPARE(textColour("KEdit"), QColor(Qt::red));
        QVERIFY(textColour("frEdit") != QColor(Qt::red) && textColour("fEdit") != QColor(Qt::red));
        // A screenshot of the form is saved only when KESTREL_SHOT names a file.
        const QByteArray shot = qgetenv("KESTREL_SHOT");
        if (!shot.isEmpty())
            QVERIFY(m_form->grab().save(QString::fromLocal8Bit(shot)));

        // 二级: 16 * sqrt(4) = 32" and 1/10000 hold; the red goes
        m_sink.clear();
        // Grade index 3 relaxes the limits. A new calculation without warnings also takes the red
        // off the fields.
        child<QComboBox>("gradeCombo")->setCurrentIndex(3);
        button("calcButton")->click();
        QCOMPARE(m_sink.messages, QStringList{"平差计算完成!"});
        QVERIFY(textColour("fbEdit") != QColor(Qt::red) && textColour("KEdit") != QColor(Qt::red));

        // leveling: fh over the 二等 limit 4 * sqrt(0.4) mm
        setKind(ADJ_LEVEL_CLOSED);
        // After the kind change, the leveling fixture is loaded into the grid. Only the height
        // closure warning is expected.
        QVERIFY(loadGridCsv(m_form->grid(), dataPath(QStringLiteral("adjust/kind5_closed_leveling.csv")), ignored));
        m_sink.clear();
        button("calcButton")->click();
        QCOMPARE(m_sink.messages, (QStringList{"高差闭合差超限!", "平差计算完成!"}));
        QCOMPARE(textColour("fhEdit"), QColor(Qt::red));
    }

    void cellThatIsNotANumberIsSelected()
    {
        setKind(ADJ_CLOSED);
        RecordingSink ignored;
        QVERIFY(loadGridCsv(m_form->grid(), dataPath(QStringLiteral("adjust/kind1_closed_square.csv")), ignored));
        qobject_cast<AdjustGridModel*>(m_form->gridView()->model())->reset();
        // Row 2, column 2 is the angle column, and it gets text that is not a number.
        typeRow(2, 2, {"110.4x27"});
        const QString before = m_form->grid().toCsv();
        child<QLineEdit>("fbEdit")->setText(QStringLiteral("7"));
        // The calculation stops at the bad cell. The message counts rows from 1, so it says row 3.
        // The grid and the fb field are left as they were, and the current cell moves to the
        // offending cell.
        button("calcButton")->click();
        QCOMPARE(m_sink.messages, QStringList{"第3行 观测角度 不是有效的数值"});
        QCOMPARE(m_form->grid().toCsv(), before);
        QCOMPARE(field("fbEdit"), QStringLiteral("7"));
        const QModelIndex cur = m_form->gridView()->currentIndex();
        QCOMPARE((QList<int>{cur.row(), cur.column()}), (QList<int>{2, 2}));
    }

    void printOpensAPreview()
    {
        m_report->setReport(QStringLiteral("<p>平差报告</p>"));
        m_report->show();
        QString title;
        // The print button opens the preview as a modal dialog, so the click does not return until
        // the dialog closes. The zero-delay timer runs inside that dialog's event loop, records
        // its title and rejects it, which lets the click return.
        QTimer::singleShot(0, [&title] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QPrintPreviewDialog*>(w); d && d->isVisible()) {
                    title = d->windowTitle();
                    d->reject();
                }
        });
        QTest::mouseClick(m_report->findChild<QPushButton*>(QStringLiteral("printButton")), Qt::LeftButton);
        QCOMPARE(title, QStringLiteral("打印预览"));
    }

    void deleteOnlyFromTheSequenceColumn()
    {
        setKind(ADJ_LEVEL_SPUR);
        for (int i = 0; i < 5; ++i) {
            button("appendButton")->click();
            m_form->grid().setText(i, 1, QStringLiteral("P%1").arg(i + 1));
        }
        // The click opens an editor in the name column. Escape closes it, but the current index
        // stays in column 1, so delete refuses.
        clickCell(2, 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        button("deleteButton")->click();
        QCOMPARE(m_sink.messages, QStringList{"若要删除行记录，请从序号列选择行"});
        QCOMPARE(m_form->grid().rowCount(), 5);
        // With row 2 selected in the sequence column, delete removes P3. The rows below move up
        // and are renumbered, so row 2 becomes "3" with P4.
        clickCell(2, 0);
        button("deleteButton")->click();
        QCOMPARE(m_form->grid().rowCount(), 4);
        QCOMPARE((QStringList{m_form->grid().text(2, 0), m_form->grid().text(2, 1), m_form->grid().text(3, 0)}),
                 (QStringList{"3", "P4", "4"}));
        child<QLineEdit>("LEdit")->setText(QStringLiteral("1"));
        // Clear empties both the grid and the result fields such as L.
        button("clearButton")->click();
        QCOMPARE(m_form->grid().rowCount(), 0);
        QCOMPARE(field("LEdit"), QString());
    }

    void saveAndOpenCsv()
    {
        // Kind 7 has 6 columns. The name "BM,1" contains a comma, so the saved file must quote it
        // for each line to still parse as 6 fields.
        setKind(ADJ_LEVEL_SPUR);
        for (int i = 0; i < 3; ++i) button("appendButton")->click();
        m_form->grid().setText(0, 1, QStringLiteral("BM,1"));
        m_form->grid().setText(0, 5, QStringLiteral("10"));
        const QString csv = m_dir.filePath(QStringLiteral("grid.csv"));
        m_chooser.answers << csv;
        button("saveButton")->click();
        QCOMPARE(m_sink.messages, QStringList{"列表导出完成！"});
        // The file is decoded and split on CRLF. A header line plus 3 rows gives 4 lines.
        const QStringList lines = decodeFileText(readFile(csv)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        for (const QString& l : lines)
            QCOMPARE(parseCsvLineCount(l), 6);
        // cancelled: nothing happens; unwritable: the failure message
        m_chooser.answers << QString() << QStringLiteral("/nonexistent/dir/x.csv");
        m_sink.clear();
        button("saveButton")->click();
        button("saveButton")->click();
        QCOMPARE(m_sink.messages, QStringList{"Open file failed!"});

        button("clearButton")->click();
        m_chooser.answers << csv;
        // Opening the saved file restores the rows, the quoted name, and the light green of the
        // known height in column 5.
        button("openButton")->click();
        QCOMPARE(m_form->grid().rowCount(), 3);
        QCOMPARE(m_form->grid().text(0, 1), QStringLiteral("BM,1"));
        QCOMPARE(m_form->gridView()->model()->index(0, 5).data(Qt::BackgroundRole).value<QColor>(), QColor(127, 255, 212));
    }

    void importQuill()
    {
        setKind(ADJ_LEVEL_ANNEXED);
        // Import entry 1 is "Quill". Its one record becomes one row with distance 40 and height
        // difference 0.5, without any message.
        child<QComboBox>("importCombo")->setCurrentIndex(1);
        button("importButton")->click();
        QCOMPARE(m_form->grid().rowCount(), 1);
        QCOMPARE(m_form->grid().text(0, 2), QStringLiteral("40.0000"));
        QCOMPARE(m_form->grid().text(0, 4), QStringLiteral("0.5000"));
        QVERIFY(m_sink.messages.isEmpty());
    }

    void tabsOfTheMainWindow()
    {
        // Stored settings are cleared, so the main window starts from its default layout.
        QSettings().clear();
        CKestrelApp app(m_dir.filePath(QStringLiteral("frame.db")));
        setTheApp(&app);
        app.setSink(&m_sink);
        {
            CMainFrame frame(app);
            QTabWidget* tabs = frame.clientTabs();
            QStringList titles;
            for (int i = 0; i < tabs->count(); ++i) titles << tabs->tabText(i);
            QVERIFY(titles.contains(QStringLiteral("平差计算")) && titles.contains(QStringLiteral("平差报告")));
            auto* form = qobject_cast<CKestrelHDFormView*>(frame.clientWidget(CMainFrame::AdjustFormTab));
            auto* report = qobject_cast<CKestrelReportView*>(frame.clientWidget(CMainFrame::AdjustReportTab));
            QVERIFY(form && report);
            // Each command switches the client tabs to its own view.
            QVERIFY(frame.commands().trigger(cmd::AdjustReport));
            QCOMPARE(tabs->currentWidget(), report);
            QVERIFY(frame.commands().trigger(cmd::AdjustForm));
            QCOMPARE(tabs->currentWidget(), form);

            // a report made in the form shows up in the report tab
            form->findChild<QComboBox*>(QStringLiteral("kindCombo"))->setCurrentIndex(ADJ_LEVEL_SPUR);
            RecordingSink ignored;
            QVERIFY(loadGridCsv(form->grid(), dataPath(QStringLiteral("adjust/kind7_spur_leveling.csv")), ignored));
            form->findChild<QPushButton*>(QStringLiteral("calcButton"))->click();
            form->findChild<QPushButton*>(QStringLiteral("reportButton"))->click();
            QVERIFY(m_sink.messages.contains(QStringLiteral("成功生成报表，请切换到平差报告标签！")));
            // Making a report switches to the report tab. 11.25000 is the last height of the kind
            // 7 fixture.
            QCOMPARE(tabs->currentWidget(), report); // the report is shown at once
            QVERIFY(report->reportText().contains(QStringLiteral("11.25000")));
        }
        setTheApp(nullptr);
    }

private:
    // Returns the number of fields in the first record parsed from one CSV line, or 0 when the
    // line holds none.
    static int parseCsvLineCount(const QString& line);
};

#include "base/Csv.h"
int TestAdjustForm::parseCsvLineCount(const QString& line)
{
    const QList<QStringList> rows = parseCsv(line);
    return rows.isEmpty() ? 0 : int(rows.first().size());
}

// QTEST_MAIN provides the QApplication that these widget tests need.
QTEST_MAIN(TestAdjustForm)
#include "test_adjust_form.moc"

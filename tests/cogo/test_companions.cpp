// The companions offscreen: the 工具 buttons and menu entries of the main window start
// the programs beside it, and the two windows of this area open with their texts and
// compute a case each.
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>
#include <csignal>

#include "companions/calcpad/CalcpadWindow.h"
#include "companions/postproc/PostprocWindow.h"
#include "support/FrameFixture.h"
#include "support/TestSupport.h"
#include "views/KestrelView.h"

using namespace kestrel;
using namespace testsupport;

namespace {

/// Processes running the program file `path` (Linux /proc), with their arguments.
QMap<qint64, QStringList> processesOf(const QString& path)
{
    QMap<qint64, QStringList> out;
    // Canonicalizing resolves symlinks, so the path can be compared with the target of each
    // process's /proc/<pid>/exe link, which points at the real program file.
    const QString target = QFileInfo(path).canonicalFilePath();
    // Each numeric directory under /proc belongs to one process; the dot entries are excluded by
    // the filter.
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        // Entries such as "self" are not numbers, so toLongLong fails and they are skipped.
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        // Only processes whose executable link points at this same file are kept.
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() != target)
            continue;
        // cmdline holds the arguments separated by NUL bytes and ends with one, so the split also
        // yields a trailing empty string. Element 0 is the program name, which is why callers look
        // at mid(1, ...).
        QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
        QStringList args;
        if (cmd.open(QIODevice::ReadOnly))
            for (const QByteArray& a : cmd.readAll().split('\0'))
                args << QString::fromLocal8Bit(a);
        // A process whose cmdline could not be opened is still recorded, with an empty argument
        // list.
        out.insert(pid, args);
    }
    return out;
}

} // namespace

// Tests the 工具 entries that start the companion programs, and the calcpad and postproc windows.
// Each test gets a fresh main frame through FrameFixture, whose m_frame, m_app, m_sink and
// dbPath() are used below.
class TestCompanions : public QObject, protected FrameFixture {
    Q_OBJECT

    QToolButton* navButton(int id)
    {
        // Finds the navigation button whose "commandId" property equals id. It returns nullptr
        // when none matches, and callers check that with QVERIFY.
        for (QToolButton* b : m_frame->navigation()->findChildren<QToolButton*>())
            if (b->property("commandId").toInt() == id)
                return b;
        return nullptr;
    }

private slots:
    // Runs before every test function, so each case starts from a newly opened frame.
    void init() { QVERIFY(openFrame()); }
    // The names are the two tables the postproc case inserts rows into.
    void cleanup() { closeFrame({"CoorEdit", "DogwoodMeas"}); }

    // Each row gives a command id, the program file it must start, and whether the command is
    // reached through the 工具 menu instead of the navigation button. The same id on the button and
    // on the menu must start the same program.
    void toolButtonsStartTheirPrograms_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("viaMenu");
        QTest::newRow("坐标计算 button") << 61446 << "kestrel-calcpad" << false;
        QTest::newRow("坐标批量正算 button") << 61449 << "kestrel-postproc" << false;
        QTest::newRow("坐标转换 button") << 57671 << "kestrel-transit" << false;
        QTest::newRow("坐标计算 menu entry") << 61446 << "kestrel-calcpad" << true;
        QTest::newRow("坐标批量正算 menu entry") << 61449 << "kestrel-postproc" << true;
    }
    void toolButtonsStartTheirPrograms()
    {
        QFETCH(int, id);
        QFETCH(QString, program);
        QFETCH(bool, viaMenu);
        // The programs lie beside the test program, as beside kestrel.
        const QString path = QCoreApplication::applicationDirPath() + QLatin1Char('/') + program;
        // Decides the branch taken below. A file that is absent or not executable counts as not
        // built.
        const bool built = QFileInfo(path).isExecutable();
        // The snapshot taken before the click lets the loop below tell new processes apart from
        // ones that were already running.
        const auto before = processesOf(path);
        const int windows = QApplication::topLevelWidgets().size();
        if (viaMenu) {
            QAction* entry = nullptr;
            // The menu is matched by its exact text, mnemonic included. Inside it, the entry is
            // matched by its action data, and the last match wins.
            for (QAction* top : m_frame->menuBar()->actions())
                if (top->text() == QStringLiteral("工具(&T)"))
                    for (QAction* a : top->menu()->actions())
                        if (a->data().toInt() == id) entry = a;
            QVERIFY(entry);
            entry->trigger();
        } else {
            QToolButton* b = navButton(id);
            QVERIFY(b);
            b->click();
        }
        // With no program file present, nothing should happen. After 300 ms the test checks that
        // there is no message, no new top-level window and no new process, then QSKIP marks the
        // case as skipped rather than failed.
        if (!built) {
            // Not in this tree (another part of the work builds it): nothing is shown.
            QTest::qWait(300);
            QVERIFY(m_sink.messages.isEmpty());
            QCOMPARE(QApplication::topLevelWidgets().size(), windows);
            QCOMPARE(processesOf(path).size(), before.size());
            QSKIP(qPrintable(program + " is not built here; the missing program showed nothing"));
        }
        QMap<qint64, QStringList> started;
        // The comma expression rereads /proc on each retry for up to 10 s. When the check passes,
        // started holds the last snapshot.
        QTRY_VERIFY_WITH_TIMEOUT((started = processesOf(path), started.size() > before.size()), 10000);
        for (auto it = started.cbegin(); it != started.cend(); ++it) {
            // Processes that existed before the click are left alone.
            if (before.contains(it.key()))
                continue;
            if (program == QLatin1String("kestrel-postproc")) // it opens the database this window shows
                QCOMPARE(it.value().mid(1, 2), QStringList({"--db", dbPath()}));
            ::kill(pid_t(it.key()), SIGTERM);
        }
    }

    void calcpadOpensAndComputes()
    {
        // The window is built on its own, without the main frame.
        CCalcpadWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("坐标计算小工具"));
        QStringList pages;
        for (int i = 0; i < w.pages()->count(); ++i)
            pages << w.pages()->tabText(i);
        QCOMPARE(pages, QStringList({"坐标反算", "坐标正算", "角度换算", "前方交会", "后方交会", "面积周长"}));
        // The values fit fields 0 to 3 as N and E of the first point, then N and E of the second.
        // ΔN = -345.678 and ΔE = 454.322 give a distance of √(119493.3 + 206408.5) ≈ 570.8781.
        // Because ΔN < 0 and ΔE > 0, the azimuth is 180° − atan(454.322/345.678) ≈ 127°15′58.5″.
        const QStringList in{"3512345.678", "512345.678", "3512000.000", "512800.000"};
        for (int i = 0; i < in.size(); ++i)
            w.findChild<QLineEdit*>(QStringLiteral("inverse.%1").arg(i))->setText(in.at(i));
        w.findChild<QPushButton*>("inverse.calc")->click();
        const QString text = w.findChild<QPlainTextEdit*>("inverse.result")->toPlainText();
        // startsWith is used because further lines follow these two.
        QVERIFY2(text.startsWith(QStringLiteral("平距：570.8781\n方位角：127°15′58.5″\n")), qPrintable(text));
        w.findChild<QPushButton*>("inverse.copy")->click();
        // The copy button must place the whole result text on the clipboard.
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        // Angles follow the unit chosen above the pages; a bad field names itself.
        w.findChild<QComboBox*>("unit")->setCurrentIndex(2);
        w.findChild<QLineEdit*>("angle.0")->setText("100");
        w.findChild<QPushButton*>("angle.calc")->click();
        QVERIFY(w.findChild<QPlainTextEdit*>("angle.result")->toPlainText().startsWith(QStringLiteral("D.MMSS：90.0000\n")));
        w.findChild<QLineEdit*>("forward.2")->setText("x");
        w.findChild<QPushButton*>("forward.calc")->click();
        // Field forward.2 is the one the message calls N.
        QVERIFY(w.findChild<QPlainTextEdit*>("forward.result")->toPlainText().contains(QStringLiteral("N 不是有效数字")));
        // One "x,y" pair per line, describing a 50 by 100 rectangle, so the area is 5000.
        w.findChild<QPlainTextEdit*>("area.points")->setPlainText("0,0\n0,100\n50,100\n50,0\n");
        w.findChild<QPushButton*>("area.calc")->click();
        QVERIFY(w.findChild<QPlainTextEdit*>("area.result")->toPlainText().contains(QStringLiteral("面积(平方米)：5000.0000")));
    }

    void postprocComputesAndWritesTheCoordinateTable()
    {
        ProjectDatabase& db = m_app->db();
        // B1 is the known point used as the backsight. From S1 (1000, 2000) the offsets are ΔN =
        // 100 and ΔE = 173.205, so its azimuth is 60°.
        QVERIFY(db.InsertRow("CoorEdit", {"ID", "ATTR", "SN", "NCOOR", "ECOOR", "ZCOOR", "CODE"},
                             {1, "Import_Data", "B1", "1100.000", "2173.205", "0.000", ""}));
        QVERIFY(db.InsertRow("DogwoodMeas", {"ID", "ATTR", "SN", "AU", "NCOOR", "ECOOR", "ZCOOR", "IH"},
                             {1, "Vega_SSS_Meas_测站", "S1", "d", "1000.000", "2000.000", "50.000", "1.500"}));
        // The backsight's horizontal angle of 30° against the 60° azimuth gives an orientation
        // correction of +30°.
        QVERIFY(db.InsertRow("DogwoodMeas", {"ID", "ATTR", "SN", "AU", "HA", "VA", "PH"},
                             {2, "Vega_SSS_Meas_后视角度", "B1", "d", "30°00′00″", "90°00′00″", "1.600"}));
        // Traced: the azimuth is 75°30′15″ + 30° = 105°30′15″. The horizontal distance is
        // 123.456·sin 87°30′15″ ≈ 123.339. N = 1000 + 123.339·cos(105.504°) ≈ 967.0305 and E =
        // 2000 + 123.339·sin(105.504°) ≈ 2118.8507. Z = 50 + 1.5 + 123.456·cos 87°30′15″ − 1.7 ≈
        // 55.1761.
        QVERIFY(db.InsertRow("DogwoodMeas", {"ID", "ATTR", "SN", "AU", "HA", "VA", "SD", "PH", "CODE"},
                             {3, "Vega_SSS_Meas_前视/侧视斜距", "P1", "d", "75°30′15″", "87°30′15″", "123.456", "1.700", "TREE"}));
        // S2 gets no backsight row, so its shots have no orientation.
        QVERIFY(db.InsertRow("DogwoodMeas", {"ID", "ATTR", "SN", "AU", "NCOOR", "ECOOR", "ZCOOR", "IH"},
                             {4, "Vega_SSS_Meas_测站", "S2", "d", "1100.000", "2100.000", "51.000", "1.400"}));
        QVERIFY(db.InsertRow("DogwoodMeas", {"ID", "ATTR", "SN", "AU", "HA", "VA", "SD", "PH"},
                             {5, "Vega_SSS_Meas_前视/侧视斜距", "P3", "d", "10°00′00″", "90°00′00″", "50.000", "1.500"}));

        // The window is given the path of the frame's database, and it reads the rows inserted
        // above from that file.
        CPostprocWindow w(dbPath());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("坐标批量正算"));
        QCOMPARE(comboItems(w.findChild<QComboBox*>("source")),
                 QStringList({"GTS/SSS格式测量数据", "Birch/Cedar测量数据", "Alder测量数据"}));
        auto* store = w.findChild<QPushButton*>("store");
        // Store stays disabled until a calculation has produced rows.
        QVERIFY(!store->isEnabled());
        w.findChild<QPushButton*>("calc")->click();
        // Only P1 is computed, because S2's shot is dropped for lack of a backsight.
        QCOMPARE(w.table()->rowCount(), 1);
        QCOMPARE(w.table()->item(0, 0)->text(), QStringLiteral("P1"));
        QCOMPARE(w.table()->item(0, 1)->text(), QStringLiteral("967.0305"));
        QCOMPARE(w.table()->item(0, 2)->text(), QStringLiteral("2118.8507"));
        QCOMPARE(w.table()->item(0, 3)->text(), QStringLiteral("55.1761"));
        QVERIFY(w.messages()->toPlainText().contains(QStringLiteral("测站 S2 缺少定向（无后视），其碎部点未计算")));
        store->click();
        QVERIFY(w.messages()->toPlainText().contains(QStringLiteral("已写入坐标库 1 个点")));
        // The main window's list shows the point from the table.
        m_frame->listView()->FillFromTable(KIND_COORD);
        bool found = false;
        for (const QStringList& row : m_frame->listView()->listData().rows.toList())
            found = found || (row.contains(QStringLiteral("P1")) && row.contains(QStringLiteral("967.030")));
        QVERIFY(found);
        // Circle taken as oriented: S2's shot too.
        w.findChild<QCheckBox*>("oriented")->setChecked(true);
        w.findChild<QPushButton*>("calc")->click();
        QCOMPARE(w.table()->rowCount(), 2);
        QCOMPARE(w.table()->item(1, 1)->text(), QStringLiteral("1149.2404"));
    }
};

QTEST_MAIN(TestCompanions)
#include "test_companions.moc"

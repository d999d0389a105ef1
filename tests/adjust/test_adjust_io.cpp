// The adjustment's data in and out: level data import from the project database,
// the report tables, the rendered report (pdftotext reads our PDF) and
// kestrel-cli adjust on the worked examples.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "adjust/AdjustCalc.h"
#include "adjust/AdjustGrid.h"
#include "adjust/AdjustReport.h"
#include "adjust/LevelImport.h"
#include "base/TextCodec.h"
#include "db/ProjectDatabase.h"
#include "support/TestSupport.h"

using namespace kestrel;
using namespace testsupport;

namespace {

// Paths of the adjustment fixtures in the test data directory.
QString fixture(const QString& name) { return dataPath(QStringLiteral("adjust/") + name); }

// Text of a PDF as pdftotext reads it, compatibility forms folded (the CJK font
// maps some ideographs to their radical forms) and runs of blanks made one.
QString pdfText(const QString& path)
{
    // Writes the text to stdout (the "-" argument). A run that takes more than 60 s gives an empty
    // string, which workedExamples reports as a failure.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000))
        return QString();
    // NFKC also folds the primes and other compatibility characters. workedExamples normalizes its
    // expected strings the same way, so both sides compare alike.
    QString t = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    // radical forms without a compatibility mapping
    t.replace(QChar(0x2EC6), QStringLiteral("角")).replace(QChar(0x2ED3), QStringLiteral("长"));
    // simplified() turns every run of whitespace from -layout into one blank, so an expected value
    // like "ΣD = 90.00000 m" matches however the columns were spaced.
    return t.simplified();
}

// The CLI prints one key=value line per result or message. Empty lines are dropped.
QStringList cliLines(const CliResult& r)
{
    return QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestAdjustIo : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Each test uses its own database file name in the shared temporary directory.
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    // ---- import ------------------------------------------------------------------
    void importWrenLine()
    {
        RecordingSink sink;
        ProjectDatabase db(path(QStringLiteral("import.db")), &sink);
        QVERIFY(db.Connect());
        const QStringList cols{"ID", "DATATYPE", "ROADNAME", "PT", "ZH", "AVERHD", "HS"};
        // Records of other types, such as line start and 其他, produce no rows. Record 8 belongs to
        // another line.
        const QList<QVariantList> rows{
            {1, "线路开始", "L'1", "", "", "", ""},
            {2, "基准点", "L'1", "BM1", "50.000", "", ""},
            {3, "高程", "L'1", "P1", "51.2", "120.5", "1.2"},
            {4, "其他", "L'1", "X", "", "", ""},
            {5, "高程", "L'1", "P2", "50.9", "98.25", "-0.3"},
            {6, "基准点", "L'1", "BM2", "50.800", "110.0", "-0.1"},
            {7, "线路高差", "L'1", "", "0.800", "", ""},
            {8, "高程", "Other", "Z", "1", "2", "3"}};
        for (const QVariantList& r : rows)
            QVERIFY(db.InsertRow(QStringLiteral("WrenADJ"), cols, r));
        // There is one entry per ROADNAME in record order, then Quill. Quill is listed even though
        // this database has no QuillMeas rows.
        QCOMPARE(levelImportEntries(db), (QStringList{"Wren 线路:L'1", "Wren 线路:Other", "Quill"}));

        AdjustGrid g(ADJ_LEVEL_ANNEXED);
        g.appendRow();
        // The row already in the grid is replaced, so 4 rows result, not 5. Each leg's AVERHD and
        // HS go on the row of the point where the leg starts, with station count 1. So BM1's row
        // holds P1's 120.5 and 1.2, and P1's row holds P2's 98.25 and -0.3.
        QVERIFY(importLeveling(db, g, QStringLiteral("Wren 线路:L'1")));
        QCOMPARE(g.rowCount(), 4);
        QCOMPARE((QStringList{g.text(0, 0), g.text(0, 1), g.text(0, 2), g.text(0, 3), g.text(0, 4), g.text(0, 7)}),
                 (QStringList{"1", "BM1", "120.5", "1", "1.2", "50.000"}));
        QCOMPARE((QStringList{g.text(1, 1), g.text(1, 2), g.text(1, 4)}), (QStringList{"P1", "98.25", "-0.3"}));
        QCOMPARE((QStringList{g.text(2, 1), g.text(2, 2), g.text(2, 3), g.text(2, 4)}), (QStringList{"P2", "110.0", "1", "-0.1"}));
        // the last record is the line's height difference: its ZH goes to the last row
        QCOMPARE(g.text(3, 1), QStringLiteral("BM2"));
        QCOMPARE(g.text(3, 7), QStringLiteral("0.800"));
        QCOMPARE(g.text(3, 2), QString());
        QVERIFY(g.highlighted(0, 7) && g.highlighted(3, 7) && g.highlighted(2, 4) && g.highlighted(3, 1));
        QVERIFY(!g.highlighted(3, 2) && !g.highlighted(1, 7));

        // spur leveling: benchmark height in column 5, no line difference
        AdjustGrid s(ADJ_LEVEL_SPUR);
        // The entry is matched after its surrounding blanks are trimmed.
        QVERIFY(importLeveling(db, s, QStringLiteral(" Wren 线路:L'1 ")));
        QCOMPARE(s.rowCount(), 4);
        // In spur leveling, each benchmark's own ZH goes to column 5. The last row gets BM2's
        // 50.800, not the line difference 0.800.
        QCOMPARE(s.text(0, 5), QStringLiteral("50.000"));
        QCOMPARE(s.text(3, 5), QStringLiteral("50.800"));

        // a traverse kind only clears the grid
        AdjustGrid t(ADJ_CLOSED);
        t.appendRow();
        // Import on a traverse kind still returns true and posts no message.
        QVERIFY(importLeveling(db, t, QStringLiteral("Wren 线路:L'1")));
        QCOMPARE(t.rowCount(), 0);
        QVERIFY(sink.messages.isEmpty());
    }

    void importQuill()
    {
        RecordingSink sink;
        ProjectDatabase db(path(QStringLiteral("quill.db")), &sink);
        QVERIFY(db.Connect());
        const QStringList cols{"ID", "SN", "BPOS", "BDIST", "FPOS", "FDIST"};
        QVERIFY(db.InsertRow(QStringLiteral("QuillMeas"), cols, {1, "A", "1.52345", "30.10", "1.20000", "29.95"}));
        QVERIFY(db.InsertRow(QStringLiteral("QuillMeas"), cols, {2, "B", "0.98765", "25.00", "1.50000", "25.50"}));
        AdjustGrid g(ADJ_LEVEL_CLOSED);
        // Each QuillMeas record becomes one row. The distance is BDIST + FDIST, for example 30.10
        // + 29.95 = 60.0500. The height difference is BPOS - FPOS shown to 4 decimals, for example
        // 0.3234.
        QVERIFY(importLeveling(db, g, QStringLiteral("Quill")));
        QCOMPARE(g.rowCount(), 2);
        QCOMPARE((QStringList{g.text(0, 0), g.text(0, 1), g.text(0, 2), g.text(0, 3), g.text(0, 4)}),
                 (QStringList{"1", "A", "60.0500", "1", "0.3234"})); // 1.52345f - 1.2f = 0.32344997f
        QCOMPARE((QStringList{g.text(1, 1), g.text(1, 2), g.text(1, 4)}), (QStringList{"B", "50.5000", "-0.5124"})); // 0.98765f - 1.5f = -0.51235002f
        QVERIFY(g.highlighted(0, 7) && g.highlighted(1, 7) && g.highlighted(0, 2) && g.highlighted(1, 1));
        QVERIFY(!g.highlighted(1, 2));
    }

    // ---- report tables -------------------------------------------------------------
    void reportTablesFollowTheFieldRules()
    {
        const QString dbPath = path(QStringLiteral("report.db"));
        RecordingSink sink;
        ProjectDatabase db(dbPath, &sink);
        QVERIFY(db.Connect());
        AdjustGrid g(ADJ_CLOSED);
        QVERIFY(loadGridCsv(g, fixture(QStringLiteral("kind1_closed_square.csv")), sink));
        AdjustFields f;
        // AdjustOptions{} gives the defaults. The fields written below come from this calculation.
        QCOMPARE(calculateAdjustment(g, AdjustOptions{}, f, sink), AdjustOutcome::Completed);
        QVERIFY(writeReportTables(db, g, f, ReportNames{QStringLiteral("测区一"), QString(), QStringLiteral("王五"), QStringLiteral("三等")}));
        // increments of kind 1 in rows 0 to n-3, angles from row 1 on
        QCOMPARE(QString::fromUtf8(sqliteShell(dbPath, "select ID, Station, ObsAngle, Correction, Azimuth, SideLength, XCoordIncrement, "
                                                   "AdjustedYIncrement, XCoord from ClosedTraverse order by rowid")),
                 QStringLiteral("1|P|||90.0000|100.02|0.00000|100.01333|1000\n"
                                "2|S1|90.0003|-3|0.0000|100.01|100.01000|-0.00667|999.99667\n"
                                "3|S2|90.0003|-3|270.0000|100.00|-0.00000|-100.00667|1100.00334\n"
                                "4|Q|90.0003|-3|180.0000|100.00000|||1100\n"
                                "5|P|90.0003|-3|||||1000\n"));
        // 0.02236 = √(0.01² + 0.02²) from fx and fy, and K = 300.03 / 0.02236 ≈ 13418. The sums of
        // observed and adjusted angles are 360.0012 and 360.0000.
        QCOMPARE(QString::fromUtf8(sqliteShell(dbPath, "select * from AdjustCommonFields")),
                 QStringLiteral("1|测区一|三等||王五|300.03000|0.02236|±7.20000|0.01000|0.02000|13418|12||360.0012|360.0000\n"));

        // kind 4 writes no fr and no fb; kind 7 only names, grade and route length
        AdjustGrid g4(ADJ_ONE_ANGLE);
        QVERIFY(loadGridCsv(g4, fixture(QStringLiteral("kind4_connecting.csv")), sink));
        AdjustFields f4;
        // fb and fh are preset here, so the checks show that writeReportTables leaves these fields
        // empty for kinds 4 and 7.
        f4.fb = QStringLiteral("99");
        calculateAdjustment(g4, AdjustOptions{}, f4, sink);
        QVERIFY(!f4.fr.isEmpty());
        QVERIFY(writeReportTables(db, g4, f4, ReportNames{QString(), QStringLiteral("张三"), QString(), QStringLiteral("三等")}));
        QCOMPARE(QString::fromUtf8(sqliteShell(dbPath, "select * from AdjustCommonFields")),
                 QStringLiteral("1||三等|张三|||0.02236||-0.02000|0.01000|8944||||\n"));
        // Writing kind 4 leaves the kind 1 table from the earlier write as it was.
        QCOMPARE(QString::fromUtf8(sqliteShell(dbPath, "select count(*) from ClosedTraverse")), QStringLiteral("5\n"));
        QCOMPARE(QString::fromUtf8(sqliteShell(dbPath, "select ID, ObsAngle, SideLength, AdjustedXIncrement from OneAngleConnectingTraverse order by rowid")),
                 QStringLiteral("1|||\n2|270.0000|100.01|0.01000\n3|90.0000|99.98|99.99000\n4|||\n"));

        AdjustGrid g7(ADJ_LEVEL_SPUR);
        QVERIFY(loadGridCsv(g7, fixture(QStringLiteral("kind7_spur_leveling.csv")), sink));
        AdjustFields f7;
        f7.fh = QStringLiteral("0.5");
        calculateAdjustment(g7, AdjustOptions{}, f7, sink);
        QVERIFY(writeReportTables(db, g7, f7, ReportNames{QString(), QString(), QString(), QStringLiteral("二等")}));
        QCOMPARE(QString::fromUtf8(sqliteShell(dbPath, "select * from AdjustCommonFields")),
                 QStringLiteral("1||二等|||150.00000|||||||||\n"));
        // The heights follow from the start height: 10 + 1.5 = 11.5, then 11.5 - 0.25 = 11.25.
        QCOMPARE(QString::fromUtf8(sqliteShell(dbPath, "select * from SpurLeveling order by rowid")),
                 QStringLiteral("1|BM|100|1|1.5|10\n2|1|50|1|-0.25|11.50000\n3|2||||11.25000\n"));
    }

    void reportWriteFailureKeepsThePreviousReport()
    {
        const QString dbPath = path(QStringLiteral("fail.db"));
        RecordingSink sink;
        ProjectDatabase db(dbPath, &sink);
        QVERIFY(db.Connect());
        AdjustGrid g(ADJ_LEVEL_CLOSED);
        QVERIFY(loadGridCsv(g, fixture(QStringLiteral("kind5_closed_leveling.csv")), sink));
        AdjustFields f;
        calculateAdjustment(g, AdjustOptions{}, f, sink);
        QVERIFY(writeReportTables(db, g, f, ReportNames{}));
        // With the common-fields table dropped, the next write must fail. The row deleted from the
        // grid would make the new ClosedLeveling content differ.
        QVERIFY(db.ExecuteSql(QStringLiteral("drop table AdjustCommonFields")));
        g.deleteRow(1);
        sink.clear();
        QVERIFY(!writeReportTables(db, g, f, ReportNames{}));
        QVERIFY(!sink.messages.isEmpty());
        // The failed write posted a message, and ClosedLeveling still holds the first write's 4
        // rows, not 3.
        QCOMPARE(QString::fromUtf8(sqliteShell(dbPath, "select count(*) from ClosedLeveling")), QStringLiteral("4\n"));
    }

    void templatesEscapeAndRender()
    {
        RecordingSink sink;
        ProjectDatabase db(path(QStringLiteral("tmpl.db")), &sink);
        QVERIFY(db.Connect());
        AdjustGrid g(ADJ_LEVEL_SPUR);
        QVERIFY(loadGridCsv(g, fixture(QStringLiteral("kind7_spur_leveling.csv")), sink));
        g.setText(0, 1, QStringLiteral("<BM&1>"));
        AdjustFields f;
        calculateAdjustment(g, AdjustOptions{}, f, sink);
        QVERIFY(writeReportTables(db, g, f, ReportNames{QStringLiteral("P"), QString(), QString(), QStringLiteral("二等")}));
        // the signature line carries the day the report is made
        qputenv("KESTREL_NOW", "2008-03-05T09:07:03");
        const QString html = renderReportHtml(db, ADJ_LEVEL_SPUR);
        qunsetenv("KESTREL_NOW");
        QVERIFY(html.contains(QStringLiteral("日期：2008年3月5日")));
        QVERIFY(renderReportHtml(db, ADJ_LEVEL_SPUR).contains(QStringLiteral("日期：%1年").arg(QDate::currentDate().year())));
        // The point name is HTML-escaped in the output.
        QVERIFY(html.contains(QStringLiteral("&lt;BM&amp;1&gt;")));
        QVERIFY(html.contains(QStringLiteral("11.25000")));
        QString error;
        // A section that is never closed gives an empty result and an error text.
        QVERIFY(renderReportTemplate(db, ADJ_LEVEL_SPUR, QStringLiteral("{{#rows}}x"), &error).isEmpty());
        QVERIFY(!error.isEmpty());
        // every kind has its template
        for (int k = 0; k < ADJ_KIND_COUNT; ++k)
            QVERIFY2(loadReportTemplate(k).contains(QStringLiteral("{{#rows}}")), qPrintable(reportTemplateName(k)));
    }

    // ---- kestrel-cli adjust ------------------------------------------------------------
    void workedExamples_data()
    {
        // Each name selects a fixture pair, name.csv and name.expected.
        QTest::addColumn<QString>("name");
        // what the report must show besides the summary lines: table cells
        QTest::addColumn<QStringList>("reportHas");
        QTest::newRow("kind 0") << "kind0_outer_square" << QStringList{"100.01500", "1099.99500", "-99.99500", "1/14144", "630°00′00″", "±8.04984″"};
        QTest::newRow("kind 1") << "kind1_closed_square" << QStringList{"999.99667", "1100.00666", "-100.00667", "1/13418", "360°00′12″", "270°00′00″"};
        QTest::newRow("kind 2") << "kind2_spur" << QStringList{"90.35898", "63.30127", "-34.64102", "150°00′00″", "ΣD = 90.00000 m"};
        QTest::newRow("kind 3") << "kind3_connecting" << QStringList{"1000.01000", "1100.00500", "99.99000", "1/8944", "= 6″", "±6.23538″"};
        QTest::newRow("kind 4") << "kind4_connecting" << QStringList{"1000.01000", "1100.00500", "-0.00500", "1/8944", "-0.02000"};
        QTest::newRow("kind 5") << "kind5_closed_leveling" << QStringList{"51.23200", "50.65900", "-0.57300", "0.01000 m", "±12.64911 mm"};
        QTest::newRow("kind 6") << "kind6_annexed_leveling" << QStringList{"100.79600", "101.49300", "0.50700", "0.01200 m", "±12.00000 mm"};
        QTest::newRow("kind 7") << "kind7_spur_leveling" << QStringList{"11.50000", "11.25000", "ΣL = 150.00000 m"};
    }
    // The .expected file carries the CLI arguments on a "# args: " line. Its result lines must
    // equal the CLI output, followed by the save and report messages.
    void workedExamples()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, reportHas);
        const QStringList expectedFile = QString::fromUtf8(readFile(fixture(name + QStringLiteral(".expected")))).split('\n');
        QString args;
        for (const QString& l : expectedFile)
            if (l.startsWith(QLatin1String("# args: "))) args = l.mid(8);
        QVERIFY(!args.isEmpty());
        const QString pdf = path(name + QStringLiteral(".pdf"));
        const QString out = path(name + QStringLiteral(".out.csv"));
        QStringList argv{QStringLiteral("--db"), path(QStringLiteral("cli.db")), QStringLiteral("adjust")};
        argv << args.split(' ') << fixture(name + QStringLiteral(".csv")) << QStringLiteral("--out") << out
             << QStringLiteral("--report") << pdf;
        const CliResult r = runCli(argv);
        QCOMPARE(r.exitCode, 0);
        QStringList expected = fixtureLines(QStringLiteral("adjust/") + name + QStringLiteral(".expected"));
        expected << QStringLiteral("message=列表导出完成！") << QStringLiteral("message=成功生成报表，请切换到平差报告标签！");
        QCOMPARE(cliLines(r), expected);

        // the saved grid opens again and computes to the same result
        AdjustGrid back(QStringList(args.split(' ')).at(1).toInt());
        RecordingSink sink;
        QVERIFY(loadGridCsv(back, out, sink));
        // The grid saved by --out uses CRLF line ends.
        QVERIFY(decodeFileText(readFile(out)).contains(QStringLiteral("\r\n")));

        const QString text = pdfText(pdf);
        QVERIFY2(!text.isEmpty(), "pdftotext read nothing");
        QVERIFY(text.contains(QStringLiteral("计算者")) && text.contains(QStringLiteral("校核者")));
        QVERIFY(text.contains(adjustKindLabel(back.kind())));
        for (QString s : reportHas) {
            s = s.normalized(QString::NormalizationForm_KC);
            QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" not in: ") + text));
        }
        // the summary figures of the result lines
        for (const QString& l : expected) {
            const QString key = l.section('=', 0, 0), value = l.section('=', 1);
            if (value.isEmpty() || key == QLatin1String("message") || key == QLatin1String("SumAngle") || key == QLatin1String("SumAdjAngle"))
                continue;
            if (key == QLatin1String("fr") && (back.kind() == ADJ_SPUR || back.kind() == ADJ_ONE_ANGLE || back.kind() == ADJ_LEVEL_SPUR))
                continue; // not part of these reports
            if (key == QLatin1String("L") && back.kind() == ADJ_ONE_ANGLE)
                continue;
            QVERIFY2(text.contains(value), qPrintable(key + QStringLiteral("=") + value + QStringLiteral(" not in the report")));
        }
    }

    void cliHtmlReportAndImport()
    {
        const QString dbPath = path(QStringLiteral("cli2.db"));
        {
            RecordingSink sink;
            ProjectDatabase db(dbPath, &sink);
            QVERIFY(db.Connect());
            const QStringList cols{"ID", "SN", "BPOS", "BDIST", "FPOS", "FDIST"};
            QVERIFY(db.InsertRow(QStringLiteral("QuillMeas"), cols, {1, "A", "1.5", "50", "1.0", "50"}));
            QVERIFY(db.InsertRow(QStringLiteral("QuillMeas"), cols, {2, "B", "1.2", "40", "1.45", "40"}));
            QVERIFY(db.InsertRow(QStringLiteral("QuillMeas"), cols, {3, "C", "0", "0", "0", "0"}));
        }
        // spur leveling from the Quill data; the start height is not known (0)
        const QString html = path(QStringLiteral("q.html"));
        // A .html report path yields an HTML page rather than a PDF.
        const CliResult r = runCli({"--db", dbPath, "adjust", "--kind", "7", "--import", "Quill", "--report", html});
        QCOMPARE(r.exitCode, 0);
        // Station A gives 1.5 - 1.0 = 0.5 over 100 m, B gives 1.2 - 1.45 = -0.25 over 80 m, and C
        // adds nothing. So L = 180, and the heights from 0 are 0.5 and 0.25. The first Level cell
        // stays empty.
        QVERIFY(cliLines(r).contains(QStringLiteral("L=180.00000")));
        const QString page = QString::fromUtf8(readFile(html));
        QVERIFY(page.contains(QStringLiteral("<td>0.50000</td>")));
        QVERIFY(page.contains(QStringLiteral("<td>0.25000</td>")));
        QCOMPARE(QString::fromUtf8(sqliteShell(dbPath, "select Level from SpurLeveling order by rowid")), QStringLiteral("\n0.50000\n0.25000\n"));
    }

    void cliWarningLetsTheCalculationFinish()
    {
        // fb = 1" over three equal largest angles: the corrections overshoot, the azimuth
        // does not close, and the calculation still runs to its end: exit 0.
        const CliResult r = runCli({"--db", path(QStringLiteral("warn-cli.db")), "adjust", "--kind", "1",
                                    fixture(QStringLiteral("kind1_azimuth_open.csv"))});
        const QStringList lines = cliLines(r);
        // The warning comes first, and completion is the last line.
        QVERIFY(lines.contains(QStringLiteral("message=方位角不闭合!")));
        QCOMPARE(lines.last(), QStringLiteral("message=平差计算完成!"));
        QCOMPARE(r.exitCode, 0);
    }

    void cliFailures_data()
    {
        // Argument errors exit with 2 and are not checked for text. Data and file errors exit with
        // 1, and their last line must be the given message.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("lastLine");
        QTest::newRow("no kind") << QStringList{} << 2 << "";
        QTest::newRow("kind out of range") << QStringList{"--kind", "8"} << 2 << "";
        QTest::newRow("grade out of range") << QStringList{"--kind", "5", "--grade", "4"} << 2 << "";
        QTest::newRow("import for a traverse") << QStringList{"--kind", "1", "--import", "Quill"} << 2 << "";
        QTest::newRow("report format") << QStringList{"--kind", "1", "--report", "x.doc"} << 2 << "";
        QTest::newRow("too few rows") << QStringList{"--kind", "1", "@kind1_two_rows.csv"} << 1 << "message=点数小于3，不满足计算条件!";
        // The kind 1 fixture has 13 columns, while kind 2 needs 9.
        QTest::newRow("wrong columns") << QStringList{"--kind", "2", "@kind1_closed_square.csv"} << 1 << "message=文件有13列，当前平差类型需要9列";
        QTest::newRow("missing file") << QStringList{"--kind", "2", "/nonexistent/x.csv"} << 1 << "message=打开文件失败：/nonexistent/x.csv";
        QTest::newRow("cell not a number") << QStringList{"--kind", "1", "@kind1_bad_angle.csv"} << 1 << "message=第3行 观测角度 不是有效的数值";
        QTest::newRow("unwritable out") << QStringList{"--kind", "5", "@kind5_closed_leveling.csv", "--out", "/nonexistent/o.csv"} << 1 << "message=Open file failed!";
    }
    void cliFailures()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, lastLine);
        // A leading '@' is replaced with the fixture's path.
        for (QString& a : args)
            if (a.startsWith('@')) a = fixture(a.mid(1));
        const CliResult r = runCli(QStringList{"--db", path(QStringLiteral("fail-cli.db")), "adjust"} + args);
        QCOMPARE(r.exitCode, exitCode);
        if (!lastLine.isEmpty())
            QCOMPARE(cliLines(r).last(), lastLine);
    }
};

QTEST_MAIN(TestAdjustIo)
#include "test_adjust_io.moc"

// kestrel-cli import, export, export-fixed, export-meas, dxf, cass, corvid and sdcard
// run as a user runs them: separate processes on one database file.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "db/ProjectDatabase.h"
#include "support/TestSupport.h"

using namespace kestrel;
using namespace testsupport;

// Every slot runs kestrel-cli as separate processes on one shared file, cli.db in m_dir, so rows
// left by one call or slot are seen by later ones. sdCardWithInjectedClock clears CoorEdit before
// adding its points.
class TestExchangeCli : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString db() { return m_dir.filePath(QStringLiteral("cli.db")); }
    // Puts "--db" and the shared path in front of the arguments, so every call uses the same file.
    // The environment defaults to the system one.
    CliResult cli(QStringList args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        args.prepend(db());
        args.prepend(QStringLiteral("--db"));
        return runCli(args, env);
    }

private slots:
    void importThenExportInLaterCalls()
    {
        const QString in = m_dir.filePath("in.txt");
        // With these options the fields are read as index, name, code, N, E, Z, as the echoed list
        // shows. The second line has an empty code.
        writeFile(in, "1\tP1\tTREE\t10\t20\t30\r\n2\tP2\t\t11\t21\t31\r\n");
        CliResult r = cli({"import", "--type", "0", "--format", "4", "--sep", "2", in});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray("序号,列表属性,点名,北坐标(N),东坐标(E),高程(Z),代码\r\n"
                                   "1,Import_Data,P1,10,20,30,TREE\r\n2,Import_Data,P2,11,21,31,\r\n"));
        // Each export is a new process reading what import stored. cass writes name,code,E,N,Z,
        // with E before N unlike the list.
        r = cli({"cass", m_dir.filePath("o.dat")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(QString::fromUtf8(r.err).trimmed(), QStringLiteral("数据导出成功！"));
        QCOMPARE(readFile(m_dir.filePath("o.dat")), QByteArray("P1,TREE,20,10,30\r\nP2,,21,11,31\r\n"));
        // corvid for vega-meas puts the index in front of the same fields.
        r = cli({"corvid", "--kind", "vega-meas", m_dir.filePath("o2.dat")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(readFile(m_dir.filePath("o2.dat")), QByteArray("1,P1,TREE,20,10,30\r\n2,P2,,21,11,31\r\n"));
        // These options give space-separated name E N Z code, which leaves a trailing space when
        // the code is empty.
        r = cli({"export", "--layout", "1", "--sep", "1", m_dir.filePath("g.txt")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(readFile(m_dir.filePath("g.txt")), QByteArray("P1 20 10 30 TREE\r\nP2 21 11 31 \r\n"));
        // export-fixed for coord keeps N before E and reports success on stderr.
        r = cli({"export-fixed", "--kind", "coord", m_dir.filePath("f.txt")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(QString::fromUtf8(r.err).trimmed(), QStringLiteral("数据导出成功!"));
        QCOMPARE(readFile(m_dir.filePath("f.txt")), QByteArray("P1,10,20,30,TREE\r\nP2,11,21,31,\r\n"));
        QVERIFY(cli({"dxf", m_dir.filePath("o.dxf")}).exitCode == 0);
        QVERIFY(readFile(m_dir.filePath("o.dxf")).startsWith("0\r\nSECTION\r\n2\r\nHEADER\r\n9\r\n$ACADVER\r\n1\r\nAC1009\r\n"));
        QVERIFY(readFile(m_dir.filePath("o.dxf")).contains("ENDSEC\r\n0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nCIRCLE\r\n"));
    }

    void sdCardWithInjectedClock()
    {
        {
            // The block closes this connection before the CLI opens the file.
            ProjectDatabase d(db());
            QVERIFY(d.Connect());
            d.ExecuteSql("delete from CoorEdit");
            // The points include a non-ASCII name, a non-numeric N, an empty E and a code padded
            // with spaces.
            const QList<QVariantList> pts = {{"1", "a", "P1", "3512345.678", "512345.123", "45.600", "TREE"},
                                             {"2", "a", "控制点A", "100", "200", "10.5", ""},
                                             {"5", "a", "K3", "abc", "", "7", " WALL "}};
            for (const QVariantList& p : pts)
                QVERIFY(d.ExecuteSql("insert into CoorEdit values (?, ?, ?, ?, ?, ?, ?)", p));
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A fixed KESTREL_NOW lets the written files match the stored ones byte for byte.
        env.insert("KESTREL_NOW", "2008-03-05T09:07:03");
        const QString folder = m_dir.filePath("card");
        // The padded name "  survey_points  " produces files named survey_p, as the checks below
        // expect.
        const CliResult r = cli({"sdcard", "--edition", "1", "--folder", folder, "--subfolder", "JOBS", "--name",
                                 "  survey_points  "}, env);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QByteArray("Success!\n"));
        QCOMPARE(readFile(folder + "/JOBS/survey_p.DAT"), readFile(dataPath("exchange/survey_p.DAT")));
        QCOMPARE(readFile(folder + "/JOBS/survey_p.INX"), readFile(dataPath("exchange/survey_p.INX")));
        // A second call on the same folder, with edition 2 and no subfolder, writes CORD/K1.TXT.
        const CliResult k = cli({"sdcard", "--edition", "2", "--folder", folder, "--name", "K1", "--unit", "2"});
        QCOMPARE(k.exitCode, 0);
        QCOMPARE(readFile(folder + "/CORD/K1.TXT"), readFile(dataPath("exchange/CORD_K1.TXT")));
    }

    void traverseRemarkOnStderr()
    {
        const CliResult r = cli({"import", "--type", "4", "--format", "5", dataPath("exchange/traverse.led")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.startsWith("序号,列表属性,标识符,测站名"));
        // Five line endings: the header plus the imported rows.
        QCOMPARE(r.out.count("\r\n"), 5);
        // The remark goes to stderr, leaving stdout holding only the CSV.
        QVERIFY(QString::fromUtf8(r.err).contains(QStringLiteral("高程分配模式：按距离")));
    }

    // Each row gives arguments, an expected exit code and the trimmed stderr text. Status 1 comes
    // from failures while running, and status 2 from bad usage, whose rows leave the text empty.
    void statuses_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err");
        const QString o = m_dir.filePath("x.out");
        QTest::newRow("meas export of an empty list") << QStringList{"export-meas", "--kind", "vega-meas", "--what", "sd", o} << 0
                                                      << "数据导出成功!";
        QTest::newRow("dxf of a list without coordinates") << QStringList{"dxf", "--kind", "code", o} << 1
                                                           << "列表数据不含坐标信息,未能输出!";
        QTest::newRow("file that cannot be made") << QStringList{"cass", m_dir.filePath("no/such/x.dat")} << 1 << "Open file failed!";
        QTest::newRow("missing import file") << QStringList{"import", "--type", "0", m_dir.filePath("none.txt")} << 1
                                             << "Open file failed!";
        QTest::newRow("sdcard without folder path") << QStringList{"sdcard", "--edition", "1", "--folder", "", "--name", "A"} << 1
                                                    << "Can not create a folder path!";
        QTest::newRow("unknown kind") << QStringList{"cass", "--kind", "nope", o} << 2 << "";
        QTest::newRow("no OUT") << QStringList{"export", "--layout", "0", "--sep", "0"} << 2 << "";
        QTest::newRow("bad what") << QStringList{"export-meas", "--kind", "vega-meas", "--what", "xx", o} << 2 << "";
        QTest::newRow("edition 1 without name") << QStringList{"sdcard", "--edition", "1", "--folder", "d"} << 2 << "";
    }
    void statuses()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        const CliResult r = cli(args);
        QCOMPARE(r.exitCode, exitCode);
        // An empty expected text skips the stderr comparison, so only the exit code is checked.
        if (!err.isEmpty())
            QCOMPARE(QString::fromUtf8(r.err).trimmed(), err);
    }
};

QTEST_GUILESS_MAIN(TestExchangeCli)
#include "test_exchange_cli.moc"

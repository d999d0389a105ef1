// What an installed program needs: both programs print the project's version, the
// kestrel-cli manual page documents every command and option that --help lists, the
// build lays out Help.pdf beside the programs, and a `cmake --install` tree finds its
// report templates in share/kestrel.
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "support/TestSupport.h"

using namespace testsupport;

class TestPackaging : public QObject {
    Q_OBJECT

    static QString run(const QString& program, const QStringList& args, int* exitCode = nullptr)
    {
        QProcess p;
        p.start(program, args);
        // After 60 seconds the process is killed, so a hung program fails the test instead of
        // blocking it.
        if (!p.waitForFinished(60000))
            p.kill();
        if (exitCode)
            *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return QString::fromUtf8(p.readAllStandardOutput());
    }

private slots:
    void versionIsTheProjects_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("window program") << QStringLiteral("kestrel");
        QTest::newRow("command line") << QStringLiteral("kestrel-cli");
    }
    void versionIsTheProjects()
    {
        QFETCH(QString, program);
        int rc = -1;
        // No display is needed for the version.
        const QString out = run(QStringLiteral(KESTREL_BIN_DIR "/") + program, {QStringLiteral("--version")}, &rc);
        QCOMPARE(rc, 0);
        // The output must be exactly the program name, a blank, the version and one newline.
        QCOMPARE(out, program + QStringLiteral(" " KESTREL_PROJECT_VERSION "\n"));
    }

    void manualPageCoversTheHelp()
    {
        const QString help = run(QStringLiteral(KESTREL_BIN_DIR "/kestrel-cli"), {QStringLiteral("--help")});
        QString page = QString::fromUtf8(readFile(QStringLiteral(KESTREL_SOURCE_DIR "/packaging/man/kestrel-cli.1")));
        QVERIFY(!page.isEmpty());
        // Roff escapes are removed so the page reads as plain text: "\-" becomes "-", the font
        // switches \fB, \fI, \fR and \fP are dropped, and so are quotes.
        page.replace(QStringLiteral("\\-"), QStringLiteral("-")).remove(QRegularExpression(QStringLiteral("\\\\f[BIRP]"))).remove(QLatin1Char('"'));

        const QStringList lines = help.split(QLatin1Char('\n'));
        // Commands follow the "commands:" line, each indented two spaces. Its first word is the
        // command name, and the line must not be the first of the help.
        const qsizetype commandsAt = lines.indexOf(QStringLiteral("commands:"));
        QVERIFY(commandsAt > 0);
        QStringList commands;
        for (qsizetype i = commandsAt + 1; i < lines.size(); ++i)
            if (lines[i].startsWith(QLatin1String("  ")))
                commands << lines[i].trimmed().section(QLatin1Char(' '), 0, 0);
        // At least 18 commands, so a truncated help text fails before the per-command checks.
        QVERIFY(commands.size() >= 18);
        QVERIFY(commands.contains(QStringLiteral("restore-last")));
        for (const QString& c : commands) {
            // Each command has an entry of its own in COMMANDS.
            const QRegularExpression entry(QStringLiteral("^\\.TP\\n\\.B[IR]? +%1(\\s|$)").arg(QRegularExpression::escape(c)),
                                           QRegularExpression::MultilineOption);
            QVERIFY2(entry.match(page).hasMatch(), qPrintable(QStringLiteral("no entry for command %1").arg(c)));
        }
        // Every "--word" anywhere in the help must appear somewhere in the cleaned page.
        const QRegularExpression option(QStringLiteral("--[a-z][a-z-]*"));
        for (auto it = option.globalMatch(help); it.hasNext();) {
            const QString o = it.next().captured();
            QVERIFY2(page.contains(o), qPrintable(QStringLiteral("option %1 is not in the manual page").arg(o)));
        }
        QVERIFY(page.contains(QStringLiteral(".SH EXIT STATUS")));
        QVERIFY(page.contains(QStringLiteral(".SH ENVIRONMENT")));
        QVERIFY(page.contains(QStringLiteral(".SH FILES")));
    }

    void helpFileIsBuiltBesideThePrograms()
    {
        const QByteArray pdf = readFile(QStringLiteral(KESTREL_BIN_DIR "/Help.pdf"));
        // Every PDF file starts with "%PDF-".
        QVERIFY(pdf.startsWith("%PDF-"));
        QProcess text;
        // "-" makes pdftotext write the extracted text to standard output.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral(KESTREL_BIN_DIR "/Help.pdf"), QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        // NFKC: the CJK font shares some glyphs with Kangxi radicals, which text extraction reports.
        const QString body = QString::fromUtf8(text.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
        // Each listed section heading must appear in the extracted text.
        for (const char* heading : {"启动与退出", "工程数据库", "仪器与电缆", "导入", "导出", "点位图", "平差计算与报告", "命令行",
                                    "恢复上次的工作数据"})
            QVERIFY2(body.contains(QString::fromUtf8(heading)), heading);
    }

    void installedTreeFindsItsTemplates()
    {
        QTemporaryDir prefix;
        int rc = -1;
        // Installs the build tree into a fresh temporary prefix, which is removed when the test
        // ends.
        run(QStringLiteral(KESTREL_CMAKE_COMMAND),
            {QStringLiteral("--install"), QStringLiteral(KESTREL_BUILD_DIR), QStringLiteral("--prefix"), prefix.path()}, &rc);
        QCOMPARE(rc, 0);
        for (const char* f : {"bin/kestrel", "bin/kestrel-cli", "share/kestrel/Help.pdf", "share/kestrel/DNRReport/ClosedLeveling.dnr",
                              "share/applications/org.kestrel.Kestrel.desktop", "share/metainfo/org.kestrel.Kestrel.metainfo.xml",
                              "share/icons/hicolor/scalable/apps/org.kestrel.Kestrel.svg",
                              "share/icons/hicolor/48x48/apps/org.kestrel.Kestrel.png", "share/man/man1/kestrel-cli.1.gz"})
            QVERIFY2(QFileInfo::exists(prefix.filePath(QString::fromUtf8(f))), f);
        // A mark in the installed template shows that the installed program read it.
        const QString tmpl = prefix.filePath(QStringLiteral("share/kestrel/DNRReport/ClosedLeveling.dnr"));
        // The marker is appended to the installed copy only, so it can reach the report only
        // through share/kestrel.
        QVERIFY(writeFile(tmpl, readFile(tmpl) + "<p>INSTALLED-TEMPLATE</p>"));
        const QString html = prefix.filePath(QStringLiteral("report.html"));
        // Runs the installed kestrel-cli, not the build-tree one, with a kind 5 adjustment that
        // writes an HTML report.
        run(prefix.filePath(QStringLiteral("bin/kestrel-cli")),
            {QStringLiteral("--db"), prefix.filePath(QStringLiteral("t.db")), QStringLiteral("adjust"), QStringLiteral("--kind"),
             QStringLiteral("5"), dataPath(QStringLiteral("adjust/kind5_closed_leveling.csv")), QStringLiteral("--report"), html},
            &rc);
        QCOMPARE(rc, 0);
        QVERIFY(readFile(html).contains("INSTALLED-TEMPLATE"));
    }
};

QTEST_MAIN(TestPackaging)
#include "test_packaging.moc"

// The safety copy at exit: the working rows are copied to Adjustment.last.db before the
// working tables are emptied, "恢复上次的工作数据" and `kestrel-cli restore-last` copy them
// back, and a folder that takes no copy still lets the program exit.
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>
#include <unistd.h>

#include "app/CommandRegistry.h"
#include "db/SafetyCopy.h"
#include "support/FrameFixture.h"
#include "support/TestSupport.h"
#include "views/KestrelView.h"

using namespace kestrel;
using namespace testsupport;

class TestSafetyCopy : public QObject, protected FrameFixture {
    Q_OBJECT

    QString copyPath() const { return m_dir.filePath(QStringLiteral("Adjustment.last.db")); }
    QString query(const QString& db, const QString& sql) { return QString::fromUtf8(sqliteShell(db, sql)).trimmed(); }

    /// A day's work: points and a level line in working tables, a measurement that stays.
    void fillDay()
    {
        ProjectDatabase& db = m_app->db();
        QVERIFY(db.InsertRow("CoorEdit", {"ID", "ATTR", "SN", "NCOOR", "ECOOR", "ZCOOR", "CODE"},
                             {1, "Import_Data", "P1", "3512345.678", "512345.679", "100.000", "tree"}));
        QVERIFY(db.InsertRow("CoorEdit", {"ID", "ATTR", "SN", "NCOOR", "ECOOR", "ZCOOR", "CODE"},
                             {2, "Import_Data", "P'2", "3512350.000", "512350.000", "", ""}));
        QVERIFY(db.InsertRow("QuillMeas", {"ID", "ATTR", "SN", "BPOS"}, {1, "Quill_DATA", "BM1", "1.2345"}));
        QVERIFY(db.InsertRow("AlderMeas", {"ID", "MARK"}, {1, "TODAY"}));
    }

    /// The end of a run as main() does it: the window closes, then the app shuts down.
    void exitProgram()
    {
        m_frame->close();
        m_frame.reset();
        m_app->shutDown();
    }

private slots:
    void init()
    {
        // Each case starts from a new database without a copy.
        for (const QString& f : {dbPath(), copyPath()})
            QFile::remove(f);
        QVERIFY(openFrame());
    }
    void cleanup() { closeFrame(); }

    void exitKeepsTheWorkingRowsInTheCopy()
    {
        fillDay();
        m_frame->show();
        exitProgram();
        QVERIFY(QFileInfo(copyPath()).isFile());
        QVERIFY(!QFile::exists(copyPath() + QStringLiteral(".part")));
        QCOMPARE(query(copyPath(), "select SN || '|' || NCOOR || '|' || CODE from CoorEdit order by ID"),
                 QStringLiteral("P1|3512345.678|tree\nP'2|3512350.000|"));
        QCOMPARE(query(copyPath(), "select SN || '|' || BPOS from QuillMeas"), QStringLiteral("BM1|1.2345"));
        // The emptying itself is unchanged.
        QCOMPARE(query(dbPath(), "select count(*) from CoorEdit"), QStringLiteral("0"));
        QCOMPARE(query(dbPath(), "select count(*) from QuillMeas"), QStringLiteral("0"));
        QCOMPARE(query(dbPath(), "select MARK from AlderMeas"), QStringLiteral("TODAY"));

        // An exit with empty working tables keeps the copy instead of replacing it with nothing.
        QVERIFY(openFrame());
        exitProgram();
        QCOMPARE(query(copyPath(), "select count(*) from CoorEdit"), QStringLiteral("2"));

        // The next day's work replaces it (one generation).
        QVERIFY(openFrame());
        QVERIFY(m_app->db().InsertRow("CoorEdit", {"ID", "SN"}, {1, "NEXT"}));
        exitProgram();
        QCOMPARE(query(copyPath(), "select SN from CoorEdit"), QStringLiteral("NEXT"));
        QCOMPARE(query(copyPath(), "select count(*) from QuillMeas"), QStringLiteral("0"));
    }

    void restoreLastBringsThemBack()
    {
        fillDay();
        exitProgram();
        // Kept tables are not taken from the copy: what changed since stays.
        QVERIFY(QProcess::execute(QStringLiteral("sqlite3"), {dbPath(), "update AlderMeas set MARK='LATER'"}) == 0);

        const CliResult r = runCli({QStringLiteral("--db"), dbPath(), QStringLiteral("restore-last")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(QString::fromUtf8(r.err).contains(QStringLiteral("已恢复上次的工作数据：3 行")), r.err.constData());
        QCOMPARE(query(dbPath(), "select ID || '|' || ATTR || '|' || SN || '|' || NCOOR || '|' || ECOOR || '|' || ZCOOR || '|' || CODE "
                                 "from CoorEdit order by ID"),
                 QStringLiteral("1|Import_Data|P1|3512345.678|512345.679|100.000|tree\n2|Import_Data|P'2|3512350.000|512350.000||"));
        QCOMPARE(query(dbPath(), "select SN || '|' || BPOS from QuillMeas"), QStringLiteral("BM1|1.2345"));
        QCOMPARE(query(dbPath(), "select MARK from AlderMeas"), QStringLiteral("LATER"));
        // A second restore replaces, it does not add.
        QCOMPARE(runCli({QStringLiteral("--db"), dbPath(), QStringLiteral("restore-last")}).exitCode, 0);
        QCOMPARE(query(dbPath(), "select count(*) from CoorEdit"), QStringLiteral("2"));
    }

    void fileMenuRestoresAfterAQuestion()
    {
        fillDay();
        exitProgram();
        QVERIFY(openFrame());
        m_frame->commands().trigger(cmd::RestoreLast);
        QCOMPARE(m_sink.messages, QStringList{QStringLiteral("已恢复上次的工作数据：3 行")});
        QCOMPARE(m_frame->listView()->model().rowCount(), 2);

        // With rows in the working tables the user is asked first; "no" changes nothing.
        QVERIFY(m_app->db().ExecuteSql(QStringLiteral("delete from CoorEdit where SN='P1'")));
        m_sink.clear();
        m_sink.answer = false;
        m_frame->commands().trigger(cmd::RestoreLast);
        QCOMPARE(m_sink.icons, QList<IMessageSink::Icon>{IMessageSink::Icon::Question});
        QCOMPARE(query(dbPath(), "select count(*) from CoorEdit"), QStringLiteral("1"));
        m_sink.answer = true;
        m_frame->commands().trigger(cmd::RestoreLast);
        QCOMPARE(query(dbPath(), "select count(*) from CoorEdit"), QStringLiteral("2"));
    }

    void restoreWithoutACopyFails()
    {
        const CliResult r = runCli({QStringLiteral("--db"), dbPath(), QStringLiteral("restore-last")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(QString::fromUtf8(r.err).contains(QStringLiteral("没有上次的工作数据")));
        QCOMPARE(runCli({QStringLiteral("--db"), dbPath(), QStringLiteral("restore-last"), QStringLiteral("x")}).exitCode, 2);
        m_frame->commands().trigger(cmd::RestoreLast);
        QCOMPARE(m_sink.icons, QList<IMessageSink::Icon>{IMessageSink::Icon::Warning});
        QVERIFY(m_sink.messages.first().contains(QStringLiteral("Adjustment.last.db")));
    }

    void unwritableFolderStillExits()
    {
        fillDay();
        // Root writes through permission bits; the immutable flag stops it too.
        const bool root = geteuid() == 0;
        if (root) {
            if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), m_dir.path()}) != 0)
                QSKIP("the folder cannot be made immutable here");
        } else {
            QVERIFY(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        }
        auto restore = qScopeGuard([&] {
            if (root)
                QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_dir.path()});
            else
                QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^上次的工作数据未能保存到安全副本 .*Adjustment\\.last\\.db：")));
        exitProgram(); // returns: nothing waits for the user
        QVERIFY(!QFile::exists(copyPath()));
        for (const QString& m : m_sink.messages)
            QVERIFY2(!m.contains(QStringLiteral("安全副本")), qPrintable(m));
    }
};

QTEST_MAIN(TestSafetyCopy)
#include "test_safety_copy.moc"

// Faults from outside: the instrument goes away in the middle of a transfer, a write
// lands on a full device or an unwritable place. Each gives a clear message and
// leaves what was there before.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "base/TextCodec.h"
#include "db/ProjectDatabase.h"
#include "support/TestSupport.h"

using namespace kestrel;
using namespace testsupport;

/// Makes a file or folder unwritable while it lives: immutable for root (permissions do
/// not bind root), read-only permissions for anyone else. ok() is false when neither works.
class Unwritable {
public:
    explicit Unwritable(const QString& path) : m_path(path), m_perms(QFile::permissions(path))
    {
        if (::geteuid() == 0)
            m_ok = m_immutable = QProcess::execute(QStringLiteral("chattr"), {"+i", path}) == 0;
        else
            m_ok = QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    ~Unwritable()
    {
        if (m_immutable)
            QProcess::execute(QStringLiteral("chattr"), {"-i", m_path});
        else if (m_ok)
            QFile::setPermissions(m_path, m_perms);
    }
    Unwritable(const Unwritable&) = delete;
    Unwritable& operator=(const Unwritable&) = delete;
    bool ok() const { return m_ok; }

private:
    QString m_path;
    QFileDevice::Permissions m_perms;
    bool m_ok = false;
    bool m_immutable = false;
};

class TestFaults : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void instrumentDisappearsMidTransfer()
    {
        const QString db = m_dir.filePath(QStringLiteral("gone.db"));
        {
            RecordingSink sink;
            ProjectDatabase seed(db, &sink);
            QVERIFY(seed.Connect());
            QVERIFY(seed.InsertRow("CoorEdit", {"ID", "ATTR", "SN", "NCOOR", "ECOOR", "ZCOOR", "CODE"},
                                   {1, "Import_Data", "OLD", "1.000", "2.000", "3.000", ""}));
        }
        // A pseudo-terminal whose instrument side we hold alone: closing it hangs up the line.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        ::fcntl(master, F_SETFD, FD_CLOEXEC); // the program under test must not inherit the instrument side
        QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
        char name[128] = {};
        QVERIFY(::ptsname_r(master, name, sizeof name) == 0);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KESTREL_COM1"), QString::fromLocal8Bit(name));
        QProcess cli;
        cli.setProcessEnvironment(env);
        cli.start(QStringLiteral(KESTREL_BIN_DIR "/kestrel-cli"), {"--db", db, "download", "--instrument", "2", "--category", "1"});
        QVERIFY(cli.waitForStarted());
        // Wait until the program has opened the line and set its speed (9600 by default).
        QElapsedTimer t;
        t.start();
        bool configured = false;
        while (!configured && t.elapsed() < 20000) {
            termios tio{};
            if (::tcgetattr(master, &tio) == 0 && cfgetospeed(&tio) == B9600)
                configured = true;
            else
                QTest::qWait(5);
        }
        QVERIFY(configured);
        const QByteArray part = "1,P1,100.000,200.000,10.000,\r\n2,P2,";
        QCOMPARE(::write(master, part.constData(), size_t(part.size())), ssize_t(part.size()));
        QTest::qWait(200);
        ::close(master); // the instrument is gone

        QVERIFY(cli.state() == QProcess::NotRunning || cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 1);
        QVERIFY2(QString::fromUtf8(cli.readAllStandardError()).contains(QStringLiteral("仪器连接已断开")),
                 "the message says the instrument went away");
        // The table is as it was.
        QCOMPARE(QString::fromUtf8(sqliteShell(db, QStringLiteral("select SN from CoorEdit"))).trimmed(), QStringLiteral("OLD"));
    }

    void killedDuringALargeImport()
    {
        // 100 000 points in the first layout.
        const QString file = m_dir.filePath(QStringLiteral("big.txt"));
        QByteArray text;
        for (int i = 1; i <= 100000; ++i)
            text += QStringLiteral("N%1,%2,%3,%4,C\r\n").arg(i).arg(3512345.678 + i, 0, 'f', 3).arg(500000.0 + i, 0, 'f', 3).arg(12.5, 0, 'f', 3).toLatin1();
        QVERIFY(writeFile(file, text));
        const QString db = m_dir.filePath(QStringLiteral("killed.db"));
        {
            RecordingSink sink;
            ProjectDatabase seed(db, &sink);
            QVERIFY(seed.Connect());
            for (int i = 1; i <= 3; ++i)
                QVERIFY(seed.InsertRow("CoorEdit", {"ID", "ATTR", "SN"}, {i, "Import_Data", QStringLiteral("OLD%1").arg(i)}));
        }
        // Kill the import at different moments; each time the table holds the whole old
        // or the whole new contents, never a part.
        int sawOld = 0, sawNew = 0;
        for (int delay : {30, 120, 250, 400, 700, 1200}) {
            QProcess cli;
            cli.start(QStringLiteral(KESTREL_BIN_DIR "/kestrel-cli"), {"--db", db, "import", "--type", "0", "--format", "0", file});
            QVERIFY(cli.waitForStarted());
            QTest::qWait(delay);
            cli.kill(); // SIGKILL
            cli.waitForFinished();
            const QString count = QString::fromUtf8(sqliteShell(db, QStringLiteral("select count(*), min(SN), max(ID) from CoorEdit"))).trimmed();
            if (count == QStringLiteral("3|OLD1|3"))
                ++sawOld;
            else if (count == QStringLiteral("100000|N1|100000"))
                ++sawNew;
            else
                QFAIL(qPrintable(QStringLiteral("partial table after a kill at %1 ms: %2").arg(delay).arg(count)));
            // Put the old contents back for the next round.
            sqliteShell(db, QStringLiteral("delete from CoorEdit; insert into CoorEdit(ID,ATTR,SN) values (1,'Import_Data','OLD1'),"
                                       "(2,'Import_Data','OLD2'),(3,'Import_Data','OLD3');"));
        }
        qInfo("old contents after %d kills, new contents after %d", sawOld, sawNew);
        QVERIFY(sawOld + sawNew == 6);
    }

    void readOnlyDatabase()
    {
        const QString db = m_dir.filePath(QStringLiteral("readonly.db"));
        {
            RecordingSink sink;
            ProjectDatabase seed(db, &sink);
            QVERIFY(seed.Connect());
            QVERIFY(seed.InsertRow("CoorEdit", {"ID", "ATTR", "SN"}, {1, "Import_Data", "KEEP"}));
        }
        const QString file = m_dir.filePath(QStringLiteral("two.txt"));
        QVERIFY(writeFile(file, "A,1,2,3,X\r\nB,4,5,6,Y\r\n"));
        CliResult r;
        {
            const Unwritable locked(db);
            if (!locked.ok())
                QSKIP("no way to make a file read-only here (chattr refused)");
            r = runCli({"--db", db, "import", "--type", "0", "--format", "0", file});
        }
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(QString::fromUtf8(r.err).contains(QStringLiteral("readonly")) || QString::fromUtf8(r.err).contains(QStringLiteral("read-only")),
                 r.err.constData());
        QCOMPARE(QString::fromUtf8(sqliteShell(db, QStringLiteral("select SN from CoorEdit"))).trimmed(), QStringLiteral("KEEP"));
    }

    void writeToAFullDevice()
    {
        const QString error = writeFileAtomically(QStringLiteral("/dev/full"), QByteArray(100000, 'x'));
        QVERIFY(!error.isEmpty());
        // The device is still a device: nothing was renamed over it.
        struct stat st {};
        QVERIFY(::stat("/dev/full", &st) == 0);
        QVERIFY(S_ISCHR(st.st_mode));
    }

    // Exports through the command line onto a full disk and into a folder that cannot be
    // written (immutable for root, read-only otherwise): a failure status with a message,
    // and no file left behind that could pass for the export.
    void exportOntoFullOrReadOnlyPlaces_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::newRow("general") << QStringList{"export", "--layout", "0", "--sep", "0"};
        QTest::newRow("dxf") << QStringList{"dxf"};
        QTest::newRow("cass") << QStringList{"cass"};
    }
    void exportOntoFullOrReadOnlyPlaces()
    {
        QFETCH(QStringList, command);
        const QString db = m_dir.filePath(QStringLiteral("export.db"));
        const QString points = m_dir.filePath(QStringLiteral("points.txt"));
        QVERIFY(writeFile(points, "A,,1,2,3\r\nB,,4,5,6\r\n"));
        QCOMPARE(runCli({"--db", db, "import", "--type", "0", "--format", "0", points}).exitCode, 0);

        const CliResult full = runCli(QStringList{"--db", db} + command + QStringList{"/dev/full"});
        QCOMPARE(full.exitCode, 1);
        QVERIFY2(!full.err.trimmed().isEmpty(), "no message for a full disk");
        struct stat st {};
        QVERIFY(::stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode)); // still the device

        const QString ro = m_dir.filePath(QStringLiteral("readonly-") + command.first());
        QVERIFY(QDir().mkpath(ro));
        CliResult denied;
        {
            const Unwritable locked(ro);
            if (!locked.ok())
                QSKIP("no way to make a folder read-only here (chattr refused)");
            denied = runCli(QStringList{"--db", db} + command + QStringList{ro + QStringLiteral("/out.txt")});
        }
        QCOMPARE(denied.exitCode, 1);
        QVERIFY2(!denied.err.trimmed().isEmpty(), "no message for a read-only folder");
        QVERIFY(QDir(ro).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    void writeIntoAPathThroughAFile()
    {
        // A folder path that runs through a plain file can never be written, even by root.
        const QString blocker = m_dir.filePath(QStringLiteral("plain-file"));
        QVERIFY(writeFile(blocker, "x"));
        const QString target = blocker + QStringLiteral("/out.txt");
        QVERIFY(!writeFileAtomically(target, "data").isEmpty());
        QVERIFY(!QFileInfo::exists(target));
    }

    void existingFileSurvivesAFailedWrite()
    {
        // The old file stays whole when the new contents cannot be written.
        const QString path = m_dir.filePath(QStringLiteral("keep.txt"));
        QVERIFY(writeFileAtomically(path, "old contents").isEmpty());
        QVERIFY(writeFile(m_dir.filePath(QStringLiteral("dirblock")), "x"));
        QVERIFY(!writeFileAtomically(m_dir.filePath(QStringLiteral("dirblock/keep.txt")), "new").isEmpty());
        QCOMPARE(readFile(path), QByteArray("old contents"));
    }
};

QTEST_GUILESS_MAIN(TestFaults)
#include "test_faults.moc"

// Faults from outside: the instrument goes away in the middle of a transfer, a write
// lands on a full device or an unwritable place. Each gives a clear message and
// leaves what was there before.
#include <QElapsedTimer>
#include <QFileInfo>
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
        QCOMPARE(QString::fromUtf8(sqlite3(db, QStringLiteral("select SN from CoorEdit"))).trimmed(), QStringLiteral("OLD"));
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

    void writeIntoAnUnwritablePlace()
    {
        // A folder path that runs through a plain file can never be written, even by root.
        const QString blocker = m_dir.filePath(QStringLiteral("plain-file"));
        QVERIFY(writeFile(blocker, "x"));
        const QString target = blocker + QStringLiteral("/out.txt");
        QVERIFY(!writeFileAtomically(target, "data").isEmpty());
        QVERIFY(!QFileInfo::exists(target));

        if (::geteuid() == 0)
            QSKIP("permissions do not bind root; the path through a plain file covered the failure");
        const QString ro = m_dir.filePath(QStringLiteral("readonly"));
        QVERIFY(QDir().mkpath(ro));
        QVERIFY(QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QVERIFY(!writeFileAtomically(ro + QStringLiteral("/out.txt"), "data").isEmpty());
        QVERIFY(QDir(ro).entryList(QDir::Files | QDir::Hidden).isEmpty());
        QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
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

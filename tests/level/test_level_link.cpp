// The Quill and Wren/Sparrow conversations end to end over a pseudo-terminal, against
// the level simulators, through the program's serial port and through kestrel-cli.
#include <QTemporaryDir>
#include <QtTest>
#include <thread>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "db/ProjectDatabase.h"
#include "level/QuillLink.h"
#include "level/SerialLevelPort.h"
#include "level/WrenLink.h"
#include "level/WrenRecord.h"
#include "level/WrenStore.h"
#include "sim/quill_sim.h"
#include "sim/wren_sim.h"
#include "support/TestSupport.h"

using namespace kestrel;
using namespace testsupport;

namespace {

// Short timings make every timeout in these tests take a fraction of a second. Single fields are
// overridden where a test needs a longer wait.
const QuillTiming kQuickQuill{100, 5, 50, 100, 30};
const WrenTiming kQuickWren{5, 100, 2};

QString cell(ProjectDatabase& db, const QString& sql)
{
    auto rs = db.OpenRecordSet(sql);
    return rs->Eof() ? QStringLiteral("<none>") : rs->GetCollect(0);
}

// Each file gets two rows whose SN carries the file number (A1 and B1 for file 1), so rows from
// different files can be told apart. The second row has an empty note.
std::vector<sim::quill::Row> rowsOf(int file)
{
    const std::string f = std::to_string(file);
    return {{"A" + f, "BM", "1.23456", "20.12", "1.11111", "21.00"},
            {"B" + f, "", "1.50000", "15.00", "1.40000", "16.50"}};
}

} // namespace

// Each test talks to a simulator on a pseudo-terminal, either directly through SerialLevelPort or
// by running kestrel-cli. All tests share the one database file made in m_dir.
class TestLevelLink : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    RecordingSink m_sink;
    std::unique_ptr<ProjectDatabase> m_db;

private slots:
    // The database is created once for the whole case, so rows persist between tests. Tests that
    // depend on table contents clear or seed the tables themselves.
    void initTestCase()
    {
        m_db = std::make_unique<ProjectDatabase>(m_dir.filePath("Adjustment.db"), &m_sink);
        QVERIFY(m_db->Connect());
    }
    // Messages are cleared before each test, so each comparison sees only that test's own
    // messages.
    void init() { m_sink.clear(); }

    // ---------------------------------------------------------------- Quill

    void quillBrowse_data()
    {
        // The columns are the simulator's answer, a delay before it, the expected status, the
        // expected file count and the expected messages.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("three files") << QByteArray(sim::quill::fileList(3).c_str()) << 0 << int(QuillOutcome::Ok) << 3
                                     << QStringList();
        // Waited for, not taken as an empty answer.
        QTest::newRow("answer after 300 ms") << QByteArray(sim::quill::fileList(2).c_str()) << 300
                                             << int(QuillOutcome::Ok) << 2 << QStringList();
        QTest::newRow("count 0") << QByteArray(sim::quill::fileList(0).c_str()) << 0 << int(QuillOutcome::NoFiles) << 0
                                 << QStringList{"仪器中没有数据文件"};
        // Without a "Total Files" line, the answer counts as no files rather than as a bad list.
        QTest::newRow("no Total line") << QByteArray("QUILL MEMORY\r\nEMPTY\r\n") << 0 << int(QuillOutcome::NoFiles) << 0
                                       << QStringList{"仪器中没有数据文件"};
        // A garbled count would have the download ask for two billion files.
        QTest::newRow("count beyond any level") << QByteArray("QUILL MEMORY\r\nTotal Files: 2147483647.\r\n") << 0
                                                << int(QuillOutcome::BadList) << 0
                                                << QStringList{"仪器的文件列表无法识别，请重新读取"};
    }
    void quillBrowse()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, delayMs);
        QFETCH(int, status);
        QFETCH(int, count);
        QFETCH(QStringList, messages);
        sim::PtyInstrument inst;
        QVERIFY(inst.ok());
        inst.exportAs(4);
        QuillTiming t = kQuickQuill;
        // The idle limit is raised so that the 300 ms case is still waited for.
        t.idleLimit = 100; // 100 polls 5 ms apart: more than the 300 ms delay
        // The script starts before QuillBrowse, so the simulator is listening when the command
        // arrives.
        inst.start(sim::quill::browse(answer.toStdString(), delayMs));
        SerialLevelPort port;
        std::atomic<bool> stop{false};
        const QuillOutcome r = QuillBrowse(port, 4, stop, m_sink, t);
        QCOMPARE(int(r.status), status);
        QCOMPARE(r.fileCount, count);
        QCOMPARE(m_sink.messages, messages);
        QVERIFY(inst.waitDone(5000));
        // Whatever the answer, the browse sends exactly one "LF\r".
        QCOMPARE(inst.received(), std::string("LF\r"));
        if (status == QuillOutcome::Ok)
            QVERIFY(port.IsOpen()); // the port stays open after a browse
        // The line is set to 38400 baud in every case, including the failing ones.
        QCOMPARE(port.port().lineState().baud, 38400u);
    }

    void quillBrowseTimeout()
    {
        sim::PtyInstrument inst;
        inst.exportAs(4);
        // The command is expected but never answered. After the timeout the port is closed, unlike
        // after a successful browse.
        inst.start(sim::Script().expect("LF\r"));
        SerialLevelPort port;
        std::atomic<bool> stop{false};
        const QuillOutcome r = QuillBrowse(port, 4, stop, m_sink, kQuickQuill);
        QCOMPARE(int(r.status), int(QuillOutcome::TimedOut));
        QCOMPARE(m_sink.messages, QStringList{"通讯超时"});
        QVERIFY(!port.IsOpen());
    }

    void quillPortMissing()
    {
        // Port 7 points at a missing path, so opening it fails before anything is sent.
        qputenv("KESTREL_COM7", m_dir.filePath("no-such-device").toUtf8());
        SerialLevelPort port;
        std::atomic<bool> stop{false};
        QCOMPARE(int(QuillBrowse(port, 7, stop, m_sink, kQuickQuill).status), int(QuillOutcome::PortFailed));
        QCOMPARE(m_sink.messages, QStringList{"COM7 doesn't exist or be\nopened by another program!"});
    }

    // All files: LD 1, LD 2, LD 3 in turn, each file arriving one or two bytes at a time.
    void quillDownloadAll()
    {
        sim::PtyInstrument inst;
        inst.exportAs(4);
        sim::Script s;
        // Three files are scripted, each answered after its own LD command.
        sim::quill::download(s, {{1, sim::quill::fileText(1, rowsOf(1))},
                                 {2, sim::quill::fileText(2, rowsOf(2))},
                                 {3, sim::quill::fileText(3, rowsOf(3))}});
        inst.start(s);
        SerialLevelPort port;
        std::atomic<bool> stop{false};
        // With 3 and 0, files 1 to 3 are asked for in turn. A nonzero last argument asks for that
        // file alone, as quillDownloadOneFile shows.
        const QuillOutcome r = QuillDownload(port, 4, 3, 0, stop, m_sink, kQuickQuill);
        QCOMPARE(int(r.status), int(QuillOutcome::Ok));
        QVERIFY(inst.waitDone(5000));
        QCOMPARE(inst.received(), std::string("LD 1\rLD 2\rLD 3\r"));
        // StoreQuillRows turns the text into QuillMeas rows: 3 files × 2 rows = 6.
        QVERIFY(StoreQuillRows(*m_db, r.text));
        QCOMPARE(cell(*m_db, "select count(*) from QuillMeas"), QString("6"));
        QCOMPARE(cell(*m_db, "select group_concat(ATTR, ' ') from QuillMeas"),
                 QString("Quill_DATA1 Quill_DATA1 Quill_DATA2 Quill_DATA2 Quill_DATA3 Quill_DATA3"));
        // Column order is SN, NOTES, BPOS, BDIST, FPOS, FDIST. This matches the six values of each
        // simulated row.
        QCOMPARE(cell(*m_db, "select SN||'|'||NOTES||'|'||BPOS||'|'||BDIST||'|'||FPOS||'|'||FDIST from QuillMeas where ID=1"),
                 QString("A1|BM|1.23456|20.12|1.11111|21.00"));
        // An empty note keeps the other five values in their columns.
        QCOMPARE(cell(*m_db, "select SN||'|'||NOTES||'|'||BPOS||'|'||FDIST from QuillMeas where ID=6"),
                 QString("B3||1.50000|16.50"));
    }

    void quillDownloadOneFile()
    {
        sim::PtyInstrument inst;
        inst.exportAs(4);
        sim::Script s;
        sim::quill::download(s, {{2, sim::quill::fileText(2, rowsOf(2))}});
        inst.start(s);
        SerialLevelPort port;
        std::atomic<bool> stop{false};
        const QuillOutcome r = QuillDownload(port, 4, 3, 2, stop, m_sink, kQuickQuill);
        QCOMPARE(int(r.status), int(QuillOutcome::Ok));
        QVERIFY(inst.waitDone(5000));
        QCOMPARE(inst.received(), std::string("LD 2\r"));
        // Each downloaded line is prefixed with Quill_DATA and the file number, then the six row
        // values, and ends in CR LF.
        QCOMPARE(r.text, QByteArray("Quill_DATA2,A2,BM,1.23456,20.12,1.11111,21.00\r\nQuill_DATA2,B2,,1.50000,15.00,1.40000,16.50\r\n"));
    }

    // A timeout in the second file, or files of headers only, leave QuillMeas as it was.
    void quillDownloadFailuresKeepRows_data()
    {
        QTest::addColumn<bool>("timeout");
        QTest::newRow("timeout") << true;
        QTest::newRow("three header lines only") << false;
    }
    void quillDownloadFailuresKeepRows()
    {
        QFETCH(bool, timeout);
        // A known row is stored first. After the failure, QuillMeas must still hold exactly this
        // row.
        QVERIFY(StoreQuillRows(*m_db, "Quill_DATA9,OLD,,1,2,3,4\r\n"));
        sim::PtyInstrument inst;
        inst.exportAs(4);
        sim::Script s;
        // In the timeout case, file 1 is answered but LD 2 never is. In the other case both files
        // carry headers and no rows.
        if (timeout) {
            sim::quill::download(s, {{1, sim::quill::fileText(1, rowsOf(1))}});
            s.expect("LD 2\r");
        } else {
            sim::quill::download(s, {{1, sim::quill::fileText(1, {})}, {2, sim::quill::fileText(2, {})}});
        }
        inst.start(s);
        SerialLevelPort port;
        std::atomic<bool> stop{false};
        const QuillOutcome r = QuillDownload(port, 4, 2, 0, stop, m_sink, kQuickQuill);
        // Header-only files give Empty with no message. Both cases return empty text, so nothing
        // is stored.
        QCOMPARE(int(r.status), int(timeout ? QuillOutcome::TimedOut : QuillOutcome::Empty));
        QCOMPARE(m_sink.messages, timeout ? QStringList{"通讯超时"} : QStringList());
        QVERIFY(r.text.isEmpty());
        QCOMPARE(cell(*m_db, "select group_concat(SN) from QuillMeas"), QString("OLD"));
    }

    void quillCli()
    {
        sim::PtyInstrument inst;
        inst.exportAs(6);
        sim::Script s = sim::quill::browse(sim::quill::fileList(2));
        sim::quill::download(s, {{1, sim::quill::fileText(1, rowsOf(1))}, {2, sim::quill::fileText(2, rowsOf(2))}});
        inst.start(s);
        const QString db = m_dir.filePath("cli-quill.db");
        // The CLI runs on its own database file, and --all downloads every file the browse listed.
        const CliResult r = runCli({"--db", db, "quill", "--port", "6", "--all"});
        QCOMPARE(r.exitCode, 0);
        const QList<QByteArray> lines = r.out.split('\n');
        // The output has a header, four rows, and the empty piece after the last CR LF.
        QCOMPARE(lines.size(), 6); // header, four rows, the empty piece after the last CR LF
        // The CLI output starts each row with a running number (4 here) before the stored values.
        QCOMPARE(lines.at(4), QByteArray("4,Quill_DATA2,B2,,1.50000,15.00,1.40000,16.50\r"));

        sim::PtyInstrument list;
        list.exportAs(6);
        list.start(sim::quill::browse(sim::quill::fileList(5)));
        const CliResult l = runCli({"--db", db, "quill", "--port", "6", "--list"});
        QCOMPARE(l.exitCode, 0);
        // --list prints only the file count.
        QCOMPARE(l.out, QByteArray("5\n"));

        sim::PtyInstrument none;
        none.exportAs(6);
        none.start(sim::quill::browse(sim::quill::fileList(0)));
        const CliResult n = runCli({"--db", db, "quill", "--port", "6", "--list"});
        // No files gives exit code 1, with the message on standard error.
        QCOMPARE(n.exitCode, 1);
        QVERIFY(n.err.contains("仪器中没有数据文件"));
        // Without --all or --list, the CLI refuses with exit code 2.
        QCOMPARE(runCli({"--db", db, "quill", "--port", "6"}).exitCode, 2);
    }

    // ---------------------------------------------------------------- Wren/Sparrow

    void wrenParseDownload()
    {
        const QByteArray raw = readFile(dataPath("level/wren_metres.txt"));
        sim::PtyInstrument inst;
        inst.exportAs(4);
        // The sample is cut before its first EOT byte.
        inst.start(sim::wren::send(raw.left(raw.indexOf('\x04')).toStdString(), 300, 100, 2));
        SerialLevelPort port;
        QVERIFY(WrenOpenPort(port, 4));
        // WrenOpenPort sets the line to 9600 baud, unlike the Quill's 38400.
        QCOMPARE(port.port().lineState().baud, 9600u);
        std::atomic<bool> stop{false};
        const WrenOutcome r = WrenReceive(port, stop, m_sink, kQuickWren);
        QCOMPARE(int(r.status), int(WrenOutcome::Done));
        QCOMPARE(m_sink.messages, QStringList{"数据下载成功!"});
        // The received text equals what cleanWrenReceived makes of the same sample, with CR LF
        // reduced to LF.
        QCOMPARE(r.text, cleanWrenReceived(raw));
        QVERIFY(ReplaceWrenTables(*m_db, ConvertWrenText(r.text)));
        // Converted and stored, the sample gives the same 38 WrenMeas rows as the dialog test.
        QCOMPARE(cell(*m_db, "select count(*) from WrenMeas"), QString("38"));
    }

    void wrenReceiveEnds_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("messages");
        // Without an EOT, the receive times out, yet the text received so far is still returned
        // with CR LF turned into LF.
        QTest::newRow("no EOT: timeout") << QByteArray("KD1 line\r\n") << int(WrenOutcome::TimedOut)
                                         << QByteArray("KD1 line\n") << QStringList{"连接超时!"};
        // An EOT as the very first byte does not end the receive.
        QTest::newRow("EOT first is not the end") << QByteArray("\x04" "abc\r\n") << int(WrenOutcome::TimedOut)
                                                  << QByteArray("\x04" "abc\n") << QStringList{"连接超时!"};
        // Once data has come, the next EOT ends the receive. The bytes after it ("cd") are
        // dropped.
        QTest::newRow("EOT first, then data and EOT") << QByteArray("\x04" "ab\x04" "cd") << int(WrenOutcome::Done)
                                                      << QByteArray("\x04" "ab") << QStringList{"数据下载成功!"};
    }
    void wrenReceiveEnds()
    {
        QFETCH(QByteArray, sent);
        QFETCH(int, status);
        QFETCH(QByteArray, text);
        QFETCH(QStringList, messages);
        sim::PtyInstrument inst;
        inst.exportAs(4);
        inst.start(sim::Script().pause(300).send(sent.toStdString()));
        SerialLevelPort port;
        QVERIFY(WrenOpenPort(port, 4));
        std::atomic<bool> stop{false};
        const WrenOutcome r = WrenReceive(port, stop, m_sink, kQuickWren);
        QCOMPARE(int(r.status), status);
        QCOMPARE(r.text, text);
        QCOMPARE(m_sink.messages, messages);
    }

    // Stop: "终止下载!" answered Cancel goes on (flag cleared); OK ends the receive.
    void wrenStopAndContinue_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("cancel continues") << false;
        QTest::newRow("ok stops") << true;
    }
    void wrenStopAndContinue()
    {
        QFETCH(bool, confirm);
        sim::PtyInstrument inst;
        inst.exportAs(4);
        // The first part arrives at 300 ms and the second, with the EOT, 400 ms later.
        inst.start(sim::Script().pause(300).send("first part\r\n").pause(400).send("second part\r\n\x04"));
        SerialLevelPort port;
        QVERIFY(WrenOpenPort(port, 4));
        std::atomic<bool> stop{false};
        m_sink.answer = confirm;
        WrenOutcome r;
        // WrenReceive runs on a worker thread, so the test thread can raise stop at 450 ms,
        // between the two parts.
        std::thread worker([&] { r = WrenReceive(port, stop, m_sink, WrenTiming{5, 400, 2}); });
        QThread::msleep(450);
        stop.store(true);
        worker.join();
        m_sink.answer = true;
        QCOMPARE(m_sink.messages.first(), QString("终止下载!"));
        // OK leaves the flag set and ends with Stopped and only the prompt. Cancel clears the
        // flag, and both parts plus the success message follow.
        if (confirm) {
            QCOMPARE(int(r.status), int(WrenOutcome::Stopped));
            QVERIFY(stop.load());
            QCOMPARE(m_sink.messages.size(), 1);
        } else {
            QCOMPARE(int(r.status), int(WrenOutcome::Done));
            QVERIFY(!stop.load());
            QCOMPARE(r.text, QByteArray("first part\nsecond part\n"));
            QCOMPARE(m_sink.messages.last(), QString("数据下载成功!"));
        }
    }

    // The level unplugged in the middle of a transfer: the conversation ends at once with
    // the message, nothing is kept.
    void lineHangsUp_data()
    {
        QTest::addColumn<bool>("quill");
        QTest::newRow("wren receive") << false;
        QTest::newRow("quill download") << true;
    }
    void lineHangsUp()
    {
        QFETCH(bool, quill);
        // An instrument side held by this test alone: closing it hangs up the line.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
        char name[128] = {};
        QVERIFY(::ptsname_r(master, name, sizeof name) == 0);
        qputenv("KESTREL_COM8", name);
        SerialLevelPort port;
        // The Quill side opens port 8 directly with its 38400 settings, and the Wren side uses
        // WrenOpenPort.
        QVERIFY(quill ? port.Open(8, 38400, 8, 0, 0) : WrenOpenPort(port, 8));
        std::atomic<bool> stop{false};
        int status = -1;
        QByteArray text;
        std::thread worker([&] {
            if (quill) {
                const QuillOutcome r = QuillDownload(port, 8, 1, 1, stop, m_sink, QuillTiming{0, 5, 0, 200, 1000});
                status = int(r.status);
                text = r.text;
            } else {
                const WrenOutcome r = WrenReceive(port, stop, m_sink, WrenTiming{5, 4000, 2});
                status = int(r.status);
            }
        });
        QThread::msleep(200);
        // Only part of a file is written. The hang-up then comes mid-transfer.
        const QByteArray part = "  Quill File 1\r\nJob\r\nhead\r\n1,P1,";
        QCOMPARE(::write(master, part.constData(), size_t(part.size())), ssize_t(part.size()));
        QThread::msleep(5); // far less than a read interval: the file is still arriving
        ::close(master);
        worker.join();
        // Both conversations end as Lost with empty text and the disconnect message, so nothing is
        // kept.
        QCOMPARE(status, quill ? int(QuillOutcome::Lost) : int(WrenOutcome::Lost));
        QVERIFY(text.isEmpty());
        QCOMPARE(m_sink.messages, QStringList{"仪器连接已断开，传输中止，数据未保存！"});
    }

    void wrenNotOpen()
    {
        SerialLevelPort port;
        std::atomic<bool> stop{false};
        // Receive and upload both refuse an unopened port, each with its own message, in that
        // order.
        QCOMPARE(int(WrenReceive(port, stop, m_sink, kQuickWren).status), int(WrenOutcome::NotOpen));
        QCOMPARE(int(WrenUpload(port, {"a\r\n"}, stop, m_sink, {}, kQuickWren).status), int(WrenOutcome::NotOpen));
        QCOMPARE(m_sink.messages, (QStringList{"Failure to open comm port!", "串口不存在或被其它设备暂用!"}));
    }

    // Upload: each line waits for XON; XOFF ends early; no answer times out; EOT is sent
    // and reaches the level in every case.
    void wrenUpload_data()
    {
        QTest::addColumn<int>("mode"); // 0 XON for all, 1 XOFF after the first, 2 silent, 3 empty table
        QTest::addColumn<int>("sent");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("XON per line") << 0 << 3 << QStringList{"结束数据上传!"};
        QTest::newRow("XOFF ends") << 1 << 2 << QStringList{"结束数据上传!"};
        QTest::newRow("no answer") << 2 << 1 << QStringList{"等待超时"};
        QTest::newRow("empty WrenData sends EOT only") << 3 << 0 << QStringList{"结束数据上传!"};
    }
    void wrenUpload()
    {
        QFETCH(int, mode);
        QFETCH(int, sent);
        QFETCH(QStringList, messages);
        m_db->ExecuteSql("delete from WrenData");
        if (mode != 3) {
            // The stored values test how lines are built. The spaces around ' P1 ' and ' 12.250 '
            // are trimmed, and the SQL-escaped quote in 'P''2' is sent as P'2.
            m_db->ExecuteSql("insert into WrenData (ID, ATTR, SN, CODE, ZCOOR) values (1, '', ' P1 ', 'BM', '10.000')");
            m_db->ExecuteSql("insert into WrenData (ID, ATTR, SN, CODE, ZCOOR) values (2, '', 'P''2', '', '11.500')");
            m_db->ExecuteSql("insert into WrenData (ID, ATTR, SN, CODE, ZCOOR) values (3, '', 'P3', 'X', ' 12.250 ')");
        }
        sim::PtyInstrument inst;
        inst.exportAs(4);
        // Mode 0 answers XON to three lines and mode 1 refuses after one. In mode 2 the script
        // only waits for EOT and never answers XON.
        if (mode == 0 || mode == 3)
            inst.start(sim::wren::receive(mode == 0 ? 3 : 0));
        else if (mode == 1)
            inst.start(sim::wren::receiveThenRefuse(1));
        else
            inst.start(sim::Script().expect("\x04"));
        SerialLevelPort port;
        QVERIFY(WrenOpenPort(port, 4));
        std::atomic<bool> stop{false};
        QList<int> progress;
        // The progress callback collects each value the upload reports.
        const WrenOutcome r = WrenUpload(port, WrenUploadLines(*m_db), stop, m_sink, [&](int p) { progress << p; },
                                         WrenTiming{5, 60, 2});
        QCOMPARE(r.sent, sent);
        QCOMPARE(m_sink.messages, messages);
        QVERIFY2(inst.waitDone(5000), inst.error().c_str());
        const std::string all = "P1,BM,10.000\r\nP'2,,11.500\r\nP3,X,12.250\r\n";
        std::string want;
        // The expected bytes are the first `sent` lines of the full text, counted by their LF.
        for (int i = 0, lines = 0; i < int(all.size()) && lines < sent; ++i) {
            want += all[size_t(i)];
            if (all[size_t(i)] == '\n')
                ++lines;
        }
        // EOT is always sent last, whether the upload ended, was refused, timed out or had no
        // lines.
        QCOMPARE(inst.received(), want + "\x04");
        if (mode == 0)
            QCOMPARE(progress, (QList<int>{0, 0, 33, 66}));
    }

    void wrenCli()
    {
        const QByteArray raw = readFile(dataPath("level/wren_feet.txt"));
        const QString db = m_dir.filePath("cli-wren.db");
        {
            sim::PtyInstrument inst;
            inst.exportAs(6);
            inst.start(sim::wren::send(raw.toStdString(), 2500));
            const CliResult r = runCli({"--db", db, "wren", "--port", "6", "--download"});
            QCOMPARE(r.exitCode, 0);
            QVERIFY(r.err.contains("数据下载成功!"));
            // The output has one header line plus one line for each of the 23 rows of this sample.
            QCOMPARE(r.out.count('\n'), 1 + 23);
        }
        {
            sim::PtyInstrument inst;
            inst.exportAs(6);
            inst.start(sim::wren::send("A|B\r\nC|D\n", 2500));
            const QString out = m_dir.filePath("raw.txt");
            const CliResult r = runCli({"--db", db, "wren", "--port", "6", "--raw", out});
            QCOMPARE(r.exitCode, 0);
            // As in the dialog, raw mode writes each LF as CR LF and keeps CR LF as it is.
            QCOMPARE(readFile(out), QByteArray("A|B\r\nC|D\r\n"));
        }
        {
            sim::PtyInstrument inst;
            inst.exportAs(6);
            inst.start(sim::Script().send("no end"));
            // "no end" never brings an EOT, so the download times out with exit code 1.
            const CliResult r = runCli({"--db", db, "wren", "--port", "6", "--download"});
            QCOMPARE(r.exitCode, 1);
            QVERIFY(r.err.contains("连接超时!"));
            // The rows of the earlier download are still there.
            QCOMPARE(sqliteShell(db, "select count(*) from WrenMeas").trimmed(), QByteArray("23"));
        }
        // --download and --upload together are refused with exit code 2.
        QCOMPARE(runCli({"--db", db, "wren", "--port", "6", "--download", "--upload"}).exitCode, 2);
    }
};

// No widgets are used, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestLevelLink)
#include "test_level_link.moc"

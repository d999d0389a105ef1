// Total-station link: the serial port on a pseudo-terminal, the stored settings, and
// the download conversations end to end against the instrument simulator.
#include <QtTest>
#include <future>

#include <atomic>
#include <thread>

#include "base/Messages.h"
#include "comm/ComConfig.h"
#include "comm/Conversations.h"
#include "comm/DownloadTable.h"
#include "comm/SerialPort.h"
#include "db/DataKind.h"
#include "db/ProjectDatabase.h"
#include "sim/InstrumentSim.h"
#include "support/TestSupport.h"

#include <termios.h>

using namespace kestrel;
using namespace testsupport;

Q_DECLARE_METATYPE(sim::Script)

namespace {

std::string bytes(const QByteArray& b) { return std::string(b.constData(), size_t(b.size())); }
QByteArray qbytes(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }

/// A download of the first row of a data kind, saved nowhere: the conversation alone.
TransferResult rawDownload(CSerialPort& port, const ComSettings& settings, int kind, const std::atomic<bool>& stop,
                           const ProgressFn& progress = {})
{
    RecordingSink sink;
    return downloadAndStore(port, settings, *findDownloadOfKind(kind), nullptr, sink, stop, progress).transfer;
}

// Settings for port 1 with the given protocol, at 9600 8N1.
ComSettings port1(int protocol = 0)
{
    ComSettings s;
    s.comPort = 1;
    s.protocol = protocol;
    return s;
}

// Every row of a table as "Table: COL=value; ..." with the empty columns left out, the
// form of the record parsers' expected files; read with the sqlite3 shell.
QStringList dumpTable(const QString& db, const QString& table)
{
    const QStringList cols = QString::fromUtf8(sqliteShell(db, QStringLiteral("select name from pragma_table_info('%1');").arg(table)))
                                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList cells;
    for (const QString& c : cols)
        cells << QStringLiteral("case when coalesce(%1,'')<>'' then '; %1='||%1 else '' end").arg(c);
    const QString sql = QStringLiteral("select '%1: '||substr(%2,3) from %1 order by rowid;").arg(table, cells.join(QStringLiteral("||")));
    return QString::fromUtf8(sqliteShell(db, sql)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QProcessEnvironment envWithPort(int port, const std::string& path)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KESTREL_COM%1").arg(port), QString::fromStdString(path));
    return env;
}

} // namespace

class CommLinkTest : public QObject {
    Q_OBJECT

private slots:
    void indexConversions_data();
    void indexConversions();
    void deviceNaming();
    void portContract();
    void openRefusals();

    void settingsDefaultsAndRoundTrip();
    void settingsThroughCli();
    void downloadOpensStoredSettings();

    void transfers_data();
    void transfers();
    void portMissing();
    void stopEndsWaitPromptly();
    void oneConversationAtATime();
    void downloadChoices();

    void cliRawDownload();
    void cliFailureLeavesTables();
    void cliParseDownload_data();
    void cliParseDownload();
    void cliFieldShapeDownloads_data();
    void cliFieldShapeDownloads();
    void cliUsage_data();
    void cliUsage();
};

void CommLinkTest::indexConversions_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<unsigned>("baud");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("parity");
    QTest::newRow("0") << 0 << 1200u << 8 << 0;
    QTest::newRow("1") << 1 << 2400u << 7 << 1;
    QTest::newRow("2") << 2 << 4800u << 8 << 2;
    QTest::newRow("3") << 3 << 9600u << 8 << 0;
    QTest::newRow("6") << 6 << 57600u << 8 << 0;
    QTest::newRow("7") << 7 << 115200u << 8 << 0;
    QTest::newRow("5 past parity") << 5 << 38400u << 8 << 0;
    QTest::newRow("99 out of range") << 99 << 9600u << 8 << 0;
    QTest::newRow("-1 no selection") << -1 << 9600u << 8 << 0;
}

void CommLinkTest::indexConversions()
{
    QFETCH(int, index);
    QFETCH(unsigned, baud);
    QFETCH(int, dataBits);
    QFETCH(int, parity);
    QCOMPARE(CSerialPort::BaudRateFromIndex(index), baud);
    QCOMPARE(int(CSerialPort::DataBitsFromIndex(index)), dataBits);
    QCOMPARE(int(CSerialPort::ParityFromIndex(index)), parity);
}

void CommLinkTest::deviceNaming()
{
    qputenv("KESTREL_COM3", "/tmp/some-port");
    QCOMPARE(CSerialPort::devicePath(3), QStringLiteral("/tmp/some-port"));
    qunsetenv("KESTREL_COM3");
    const QString expected = QFileInfo::exists(QStringLiteral("/dev/ttyUSB2")) ? QStringLiteral("/dev/ttyUSB2")
                                                                              : QStringLiteral("/dev/ttyS2");
    QCOMPARE(CSerialPort::devicePath(3), expected);
}

void CommLinkTest::portContract()
{
    sim::PtyInstrument inst;
    QVERIFY(inst.ok());
    inst.exportAs(1);
    CSerialPort port;

    // Operations on a closed port touch nothing.
    char buf[400];
    QCOMPARE(port.SendData("AB", 2), 0);
    QCOMPARE(port.ReadData(buf, 10), 0);
    QCOMPARE(port.Close(), 1);

    QCOMPARE(port.Open(1, 4800, 8, 0, 0), 1);
    QCOMPARE(port.lineState().baud, 4800u);
    // Already open: 1, and the first settings stay.
    QCOMPARE(port.Open(1, 115200, 7, 2, 2), 1);
    QCOMPARE(port.lineState().baud, 4800u);

    // Nothing waiting: 0 at once (a read that waited for bytes would never return here).
    auto empty = std::async(std::launch::async, [&] { return port.ReadData(buf, 127); });
    QTRY_VERIFY(empty.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
    QCOMPARE(empty.get(), 0);

    // 300 bytes waiting, limit 127: 127, 127, then the remaining 46.
    std::string block;
    for (int i = 0; i < 300; ++i)
        block.push_back(char('a' + i % 26));
    inst.start(sim::Script().send(block));
    QVERIFY(inst.waitDone(5000));
    QTRY_COMPARE(port.BytesWaiting(), 300);
    QByteArray got;
    QCOMPARE(port.ReadData(buf, 127), 127);
    got.append(buf, 127);
    QCOMPARE(port.ReadData(buf, 127), 127);
    got.append(buf, 127);
    QCOMPARE(port.ReadData(buf, 127), 46);
    got.append(buf, 46);
    QCOMPARE(bytes(got), block);

    // SendData: 0 for no bytes, the count otherwise, and the bytes arrive in order.
    QCOMPARE(port.SendData("X", 0), 0);
    QCOMPARE(port.SendData("\x06" "D0", 3), 3);
    QTRY_COMPARE(inst.received(), std::string("\x06" "D0"));

    QCOMPARE(port.Close(), 1);
    QCOMPARE(port.Close(), 1);
    QVERIFY(!port.IsOpen());
    // Closed and reopened with other settings: they apply now. Stop-bit codes 0, 1, 2
    // give one, two (termios has no 1.5) and two stop bits.
    for (unsigned char code : {0, 1, 2}) {
        QCOMPARE(port.Open(1, 115200, 8, 0, code), 1);
        QCOMPARE(port.lineState().baud, 115200u);
        QCOMPARE(port.lineState().stopBits, code == 0 ? 1 : 2);
        port.Close();
    }
}

void CommLinkTest::openRefusals()
{
    sim::PtyInstrument inst;
    QVERIFY(inst.ok());
    inst.exportAs(1);
    CSerialPort first, second;
    QCOMPARE(first.Open(1, 9600, 8, 0, 0), 1);
    // No sharing: a second opener of the same device is refused.
    QCOMPARE(second.Open(1, 9600, 8, 0, 0), 0);
    first.Close();
    QCOMPARE(second.Open(1, 9600, 8, 0, 0), 1);
    second.Close();

    // Missing device, port 0, a file that is no terminal, a rate outside the list.
    qputenv("KESTREL_COM2", "/nonexistent/tty");
    QCOMPARE(first.Open(2, 9600, 8, 0, 0), 0);
    QCOMPARE(first.Open(0, 9600, 8, 0, 0), 0);
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain"));
    QVERIFY(writeFile(plain, "x"));
    qputenv("KESTREL_COM2", plain.toLocal8Bit());
    QCOMPARE(first.Open(2, 9600, 8, 0, 0), 0);
    QCOMPARE(first.Open(1, 12345, 8, 0, 0), 0);
    QVERIFY(!first.IsOpen());
    qunsetenv("KESTREL_COM2");
}

void CommLinkTest::settingsDefaultsAndRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.db"));
    RecordingSink sink;
    {
        ProjectDatabase db(path, &sink);
        QVERIFY(db.Connect());
        bool stored = true;
        const ComSettings d = loadComSettings(db, &stored);
        QVERIFY(!stored);
        // COM1, 9600, None, 8 bits, 1 stop bit, no parity.
        QCOMPARE(d.comPort, 1);
        QCOMPARE(d.baudRate, 3);
        QCOMPARE(d.protocol, 0);
        QCOMPARE(d.dataBit, 0);
        QCOMPARE(d.stopBit, 0);
        QCOMPARE(d.parityBit, 0);

        ComSettings s;
        s.comPort = 4;
        s.baudRate = 7;
        s.protocol = 1;
        s.dataBit = 1;
        s.stopBit = 2;
        s.parityBit = 2;
        QVERIFY(saveComSettings(db, d));
        QVERIFY(saveComSettings(db, s));
        QCOMPARE(loadComSettings(db, &stored), s);
        QVERIFY(stored);
    }
    // One row, stored as numbers, read by an independent client.
    QCOMPARE(sqliteShell(path, QStringLiteral("select count(*) from COMConfig;")).trimmed(), QByteArray("1"));
    QCOMPARE(sqliteShell(path, QStringLiteral("select ComPort,BaudRate,Protocol,DataBit,StopBit,ParityBit,typeof(ComPort) from COMConfig;")).trimmed(),
             QByteArray("4|7|1|1|2|2|integer"));
    QVERIFY(sink.messages.isEmpty());
}

void CommLinkTest::settingsThroughCli()
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("a.db"));
    CliResult r = runCli({"--db", db, "comconfig"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QByteArray("ComPort=1\nBaudRate=3\nProtocol=0\nDataBit=0\nStopBit=0\nParityBit=0\n"));
    // Omitted options take the defaults, not the stored values.
    QCOMPARE(runCli({"--db", db, "comconfig", "--port", "4", "--baud", "7", "--protocol", "1", "--databits", "1",
                     "--stopbits", "2", "--parity", "2"}).exitCode, 0);
    QCOMPARE(runCli({"--db", db, "comconfig", "--port", "2"}).exitCode, 0);
    r = runCli({"--db", db, "comconfig"});
    QCOMPARE(r.out, QByteArray("ComPort=2\nBaudRate=3\nProtocol=0\nDataBit=0\nStopBit=0\nParityBit=0\n"));
    QCOMPARE(sqliteShell(db, QStringLiteral("select count(*) from COMConfig;")).trimmed(), QByteArray("1"));
    // Out of range: a usage error, the row unchanged.
    QCOMPARE(runCli({"--db", db, "comconfig", "--port", "7"}).exitCode, 2);
    QCOMPARE(runCli({"--db", db, "comconfig", "--baud", "x"}).exitCode, 2);
    QCOMPARE(runCli({"--db", db, "comconfig"}).out, r.out);
}

void CommLinkTest::downloadOpensStoredSettings()
{
    // Stored 4, 7, 1, 1, 2, 2: COM4 at 115200 with the ACK exchange. A pseudo-terminal
    // keeps 8 data bits and no parity whatever is asked, so only the rate and the
    // handshake are visible here.
    sim::PtyInstrument inst;
    QVERIFY(inst.ok());
    inst.exportAs(4);
    ComSettings s {4, 7, 1, 1, 2, 2};
    inst.start(sim::Script().expect("\x06").send("\x06").pause(50).send("P1,1.000\r\n\x04"));
    CSerialPort port;
    std::atomic<bool> stop {false};
    const TransferResult r = rawDownload(port, s, KIND_VEGA_COORD, stop);
    QVERIFY2(r.ok(), qPrintable(r.message));
    QCOMPARE(r.text, QByteArray("P1,1.000\r\n"));
    QCOMPARE(inst.hostBaud(), 115200u);
    QVERIFY(inst.hostCflag() & CSTOPB); // two stop bits: a pty keeps that setting
    QVERIFY(!port.IsOpen());
}

void CommLinkTest::transfers_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<sim::Script>("script");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("expected"); // the text received, or the message
    QTest::addColumn<QByteArray>("hostSent"); // what the host must have sent ("*" = not checked)

    const std::string gbk = "\xb2\xe2\xb5\xe3" "1,100.000,200.000\r\n"; // "测点1" in GBK
    QTest::newRow("K protocol 0, chunks")
        << int(KIND_VEGA_MEAS) << 0 << sim::Script().pause(100).send("0001,12.3456\r\n0002,23.4567\r\n\x04", 10, 20) << true
        << QByteArray("0001,12.3456\r\n0002,23.4567\r\n") << QByteArray("");
    // The instrument ignores the first two ACKs, answers the third.
    QTest::newRow("K protocol 1, ACK on the third try")
        << int(KIND_VEGA_CODE) << 1
        << sim::Script().expect("\x06", 3).send(std::string("\x15\x06", 2)).pause(30).send("CODE1\r\nCODE2\r\n\x04") << true
        << QByteArray("CODE1\r\nCODE2\r\n") << QByteArray("\x06\x06\x06");
    QTest::newRow("M, GBK and a NUL byte kept")
        << int(KIND_BIRCH_MEAS) << 0 << sim::Script().send(gbk + std::string("\0X\r\n", 4) + "\x04") << true
        << QByteArray::fromStdString(gbk + std::string("\0X\r\n", 4)) << QByteArray("");
    QTest::newRow("N ignores protocol 1: no ACK sent")
        << int(KIND_COORD) << 1 << sim::Script().pause(200).send("1,2,3\r\n\x04") << true << QByteArray("1,2,3\r\n")
        << QByteArray("");
    // The USB instrument answers "1" to the second "D0"; what follows the "1" in that
    // reply (read 300 ms after "D0") is not data.
    QTest::newRow("USB, D0 exchange")
        << int(KIND_USB) << 0 << sim::Script().expect("D0", 2).send("1zz").pause(650).send("USBDATA\r\n\x04") << true
        << QByteArray("USBDATA\r\n") << QByteArray("D0D0");
    // One byte a poll is data like any other (the K and USB loops once dropped them).
    QTest::newRow("K one byte at a time")
        << int(KIND_VEGA_COORD) << 0 << sim::Script().send("ABCDEFGHIJ\x04", 1, 25) << true << QByteArray("ABCDEFGHIJ")
        << QByteArray("*");
    QTest::newRow("USB two bytes at a time")
        << int(KIND_USB) << 0 << sim::Script().expect("D0").send("1").pause(650).send("ABCDEFGH\x04", 2, 25) << true
        << QByteArray("ABCDEFGH") << QByteArray("*");
    QTest::newRow("everything from the first EOT dropped")
        << int(KIND_ALDER_MEAS) << 0 << sim::Script().send("AB\x04" "CD\x04" "EF") << true << QByteArray("AB")
        << QByteArray("");
    QTest::newRow("EOT in a later poll")
        << int(KIND_VEGA_MEAS) << 0 << sim::Script().send("ABC").pause(100).send("\x04" "rest") << true << QByteArray("ABC")
        << QByteArray("");
    // A first EOT at position 0 is not an end, and stays the first EOT.
    QTest::newRow("first-byte EOT: idle limit")
        << int(KIND_ALDER_ALIGNMENT) << 0 << sim::Script().send("\x04" "ABC\x04") << false << QByteArray("连接超时!")
        << QByteArray("");
    QTest::newRow("N idle limit") << int(KIND_ALDER_BREAKER) << 0 << sim::Script().send("no end") << false
                                  << QByteArray("连接超时!") << QByteArray("");
    QTest::newRow("M idle limit") << int(KIND_BIRCH_MEAS) << 0 << sim::Script().send("no end") << false
                                  << QByteArray("等待超时") << QByteArray("");
    // 801 unanswered ACKs.
    QTest::newRow("no ACK answer") << int(KIND_VEGA_MEAS) << 1 << sim::Script() << false << QByteArray("等待超时")
                                   << QByteArray(801, '\x06');
    // 81 unanswered "D0"s.
    QTest::newRow("no D0 answer") << int(KIND_USB) << 0 << sim::Script().send("0") << false << QByteArray("连接超时")
                                  << QByteArray("D0").repeated(81);
}

void CommLinkTest::transfers()
{
    QFETCH(int, kind);
    QFETCH(int, protocol);
    QFETCH(sim::Script, script);
    QFETCH(bool, ok);
    QFETCH(QByteArray, expected);
    QFETCH(QByteArray, hostSent);

    sim::PtyInstrument inst;
    QVERIFY(inst.ok());
    inst.exportAs(1);
    inst.start(script);
    CSerialPort port;
    std::atomic<bool> stop {false};
    qint64 lastProgress = 0;
    const TransferResult r = rawDownload(port, port1(protocol), kind, stop, [&](qint64 n) { lastProgress = n; });
    QVERIFY(!inst.failed());
    QVERIFY(!port.IsOpen());
    if (ok) {
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(r.text, expected);
        QVERIFY(lastProgress > r.text.size()); // the EOT counted as received
    } else {
        QCOMPARE(r.status, TransferResult::Failed);
        QCOMPARE(r.message, QString::fromUtf8(expected));
        QVERIFY(r.text.isEmpty());
    }
    if (hostSent != "*")
        QTRY_COMPARE(qbytes(inst.received()), hostSent);
}

void CommLinkTest::portMissing()
{
    qputenv("KESTREL_COM3", "/nonexistent/tty");
    CSerialPort port;
    std::atomic<bool> stop {false};
    ComSettings s;
    s.comPort = 3;
    const TransferResult r = rawDownload(port, s, KIND_COORD, stop);
    QCOMPARE(r.status, TransferResult::PortMissing);
    QCOMPARE(r.message, QStringLiteral("COM3 doesn't exist or be\nopened by another program!"));
    QCOMPARE(r.icon, IMessageSink::Icon::Warning);
    qunsetenv("KESTREL_COM3");
}

void CommLinkTest::stopEndsWaitPromptly()
{
    // Each waiting phase: the receive loop, the ACK exchange, the D0 exchange.
    const QList<QPair<int, int>> cases = {{KIND_BIRCH_MEAS, 0}, {KIND_VEGA_MEAS, 1}, {KIND_USB, 0}};
    for (const auto& [kind, protocol] : cases) {
        sim::PtyInstrument inst;
        QVERIFY(inst.ok());
        inst.exportAs(1);
        inst.start(sim::Script().send("partial"));
        CSerialPort port;
        std::atomic<bool> stop {false};
        TransferResult r;
        std::atomic<bool> received {false}, ended {false};
        std::thread worker([&] {
            r = rawDownload(port, port1(protocol), kind, stop, [&](qint64) { received = true; });
            ended = true;
        });
        // Waiting: bytes came in (the receive loop) or the handshake is being sent.
        QTRY_VERIFY(received || !inst.received().empty());
        stop = true;
        // Ended by the stop, well before any idle limit (8 s and more) could end it.
        QTRY_VERIFY_WITH_TIMEOUT(ended, 4000);
        worker.join();
        QCOMPARE(r.status, TransferResult::Stopped);
        QVERIFY(!port.IsOpen());
    }
}

void CommLinkTest::oneConversationAtATime()
{
    ConversationTicket first;
    QVERIFY(first.held());
    QVERIFY(ConversationGate::busy());
    {
        ConversationTicket second;
        QVERIFY(!second.held());
    }
    QVERIFY(ConversationGate::busy()); // the refused ticket gave back nothing
}

void CommLinkTest::downloadChoices()
{
    QCOMPARE(downloadInstruments().size(), 3);
    QCOMPARE(downloadCategories(1).size(), 0);
    QCOMPARE(downloadCategories(0).at(3), QStringLiteral("SSS格式__测量数据"));
    QCOMPARE(downloadCategories(2).at(4), QStringLiteral("平面定线元素"));
    const int expected0[] = {KIND_VEGA_MEAS, KIND_VEGA_COORD, KIND_VEGA_CODE, KIND_VEGA_MEAS, KIND_VEGA_COORD};
    const int expected2[] = {KIND_ALDER_MEAS, KIND_COORD, KIND_ALDER_ROADSTAKE, KIND_ALDER_BREAKER, KIND_ALDER_ALIGNMENT};
    for (int c = 0; c < 5; ++c) {
        QCOMPARE(downloadKind(0, c), expected0[c]);
        QCOMPARE(downloadKind(2, c), expected2[c]);
    }
    QCOMPARE(downloadKind(1, 0), int(KIND_BIRCH_MEAS));
    QCOMPARE(downloadKind(0, 5), -1);
    QCOMPARE(downloadKind(3, 0), -1);
}

void CommLinkTest::cliRawDownload()
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("a.db"));
    const QString out = dir.filePath(QStringLiteral("raw.txt"));
    QVERIFY(writeFile(out, "old content that is longer"));
    struct Case {
        QStringList args;
        sim::Script script;
        QByteArray expected;
    };
    const QList<Case> cases = {
        // A, B, C then EOT: exactly three bytes, nothing added; the old file truncated.
        {{"download", "--instrument", "2", "--category", "1", "--raw", out}, sim::Script().send("ABC\x04"), "ABC"},
        // Raw download of the M edition (any category given is ignored).
        {{"download", "--instrument", "1", "--category", "3", "--raw", out},
         sim::Script().send("L1\r\nL2\nL3\r\n\x04xyz", 4, 20), "L1\r\nL2\nL3\r\n"},
        {{"download", "--usb", "--raw", out}, sim::Script().expect("D0").send("1").pause(650).send("U\r\n\x04"), "U\r\n"},
    };
    for (const Case& c : cases) {
        sim::PtyInstrument inst;
        QVERIFY(inst.ok());
        inst.start(c.script);
        const CliResult r = runCli(QStringList {"--db", db} + c.args, envWithPort(1, inst.slavePath()));
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QCOMPARE(readFile(out), c.expected);
    }
    // A file that cannot be created.
    sim::PtyInstrument inst;
    inst.start(sim::Script().send("ABC\x04"));
    const CliResult r = runCli({"--db", db, "download", "--instrument", "2", "--raw", dir.filePath("no/such/dir/x.txt")},
                               envWithPort(1, inst.slavePath()));
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains("Open file failed!"));
}

void CommLinkTest::cliFailureLeavesTables()
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("a.db"));
    QCOMPARE(runCli({"--db", db, "comconfig", "--port", "1"}).exitCode, 0);
    sqliteShell(db, QStringLiteral("insert into CoorEdit (ID, ATTR, SN, NCOOR, ECOOR, ZCOOR, CODE) values (1, 'A', 'P1', '1', '2', '3', 'C');"));
    const QByteArray before = sqliteShell(db, QStringLiteral("select * from CoorEdit;"));
    QVERIFY(!before.isEmpty());

    // The idle limit of the N conversation, then a missing port.
    sim::PtyInstrument inst;
    QVERIFY(inst.ok());
    inst.start(sim::Script().send("9,9,9\r\n"));
    CliResult r = runCli({"--db", db, "download", "--instrument", "2", "--category", "1"}, envWithPort(1, inst.slavePath()));
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, QByteArray("连接超时!\n"));
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(sqliteShell(db, QStringLiteral("select * from CoorEdit;")), before);

    r = runCli({"--db", db, "download", "--instrument", "2", "--category", "1"}, envWithPort(1, "/nonexistent/tty"));
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, QByteArray("COM1 doesn't exist or be\nopened by another program!\n"));
    QCOMPARE(sqliteShell(db, QStringLiteral("select * from CoorEdit;")), before);

    // A whole transfer in which no line is a coordinate: said, nothing replaced, no list.
    sim::PtyInstrument other;
    QVERIFY(other.ok());
    other.start(sim::Script().send("JOB NAME\r\nX,1,2,\r\n\x04"));
    r = runCli({"--db", db, "download", "--instrument", "2", "--category", "1"}, envWithPort(1, other.slavePath()));
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, QByteArray("未识别到任何记录，数据未保存\n"));
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(sqliteShell(db, QStringLiteral("select * from CoorEdit;")), before);
}

void CommLinkTest::cliParseDownload_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("rows");
    const QString coor = QStringLiteral("select ID,ATTR,SN,NCOOR,ECOOR,ZCOOR,CODE from CoorEdit order by ID;");
    // "测点2" travels as GBK and is stored as text.
    QTest::newRow("N coordinates")
        << QStringList {"--instrument", "2", "--category", "1"} << 0
        << QByteArray("C,P1,100.000,200.000,10.000,C1,\r\nC,\xb2\xe2\xb5\xe3" "2,1.5,2.5,3.5,C2,\r\n\x04") << coor
        << QByteArray("1|Lyra_COOR|P1|100.000|200.000|10.000|C1\n2|Lyra_COOR|测点2|1.5|2.5|3.5|C2\n");
    QTest::newRow("M entered coordinate")
        << QStringList {"--instrument", "1"} << 0 << QByteArray("A,P1,100.0,200.0,10.0,CODE1\r\n\x04")
        << "select ID,ATTR,SN,NCOOR,ECOOR,ZCOOR,CODE from BirchMeas; select ATTR,SN from CoorEdit;"
        << QByteArray("1|Vega/Lyra_输入坐标|P1|100.0|200.0|10.0|CODE1\nBirch/Cedar_COOR|P1\n");
    // GTS coordinate blocks (a fixture of the record parsers) over the K conversation.
    QTest::newRow("K protocol 0, GTS coordinates")
        << QStringList {"--instrument", "0", "--category", "1"} << 0
        << readFile(dataPath(QStringLiteral("comm/gts_coor.bin"))) + "\x04" << coor
        << QByteArray("1|Vega_GTS_COOR|PT1|1234.567|-12.345|0.500|\n2|Vega_GTS_COOR|界桩1|-1.000|2.000|-0.001|\n"
                      "3|Vega_GTS_COOR|A|0.000|0.000|99999999.999|\n");
    // SSS coordinates: east before north; the code "墙" in GBK.
    QTest::newRow("K protocol 1, SSS coordinates")
        << QStringList {"--instrument", "0", "--category", "4"} << 1
        << QByteArray("P1,500.000,1000.000,20.000,\xc7\xbd\r\n\x04") << coor
        << QByteArray("1|Vega_SSS_COOR|P1|1000.000|500.000|20.000|墙\n");
}

void CommLinkTest::cliParseDownload()
{
    QFETCH(QStringList, args);
    QFETCH(int, protocol);
    QFETCH(QByteArray, sent);
    QFETCH(QString, query);
    QFETCH(QByteArray, rows);
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("a.db"));
    QCOMPARE(runCli({"--db", db, "comconfig", "--protocol", QString::number(protocol)}).exitCode, 0);
    // Rows of an earlier download are replaced by the new ones.
    sqliteShell(db, QStringLiteral("insert into CoorEdit (ID, ATTR, SN, NCOOR, ECOOR, ZCOOR, CODE) values (9, 'A', 'OLD', '1', '2', '3', 'C');"));
    sim::PtyInstrument inst;
    QVERIFY(inst.ok());
    sim::Script script;
    if (protocol == 1)
        script.expect("\x06").send("\x06").pause(50);
    inst.start(script.send(bytes(sent), 16, 10));
    const CliResult r = runCli(QStringList {"--db", db, "download"} + args, envWithPort(1, inst.slavePath()));
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(sqliteShell(db, query), rows);
    // stdout: the list of the kind, its header line and one line per row.
    QCOMPARE(r.out.count("\r\n"), rows.count('\n') + 1 - (query.contains("BirchMeas") ? 1 : 0));
}

// Jobs as field instruments send them (the record parsers' fixtures of these shapes),
// downloaded over the K conversation with either protocol.
void CommLinkTest::cliFieldShapeDownloads_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("expected");
    QTest::newRow("GTS unframed, signed distances, '_ stations") << "gts_field_unframed.txt" << 0 << 0 << "gts_field.expected";
    QTest::newRow("GTS LF-ended blocks") << "gts_field_lf.bin" << 0 << 1 << "gts_field.expected";
    QTest::newRow("GTS gon, blocks without line end") << "gts_gon.bin" << 0 << 0 << "gts_gon.expected";
    QTest::newRow("SSS job file with LF line ends") << "sss_field_job.txt" << 3 << 1 << "sss_field_job.expected";
}

void CommLinkTest::cliFieldShapeDownloads()
{
    QFETCH(QString, file);
    QFETCH(int, category);
    QFETCH(int, protocol);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("a.db"));
    QCOMPARE(runCli({"--db", db, "comconfig", "--protocol", QString::number(protocol)}).exitCode, 0);
    sim::PtyInstrument inst;
    QVERIFY(inst.ok());
    sim::Script script;
    if (protocol == 1)
        script.expect("\x06").send("\x06").pause(50);
    inst.start(script.send(bytes(readFile(dataPath(QStringLiteral("comm/") + file)) + "\x04"), 16, 10));
    const CliResult r = runCli({"--db", db, "download", "--instrument", "0", "--category", QString::number(category)},
                               envWithPort(1, inst.slavePath()));
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(dumpTable(db, QStringLiteral("DogwoodMeas")) + dumpTable(db, QStringLiteral("CoorEdit")),
             fixtureLines(QStringLiteral("comm/") + expected));
}

void CommLinkTest::cliUsage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no instrument") << QStringList {"download"};
    QTest::newRow("usb without raw") << QStringList {"download", "--usb"};
    QTest::newRow("usb with instrument") << QStringList {"download", "--usb", "--instrument", "0", "--raw", "x"};
    QTest::newRow("bad category") << QStringList {"download", "--instrument", "0", "--category", "5"};
    QTest::newRow("bad instrument") << QStringList {"download", "--instrument", "3"};
    QTest::newRow("unknown option") << QStringList {"download", "--instrument", "0", "--speed", "3"};
    QTest::newRow("comconfig argument") << QStringList {"comconfig", "extra"};
}

void CommLinkTest::cliUsage()
{
    QFETCH(QStringList, args);
    QTemporaryDir dir;
    const CliResult r = runCli(QStringList {"--db", dir.filePath(QStringLiteral("a.db"))} + args);
    QCOMPARE(r.exitCode, 2);
}

QTEST_GUILESS_MAIN(CommLinkTest)
#include "test_comm_link.moc"

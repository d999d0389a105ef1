// Upload to total stations: the bytes of every type and category against expected
// files, and the conversations end to end against the instrument simulator.
#include <QtTest>

#include <atomic>
#include <thread>

#include "base/Messages.h"
#include "comm/ComConfig.h"
#include "comm/SerialPort.h"
#include "comm/Upload.h"
#include "comm/UploadFrames.h"
#include "db/DataKind.h"
#include "db/ProjectDatabase.h"
#include "sim/InstrumentSim.h"
#include "support/TestSupport.h"

using namespace kestrel;
using namespace testsupport;

// Lets the conversation rows carry a simulator script as a data column, which QFETCH in
// conversations() then reads back.
Q_DECLARE_METATYPE(sim::Script)

namespace {

// Copies by explicit length, so EOT, XON and any zero bytes the simulator received take part in
// the comparison.
QByteArray qbytes(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }

// Three points: a zero, a negative, a Chinese name, a long name and a large northing.
QList<UploadPoint> points()
{
    // Each point is name, northing, easting, height and code, the order in which fillDatabase
    // writes them into SN, NCOOR, ECOOR, ZCOOR and CODE.
    return {{QStringLiteral("P1"), QStringLiteral("100.5"), QStringLiteral("200.25"), QStringLiteral("0"), QStringLiteral("C1")},
            {QStringLiteral("测点2"), QStringLiteral("-3.5"), QStringLiteral("0.000"), QStringLiteral("12.3456789"), QStringLiteral("树")},
            {QStringLiteral("ABCDEFGHIJKL"), QStringLiteral("3512345.678"), QStringLiteral("-0.0004"), QStringLiteral("7"), QStringLiteral("")}};
}

QList<QStringList> codes()
{
    // Each pair is SN then CODE, as fillDatabase inserts them into CodeEdit.
    return {{"1", "ABC"}, {"1234", "0123456789ABCDEF"}, {"12", QStringLiteral("编码")}};
}

// Stored out of order: the upload goes by increasing STARTDIST.
QList<QStringList> alignmentRows()
{
    // Each row is LINETYPE, STARTDIST, CIRCUS, NCOOR, ECOOR; sorted by STARTDIST the order is 5.5,
    // 20, 100, so the third row is sent first, as the "type 2, no answer" row shows.
    return {{"1", "100", "0", "12.000", "22.000"}, {"2", "20", "300", "11.000", "21.000"}, {"1", "5.5", "0", "10.000", "20.000"}};
}

// Joins every unit's bytes and then the ending: the whole stream an instrument receives when each
// unit is sent, compared byte for byte with the expected files.
QByteArray planBytes(const UploadPlan& plan)
{
    QByteArray b;
    for (const UploadUnit& u : plan.units)
        b += u.bytes;
    return b + plan.ending;
}

// A database holding the points, codes and alignment rows above.
void fillDatabase(ProjectDatabase& db)
{
    // IDs run 1, 2, 3 within each table, restarting for the next one.
    int id = 0;
    for (const UploadPoint& p : points())
        QVERIFY(db.InsertRow("CoorEdit", {"ID", "ATTR", "SN", "NCOOR", "ECOOR", "ZCOOR", "CODE"},
                             {++id, "A", p.sn, p.n, p.e, p.z, p.code}));
    id = 0;
    for (const QStringList& c : codes())
        QVERIFY(db.InsertRow("CodeEdit", {"ID", "ATTR", "SN", "CODE"}, {++id, "A", c[0], c[1]}));
    id = 0;
    for (const QStringList& a : alignmentRows())
        QVERIFY(db.InsertRow("AlderSurLine", {"ID", "ATTR", "LINETYPE", "STARTDIST", "CIRCUS", "NCOOR", "ECOOR"},
                             {++id, "A", a[0], a[1], a[2], a[3], a[4]}));
}

// Only the protocol is set; the conversation tests export the simulator as port 1 and reach it
// through the default comPort.
ComSettings port1(int protocol)
{
    ComSettings s;
    s.protocol = protocol;
    return s;
}

} // namespace

// One database, filled once in initTestCase, is read by every slot; none of them writes to it.
class UploadTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void bytes_data();
    void bytes();
    void frameRules();

    void conversations_data();
    void conversations();
    void cancelMidTransfer();
    void portMissing();
    void cliUpload();

private:
    // Lives as long as the test object, so the database file stays for all slots.
    QTemporaryDir m_dir;
    QString m_db;
};

// Runs before every other slot, so each one that opens m_db finds three points, three codes and
// three alignment rows.
void UploadTest::initTestCase()
{
    m_db = m_dir.filePath(QStringLiteral("a.db"));
    ProjectDatabase db(m_db);
    QVERIFY(db.Connect());
    fillDatabase(db);
}

// Type picks the instrument family and category the table; each pair has its own expected byte
// file.
void UploadTest::bytes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("expected");
    QTest::newRow("type 0 GTS coordinates") << 0 << 0 << "upload_gts_coord.bin";
    QTest::newRow("type 0 GTS codes") << 0 << 1 << "upload_gts_code.bin";
    QTest::newRow("type 0 SSS coordinates") << 0 << 2 << "upload_sss_coord.bin";
    QTest::newRow("type 1 coordinates") << 1 << 0 << "upload_birch.bin";
    QTest::newRow("type 2 coordinates") << 2 << 0 << "upload_alder_coord.bin";
    QTest::newRow("type 2 alignment") << 2 << 1 << "upload_alder_alignment.bin";
}

void UploadTest::bytes()
{
    QFETCH(int, type);
    QFETCH(int, category);
    QFETCH(QString, expected);
    // From the rows, and from the tables of a real database.
    const UploadPlan fromRows = buildUploadPlan(type, category, 0, points(), codes(),
                                                {alignmentRows()[2], alignmentRows()[1], alignmentRows()[0]});
    // The in-memory plan above passes the alignment rows already sorted, so it and the database
    // plan must give the same bytes.
    const QByteArray want = readFile(dataPath("comm_link/" + expected));
    QVERIFY(!want.isEmpty());
    QCOMPARE(planBytes(fromRows), want);
    ProjectDatabase db(m_db);
    QVERIFY(db.Connect());
    UploadPlan fromDb;
    QVERIFY(loadUploadPlan(db, type, category, 0, &fromDb));
    QCOMPARE(planBytes(fromDb), want);
    // Each source table holds three rows, so the count is 3 whatever the type and category.
    QCOMPARE(fromDb.rows, 3);
}

void UploadTest::frameRules()
{
    QCOMPARE(stationFrame(), readFile(dataPath("comm_link/station_frame.bin")));
    // A check whose exclusive-or has the high bit set prints negative: 0xB2 ^ 0x41 = 0xF3 = -13.
    QCOMPARE(blockCheck(QByteArray("\xb2\x41")), QByteArray("-13"));
    // The check is printed as three zero-padded digits: "A" is 0x41 = 65, giving "065"; "AA"
    // cancels to 0, giving "000".
    QCOMPARE(blockCheck(QByteArray("A")), QByteArray("065"));
    QCOMPARE(blockCheck(QByteArray("AA")), QByteArray("000"));
    // 128 bytes of records and the "_": 129 bytes, two frames numbered 0 and 1.
    const QList<QByteArray> frames = gtsDataFrames(QByteArray(128, 'R'));
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames[0], QByteArray("\x02") + QByteArray(128, 'R') + "0" + "000" + "\x03\r\n");
    const QByteArray last = "_" + QByteArray(127, ' ');
    QCOMPARE(frames[1], QByteArray("\x02") + last + "1" + blockCheck(last) + "\x03\r\n");
    // Eleven frames: block numbers go 0..9 then 0.
    const QList<QByteArray> many = gtsDataFrames(QByteArray(128 * 10, 'R'));
    QCOMPARE(many.size(), 11);
    QCOMPARE(many[9].at(129), '9');
    QCOMPARE(many[10].at(129), '0');
    // Coordinate fields: padding, cutting without rounding, no decimal point.
    QCOMPARE(gtsCoordField("+1234567.98765"), QByteArray("+234567987"));
    QCOMPARE(gtsCoordField("-12"), QByteArray("-000012000"));
    QCOMPARE(gtsCoordField("+5.5"), QByteArray("+000005500"));
    // Zero gives an empty text; other values print with six decimals.
    QCOMPARE(gtsCoordText(0), QString());
    QCOMPARE(gtsCoordText(-2.5), QStringLiteral("-2.500000"));
    // A double-byte character that would be split by the 10-byte name is left out.
    QCOMPARE(gtsCoordRecord({QStringLiteral("测AAAAAAAAA"), "1", "1", "1", ""}).mid(2, 10), QByteArray("AAAAAAAAA "));
}

void UploadTest::conversations_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<bool>("emptyTables");
    QTest::addColumn<sim::Script>("script");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("received"); // what the instrument must have received

    const QByteArray birch = readFile(dataPath("comm_link/upload_birch.bin"));
    const QByteArray alder = readFile(dataPath("comm_link/upload_alder_coord.bin"));
    const QByteArray gts = readFile(dataPath("comm_link/upload_gts_coord.bin"));
    const QByteArray code = readFile(dataPath("comm_link/upload_gts_code.bin"));
    // Used by the early-XOFF row, whose expected bytes are the first two lines and then EOT.
    const QList<QByteArray> alderLines = alder.split('\n');
    const std::string xon(1, sim::XON), xoff(1, sim::XOFF);

    // An empty script never answers, and a type 1 upload still sends every byte through its final
    // EOT.
    QTest::newRow("type 1, last byte EOT arrives") << 1 << 0 << 0 << false << sim::Script() << "上传完成!" << birch;
    // The XOFF comes after the third line end, when all lines are already out, so nothing is cut
    // short.
    QTest::newRow("type 1, XOFF at the end") << 1 << 0 << 0 << false << sim::Script().expect("\r\n", 3).send(xoff)
                                            << "上传完成!" << birch;
    QTest::newRow("type 1, empty table: EOT alone") << 1 << 0 << 0 << true << sim::Script() << "上传完成!" << QByteArray("\x04");
    QTest::newRow("type 0 protocol 0") << 0 << 0 << 0 << false << sim::Script() << "上传完成!" << gts;
    // The instrument's ACK comes 200 ms in, and the codes follow it.
    QTest::newRow("type 0 protocol 1, ACK answered") << 0 << 1 << 1 << false << sim::Script().pause(200).send("\x06")
                                                     << "上传完成!" << QByteArray("\x06") + code;
    // With no reply the upload ends with the wait message and the instrument receives nothing.
    QTest::newRow("type 0 protocol 1, no ACK") << 0 << 0 << 1 << false << sim::Script() << "等待超时" << QByteArray();
    // A type 2 upload sends each next line only after an answer; three XONs carry all three lines.
    QTest::newRow("type 2, XON per line") << 2 << 0 << 0 << false << sim::Script().replyLines("\r\n", xon, 3)
                                          << "上传完成!" << alder;
    // An XOFF after the second line ends the upload with EOT and still counts as complete.
    QTest::newRow("type 2, XOFF ends early")
        << 2 << 0 << 0 << false << sim::Script().replyLines("\r\n", xon, 1).replyLines("\r\n", xoff, 1) << "上传完成!"
        << alderLines[0] + "\n" + alderLines[1] + "\n\x04";
    // No answer after the first line: no EOT either.
    QTest::newRow("type 2, no answer") << 2 << 1 << 0 << false << sim::Script() << "等待超时"
                                       << QByteArray("1,5.5,0,10.000,20.000,\r\n");
}

void UploadTest::conversations()
{
    QFETCH(int, type);
    QFETCH(int, category);
    QFETCH(int, protocol);
    QFETCH(bool, emptyTables);
    QFETCH(sim::Script, script);
    QFETCH(QString, message);
    QFETCH(QByteArray, received);

    UploadPlan plan;
    // Empty lists test a plan with no rows, whose expected bytes are EOT alone.
    if (emptyTables) {
        plan = buildUploadPlan(type, category, protocol, {}, {}, {});
    } else {
        ProjectDatabase db(m_db);
        QVERIFY(db.Connect());
        QVERIFY(loadUploadPlan(db, type, category, protocol, &plan));
    }
    sim::PtyInstrument inst;
    QVERIFY(inst.ok());
    inst.exportAs(1);
    inst.start(script);
    CSerialPort port;
    std::atomic<bool> stop {false};
    int lastSent = -1, total = -1;
    // The callback keeps the last sent count and total reported.
    const TransferResult r = runUpload(port, port1(protocol), plan, stop, [&](int s, int t) { lastSent = s; total = t; });
    QCOMPARE(r.message, message);
    QCOMPARE(r.ok(), message == QStringLiteral("上传完成!"));
    QVERIFY(!port.IsOpen());
    QVERIFY(!inst.failed());
    // Bytes reach the simulator asynchronously, so the comparison is retried until it holds.
    QTRY_COMPARE(qbytes(inst.received()), received);
    // A complete type 0 or 1 upload ends with its sent count at the total.
    if (r.ok() && type != 2)
        QCOMPARE(lastSent, total);
}

void UploadTest::cancelMidTransfer()
{
    // Forty lines 100 ms apart; cancel after about half a second.
    QList<UploadPoint> many;
    for (int i = 0; i < 40; ++i)
        many << UploadPoint {QStringLiteral("P%1").arg(i), "1", "2", "3", ""};
    const UploadPlan plan = buildUploadPlan(1, 0, 0, many, {}, {});
    sim::PtyInstrument inst;
    QVERIFY(inst.ok());
    inst.exportAs(1);
    inst.start(sim::Script());
    CSerialPort port;
    std::atomic<bool> stop {false};
    TransferResult r;
    std::thread worker([&] { r = runUpload(port, port1(0), plan, stop); });
    // About five lines have gone out by now.
    QTest::qWait(500);
    QElapsedTimer t;
    t.start();
    stop = true;
    worker.join();
    // The stop must end the upload well before the remaining lines could be sent.
    QVERIFY(t.elapsed() < 500);
    QCOMPARE(r.status, TransferResult::Stopped);
    QVERIFY(r.message.isEmpty());
    QVERIFY(!port.IsOpen());
    // Gives bytes still in flight time to reach the simulator before counting.
    QTest::qWait(100);
    const QByteArray got = qbytes(inst.received());
    // Some lines were sent and far fewer than forty, so the loop ended on the stop.
    QVERIFY(got.count('\n') >= 2 && got.count('\n') < 20);
}

void UploadTest::portMissing()
{
    // The port's device path is read from KESTREL_COM2, here a path that cannot be opened.
    qputenv("KESTREL_COM2", "/nonexistent/tty");
    ComSettings s;
    s.comPort = 2;
    CSerialPort port;
    std::atomic<bool> stop {false};
    const TransferResult r = runUpload(port, s, buildUploadPlan(1, 0, 0, {}, {}, {}), stop);
    QCOMPARE(r.status, TransferResult::PortMissing);
    QCOMPARE(r.message, QStringLiteral("COM2 doesn't exist or be\nopened by another program!"));
    // Restores the default device naming for the slots that follow.
    qunsetenv("KESTREL_COM2");
}

void UploadTest::cliUpload()
{
    sim::PtyInstrument inst;
    QVERIFY(inst.ok());
    // Three XONs, one for each alignment line end.
    inst.start(sim::Script().replyLines("\r\n", std::string(1, sim::XON), 3));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The CLI runs as its own process, so the simulator's device reaches it only through the
    // environment.
    env.insert(QStringLiteral("KESTREL_COM1"), QString::fromStdString(inst.slavePath()));
    CliResult r = runCli({"--db", m_db, "upload", "--type", "2", "--category", "1"}, env);
    QCOMPARE(r.exitCode, 0);
    // The completion message goes to stderr with exit code 0.
    QCOMPARE(r.err, QByteArray("上传完成!\n"));
    QTRY_COMPARE(qbytes(inst.received()), readFile(dataPath("comm_link/upload_alder_alignment.bin")));

    env.insert(QStringLiteral("KESTREL_COM1"), QStringLiteral("/nonexistent/tty"));
    r = runCli({"--db", m_db, "upload", "--type", "1"}, env);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, QByteArray("COM1 doesn't exist or be\nopened by another program!\n"));
    // Exit code 2 marks a usage error: type 1 has only category 0, and a missing --type is refused
    // too.
    QCOMPARE(runCli({"--db", m_db, "upload", "--type", "1", "--category", "1"}, env).exitCode, 2);
    QCOMPARE(runCli({"--db", m_db, "upload"}, env).exitCode, 2);
}

// Runs the slots without a GUI application.
QTEST_GUILESS_MAIN(UploadTest)
#include "test_upload.moc"

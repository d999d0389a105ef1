// Wren/Sparrow conversion of level lines into record lines, the station computation
// of every measuring method, and the store into WrenMeas and WrenADJ.
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include "db/ProjectDatabase.h"
#include "level/WrenRecord.h"
#include "level/WrenStore.h"
#include "support/TestSupport.h"

using namespace kestrel;
using namespace testsupport;

namespace {

// Level lines built column by column as the level writes them: an identification block
// of 31 characters and value blocks of 22 (type letters, value right-aligned in 16,
// unit in 3, one blank).
QByteArray kd1(const QByteArray& point, const QByteArray& line, const QByteArray& add = "        ")
{
    // 4 + 8 (point) + 6 + 8 (add) + 1 + 4 (line) = 31. The true arguments truncate longer values,
    // so the block width never changes.
    QByteArray s = "KD1 " + point.leftJustified(8, ' ', true) + "      " + add.leftJustified(8, ' ', true) + "1"
                   + line.rightJustified(4, ' ', true);
    Q_ASSERT(s.size() == 31);
    return s;
}
QByteArray toHeader(const QByteArray& text, const QByteArray& line, char flag = ' ')
{
    // 4 + 21 (text) + 1 (flag) + 1 + 4 (line) = 31.
    QByteArray s = "TO  " + text.leftJustified(21, ' ', true) + flag + ' ' + line.rightJustified(4, ' ', true);
    Q_ASSERT(s.size() == 31);
    return s;
}
QByteArray block(const QByteArray& type, const QByteArray& value, const QByteArray& unit = "m")
{
    // 2 + 16 + 3 + 1 = 22 characters per value block.
    return type.leftJustified(2) + value.rightJustified(16) + unit.leftJustified(3) + ' ';
}
QByteArray levelLine(const QByteArray& ident, const QByteArray& b1 = QByteArray(22, ' '),
                     const QByteArray& b2 = QByteArray(22, ' '), const QByteArray& b3 = QByteArray(22, ' '))
{
    // Fields are joined by "|", with the identification block third and the three value blocks
    // after it. Each field, including the last, ends in "|".
    return "For M5|Adr     1|" + ident + '|' + b1 + '|' + b2 + '|' + b3 + '|';
}

QString cell(ProjectDatabase& db, const QString& table, int id, const QString& column)
{
    // The ID is bound as a parameter. "<no row>" tells a missing row apart from an empty cell.
    auto rs = db.OpenRecordSet(QStringLiteral("select * from %1 where ID = ?").arg(table), {id});
    return rs->Eof() ? QStringLiteral("<no row>") : rs->GetCollect(column);
}

int count(ProjectDatabase& db, const QString& table)
{
    auto rs = db.OpenRecordSet(QStringLiteral("select count(*) from ") + table);
    // -1 signals that the count query returned no row at all.
    return rs->Eof() ? -1 : rs->GetCollect(0).toInt();
}

} // namespace

class TestWren : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    RecordingSink m_sink;
    std::unique_ptr<ProjectDatabase> m_db;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // One database serves every slot. The store tests replace the tables' contents each time,
        // so each reads only the rows it just wrote.
        m_db = std::make_unique<ProjectDatabase>(m_dir.filePath("Adjustment.db"), &m_sink);
        QVERIFY(m_db->Connect());
    }

    // Raw level texts (CR LF and LF line ends, EOT with bytes after it) against their
    // record lines typed from the record definitions.
    void convertFixtures_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("expected");
        QTest::newRow("metres: lines 5 and 7, return run, results") << "level/wren_metres.txt" << "level/wren_metres.rec";
        QTest::newRow("feet: single points, stake-out, aBFFB line") << "level/wren_feet.txt" << "level/wren_feet.rec";
    }
    void convertFixtures()
    {
        QFETCH(QString, raw);
        QFETCH(QString, expected);
        bool sawEnd = false;
        // cleanWrenReceived drops CRs, cuts at the end mark and reports through sawEnd whether it
        // found one.
        const QByteArray text = cleanWrenReceived(readFile(dataPath(raw)), &sawEnd);
        QVERIFY(sawEnd);
        QVERIFY(!text.contains('\r'));
        const QList<QByteArray> got = ConvertWrenText(text).split('\n');
        const QList<QByteArray> want = readFile(dataPath(expected)).split('\n');
        // Lines are compared one by one first so a failure names the first differing line. The
        // count is checked after.
        for (int i = 0; i < qMin(got.size(), want.size()); ++i)
            QCOMPARE(got.at(i), want.at(i));
        QCOMPARE(got.size(), want.size());
    }

    void receiveCleaning_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("end");
        // Every CR goes, including a lone one. An EOT at position 0 is not an end, but the first
        // EOT after it cuts the text.
        QTest::newRow("CRs removed, cut at EOT") << QByteArray("a\r\nb\r\n\x04zz") << QByteArray("a\nb\n") << true;
        QTest::newRow("EOT first is not the end") << QByteArray("\x04" "abc") << QByteArray("\x04" "abc") << false;
        QTest::newRow("EOT first, a later one ends") << QByteArray("\x04" "ab\x04" "c") << QByteArray("\x04" "ab") << true;
        QTest::newRow("no EOT") << QByteArray("abc\r") << QByteArray("abc") << false;
    }
    void receiveCleaning()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QByteArray, text);
        QFETCH(bool, end);
        // sawEnd starts at the opposite of the expected value, so the check proves the function
        // sets it either way.
        bool sawEnd = !end;
        QCOMPARE(cleanWrenReceived(raw, &sawEnd), text);
        QCOMPARE(sawEnd, end);
    }

    void methodIndex_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("index");
        // The index is the text's position in this list. Each text is five characters with leading
        // blanks.
        const char* texts[] = {"   BF", " BFFB", " BFBF", " BBFF", " FBBF", "  aBF", "aBFFB", "aBFBF", "aBBFF", "aFBBF"};
        for (int i = 0; i < 10; ++i)
            QTest::newRow(texts[i]) << QByteArray(texts[i]) << i;
        // Only exact five-character texts match. Trimmed, lower-case and empty texts give 10, one
        // past the last method.
        QTest::newRow("trimmed text is not a method") << QByteArray("BFFB") << 10;
        QTest::newRow("lower case") << QByteArray(" bffb") << 10;
        QTest::newRow("empty") << QByteArray() << 10;
    }
    void methodIndex()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, index);
        QCOMPARE(wrenMethodIndex(text), index);
    }

    // Each method with readings chosen so that every rule gives a different answer:
    // readings 1.1, 1.3, 1.7, 1.9 (and 1.2, 1.4, 1.6, 1.8 for the second station of a pair),
    // distances 10, 20, 30, 40 (and 11, 12, 13, 14). E starts at 100.
    void stationComputation_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("readings");
        QTest::addColumn<QList<int>>("completesAt");
        QTest::addColumn<double>("elevation");
        QTest::addColumn<double>("distance");
        // BF: 100 + 1.1 - 1.3; distance 10 + 20.
        QTest::newRow("BF") << 0 << 2 << QList<int>{2} << 99.8 << 30.0;
        // BFFB: (s1 + s4 - s2 - s3) / 2 = (1.1 + 1.9 - 1.3 - 1.7) / 2 = 0; distance (10+20+30+40)/2.
        QTest::newRow("BFFB") << 1 << 4 << QList<int>{4} << 100.0 << 50.0;
        // BFBF: (1.1 + 1.7 - 1.3 - 1.9) / 2 = -0.2.
        QTest::newRow("BFBF") << 2 << 4 << QList<int>{4} << 99.8 << 50.0;
        // BBFF: (1.1 + 1.3 - 1.7 - 1.9) / 2 = -0.6.
        QTest::newRow("BBFF") << 3 << 4 << QList<int>{4} << 99.4 << 50.0;
        // FBBF: (1.3 + 1.7 - 1.1 - 1.9) / 2 = 0.
        QTest::newRow("FBBF") << 4 << 4 << QList<int>{4} << 100.0 << 50.0;
        // aBF: BF then FB. First: 1.1 - 1.3 = -0.2, distance 30; second (FB): back 1.3 (2nd)
        // minus fore 1.1 → readings 1.2 (fore), 1.4 (back): +0.2; distance 11 + 12 = 23.
        QTest::newRow("aBF") << 5 << 4 << QList<int>{2, 4} << 100.0 << 23.0;
        // aBFFB: BFFB (0) then FBBF on 1.2, 1.4, 1.6, 1.8: (1.4 + 1.6 - 1.2 - 1.8) / 2 = 0;
        // distance (11+12+13+14)/2 = 25.
        QTest::newRow("aBFFB") << 6 << 8 << QList<int>{4, 8} << 100.0 << 25.0;
        // aBFBF: BFBF (-0.2) then FBFB: (1.4 + 1.8 - 1.2 - 1.6) / 2 = 0.2.
        QTest::newRow("aBFBF") << 7 << 8 << QList<int>{4, 8} << 100.0 << 25.0;
        // aBBFF: BBFF (-0.6) then FFBB: (1.6 + 1.8 - 1.2 - 1.4) / 2 = 0.4.
        QTest::newRow("aBBFF") << 8 << 8 << QList<int>{4, 8} << 99.8 << 25.0;
        // aFBBF: FBBF (0) then BFFB: (1.2 + 1.8 - 1.4 - 1.6) / 2 = 0.
        QTest::newRow("aFBBF") << 9 << 8 << QList<int>{4, 8} << 100.0 << 25.0;
        // Index 10 never completes a station: elevation stays at 100 and lastDistance at 0 even
        // after eight readings.
        QTest::newRow("unknown method completes nothing") << 10 << 8 << QList<int>{} << 100.0 << 0.0;
    }
    void stationComputation()
    {
        QFETCH(int, method);
        QFETCH(int, readings);
        QFETCH(QList<int>, completesAt);
        QFETCH(double, elevation);
        QFETCH(double, distance);
        // Entries 0 to 3 feed the first station and entries 4 to 7 feed the second station of a
        // pair.
        const double s[8] = {1.1, 1.3, 1.7, 1.9, 1.2, 1.4, 1.6, 1.8};
        const double d[8] = {10, 20, 30, 40, 11, 12, 13, 14};
        const int plain = (method == 0 || method == 5) ? 2 : 4; // BF and aBF take two readings a station
        WrenStationState st;
        st.reset(method);
        st.elevation = 100.0;
        QList<int> completed;
        for (int i = 0; i < readings; ++i) {
            // The second station of a pair takes the second set of values.
            const int k = (i < plain) ? i : 4 + (i - plain);
            // addReading returns true on the reading that completes a station. Recording i + 1
            // makes completesAt a list of 1-based reading counts.
            if (st.addReading(s[k], d[k]))
                completed << i + 1;
        }
        QCOMPARE(completed, completesAt);
        // Decimal readings such as 1.1 - 1.3 are not exact in binary, hence the 1e-9 tolerance.
        // The message prints the value to nine places.
        QVERIFY2(qAbs(st.elevation - elevation) < 1e-9, qPrintable(QString::number(st.elevation, 'f', 9)));
        QVERIFY2(qAbs(st.lastDistance - distance) < 1e-9, qPrintable(QString::number(st.lastDistance, 'f', 9)));
        // The reading counter is back at 0 in every row, including the unknown method.
        QCOMPARE(st.counter, 0);
    }

    // The distance that each method's completed station hands to the elevation record.
    void stationDistanceInElevationRecord_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QList<QByteArray>>("sights"); // "b" or "f" per reading
        QTest::addColumn<QByteArray>("distance");
        // The distance field is 14 characters, right-aligned with three decimals.
        QTest::newRow("BF") << QByteArray("   BF") << QList<QByteArray>{"b", "f"} << QByteArray("        30.000");
        QTest::newRow("BBFF") << QByteArray(" BBFF") << QList<QByteArray>{"b", "b", "f", "f"} << QByteArray("        50.000");
        QTest::newRow("aBF first station") << QByteArray("  aBF") << QList<QByteArray>{"b", "f"} << QByteArray("        30.000");
        // The second station takes the third and fourth readings, with distances 30 and 40, so it
        // carries 70.
        QTest::newRow("aBF second station") << QByteArray("  aBF") << QList<QByteArray>{"b", "f", "f", "b"}
                                            << QByteArray("        70.000");
        // Three readings do not complete a BFFB station, so the elevation record carries 0.000.
        QTest::newRow("BFFB incomplete") << QByteArray(" BFFB") << QList<QByteArray>{"b", "f", "f"}
                                         << QByteArray("         0.000");
    }
    void stationDistanceInElevationRecord()
    {
        QFETCH(QByteArray, method);
        QFETCH(QList<QByteArray>, sights);
        QFETCH(QByteArray, distance);
        // "Start-Line      " is 16 characters; with the 5-character method it fills toHeader's
        // 21-character text exactly.
        QByteArray text = levelLine(toHeader("Start-Line      " + method, "9")) + '\n';
        // The start point's elevation block is in the third value slot; the end point below gives
        // 10.50000.
        text += levelLine(kd1("P0", "9"), QByteArray(22, ' '), QByteArray(22, ' '), block("Z", "10.00000")) + '\n';
        // Distances 10, 20, 30, 40: a pair's second station is 30 + 40.
        int dist = 10;
        for (const QByteArray& s : sights) {
            // "R" + "b" or "f" gives Rb or Rf. The distances rise 10, 20, 30, 40 with the sights.
            text += levelLine(kd1("P", "9"), block("R" + s, "1.00000"), block("HD", QByteArray::number(dist) + ".000"))
                    + '\n';
            dist += 10;
        }
        text += levelLine(kd1("P1", "9"), QByteArray(22, ' '), QByteArray(22, ' '), block("Z", "10.50000")) + '\n';
        const QList<QByteArray> lines = ConvertWrenText(text).split('\n');
        // Output ends in a line end, so the last split piece is empty and the elevation record is
        // the one before it.
        const QByteArray lzh = lines.at(lines.size() - 2);
        QVERIFY2(lzh.startsWith("LZH,"), lzh.constData());
        QCOMPARE(lzh.split(',').at(4), distance);
        // Every reading is 1.00000, so the expected 0.50000 equals the end point's 10.50000 minus
        // the start point's 10.00000.
        QCOMPARE(lzh.split(',').at(6), QByteArray("       0.50000"));
    }

    void lineKinds_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("record");
        // "#####" in the additional column makes the converter skip the whole line despite its
        // readings.
        QTest::newRow("##### marks a line to ignore")
            << levelLine("KD1 P1      ##### 12:00:001   3", block("Rb", "1.00000"), block("HD", "5.000")) << QByteArray();
        QTest::newRow("other first field") << levelLine("KD2 P1                        3", block("Rb", "1.0"))
                                           << QByteArray();
        // Without any "|" there are no fields to read, so nothing is written.
        QTest::newRow("no fields at all") << QByteArray("KD1 P1") << QByteArray();
        QTest::newRow("repeat header ignored") << levelLine(toHeader("Station repeated", "3")) << QByteArray();
        // The blocks here are far shorter than 22 characters and are padded with blanks before
        // reading. The time 12:00:00 is taken from the identification block.
        QTest::newRow("short value block pads with blanks")
            << QByteArray("x|y|KD1 P1            12:00:001   3|Rb 1.5|HD 2") << QByteArray("LRb,   3,P1      ,     ,1.5,2,1,1,12:00:00,\r\n");
        // A 21-byte annotation cut inside its eleventh GBK character keeps ten.
        const QByteArray gbk = "\xb2\xe2\xc1\xbf\xcf\xdf\xc2\xb7\xd2\xbb\xb6\xfe\xc8\xfd\xcb\xc4\xce\xe5\xc1\xf9\xc6";
        // The expected text keeps gbk.left(20), whole two-byte characters only, so the dangling
        // 21st byte never reaches the record.
        QTest::newRow("annotation cut inside a character")
            << levelLine("TO  " + gbk + "     9") << QByteArray("ADDN,   9,,," + gbk.left(20) + ",\r\n");
        // The line column is empty, giving an SP record whose line field is four blanks.
        QTest::newRow("reading before any line header is single")
            << levelLine(kd1("P1", ""), block("R", "1.00000")) << QByteArray("SP,    ,P1      ,     ,1.00000,,1,0,        ,m  \r\n");
    }
    void lineKinds()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, record);
        QCOMPARE(ConvertWrenText(line), record);
    }

    // Two forward runs of line 5, each followed by its return run: each return renames
    // only the forward run just before it.
    void renameOnlyTheLatestForwardRun()
    {
        QList<QByteArray> lines{"LSTA,   5,,, BFFB,0,\r\n", "LEND,   5,,,,\r\n",   "LRSTA,   5,,,,\r\n",
                                "LSTA,   5,,, BFFB,0,\r\n", "LCON,  15,,,,\r\n",   "LCON,   5,,,,\r\n",
                                "ADDN,    ,,,x,\r\n",       "LEND,   5,,,,\r\n",   "LRSTA,   5,,,,\r\n"};
        // Scanning back from index 8 renames indices 7, 5 and 3 (three lines) and goes no further
        // back than that LSTA. The line-15 LCON, the ADDN and the first run stay as they were.
        QCOMPARE(RenameForwardRun(lines, 8, "   5"), 3);
        QCOMPARE(lines.at(0), QByteArray("LSTA,   5,,, BFFB,0,\r\n"));
        QCOMPARE(lines.at(1), QByteArray("LEND,   5,,,,\r\n"));
        QCOMPARE(lines.at(3), QByteArray("LFSTA,   5,,, BFFB,0,\r\n"));
        QCOMPARE(lines.at(4), QByteArray("LCON,  15,,,,\r\n"));
        QCOMPARE(lines.at(5), QByteArray("LFCON,   5,,,,\r\n"));
        QCOMPARE(lines.at(7), QByteArray("LFEND,   5,,,,\r\n"));
        // The unpadded name "5" still matches "   5". Starting at index 2 renames the LEND at 1
        // and the LSTA at 0, giving 2.
        QCOMPARE(RenameForwardRun(lines, 2, "5"), 2);
        QCOMPARE(lines.at(0), QByteArray("LFSTA,   5,,, BFFB,0,\r\n"));
    }

    // Cells of the stored rows, typed from the store rules.
    void storeRows_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        // IDs count record lines of the fixture from 1, since every row reloads the whole fixture.
        const QString m = "level/wren_metres.rec", f = "level/wren_feet.rec";
        QTest::newRow("forward start name") << m << 1 << "DATATYPE" << "往测开始";
        QTest::newRow("forward start method") << m << 1 << "ROADTYPE" << "BFFB";
        QTest::newRow("adjusted 1") << m << 1 << "LINEADJYPE" << "已平差";
        QTest::newRow("attr") << m << 1 << "ATTR" << "Wren/Sparrow_DATA";
        QTest::newRow("line name trimmed") << m << 1 << "ROADNAME" << "5";
        QTest::newRow("reading SH") << m << 3 << "SH" << "1.50000";
        QTest::newRow("reading SHD") << m << 3 << "SHD" << "20.000";
        QTest::newRow("reading MEASTIME") << m << 3 << "MEASTIME" << "1";
        QTest::newRow("time kind") << m << 3 << "ADDTYPE" << "时间";
        QTest::newRow("time") << m << 3 << "ADDCONTENT" << "12:30:05";
        QTest::newRow("metres reading ZH empty") << m << 3 << "ZH" << "";
        QTest::newRow("temperature kind") << m << 5 << "ADDTYPE" << "温度";
        QTest::newRow("no info kind") << m << 4 << "ADDTYPE" << "0";
        QTest::newRow("LZH AVERHD") << m << 7 << "AVERHD" << "41.000";
        QTest::newRow("LZH ZH") << m << 7 << "ZH" << "100.30000";
        QTest::newRow("LZH HS") << m << 7 << "HS" << "0.30000";
        // The LZH row keeps its computed columns, while reading columns such as SH and MEASTIME
        // are stored empty.
        QTest::newRow("LZH SH emptied") << m << 7 << "SH" << "";
        QTest::newRow("LZH MEASTIME emptied") << m << 7 << "MEASTIME" << "";
        QTest::newRow("LIM ZH") << m << 8 << "ZH" << "100.38889";
        QTest::newRow("LCON renamed") << m << 14 << "DATATYPE" << "往测继续";
        QTest::newRow("LSTOV DZ") << m << 16 << "DZ" << "0.05000";
        QTest::newRow("LSTOV ZH") << m << 16 << "ZH" << "100.75000";
        QTest::newRow("LSTOV SH emptied") << m << 16 << "SH" << "";
        QTest::newRow("LDbDf STANUM") << m << 17 << "STANUM" << "2";
        QTest::newRow("LDbDf DB") << m << 17 << "DB" << "60.000";
        QTest::newRow("LDbDf DF") << m << 17 << "DF" << "62.000";
        QTest::newRow("LSH LHS") << m << 18 << "LHS" << "0.60000";
        QTest::newRow("LSH closed") << m << 18 << "ENDTYPE" << "闭合";
        QTest::newRow("LSH DZ") << m << 18 << "DZ" << "0.00100";
        QTest::newRow("LSH DB emptied") << m << 18 << "DB" << "";
        QTest::newRow("LEND renamed") << m << 19 << "DATATYPE" << "往测结束";
        QTest::newRow("other line keeps LSTA") << m << 20 << "DATATYPE" << "线路开始";
        QTest::newRow("adjusted 0") << m << 20 << "LINEADJYPE" << "未平差";
        QTest::newRow("return start") << m << 27 << "DATATYPE" << "返测开始";
        // The return start row copies ROADTYPE and LINEADJYPE from its forward run.
        QTest::newRow("return takes forward method") << m << 27 << "ROADTYPE" << "BFFB";
        QTest::newRow("return takes forward adjustment") << m << 27 << "LINEADJYPE" << "已平差";
        QTest::newRow("return continued") << m << 33 << "DATATYPE" << "返测继续";
        QTest::newRow("return end") << m << 34 << "DATATYPE" << "返测结束";
        QTest::newRow("grade 2 LIMABS") << m << 36 << "LIMABS" << "0.00400";
        // A limit column not used by the row's grade holds "/" rather than being empty.
        QTest::newRow("grade 2 HILLLIMABS") << m << 36 << "HILLLIMABS" << "/";
        QTest::newRow("grade 2 PLAZALIMABS") << m << 36 << "PLAZALIMABS" << "/";
        QTest::newRow("grade 2 BACKABS") << m << 36 << "BACKABS" << "0.00100";
        QTest::newRow("grade 3 LIMABS") << m << 37 << "LIMABS" << "/";
        QTest::newRow("grade 3 PLAZALIMABS") << m << 37 << "PLAZALIMABS" << "0.00600";
        QTest::newRow("grade 3 HILLLIMABS") << m << 37 << "HILLLIMABS" << "0.00800";
        QTest::newRow("grade 3 LEVELGRADE") << m << 37 << "LEVELGRADE" << "3";
        QTest::newRow("end of forward/return") << m << 38 << "DATATYPE" << "往返测结束";
        QTest::newRow("annotation") << f << 1 << "NOTE" << "Job 12";
        QTest::newRow("annotation ZH emptied") << f << 1 << "ZH" << "";
        // 328.08399 ft x 0.3048 = 100.0000001 m
        QTest::newRow("feet benchmark") << f << 2 << "ZH" << "100.00000";
        QTest::newRow("SBP name") << f << 3 << "DATATYPE" << "后视点高程";
        // 4.92126 ft = 1.500000 m; 65.617 ft = 20.0000616 m
        QTest::newRow("feet SH") << f << 3 << "SH" << "1.50000";
        QTest::newRow("feet SHD") << f << 3 << "SHD" << "20.00006";
        QTest::newRow("feet reading ZH zero") << f << 3 << "ZH" << "0.00000";
        // MEASTIME is a count and is not multiplied by 0.3048 like the lengths.
        QTest::newRow("feet MEASTIME not converted") << f << 3 << "MEASTIME" << "3";
        QTest::newRow("feet stake-out DZ") << f << 7 << "DZ" << "0.05000";
        // 100.00 ft = 30.48 m, 329.08399 ft = 100.3048 m, 1.0000 ft = 0.3048 m
        QTest::newRow("feet LZH AVERHD") << f << 14 << "AVERHD" << "30.48000";
        QTest::newRow("feet LZH ZH") << f << 14 << "ZH" << "100.30480";
        QTest::newRow("feet LZH HS") << f << 14 << "HS" << "0.30480";
        QTest::newRow("feet LSH LHS") << f << 20 << "LHS" << "0.60960";
        QTest::newRow("open end") << f << 20 << "ENDTYPE" << "未闭合";
        QTest::newRow("feet LDbDf DB") << f << 21 << "DB" << "54.86400";
        QTest::newRow("feet LDbDf STANUM") << f << 21 << "STANUM" << "2";
    }
    void storeRows()
    {
        QFETCH(QString, fixture);
        QFETCH(int, id);
        QFETCH(QString, column);
        QFETCH(QString, value);
        // Clearing first ensures only this row's store can leave a message.
        m_sink.clear();
        QVERIFY(ReplaceWrenTables(*m_db, readFile(dataPath(fixture))));
        QVERIFY(m_sink.messages.isEmpty());
        QCOMPARE(cell(*m_db, "WrenMeas", id, column), value);
    }

    void storeAdjustmentRows()
    {
        QVERIFY(ReplaceWrenTables(*m_db, readFile(dataPath("level/wren_metres.rec"))));
        QCOMPARE(count(*m_db, "WrenMeas"), 38);
        // LBZ, LZH, LZH, LSH of line 5; LSTA, LBZ, LZH of line 7; the return run's LZH.
        QCOMPARE(count(*m_db, "WrenADJ"), 8);
        // These are the expected DATATYPE cells of WrenADJ rows 1 to 8, in ID order.
        const QStringList types{"基准点", "高程", "高程", "线路高差", "线路开始", "基准点", "高程", "高程"};
        for (int i = 0; i < types.size(); ++i)
            QCOMPARE(cell(*m_db, "WrenADJ", i + 1, "DATATYPE"), types.at(i));
        // WrenADJ row 2 is the first LZH. It repeats WrenMeas row 7's ZH 100.30000, AVERHD 41.000
        // and HS 0.30000.
        QCOMPARE(cell(*m_db, "WrenADJ", 2, "PT"), QString("B1"));
        QCOMPARE(cell(*m_db, "WrenADJ", 2, "ZH"), QString("100.30000"));
        QCOMPARE(cell(*m_db, "WrenADJ", 2, "AVERHD"), QString("41.000"));
        QCOMPARE(cell(*m_db, "WrenADJ", 2, "HS"), QString("0.30000"));
        QCOMPARE(cell(*m_db, "WrenADJ", 4, "ZH"), QString("100.60000"));
    }

    void storeMalformedLines()
    {
        // Lines without a comma or with an empty code still add a row (ID and ATTR only);
        // an apostrophe in a value is stored like any other character.
        const QByteArray text = "LSTA,   1,,,   BF,0,\r\nno comma here\r\n,x,y\r\nADDN,    ,,,it's ok,\r\n"
                                "LBZ,   1,P'1,,1.0,m\r\n";
        // The five lines total 86 characters. The 100 blanks and CR LF bring the text to 188,
        // above the 128-character limit that otherwise empties the tables.
        QVERIFY(ReplaceWrenTables(*m_db, text + QByteArray(100, ' ') + "\r\n"));
        // Six rows: the five lines plus the all-blank line, which also gets a row.
        QCOMPARE(count(*m_db, "WrenMeas"), 6);
        QCOMPARE(cell(*m_db, "WrenMeas", 2, "ATTR"), QString("Wren/Sparrow_DATA"));
        QCOMPARE(cell(*m_db, "WrenMeas", 2, "DATATYPE"), QString());
        QCOMPARE(cell(*m_db, "WrenMeas", 3, "ROADNAME"), QString());
        QCOMPARE(cell(*m_db, "WrenMeas", 4, "NOTE"), QString("it's ok"));
        QCOMPARE(cell(*m_db, "WrenMeas", 5, "PT"), QString("P'1"));
        QCOMPARE(count(*m_db, "WrenADJ"), 2);
    }

    void shortTextEmptiesTables()
    {
        QVERIFY(ReplaceWrenTables(*m_db, readFile(dataPath("level/wren_metres.rec"))));
        QVERIFY(count(*m_db, "WrenMeas") > 0);
        // 128 characters or less: a parse that succeeded leaves the tables empty.
        QVERIFY(ReplaceWrenTables(*m_db, QByteArray("LSTA,   1,,,   BF,0,\r\n")));
        QCOMPARE(count(*m_db, "WrenMeas"), 0);
        QCOMPARE(count(*m_db, "WrenADJ"), 0);
    }

    // Arbitrary bytes, and lines that look almost like level lines, never crash or hang.
    void arbitraryBytes()
    {
        // A fixed seed keeps every run's bytes the same, so a failure repeats.
        QRandomGenerator rng(20261212);
        // Each prefix is a near miss of a real identification or header start, steering lines into
        // the converter's deeper branches.
        const QByteArray prefixes[] = {"KD1", "TO ", "KD1 P  #####", "TO  Start-Line", "TO  Return-Line measure"};
        QByteArray text;
        for (int i = 0; i < 3000; ++i) {
            QByteArray line = "a|b|" + prefixes[rng.bounded(5)];
            const int n = int(rng.bounded(80));
            for (int k = 0; k < n; ++k) {
                const char pool[] = "|| RrbfzSDPLd0123456789.:-ft#\x04\r\xff\x80";
                line += pool[rng.bounded(int(sizeof pool - 1))];
            }
            text += line + '\n';
        }
        // The random tail and the pool's 0x04 can place an EOT early, and cleanWrenReceived then
        // cuts everything after it.
        for (int i = 0; i < 2000; ++i)
            text += char(rng.bounded(256));
        const QByteArray records = ConvertWrenText(cleanWrenReceived(text));
        for (const QByteArray& l : records.split('\n'))
            QVERIFY(l.isEmpty() || l.endsWith('\r'));
        // With error reporting on, any failed statement would land in the sink checked after the
        // store.
        m_db->setReportErrors(true);
        m_sink.clear();
        QVERIFY(ReplaceWrenTables(*m_db, records));
        QVERIFY(m_sink.messages.isEmpty());
    }

    void cliWrenConvert()
    {
        const QString db = m_dir.filePath("cli.db");
        const CliResult r = runCli({"--db", db, "wren-convert", dataPath("level/wren_metres.txt")});
        QCOMPARE(r.exitCode, 0);
        const QList<QByteArray> lines = r.out.split('\n');
        // The first line is the CSV header, then one line per WrenMeas row (38 for this fixture),
        // then the empty piece after the final line end.
        QCOMPARE(lines.size(), 1 + 38 + 1); // header, rows, empty piece after the last CR LF
        QVERIFY(lines.at(0).startsWith("序号,列表属性,数据类型,线路名"));
        // The first row matches the cells storeRows expects for WrenMeas row 1.
        QVERIFY(lines.at(1).startsWith("1,Wren/Sparrow_DATA,往测开始,5,,,BFFB,已平差,"));
        QCOMPARE(sqliteShell(db, "select count(*) from WrenADJ").trimmed(), QByteArray("8"));

        const CliResult missing = runCli({"--db", db, "wren-convert", m_dir.filePath("nope.txt")});
        // A missing input file gives exit code 1 and text on stderr. A missing argument gives 2,
        // so the two failures can be told apart.
        QCOMPARE(missing.exitCode, 1);
        QVERIFY(!missing.err.isEmpty());
        // The failed command left the earlier rows in place.
        QCOMPARE(sqliteShell(db, "select count(*) from WrenMeas").trimmed(), QByteArray("38"));
        QCOMPARE(runCli({"--db", db, "wren-convert"}).exitCode, 2);
    }
};

QTEST_GUILESS_MAIN(TestWren)
#include "test_wren.moc"

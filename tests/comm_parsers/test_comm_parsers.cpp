// The total-station record parsers: the rows each one stores from instrument texts,
// their helpers, the store step (one transaction, old rows kept on failure, a bad
// row reported while the rest is written), random bytes, and the instrument-file
// import through kestrel-cli.
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "base/Messages.h"
#include "base/TextCodec.h"
#include "comm/AlderParser.h"
#include "comm/BirchParser.h"
#include "comm/DownloadTable.h"
#include "comm/GtsParser.h"
#include "comm/SssParser.h"
#include "comm/RecordStore.h"
#include "db/DataKind.h"
#include "db/ProjectDatabase.h"
#include "exchange/ImportRegistry.h"
#include "support/TestSupport.h"

using namespace kestrel;
using namespace testsupport;

namespace {

// Every table a parser writes, in the order the expected rows list them.
const QStringList& dumpedTables()
{
    // dump() walks the tables in this order, so a fixture's expected lines must group rows table
    // by table in the same order. For example, an Alder road-stake download lists its
    // AlderRoadStake rows before its CoorEdit rows. emptyAll() clears exactly these tables, so a
    // table a parser writes that is missing from this list would keep its rows from one test to
    // the next.
    static const QStringList t{"AlderMeas", "AlderRoadStake", "AlderBreakerSur", "AlderSurLine", "BirchMeas",
                               "DogwoodMeas", "CoorEdit", "CodeEdit"};
    return t;
}

// Short name used by the data rows to turn readable literals into the GBK bytes an instrument
// sends.
QByteArray gbk(const QString& s) { return toGbk(s); }

// What an instrument sends for the text of a file: GBK, every line ended by CR LF.
QByteArray asDownload(QByteArray bytes, bool utf8File)
{
    // A file saved as UTF-8 is re-encoded to GBK first, so it yields the same bytes a download of
    // that file would carry.
    if (utf8File)
        bytes = toGbk(QString::fromUtf8(bytes));
    // CR LF is first folded to LF so that existing CR LF endings are not doubled to CR CR LF by
    // the next step. For example, "a\r\nb\n" becomes "a\nb\n" and then "a\r\nb\r\n".
    bytes.replace("\r\n", "\n");
    bytes.replace("\n", "\r\n");
    // An unended last line gets its CR LF here, because the CR LF splitter leaves an unended tail
    // out of the lines (see the "no line end" row of crlfLineSplit).
    if (!bytes.endsWith("\r\n"))
        bytes += "\r\n";
    return bytes;
}

} // namespace

// All tests share one database file in a temporary directory. init() drops the "refuse" trigger,
// empties every dumped table and clears the sink before each test function and each data row, so
// rows, triggers and messages from one test never reach the next.
class TestCommParsers : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Collects every message the database and the store step report. Tests compare it with an
    // empty list to prove that nothing was reported.
    RecordingSink m_sink;
    // Created and connected once in initTestCase and owned here until the test object is
    // destroyed.
    std::unique_ptr<ProjectDatabase> m_db;

    // Each row as "Table: COL=value; ..." with the empty columns left out.
    QStringList dump()
    {
        QStringList out;
        for (const QString& table : dumpedTables()) {
            // "order by rowid" gives insertion order, so comparing dumps also checks the order in
            // which rows were stored, not just their contents.
            auto rs = m_db->OpenRecordSet(QStringLiteral("select * from %1 order by rowid").arg(table));
            for (; !rs->Eof(); rs->MoveNext()) {
                QStringList cells;
                const QStringList cols = rs->ColumnNames();
                for (int i = 0; i < cols.size(); ++i) {
                    // A cell whose text is empty is left out, so an expected line names only the
                    // columns that hold a value. For example, a CoorEdit row without a code has no
                    // CODE entry at all.
                    const QString v = rs->GetCollect(i);
                    if (!v.isEmpty())
                        cells << cols.at(i) + QLatin1Char('=') + v;
                }
                // Gives lines such as "CoorEdit: ID=1; ATTR=Lyra_COOR; SN=PT7; NCOOR=10; ECOOR=20;
                // ZCOOR=30; CODE=12.5".
                out << table + QStringLiteral(": ") + cells.join(QStringLiteral("; "));
            }
        }
        return out;
    }

    // Deletes the rows of every dumped table but keeps the tables. Tests use it between an import
    // and a download of the same data, so the second dump shows only what the download wrote.
    void emptyAll()
    {
        for (const QString& t : dumpedTables())
            QVERIFY(m_db->ExecuteSql(QStringLiteral("delete from ") + t));
    }

private slots:
    // Runs once before all tests; every later test assumes this connection succeeded.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db = std::make_unique<ProjectDatabase>(m_dir.filePath(QStringLiteral("parse.db")), &m_sink);
        QVERIFY(m_db->Connect());
    }

    // Runs before every test function and before each of its data rows.
    void init()
    {
        // The "refuse" trigger is created by failedStoreKeepsTheOldRows and
        // badRowIsReportedAndTheOthersStored. Left in place, it would refuse the deletes or
        // inserts of every later test and make their stores fail.
        m_db->ExecuteSql(QStringLiteral("drop trigger if exists refuse"));
        emptyAll();
        // Cleared last, so messages from earlier tests or from the emptying above cannot break the
        // empty-message comparisons.
        m_sink.clear();
    }

    // A large download stored through one prepared insert per table gives the same
    // file contents, value by value and type by type, as the rows inserted one by one
    // through the database's general insert; a plain ASCII download decodes as the
    // GBK converter decodes it.
    void largeStoreAsRowByRowInserts()
    {
        // Every byte from 0 to 127, control characters included, is collected for the ASCII
        // decoding check below.
        QByteArray ascii;
        for (int c = 0; c < 0x80; ++c)
            ascii += char(c);
        QByteArray text;
        // Builds 20000 lines cycling through five line kinds, 4000 of each, all ended by CR LF so
        // that every line is complete.
        for (int i = 0; i < 20000; ++i) {
            const QByteArray n = QByteArray::number(i);
            switch (i % 5) {
            case 0: text += "A,STN" + n + ",3512345.678,512345.678,50.123,1.550,1,\r\n"; break;
            case 1: text += "B,BS" + n + ",0,3512400.000,,51.000,1,2,\r\n"; break;
            case 2: text += "F,P" + n + ",90.1234,45.3015,1.500,123.456,123.400,2.100,3512450.123,512450.456,52.789,1,19,0,0,0,0,0,0,TREE,\r\n"; break;
            case 3: text += "K,S" + n + ",1.000,2.000,0,\r\n"; break;
            // The U lines carry a name made of non-ASCII bytes, so the large download is not plain
            // ASCII.
            default: text += "U,\xbf\xd8\xd6\xc6" + n + ",x,y,\r\n"; break;
            }
        }
        // The copy has those non-ASCII bytes replaced by ASCII letters and all 128 ASCII bytes
        // appended, so fromGbk is checked against Qt's GBK decoder on pure ASCII input; text
        // itself is left unchanged.
        const QByteArray plain = QByteArray(text).replace("\xbf\xd8\xd6\xc6", "ABCD") + ascii;
        QCOMPARE(fromGbk(plain), QStringDecoder("GBK").decode(plain));

        ParsedRows rows;
        // Category 0 of the Alder measurement kind gives the rows that both databases receive.
        QVERIFY(parseDownload(KIND_ALDER_MEAS, 0, text, &rows));
        QVERIFY(storeParsedRows(*m_db, rows, m_sink));
        const QString refPath = m_dir.filePath(QStringLiteral("reference.db"));
        {
            // The block scope closes the reference database before the sqlite3 shell reads its
            // file. The Transaction, declared after it, ends first.
            ProjectDatabase ref(refPath, &m_sink);
            QVERIFY(ref.Connect());
            Transaction t(ref);
            // Each row goes through the general InsertRow call one at a time, inside one
            // transaction. This reference is built independently of the prepared inserts
            // storeParsedRows uses.
            for (const TableRows& table : rows.tables)
                for (qsizetype r = 0; r < table.rowCount(); ++r)
                    QVERIFY(ref.InsertRow(table.table, table.columns, table.row(r)));
            QVERIFY(t.commit());
        }
        // Only these two tables are compared, for the measurement rows and their coordinate rows.
        for (const char* table : {"AlderMeas", "CoorEdit"}) {
            const QString sql = QStringLiteral(".dump %1").arg(QLatin1String(table));
            const QByteArray got = sqliteShell(m_db->path(), sql);
            // At least 10000 INSERT lines shows the dump covers the large download, so two empty
            // tables cannot pass as equal.
            QVERIFY(got.count("INSERT") >= 10000);
            // ".dump" writes each value with its SQLite type (text quoted, integers bare), so
            // equal output means the same values with the same storage types.
            QCOMPARE(got, sqliteShell(refPath, sql));
        }
        // Neither the store nor the reference inserts reported a message.
        QVERIFY(m_sink.messages.isEmpty());
    }

    // The cells of parsed rows keep what was put in: texts stored as their UTF-8
    // (the encoder's bytes for every kind of character), integers as integers, an
    // empty text as "" and a missing cell as NULL.
    void compactRows_data()
    {
        // Each row is one text that is stored twice in a CodeEdit row. The lone surrogate has no
        // UTF-8 form of its own, which is why the test compares with the text's UTF-8 round trip
        // rather than with the text itself.
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("ASCII") << QStringLiteral("P1 ,.-+*_");
        QTest::newRow("Latin-1") << QStringLiteral("é°′″");
        QTest::newRow("CJK") << QStringLiteral("测站结果");
        QTest::newRow("surrogate pair") << QString::fromUcs4(U"P\U0001F4CD1");
        QTest::newRow("lone surrogate") << QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
        QTest::newRow("mixed") << QStringLiteral("A测") + QString::fromUcs4(U"\U00020000") + QStringLiteral("é");
    }

    void compactRows()
    {
        QFETCH(QString, text);
        // Four columns; each row below gets an integer ID, the text, an empty text and the text
        // again.
        TableRows t = makeTable(QStringLiteral("CodeEdit"), {"ID", "ATTR", "SN", "CODE"});
        t.addInt(-7);
        t.addText(text);
        t.addText(u"");
        t.addText(text);
        t.endRow();
        // For the lone-surrogate row, toUtf8 substitutes a replacement character. Round-tripping
        // gives what a cell holding that text reads back as.
        const QString decoded = QString::fromUtf8(text.toUtf8());
        QCOMPARE(t.row(0), QVariantList({-7, decoded, QString(), decoded}));
        ParsedRows parsed;
        parsed.tables = {t};
        // The single-table ParsedRows goes through the same store step that downloads use.
        QVERIFY(storeParsedRows(*m_db, parsed, m_sink));
        const QByteArray hex = text.toUtf8().toHex().toUpper();
        // The typeof results show that ID is stored as an integer and that the empty SN is stored
        // as text of length 0, not NULL. The hex values match the UTF-8 encoder's bytes. Even the
        // null QString of the "empty" row comes back as text with an empty hex.
        QCOMPARE(sqliteShell(m_db->path(), QStringLiteral("select typeof(ID), ID, typeof(ATTR), hex(ATTR), typeof(SN), "
                                                          "length(SN), typeof(CODE), hex(CODE) from CodeEdit")),
                 "integer|-7|text|" + hex + "|text|0|text|" + hex + "\n");

        // A row given fewer cells is filled up with NULL, as an unbound parameter is.
        t.addInt(2);
        // The second row was given only an ID, so its other three cells are invalid QVariants,
        // which are stored as NULL.
        t.endRow();
        QCOMPARE(t.rowCount(), 2);
        QCOMPARE(t.row(1), QVariantList({2, QVariant(), QVariant(), QVariant()}));
    }

    void helpers()
    {
        // TrimLeadingZeros
        const QList<QPair<QString, QString>> trims{{"0012.50", "12.50"}, {"000.5", "0.5"}, {".5", "0.5"}, {"0012", "0012"},
                                                   {"-01.5", "-01.5"}, {"", ""}, {"0.", "0."}, {"00.00.1", "0.00.1"}};
        // The cases show the rule. A text with a decimal point loses its extra leading zeros but
        // keeps one before the point ("000.5" gives "0.5"). A bare point gains a zero (".5" gives
        // "0.5"). A text without a point ("0012"), one starting with a sign ("-01.5") or one of
        // the form "0." stays as it is. With two points, only the leading zeros are trimmed
        // ("00.00.1" gives "0.00.1").
        for (const auto& [in, want] : trims)
            QCOMPARE(TrimLeadingZeros(in), want);
        // ProgramName: leading digits read as a number; unnamed numbers give "".
        const QList<QPair<QString, QString>> programs{{"0", "测量"}, {"1", "测量"}, {"", "测量"}, {"x", "测量"}, {"2", "放样"},
                                                      {"3", "自由设站"}, {"4", "COGO"}, {"5", ""}, {"9", ""}, {"13", ""},
                                                      {"14", "对边测量"}, {"15", "面积&体积测量"}, {"17", "参考线"},
                                                      {"18", "建筑轴线"}, {"19", "导线测量"}, {"21", "高程传递"},
                                                      {"22", "隐藏点"}, {"23", ""}, {"-1", ""}, {"20abc", "道路放样"},
                                                      {" 16", "悬高测量"}, {"99999999999999999999", ""}};
        // Leading digits are read after a leading blank (" 16") and stop at the first non-digit
        // ("20abc" reads 20). Empty text, "x", 0 and 1 all give the measurement program name.
        // Numbers without a name (5, 9, 13, 23, -1) give "", and so does a digit run too long for
        // a number.
        for (const auto& [in, want] : programs)
            QCOMPARE(ProgramName(in), want);
        // RecordTypeName: P, S, T by number, Q by exact text.
        QCOMPARE(RecordTypeName("P", "3"), QStringLiteral("COGO-角边的输入值"));
        QCOMPARE(RecordTypeName("P", "8"), QStringLiteral("COGO-外延的输入值"));
        QCOMPARE(RecordTypeName("P", "9"), QString());
        QCOMPARE(RecordTypeName("Q", "0"), QStringLiteral("COGO反算的结果"));
        QCOMPARE(RecordTypeName("Q", "9"), QStringLiteral("COGO的放样结果"));
        QCOMPARE(RecordTypeName("Q", "5"), QStringLiteral("COGO的结果"));
        QCOMPARE(RecordTypeName("Q", "4"), QString());
        QCOMPARE(RecordTypeName("Q", "05"), QString());
        QCOMPARE(RecordTypeName("S", "0"), QStringLiteral("参考线的线平移"));
        QCOMPARE(RecordTypeName("S", "1"), QStringLiteral("参考线的线偏移"));
        QCOMPARE(RecordTypeName("T", "3"), QStringLiteral("参考弧的结果"));
        QCOMPARE(RecordTypeName("T", "5"), QStringLiteral("参考弧-放样弧"));
        QCOMPARE(RecordTypeName("AB", ""), QString());
        QCOMPARE(RecordTypeName("O", ""), QString());
    }

    // Lines end at CR LF only; a CR or an LF alone stays in its line; the rest is the tail.
    void crlfLineSplit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("tail");
        // Each row gives the text, the lines the splitter returns, and the tail that follows the
        // last CR LF.
        QTest::newRow("empty") << QString() << QStringList() << QString();
        QTest::newRow("no line end") << "a,b" << QStringList() << "a,b";
        QTest::newRow("two lines and a tail") << "a\r\nb\r\nc" << QStringList{"a", "b"} << "c";
        QTest::newRow("empty lines") << "\r\n\r\n" << QStringList{"", ""} << QString();
        QTest::newRow("LF first") << "\na\r\n" << QStringList{"\na"} << QString();
        QTest::newRow("lone LF and CR") << "a\nb\rc\r\n" << QStringList{"a\nb\rc"} << QString();
        // In CR CR LF, only the last CR belongs to the line end; the first CR stays at the end of
        // the line.
        QTest::newRow("CR CR LF") << "a\r\r\nb" << QStringList{"a\r"} << "b";
        QTest::newRow("LF after CR LF") << "a\r\n\nb\r\n" << QStringList{"a", "\nb"} << QString();
        // A CR at the very end is not a line end without its LF, so it stays in the tail together
        // with the "b" before it.
        QTest::newRow("cut after CR") << "a\r\nb\r" << QStringList{"a"} << "b\r";
    }

    void crlfLineSplit()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QFETCH(QString, tail);
        QStringView rest;
        QStringList got;
        // The returned lines and the tail are views into text, so text must outlive them; it does
        // here, up to the comparisons.
        for (QStringView line : crlfLines(text, &rest))
            got << line.toString();
        QCOMPARE(got, lines);
        QCOMPARE(rest.toString(), tail);
    }

    void downloads_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("category");
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<QStringList>("expected");

        // Each row gives the download kind and category, the received bytes, and the rows dump()
        // must show afterwards.
        QTest::newRow("alder meas: every record type")
            << int(KIND_ALDER_MEAS) << 0 << readFile(dataPath("comm/alder_meas.txt")) << fixtureLines("comm/alder_meas.expected");
        // Only lines whose first field is C are stored, and blanks around the C are accepted. The
        // PT8 line has no comma after X, so its code stays empty. The PT9 line has no CR LF, so it
        // is never parsed. IDs count only the stored rows.
        QTest::newRow("alder coor: only C lines; code without leading zeros; unclosed code empty")
            << int(KIND_COORD) << 1
            << QByteArray("P,1,2,3,4,5,\r\nC,PT7,10,20,30,0012.5,\r\n C ,PT8,11,21,31,X\r\nC,PT9,1,2,3,4,")
            << QStringList{"CoorEdit: ID=1; ATTR=Lyra_COOR; SN=PT7; NCOOR=10; ECOOR=20; ZCOOR=30; CODE=12.5",
                           "CoorEdit: ID=2; ATTR=Lyra_COOR; SN=PT8; NCOOR=11; ECOOR=21; ZCOOR=31"};
        // The line without a comma is skipped and takes no ID. MEMO "0001.5" is trimmed to "1.5".
        // Each stake also gets a CoorEdit row with its own ID and coordinates but no SN.
        QTest::newRow("alder road stake: MEMO trimmed of zeros, point row with the same ID")
            << int(KIND_ALDER_ROADSTAKE) << 2
            << gbk("K,100.000,20.000,3000.1,4000.2,50.3,0001.5,\r\nno comma\r\nK,120.000,20.000,3001.1,4001.2,51.3,左边桩,\r\n")
            << QStringList{"AlderRoadStake: ID=1; ATTR=Lyra_RoadStake; DIST=100.000; LABGRAP=20.000; LABX=3000.1; LABY=4000.2; LABZ=50.3; MEMO=1.5",
                           "AlderRoadStake: ID=2; ATTR=Lyra_RoadStake; DIST=120.000; LABGRAP=20.000; LABX=3001.1; LABY=4001.2; LABZ=51.3; MEMO=左边桩",
                           "CoorEdit: ID=1; ATTR=Lyra_Coor; NCOOR=3000.1; ECOOR=4000.2; ZCOOR=50.3",
                           "CoorEdit: ID=2; ATTR=Lyra_Coor; NCOOR=3001.1; ECOOR=4001.2; ZCOOR=51.3"};
        // The third line lacks CR LF and is dropped. HIGH "000.250" becomes "0.250", and "-0.1" is
        // kept as it is because it starts with a sign.
        QTest::newRow("alder cross section: HIGH trimmed of zeros")
            << int(KIND_ALDER_BREAKER) << 3 << QByteArray("X,100.000,-5.000,000.250,\r\nX,100.000,5.000,-0.1,\r\nX,1,2,3")
            << QStringList{"AlderBreakerSur: ID=1; ATTR=Lyra_BreakerSurface; DIST=100.000; WIDTH=-5.000; HIGH=0.250",
                           "AlderBreakerSur: ID=2; ATTR=Lyra_BreakerSurface; DIST=100.000; WIDTH=5.000; HIGH=-0.1"};
        // ECOOR "0004000.000" becomes "4000.000", while STARTDIST "0.000" already has a single
        // zero before its point.
        QTest::newRow("alder alignment: all five fields, ECOOR trimmed of zeros")
            << int(KIND_ALDER_ALIGNMENT) << 4 << QByteArray("1,0.000,0,3000.000,0004000.000,\r\n2,150.5,500,3100,4100,\r\n")
            << QStringList{"AlderSurLine: ID=1; ATTR=Lyra_SurfaceLine; LINETYPE=1; STARTDIST=0.000; CIRCUS=0; NCOOR=3000.000; ECOOR=4000.000",
                           "AlderSurLine: ID=2; ATTR=Lyra_SurfaceLine; LINETYPE=2; STARTDIST=150.5; CIRCUS=500; NCOOR=3100; ECOOR=4100"};
        QTest::newRow("birch: every record type, rest of line, CoorEdit rebuild")
            << int(KIND_BIRCH_MEAS) << 0 << readFile(dataPath("comm/birch_meas.txt")) << fixtureLines("comm/birch_meas.expected");
        // GTS inputs are binary fixture files, because the records come in blocks and not in
        // lines.
        QTest::newRow("gts meas: every record kind, narrow and wide")
            << int(KIND_VEGA_MEAS) << 0 << readFile(dataPath("comm/gts_meas.bin")) << fixtureLines("comm/gts_meas.expected");
        QTest::newRow("gts coor: signs, thousandths, GBK name")
            << int(KIND_VEGA_COORD) << 1 << readFile(dataPath("comm/gts_coor.bin")) << fixtureLines("comm/gts_coor.expected");
        QTest::newRow("gts code: code before the first blank")
            << int(KIND_VEGA_CODE) << 2 << readFile(dataPath("comm/gts_code.bin")) << fixtureLines("comm/gts_code.expected");
        QTest::newRow("sss meas: companions, units, odd last values")
            << int(KIND_VEGA_MEAS) << 3 << readFile(dataPath("comm/sss_meas.txt")) << fixtureLines("comm/sss_meas.expected");
        // In SSS coordinates, the second field is east and the third is north, and the code is the
        // rest of the line with its commas ("墙,x"). The "JOB NAME" line is skipped, P3 has no line
        // end and is dropped, and "0500.0", "01000.0" and "020.0" lose their leading zeros.
        QTest::newRow("sss coor: east before north, code is the rest of the line")
            << int(KIND_VEGA_COORD) << 4 << gbk("P1,500.000,1000.000,20.000,WALL\r\nJOB NAME\r\nP2,0500.0,01000.0,020.0,墙,x\r\nP3,1,2,3,4")
            << QStringList{"CoorEdit: ID=1; ATTR=Vega_SSS_COOR; SN=P1; NCOOR=1000.000; ECOOR=500.000; ZCOOR=20.000; CODE=WALL",
                           "CoorEdit: ID=2; ATTR=Vega_SSS_COOR; SN=P2; NCOOR=1000.0; ECOOR=500.0; ZCOOR=20.0; CODE=墙,x"};
        // This parser also accepts LF-only line ends, unlike the CR LF splitter. The P1 height is
        // the last field, so P1 has no code. In P2, "1" goes to ECOOR and "2" to NCOOR.
        QTest::newRow("sss coor: LF line ends; a height that ends its line")
            << int(KIND_VEGA_COORD) << 4 << QByteArray("P1,500.000,1000.000,20.000\nP2,1,2,3,C\n")
            << QStringList{"CoorEdit: ID=1; ATTR=Vega_SSS_COOR; SN=P1; NCOOR=1000.000; ECOOR=500.000; ZCOOR=20.000",
                           "CoorEdit: ID=2; ATTR=Vega_SSS_COOR; SN=P2; NCOOR=2; ECOOR=1; ZCOOR=3; CODE=C"};
        // The D record's last value has no trailing comma and is still stored as HA, with the
        // field before it as VA.
        QTest::newRow("birch: a value that ends its line is a value")
            << int(KIND_BIRCH_MEAS) << 0 << QByteArray("D,P5,C5,90.0000,180.0000\r\n")
            << QStringList{"BirchMeas: ID=1; ATTR=Vega/Lyra_角度; SN=P5; CODE=C5; HA=180.0000; VA=90.0000"};
    }

    void downloads()
    {
        QFETCH(int, kind);
        QFETCH(int, category);
        QFETCH(QByteArray, received);
        QFETCH(QStringList, expected);
        // A row with no received bytes must expect no rows.
        QVERIFY(!received.isEmpty() || expected.isEmpty());
        const bool ok = storeDownload(*m_db, kind, category, received, m_sink);
        // The messages are compared before the result, so a failing store shows the message it
        // reported.
        QCOMPARE(m_sink.messages, QStringList());
        QVERIFY(ok);
        QCOMPARE(dump(), expected);
        // A second download replaces the rows rather than adding to them.
        QVERIFY(storeDownload(*m_db, kind, category, received, m_sink));
        QCOMPARE(dump(), expected);
    }

    // A download in which the parser recognises no record says so and leaves the tables
    // of the earlier download as they were.
    void downloadWithoutRecordsKeepsTheTables_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("category");
        QTest::addColumn<QByteArray>("received");
        // 135 bytes is one short of a 136-byte block: one leading byte, 128 payload bytes and 7
        // more, as gtsFraming shows. No block is complete.
        QTest::newRow("gts: less than one block") << int(KIND_VEGA_MEAS) << 0 << readFile(dataPath("comm/gts_meas.bin")).left(135);
        // Without CR LF, the whole text is an unended tail, so no line is parsed.
        QTest::newRow("alder meas: no CR LF") << int(KIND_ALDER_MEAS) << 0 << QByteArray("A,STN1,1,2,3,1,");
        QTest::newRow("alder coor: lines of another kind") << int(KIND_COORD) << 1 << QByteArray("A,STN1,1,2,3,1,\r\nJOB\r\n");
        QTest::newRow("sss coor: empty text") << int(KIND_VEGA_COORD) << 4 << QByteArray();
        // The length 4 is given so that the embedded NUL byte is kept in the array.
        QTest::newRow("birch: binary noise") << int(KIND_BIRCH_MEAS) << 0 << QByteArray("\x01\xff\x00\x80", 4);
    }

    void downloadWithoutRecordsKeepsTheTables()
    {
        QFETCH(int, kind);
        QFETCH(int, category);
        QFETCH(QByteArray, received);
        // Old rows in every table a download may replace.
        QVERIFY(storeDownload(*m_db, KIND_BIRCH_MEAS, 0, "D,P5,C5,90.0000,180.0000\r\n", m_sink));
        QVERIFY(storeDownload(*m_db, KIND_ALDER_MEAS, 0, "A,OLD,1,2,3,1,\r\n", m_sink));
        QVERIFY(storeDownload(*m_db, KIND_VEGA_COORD, 4, "P1,500.000,1000.000,20.000,WALL\r\n", m_sink));
        const QStringList before = dump();
        QVERIFY(!before.isEmpty());
        QCOMPARE(m_sink.messages, QStringList());
        int records = -1;
        // Looks up the download table entry for this kind and category; a null result means no
        // entry exists.
        const DownloadRow* row = findDownloadOfKind(kind, category);
        QVERIFY(row);
        // This overload takes the table entry and also reports how many records it recognised.
        QVERIFY(!storeDownload(*m_db, *row, received, m_sink, &records));
        // The count is set to 0 even though the store fails, replacing the -1 it started with.
        QCOMPARE(records, 0);
        // The only message is the fixed "no records recognised, data not saved" text.
        QCOMPARE(m_sink.messages, QStringList{QStringLiteral("未识别到任何记录，数据未保存")});
        QCOMPARE(dump(), before);
    }

    void downloadCountsItsRecords()
    {
        // A measurement and its coordinate row are one record; a station line without a
        // coordinate is one record of the measurement table.
        int records = 0;
        const DownloadRow* row = findDownloadOfKind(KIND_ALDER_MEAS, 0);
        // Three lines give three records, even though each A line writes both an AlderMeas row and
        // a CoorEdit row.
        QVERIFY(storeDownload(*m_db, *row, "A,STN1,1,2,3,1,\r\nJ,P1,\r\nA,P2,4,5,6,1,\r\n", m_sink, &records));
        QCOMPARE(m_sink.messages, QStringList());
        QCOMPARE(records, 3);
    }

    void gtsFraming()
    {
        // 300 bytes: two whole blocks, of which the 128 bytes after the first byte count.
        QByteArray received;
        // The letters repeat every 26 bytes, so any wrong offset in the payload shows up in the
        // comparisons.
        for (int i = 0; i < 300; ++i)
            received += char('A' + i % 26);
        // 300 bytes hold two 136-byte blocks (272 bytes). The remaining 28 bytes are not a whole
        // block and give no payload.
        const QByteArray payload = UnblockGts(received);
        QCOMPARE(payload.size(), 256);
        QCOMPARE(payload.left(128), received.mid(1, 128));
        // The second block starts at byte 136, so its payload starts at 137, one byte past the
        // block's start.
        QCOMPARE(payload.mid(128), received.mid(137, 128));
        QCOMPARE(UnblockGts(received.left(135)), QByteArray());

        // Bytes before the first "_:" are skipped. "_:017TREE" gives code 017 and the name up to
        // the first blank, and "_:018" gives 018 with an empty name; each record ends with CR LF.
        QCOMPARE(DecodeGtsCode("xx_:017TREE          _:018"), QStringLiteral("017,TREE\r\n018,\r\n"));
        // Each value is read as thousandths: "+00001234567" gives 1234.567, "-00000012345" gives
        // -12.345 and "+00000000500" gives 0.500. A plus sign is dropped, a minus kept, and
        // leading zeros removed.
        QCOMPARE(DecodeGtsCoor("_+PT1       ,  +00001234567,  -00000012345,  +00000000500"),
                 QStringLiteral("PT1,1234.567,-12.345,0.500\r\n"));
        // A record cut short yields short or empty values, never more.
        QCOMPARE(DecodeGtsCoor("_+PT2       ,  +0000123"), QStringLiteral("PT2,+0000123.123,,\r\n"));
        // Without its unit letter an angle keeps its digits.
        QCOMPARE(DecodeGtsMeas("_+P1_ <0873015+1234530"),
                 QStringLiteral("角度,P1,0873015,+1234530,,,,,,\r\n"));

        // Every result shown has four decimals whatever the divisor: 12 over 1000 is 0.012,
        // written "0.0120". A leading "+" is kept, unlike in DecodeGtsCoor.
        QCOMPARE(FormatScaled("+1234", 10000), QStringLiteral("+0.1234"));
        QCOMPARE(FormatScaled("-0500", 1000), QStringLiteral("-0.5000"));
        QCOMPARE(FormatScaled("12", 1000), QStringLiteral("0.0120"));
    }

    // The measurement parse decodes records straight into rows; it must give the rows the
    // decoded comma lines give when split by their commas (all values in column order,
    // the numeric ones without leading zeros, the line's end trimmed).
    void gtsMeasRowsMatchTheDecodedLines()
    {
        // A fixed seed makes the random records the same on every run.
        QRandomGenerator rng(17);
        auto field = [&](int n) {
            // The extra zeros make leading zeros common, so trimming gets exercised. "sizeof chars
            // - 1" leaves out the terminating NUL.
            static const char chars[] = "0000123456789*+-. ";
            QByteArray f;
            for (int i = 0; i < n; ++i)
                f += chars[rng.bounded(int(sizeof chars - 1))];
            return f;
        };
        // The angle unit letter is drawn at random for each record, "*" among them.
        const QByteArray units = "dDgm*";
        QByteArray records;
        for (int i = 0; i < 20000; ++i) {
            // Every seventh name starts with two non-ASCII bytes, so names that need GBK decoding
            // are also covered.
            const QByteArray name = (i % 7 == 0 ? QByteArray("\xb2\xe2") : QByteArray("P")) + QByteArray::number(i);
            const char unit = units.at(rng.bounded(units.size()));
            // Every fifth record ends with two blanks, which the decoded line keeps and the
            // comparison trims.
            const QByteArray tail = "*C" + field(2) + "_," + field(5) + (i % 5 == 0 ? "  " : "");
            // Six record shapes, one for each decoded line kind in the layouts below.
            switch (i % 6) {
            case 0: records += "_+" + name + "_(K" + field(2) + ")" + field(5); break;
            case 1: records += "_+" + name + "_ <" + field(15) + unit + field(7) + tail; break;
            case 2: records += "_+" + name + "_ ?" + field(8) + "m" + field(15) + unit + field(8) + "t99012" + field(6) + tail; break;
            case 3: records += "_+" + name + "_ *" + field(9) + "m" + field(17) + unit + field(10) + "x77" + field(12) + tail; break;
            case 4: records += "_+" + name + "_ [/" + field(40) + "m" + field(9) + unit + "abc" + tail; break;
            default: records += "_+" + name + "_ [W" + field(10) + "m" + field(17) + unit + field(39) + "t00" + field(12) + tail; break;
            }
        }
        // For each decoded line kind (its first field), the table column each following field
        // lands in; -1 means the field is not stored.
        const QHash<QString, QList<int>> layouts{
            {QStringLiteral("测站"), {2, 19, 21}},
            {QStringLiteral("角度"), {2, 3, 4, 5, 6, 7, -1, 19, 20}},
            {QStringLiteral("斜距"), {2, 8, 11, 3, 4, 7, 9, 15, 16, 17, 18, 19, 20}},
            {QStringLiteral("平距"), {2, 9, 11, 3, 4, 7, 10, 15, 16, 17, 18, 19, 20}},
            {QStringLiteral("坐标(标准)"), {2, 12, 13, 14, 11, 4, 7, 19, 20}},
            {QStringLiteral("坐标(附观测值)"), {2, 8, 11, 3, 4, 7, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        };
        // Only these columns are expected to lose leading zeros; the other columns keep their text
        // as decoded.
        const QList<int> numeric{3, 4, 5, 6, 8, 9, 10, 12, 13, 14, 17, 18, 20, 21};
        const ParsedRows parsed = ParseGtsMeas(records);
        const TableRows& rows = parsed.tables.at(0);
        // SkipEmptyParts drops the empty piece after the final CR LF, so there is one element for
        // each record.
        const QStringList lines = DecodeGtsMeas(records).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(rows.rowCount(), lines.size());
        QCOMPARE(rows.rowCount(), 20000);
        QByteArray expectedTexts;
        for (qsizetype r = 0; r < lines.size(); ++r) {
            const QString line = lines.at(r).trimmed();
            const QStringList f = line.split(QLatin1Char(','));
            const QList<int> cols = layouts.value(f.at(0));
            // 22 columns. Columns a layout does not fill are expected as empty text, not NULL.
            QVariantList expected(22, QString());
            // The ID is the 1-based position of the record in the download.
            expected[0] = int(r + 1);
            expected[1] = QStringLiteral("Vega_GTS_Meas_") + f.at(0);
            for (qsizetype i = 0; i < cols.size(); ++i) {
                if (cols[i] < 0)
                    continue;
                // The last mapped field takes the rest of the line, commas included, so a code
                // containing commas is not split.
                const QString v = i + 1 == cols.size() ? f.mid(i + 1).join(QLatin1Char(',')) : f.at(i + 1);
                expected[cols[i]] = numeric.contains(cols[i]) ? TrimLeadingZeros(v) : v;
            }
            QCOMPARE(rows.row(r), expected);
            QStringList texts;
            for (const QVariant& v : expected)
                texts << v.toString();
            // Mirrors the sqlite3 shell's default output, with "|" between columns and one line
            // per row.
            expectedTexts += texts.join(QLatin1Char('|')).toUtf8() + '\n';
        }

        // What the file then holds: the same texts, the ID an integer and every other
        // column text (an empty value too), as the sqlite3 shell reads them.
        QVERIFY(storeParsedRows(*m_db, parsed, m_sink));
        QStringList textual;
        // Every column but ID must be stored as text, empty values included.
        for (const QString& c : rows.columns.mid(1))
            textual << QStringLiteral("typeof(%1)='text'").arg(c);
        // A count of 20000 means no row had a NULL or a non-text value in any of these columns.
        QCOMPARE(sqliteShell(m_db->path(), QStringLiteral("select count(*) from DogwoodMeas where typeof(ID)='integer' and ")
                                               + textual.join(QStringLiteral(" and "))).trimmed(),
                 QByteArray("20000"));
        QCOMPARE(sqliteShell(m_db->path(), QStringLiteral("select * from DogwoodMeas order by ID")), expectedTexts);

        // A code holding a comma stays whole and leaves the target height in its column.
        const ParsedRows withComma = ParseGtsMeas("_+P1_ <0873015+12345301234d56780000*A,B_,1.500");
        QCOMPARE(withComma.tables.at(0).rowCount(), 1);
        const QVariantList row = withComma.tables.at(0).row(0);
        QCOMPARE(row.value(19).toString(), QStringLiteral("A,B"));
        QCOMPARE(row.value(20).toString(), QStringLiteral("1.500"));
    }

    // Blocks are found by STX ... ETX whatever their line end; blocks not received whole
    // are dropped; a text without STX is the records already.
    void gtsBlocks_data()
    {
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<QByteArray>("records");
        // Each block is STX, the payload, four check characters and ETX, then the line end: 1 +
        // 128 + 4 + 1 + 2 = 136 bytes with CR LF, the block size gtsFraming relies on.
        const QByteArray a = QByteArray(128, 'a'), b = QByteArray(128, 'b');
        auto block = [](const QByteArray& payload, const QByteArray& end) { return '\x02' + payload + "0123\x03" + end; };
        QTest::newRow("CR LF") << block(a, "\r\n") + block(b, "\r\n") << a + b;
        QTest::newRow("LF") << block(a, "\n") + block(b, "\n") << a + b;
        QTest::newRow("no line end") << block(a, "") + block(b, "") << a + b;
        // Bytes outside STX ... ETX are ignored, even when they contain line ends or other control
        // bytes.
        QTest::newRow("bytes between blocks") << "noise" + block(a, "\r\n") + "\r\n\x04?" + block(b, "") << a + b;
        // The second block is cut at 100 bytes, before its ETX, so only the first block's payload
        // remains.
        QTest::newRow("last block without ETX") << block(a, "\n") + block(b, "\n").left(100) << a;
        // The first block is cut at 60 bytes and a new STX follows. The unfinished block is
        // dropped and the one opened again is kept.
        QTest::newRow("a block opened again") << block(a, "\n").left(60) + block(b, "\n") << b;
        // A final CR without its LF marks the last block as not received whole, so only the first
        // block's payload remains.
        QTest::newRow("CR LF cut after the CR") << block(a, "\r\n") + block(b, "\r") << a;
        // "ab" is shorter than the four check characters, so that block gives no payload.
        QTest::newRow("short check") << QByteArray("\x02" "ab\x03") + block(a, "") << a;
        // Without any STX, the text is taken as records with every CR and LF removed.
        QTest::newRow("no STX: line ends dropped") << QByteArray("_+P1_(C)1.5\r\n_+P2_(D)2\n") << QByteArray("_+P1_(C)1.5_+P2_(D)2");
    }

    void gtsBlocks()
    {
        QFETCH(QByteArray, received);
        QFETCH(QByteArray, records);
        QCOMPARE(GtsRecords(received), records);
    }

    // Jobs as field instruments and their software write them, each through the file
    // import and as the bytes a download receives.
    void fieldShapes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("expected");
        // The unframed file and the LF-block file expect the same rows, so framing does not change
        // what is stored.
        QTest::newRow("GTS signed distances, '_ stations, no framing") << "gts_field_unframed.txt" << 2 << 0 << "gts_field.expected";
        QTest::newRow("GTS the same records in LF-ended blocks") << "gts_field_lf.bin" << 2 << 0 << "gts_field.expected";
        QTest::newRow("GTS gon and mil, blocks without line end") << "gts_gon.bin" << 2 << 0 << "gts_gon.expected";
        QTest::newRow("SSS job file: header lines, LF, values at line end") << "sss_field_job.txt" << 5 << 3 << "sss_field_job.expected";
    }

    void fieldShapes()
    {
        QFETCH(QString, file);
        QFETCH(int, format);
        QFETCH(int, category);
        QFETCH(QString, expected);
        const QString path = dataPath(QStringLiteral("comm/") + file);
        const QStringList rows = fixtureLines(QStringLiteral("comm/") + expected);
        QVERIFY(!rows.isEmpty());
        // Import type 2 with the row's format; the same file is then stored as a download below.
        const ImportOutcome r = runImport(*m_db, ImportOptions{2, format, 0, path}, m_sink);
        QCOMPARE(m_sink.messages, QStringList());
        QVERIFY(r.ok);
        QCOMPARE(dump(), rows);

        // The tables are emptied so that the download's rows alone must match the import's dump.
        emptyAll();
        // The file's bytes are used unchanged, because these files already have the shape a
        // download receives.
        QVERIFY(storeDownload(*m_db, KIND_VEGA_MEAS, category, readFile(path), m_sink));
        QCOMPARE(m_sink.messages, QStringList());
        QCOMPARE(dump(), rows);
    }

    void sssHeightDifference_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("va");
        QTest::addColumn<QString>("hd");
        QTest::addColumn<QString>("hs");
        QTest::addColumn<QString>("storedVa");
        // HS is HD divided by the tangent of VA: 100 over tan 60° gives 57.735, and 100 over tan
        // 45° gives 100.000.
        QTest::newRow("degrees") << "D" << "45" << "100.000" << "100.000" << "45";
        QTest::newRow("degrees 60") << "D" << "60.0000" << "100.000" << "57.735" << "60.0000";
        // With unit "d", VA is read as degrees, minutes and seconds: "087.3015" is 87°30′15″,
        // whose tangent is about 22.94, so HS is 100 over that, 4.359. VA is stored in that form.
        // The other units store VA as given.
        QTest::newRow("d: 30 degrees") << "d" << "30.0000" << "100.000" << "173.205" << "30°00′00″";
        QTest::newRow("d: minutes and seconds") << "d" << "087.3015" << "100.000" << "4.359" << "87°30′15″";
        // 50 gon and 800 mil are both 45°, so HS equals HD.
        QTest::newRow("gon: 50 gon is 45 degrees") << "g" << "50.0000" << "100.000" << "100.000" << "50.0000";
        QTest::newRow("mil: 800 mil is 45 degrees") << "m" << "800.000" << "100.000" << "100.000" << "800.000";
        // When the tangent is zero, HS is the fixed value shown instead of a division by zero.
        QTest::newRow("tan 0") << "D" << "0" << "12.000" << "99999999999999" << "0";
    }

    void sssHeightDifference()
    {
        QFETCH(QString, unit);
        QFETCH(QString, va);
        QFETCH(QString, hd);
        QFETCH(QString, hs);
        QFETCH(QString, storedVa);
        // A job text with a header line, a UNITS line that sets the angle unit, a station line,
        // and one HD record built from the row's VA and HD.
        const QString text = QStringLiteral("JOB\r\nUNITS  M,%1\r\nSS      P1,1.5,\r\nHD      0,%2,%3,\r\n").arg(unit, va, hd);
        const ParsedRows parsed = ParseSssMeas(text);
        // rowsOf gives null when the parse produced no DogwoodMeas table, so it is checked before
        // use.
        const TableRows* rows = parsed.rowsOf(QStringLiteral("DogwoodMeas"));
        QVERIFY(rows);
        QCOMPARE(rows->rowCount(), 1);
        const QVariantList r = rows->row(0);
        const QStringList& cols = rows->columns;
        QCOMPARE(r.at(cols.indexOf("HS")).toString(), hs);
        QCOMPARE(r.at(cols.indexOf("VA")).toString(), storedVa);
        QCOMPARE(r.at(cols.indexOf("HD")).toString(), hd);
        QCOMPARE(r.at(cols.indexOf("AU")).toString(), unit);
    }

    void birchFile()
    {
        // The Birch file parser takes text, so the GBK file is decoded first. Its rows go through
        // the same store step as downloads.
        QVERIFY(storeParsedRows(*m_db, ParseBirchFile(fromGbk(readFile(dataPath("comm/birch_file.txt")))), m_sink));
        QCOMPARE(m_sink.messages, QStringList());
        QCOMPARE(dump(), fixtureLines("comm/birch_file.expected"));
    }

    void otherKindsHaveNoParser()
    {
        ParsedRows rows;
        // KIND_USB has no parser, and categories 5 and -1 are outside the Alder categories 0 to 4
        // used above. Each call fails before any rows are parsed.
        QVERIFY(!parseDownload(KIND_USB, 0, "A,1,\r\n", &rows));
        QVERIFY(!parseDownload(KIND_ALDER_MEAS, 5, "A,1,\r\n", &rows));
        QVERIFY(!parseDownload(KIND_ALDER_MEAS, -1, "A,1,\r\n", &rows));
        QVERIFY(!storeDownload(*m_db, KIND_QUILL, 0, "A,1,\r\n", m_sink));
        // Coordinate kinds list as themselves, and a kind without a list gives -1.
        QCOMPARE(listKindAfterDownload(KIND_COORD), int(KIND_COORD));
        QCOMPARE(listKindAfterDownload(KIND_VEGA_COORD), int(KIND_VEGA_COORD));
        QCOMPARE(listKindAfterDownload(KIND_USB), -1);
    }

    void downloadTableNamesTheTablesItsParsersReplace()
    {
        // Checks every entry of the download table. Entries without a parser name no tables.
        for (const DownloadRow& row : downloadTable()) {
            if (!row.parses()) {
                QVERIFY(row.tables.isEmpty());
                continue;
            }
            // Even a parse of no bytes reports which tables it replaces and whether it rebuilds
            // CoorEdit from another table.
            const ParsedRows parsed = row.parse(QByteArray());
            QStringList tables = parsed.replaces;
            if (!parsed.rebuildCoorFrom.isEmpty() && !tables.contains(QStringLiteral("CoorEdit")))
                tables << QStringLiteral("CoorEdit");
            QCOMPARE(row.tables, tables);
            // Each parsing entry is found again by its own instrument and category, so no earlier
            // entry shares that pair.
            QCOMPARE(findDownload(row.instrument, row.category), &row);
        }
    }

    void failedStoreKeepsTheOldRows()
    {
        // One A line writes one AlderMeas row and one CoorEdit row, hence a dump of two lines.
        QVERIFY(storeDownload(*m_db, KIND_ALDER_MEAS, 0, "A,OLD,1,2,3,1,\r\n", m_sink));
        const QStringList before = dump();
        QCOMPARE(before.size(), 2);
        // The coordinate table cannot be emptied: the whole store is undone.
        QVERIFY(m_db->ExecuteSql(QStringLiteral(
            "create trigger refuse before delete on CoorEdit begin select raise(abort, 'CoorEdit is locked'); end")));
        m_sink.clear();
        QVERIFY(!storeDownload(*m_db, KIND_ALDER_MEAS, 0, "A,NEW,1,2,3,1,\r\n", m_sink));
        QCOMPARE(m_sink.messages.size(), 1);
        QVERIFY(m_sink.messages.first().contains(QStringLiteral("CoorEdit is locked")));
        // Both tables still hold the OLD rows, so nothing the failed store did before the abort
        // remains.
        QCOMPARE(dump(), before);
    }

    void badRowIsReportedAndTheOthersStored()
    {
        // Only an insert whose DATA1 is BAD is refused; the other rows insert normally.
        QVERIFY(m_db->ExecuteSql(QStringLiteral(
            "create trigger refuse before insert on AlderMeas when NEW.DATA1='BAD' begin select raise(abort, 'row refused'); end")));
        // The store returns false because one row failed, yet it still writes the other rows.
        QVERIFY(!storeDownload(*m_db, KIND_ALDER_MEAS, 0, "J,P1,\r\nJ,BAD,\r\nJ,P3,\r\n", m_sink));
        QCOMPARE(m_sink.messages.size(), 1);
        QVERIFY(m_sink.messages.first().contains(QStringLiteral("row refused")));
        // The refused row leaves ID 2 unused, so IDs follow line order rather than the count of
        // stored rows.
        QCOMPARE(dump(), (QStringList{"AlderMeas: ID=1; ATTR=Lyra_Meas; MARK=放样结果; DATA1=P1",
                                      "AlderMeas: ID=3; ATTR=Lyra_Meas; MARK=放样结果; DATA1=P3"}));
    }

    void importMatchesDownload_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("utf8File");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("listKind");
        // Columns give the import type and format, the file, whether it is UTF-8, the download
        // kind and category for the same data, and the list kind the import must return. GTS
        // coordinates, for instance, list as KIND_COORD.
        QTest::newRow("GTS meas") << 2 << 2 << "gts_meas.bin" << false << int(KIND_VEGA_MEAS) << 0 << int(KIND_VEGA_MEAS);
        QTest::newRow("GTS coor") << 2 << 3 << "gts_coor.bin" << false << int(KIND_VEGA_COORD) << 1 << int(KIND_COORD);
        QTest::newRow("GTS code") << 2 << 4 << "gts_code.bin" << false << int(KIND_VEGA_CODE) << 2 << int(KIND_CODE);
        QTest::newRow("SSS meas") << 2 << 5 << "sss_meas.txt" << false << int(KIND_VEGA_MEAS) << 3 << int(KIND_VEGA_MEAS);
        QTest::newRow("SSS coor, UTF-8 file") << 2 << 6 << "sss_coor.txt" << true << int(KIND_VEGA_COORD) << 4 << int(KIND_COORD);
        QTest::newRow("Alder meas") << 4 << 0 << "alder_meas.txt" << false << int(KIND_ALDER_MEAS) << 0 << int(KIND_ALDER_MEAS);
        QTest::newRow("Alder coor, UTF-8 file") << 4 << 1 << "alder_coor.txt" << true << int(KIND_COORD) << 1 << int(KIND_COORD);
        QTest::newRow("Alder road stake") << 4 << 2 << "alder_roadstake.txt" << false << int(KIND_ALDER_ROADSTAKE) << 2
                                          << int(KIND_ALDER_ROADSTAKE);
        QTest::newRow("Alder cross section") << 4 << 3 << "alder_breaker.txt" << false << int(KIND_ALDER_BREAKER) << 3
                                             << int(KIND_ALDER_BREAKER);
        QTest::newRow("Alder alignment") << 4 << 4 << "alder_alignment.txt" << false << int(KIND_ALDER_ALIGNMENT) << 4
                                         << int(KIND_ALDER_ALIGNMENT);
    }

    void importMatchesDownload()
    {
        QFETCH(int, type);
        QFETCH(int, format);
        QFETCH(QString, file);
        QFETCH(bool, utf8File);
        QFETCH(int, kind);
        QFETCH(int, category);
        QFETCH(int, listKind);
        const QString path = dataPath(QStringLiteral("comm/") + file);
        // The import's returned list must equal what loadList reads back, so it reflects the
        // database as it now stands.
        const ImportOutcome r = runImport(*m_db, ImportOptions{type, format, 0, path}, m_sink);
        QCOMPARE(m_sink.messages, QStringList());
        QVERIFY(r.ok);
        QCOMPARE(r.list.kind, listKind);
        QCOMPARE(r.list.rows, loadList(*m_db, listKind).rows);
        const QStringList imported = dump();
        QVERIFY(!imported.isEmpty());

        emptyAll();
        // asDownload turns the file into what an instrument would send, so the download must store
        // exactly what the import stored.
        QVERIFY(storeDownload(*m_db, kind, category, asDownload(readFile(path), utf8File), m_sink));
        QCOMPARE(dump(), imported);
    }

    void importThroughTheCommandLine()
    {
        // The command line writes to its own database file, separate from m_db.
        const QString db = m_dir.filePath(QStringLiteral("cli.db"));
        auto import = [&](int type, int format, const QString& file) {
            return runCli({"--db", db, "import", "--type", QString::number(type), "--format", QString::number(format), file});
        };
        // A file's last line without a line end is still a line on import.
        CliResult r = import(4, 1, dataPath("comm/alder_coor.txt"));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(QString::fromUtf8(r.out), QString::fromUtf8(readFile(dataPath("comm/alder_coor.csv.expected"))));
        QCOMPARE(r.err, QByteArray());

        // The alignment list is ordered by its start distance.
        r = import(4, 4, dataPath("comm/alder_alignment.txt"));
        QCOMPARE(r.exitCode, 0);
        // The rows come in start-distance order, 0.000 before 150.5, each keeping its own number
        // in the first column.
        QCOMPARE(QString::fromUtf8(r.out), QStringLiteral("序号,列表属性,定线类型,起始里程,半径,N坐标,E坐标\r\n"
                                                          "2,Lyra_SurfaceLine,1,0.000,0,3000.000,4000.000\r\n"
                                                          "1,Lyra_SurfaceLine,2,150.5,500,3100,4100\r\n"));

        // Every other row gives the list of the same import done here.
        const QList<std::tuple<int, int, QString, int>> rows{
            {2, 2, "gts_meas.bin", KIND_VEGA_MEAS}, {2, 3, "gts_coor.bin", KIND_COORD}, {2, 4, "gts_code.bin", KIND_CODE},
            {2, 5, "sss_meas.txt", KIND_VEGA_MEAS}, {2, 6, "sss_coor.txt", KIND_COORD}, {3, 0, "birch_file.txt", KIND_BIRCH_MEAS},
            {4, 0, "alder_meas.txt", KIND_ALDER_MEAS}, {4, 2, "alder_roadstake.txt", KIND_ALDER_ROADSTAKE},
            {4, 3, "alder_breaker.txt", KIND_ALDER_BREAKER}};
        // Each command-line import must print the CSV of the same import done in-process on m_db.
        for (const auto& [type, format, file, listKind] : rows) {
            const QString path = dataPath(QStringLiteral("comm/") + file);
            r = import(type, format, path);
            QCOMPARE(r.exitCode, 0);
            const ImportOutcome here = runImport(*m_db, ImportOptions{type, format, 0, path}, m_sink);
            QVERIFY(here.ok);
            QCOMPARE(here.list.kind, listKind);
            QVERIFY(!here.list.rows.isEmpty());
            QCOMPARE(QString::fromUtf8(r.out), listToCsv(here.list));
        }

        // An empty file: "Failure to access!", exit 1, and the coordinates stay.
        r = import(4, 1, dataPath("comm/alder_coor.txt"));
        QCOMPARE(r.exitCode, 0);
        const QString empty = m_dir.filePath(QStringLiteral("empty.txt"));
        QVERIFY(writeFile(empty, QByteArray()));
        // Both formats are run on the empty file: exit code 1, nothing on stdout and a single
        // message on stderr.
        for (const auto& [type, format] : QList<QPair<int, int>>{{4, 1}, {2, 3}}) {
            r = import(type, format, empty);
            QCOMPARE(r.exitCode, 1);
            QCOMPARE(r.out, QByteArray());
            QCOMPARE(QString::fromUtf8(r.err).trimmed(), QStringLiteral("Failure to access!"));
        }
        // Listing the coordinates still gives the first import's CSV, so the empty-file imports
        // did not clear CoorEdit.
        r = runCli({"--db", db, "list", "coord"});
        QCOMPARE(QString::fromUtf8(r.out), QString::fromUtf8(readFile(dataPath("comm/alder_coor.csv.expected"))));
    }

    void randomBytesNeverCrashOrHang()
    {
        // Eleven kind and category pairs, covering every parser reached through parseDownload.
        const QList<QPair<int, int>> parsers{{KIND_VEGA_MEAS, 0}, {KIND_VEGA_COORD, 1}, {KIND_VEGA_CODE, 2},
                                             {KIND_VEGA_MEAS, 3}, {KIND_VEGA_COORD, 4}, {KIND_BIRCH_MEAS, 0}, {KIND_ALDER_MEAS, 0}, {KIND_COORD, 1}, {KIND_ALDER_ROADSTAKE, 2},
                                             {KIND_ALDER_BREAKER, 3}, {KIND_ALDER_ALIGNMENT, 4}};
        // Bytes that the formats give meaning to, mixed with anything at all.
        const QByteArray alphabet("_+:()<'?R*[/W,.\r\n 0123456789-dDgmtxABCDEFGHKLPQSTU\x04\x80\xa1\xb2\xff", 52);
        // A fixed seed makes every round's bytes the same on each run, so a failure can be
        // reproduced.
        QRandomGenerator rng(20261212);
        for (int round = 0; round < 400; ++round) {
            // Each round uses between 0 and 2999 bytes.
            QByteArray bytes(int(rng.bounded(3000)), Qt::Uninitialized);
            for (char& c : bytes)
                c = rng.bounded(4) == 0 ? char(rng.bounded(256)) : alphabet.at(int(rng.bounded(alphabet.size())));
            for (const auto& [kind, category] : parsers) {
                ParsedRows rows;
                // Parsing noise still succeeds; only a store that finds no records reports a
                // failure, as downloadWithoutRecordsKeepsTheTables shows.
                QVERIFY(parseDownload(kind, category, bytes, &rows));
            }
            // The result is ignored; only returning at all is checked.
            ParseBirchFile(fromGbk(bytes));
        }
        // One huge line and a long run of line ends.
        const QByteArray huge = QByteArray(2'000'000, ',') + "\r\n" + QByteArray(500'000, '\n');
        for (const auto& [kind, category] : parsers) {
            ParsedRows rows;
            QVERIFY(parseDownload(kind, category, huge, &rows));
        }
    }
};

// Runs the tests under a QCoreApplication without a GUI. The moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestCommParsers)
#include "test_comm_parsers.moc"

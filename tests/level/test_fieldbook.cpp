// The level field book: the workbook read back by openpyxl, and the export's rules
// (refusal of other lists, a workbook without runs, sheet names, widths, messages).
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "base/Messages.h"
#include "db/DataKind.h"
#include "level/ExcelBook.h"
#include "level/FieldBook.h"
#include "support/TestSupport.h"

using namespace kestrel;
using namespace testsupport;

namespace {

// Runs the system python3 for at most 60 seconds and returns stdout followed by stderr, so a
// failing check shows all its output; exitCode becomes -1 when the process did not exit normally.
QByteArray python(const QStringList& args, int* exitCode)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), args);
    p.waitForFinished(60000);
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput() + p.readAllStandardError();
}

/// A Wren list with the given rows of (DATATYPE, ROADNAME, PT, ROADTYPE, SH, SHD, AVERHD).
ListData wrenList(const QList<QStringList>& rows)
{
    ListData list;
    list.kind = KIND_WREN_MEAS;
    list.columns = listColumns(KIND_WREN_MEAS);
    // IDs count from 1, one per row, and increase only when the ID column is reached.
    int id = 0;
    for (const QStringList& r : rows) {
        QStringList cells;
        for (const ListColumn& c : list.columns) {
            const QString f = c.field;
            // Each named field takes its position in r, and QStringList::value returns an empty
            // string past the end, so a short row leaves its later fields blank.
            cells << (f == "ID" ? QString::number(++id) : f == "DATATYPE" ? r.value(0) : f == "ROADNAME" ? r.value(1)
                      : f == "PT" ? r.value(2) : f == "ROADTYPE" ? r.value(3) : f == "SH" ? r.value(4)
                      : f == "SHD" ? r.value(5) : f == "AVERHD" ? r.value(6) : QString());
        }
        list.rows << cells;
    }
    return list;
}

} // namespace

// m_dir is shared by all slots and removed with the test object, so each slot writes under its own
// file name.
class TestFieldBook : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    // Level download → conversion → list → workbook, checked by openpyxl against values
    // worked out by hand (tests/level/check_fieldbook.py).
    void workbookReadBack()
    {
        const QString db = m_dir.filePath("book.db"), book = m_dir.filePath("book.xlsx");
        // The conversion fills the database that the fieldbook command then reads.
        QCOMPARE(runCli({"--db", db, "wren-convert", dataPath("level/wren_book.txt")}).exitCode, 0);
        const CliResult r = runCli({"--db", db, "fieldbook", book});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.err.contains("写入成功!"));
        // The success message goes to stderr, while stdout stays empty.
        QVERIFY(r.out.isEmpty());
        int code = -1;
        // The check script gets the workbook path, and its combined output becomes the failure
        // text on a nonzero exit.
        const QByteArray out = python({KESTREL_SOURCE_DIR "/tests/level/check_fieldbook.py", book}, &code);
        QVERIFY2(code == 0, out.constData());
    }

    void refusesOtherLists()
    {
        RecordingSink sink;
        ListData data;
        data.kind = KIND_WREN_DATA;
        data.columns = listColumns(KIND_WREN_DATA);
        const QString path = m_dir.filePath("refused.xlsx");
        QVERIFY(!ExportFieldBook(data, path, sink));
        QCOMPARE(sink.messages, QStringList{"手簿格式数据仅能导出Wren/Sparrow数据，请确认列表！"});
        // A refused list kind creates no file at all.
        QVERIFY(!QFile::exists(path));
    }

    // No line run (and a run of an unknown method): the workbook still opens, with one
    // sheet that says it holds no stations.
    void withoutRunsOneExplainingSheet()
    {
        RecordingSink sink;
        // The reading row comes before any run start, and the only run start names method XYZ, so
        // no station sheet is written.
        const ListData list = wrenList({{"后视点", "1", "A", "", "1.0", "10.0"}, {"线路开始", "2", "", "XYZ"}});
        const QString path = m_dir.filePath("empty.xlsx");
        QStringList status;
        QVERIFY(ExportFieldBook(list, path, sink, [&](const QString& s) { status << s; }));
        QCOMPARE(sink.messages, QStringList{"写入成功!"});
        int code = -1;
        const QByteArray out = python({"-c", "import openpyxl,sys; wb=openpyxl.load_workbook(sys.argv[1]); "
                                             "print(wb.sheetnames, bool(wb.active['A1'].value))",
                                       path},
                                      &code);
        QCOMPARE(code, 0);
        // The one-liner prints the sheet names and whether A1 of the active sheet holds a value.
        QCOMPARE(out.trimmed(), QByteArray("['说明'] True"));
        // Progress: the text, then the count of rows still to go after each row, then the remark.
        const QString progress = "Wren/Sparrow电子水准仪测量记录手簿格式生成中，请耐心等待…………";
        // Two list rows give the counts 1 and then 0.
        QCOMPARE(status, (QStringList{progress, progress + "   计数：1", progress + "   计数：0", "备注："}));
    }

    void saveFailureIsReported_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing folder") << m_dir.filePath("no/such/folder/x.xlsx");
        // A full disk; the device must stay a device (never renamed over).
        QTest::newRow("full device") << QStringLiteral("/dev/full");
    }
    void saveFailureIsReported()
    {
        QFETCH(QString, path);
        RecordingSink sink;
        const ListData list = wrenList({{"线路开始", "1", "", "BF"}});
        // Both paths make the save fail, and the sink must record exactly one message, flagged as
        // an error.
        QVERIFY(!ExportFieldBook(list, path, sink));
        QCOMPARE(sink.messages.size(), 1);
        QVERIFY(sink.messages.first().startsWith("写入失败!"));
        QVERIFY(sink.hasError());
        // /dev/full passes because a character device exists but is not a regular file.
        QVERIFY(!QFileInfo(path).exists() || !QFileInfo(path).isFile());
        // No half-built book is left behind.
        QVERIFY(QDir::temp().entryList({"." + QFileInfo(path).fileName() + ".*"}, QDir::Files | QDir::Hidden).isEmpty());
    }

    // An unfinished station at the end of a run keeps its readings; the station after it
    // starts a new block.
    void unfinishedStationKeepsReadings()
    {
        RecordingSink sink;
        const ListData list = wrenList({{"线路开始", "3", "", "BFFB"},
                                        {"后视点", "3", "K1", "", "1.23456", "12.345"},
                                        {"前视点", "3", "K2", "", "1.00000", "12.000"}});
        CExcelBook book(&sink);
        book.Open();
        CFieldBookWriter w(list, book);
        // Starting at list row 0, the call returns 3, the number of rows in this list.
        QCOMPARE(w.WriteFourReadingBook(0), 3);
        // Line name 3 plus run number 2 gives the sheet name "32".
        QCOMPARE(book.SheetName(0), QString("32"));
        const auto& cells = book.sheets().first().cells;
        QCOMPARE(cells.value({6, 2}).value.toString(), QString("K1"));
        QCOMPARE(cells.value({6, 5}).value.toDouble(), 1.23456);
        // Readings are written as numbers with a five-decimal format, so 1.23456 keeps all its
        // digits.
        QCOMPARE(cells.value({6, 5}).style.numberFormat, QString("0.00000"));
        QCOMPARE(cells.value({7, 3}).value.toDouble(), 12.0);
        QVERIFY(!cells.value({8, 8}).value.isValid()); // no height difference without all readings
        // The label of the next block spans two lines joined by a line break.
        QCOMPARE(cells.value({9, 1}).value.toString(), QString("测段\n计算"));
    }

    void sheetNames_data()
    {
        QTest::addColumn<QStringList>("runs"); // "ROADNAME|DATATYPE"
        QTest::addColumn<QStringList>("names");
        // Repeated forward runs on one line count 2 and 3, while the first return run starts its
        // own count at 2.
        QTest::newRow("forward runs numbered from 2")
            << QStringList{"5|往测开始", "5|往测开始", "5|返测开始"} << QStringList{"5_往测2", "5_往测3", "5_返测2"};
        QTest::newRow("plain start gets the number too") << QStringList{"8|线路开始", "8|线路开始"} << QStringList{"82", "83"};
        // "5_往测2" is contained in "15_往测2," already, so line 5 takes 3.
        QTest::newRow("contained in the used list") << QStringList{"15|往测开始", "5|往测开始"}
                                                    << QStringList{"15_往测2", "5_往测3"};
        // Slashes and brackets become underscores: "a/b" gives "a_b2" and "[x]" gives "_x_2".
        QTest::newRow("characters a sheet cannot hold") << QStringList{"a/b|线路开始", "[x]|线路开始"}
                                                        << QStringList{"a_b2", "_x_2"};
        // The 34-character name is cut to 30 so that the name plus "2" is 31 characters, Excel's
        // limit for sheet names.
        QTest::newRow("long names keep the number")
            << QStringList{"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234567|线路开始"} << QStringList{"ABCDEFGHIJKLMNOPQRSTUVWXYZ01232"};
        // An empty line name leaves only the run number.
        QTest::newRow("empty line name") << QStringList{"|线路开始"} << QStringList{"2"};
    }
    void sheetNames()
    {
        QFETCH(QStringList, runs);
        QFETCH(QStringList, names);
        CExcelBook book;
        book.Open();
        // Names are requested directly from the writer, so an empty list is enough here.
        const ListData list;
        CFieldBookWriter w(list, book);
        QStringList got;
        // All names come from one writer, so names given earlier affect the numbers of later ones.
        for (const QString& r : runs)
            got << w.sheetNameFor(r.section('|', 0, 0), r.section('|', 1));
        QCOMPARE(got, names);
        // Every expected name must also pass the book's own validity check.
        for (const QString& n : names)
            QVERIFY(CExcelBook::validSheetName(n));
    }

    void displayWidth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::newRow("ascii") << "0.30005" << 7;
        QTest::newRow("chinese counts two") << "累计视距差" << 10;
        // Multi-line text counts its widest line: "读数差" is 6 against 4 for "(mm)".
        QTest::newRow("widest line") << "读数差\n(mm)" << 6;
        // The full-width colon counts two like the characters before it, so 6 × 2 = 12.
        QTest::newRow("full-width colon") << "测量责任人：" << 12;
        QTest::newRow("empty") << "" << 0;
    }
    void displayWidth()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QCOMPARE(CExcelBook::displayWidth(text), width);
    }

    void cellRangeMessages()
    {
        RecordingSink sink;
        CExcelBook book(&sink);
        book.Open();
        book.AddSheet("S");
        QVERIFY(book.SetCell(3, 2, "x"));
        // Row 1048577 is one past Excel's 1048576 rows, so the call fails and the message names
        // both the cell and the limits.
        QVERIFY(!book.SetCell(1048577, 1, "y"));
        QCOMPARE(sink.messages.last(),
                 QString("由于(1048577,1)已经超过了(1048576,16384)的范围,所以在(1048577,1)设置失败!"));
        // After selecting B3:C4, GetCell counts from B3, so (1,1) is the cell set at (3,2) and the
        // range is 2 × 2.
        QVERIFY(book.SelectRange("B3", "C4"));
        QCOMPARE(book.GetCell(1, 1), QString("x"));
        QCOMPARE(book.GetCell(3, 1), QString());
        QCOMPARE(sink.messages.last(), QString("由于(3,1)已经超过了(2,2)的范围,所以返回空值"));
        // A reference that cannot be parsed is rejected.
        QVERIFY(!book.SelectRange("B3", "nonsense"));
        QVERIFY(!book.AddSheet("s")); // names are unique regardless of letter case
        // A colon is not allowed in a sheet name.
        QVERIFY(!book.AddSheet("a:b"));
    }
};

// QTEST_GUILESS_MAIN needs no GUI application because these tests create no widgets.
QTEST_GUILESS_MAIN(TestFieldBook)
#include "test_fieldbook.moc"

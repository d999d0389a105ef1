// Import of coordinate, code, SD-card and traverse files into the project database
// and the list, through the one import table.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "base/Messages.h"
#include "db/ProjectDatabase.h"
#include "exchange/ImportRegistry.h"
#include "support/TestSupport.h"

using namespace kestrel;
using namespace testsupport;

// Each test writes an input file into the temporary directory, runs it through runImport against
// the project database, and then checks two things: the returned list, and the rows stored in
// CoorEdit or CodeEdit. m_dir lives as long as the test object, so Adjustment.db keeps the same
// path from test to test.
class TestImport : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Created and connected by init before each test and destroyed by cleanup. Tests that need a
    // known starting table either clear it or rely on an import replacing the whole table.
    std::unique_ptr<ProjectDatabase> m_db;
    // Records every message from the import and the database. Tests read messages and hasError
    // from it, and clear it between steps so each check sees only the messages of its own step.
    RecordingSink m_sink;

    // Writes bytes under name in the temporary directory and returns the full path, ready to pass
    // to import.
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString p = m_dir.filePath(name);
        writeFile(p, bytes);
        return p;
    }
    // Builds ImportOptions from the four numbers and runs the import on the current database, so
    // init must have set m_db. As the tests use type, 0 means coordinates, 1 codes, 2 card files
    // and 4 traverse files.
    ImportOutcome import(int type, int format, int sep, const QString& path)
    {
        ImportOptions o;
        o.type = type;
        o.format = format;
        o.separator = sep;
        o.path = path;
        return runImport(*m_db, o, m_sink);
    }
    /// Rows of a table as "a|b|c" lines, in key order.
    QStringList table(const QString& sql)
    {
        // Rows arrive in the order the SQL gives them. Callers add "order by ID" where more than
        // one row is compared.
        QStringList out;
        auto rs = m_db->OpenRecordSet(sql);
        // Steps the record set until Eof and joins every column of each row with '|'. An empty
        // column therefore shows as nothing between bars; for example, "2|Import_Data|B2|0|0|0|"
        // ends with a bar because the code is empty.
        for (; !rs->Eof(); rs->MoveNext()) {
            QStringList cells;
            for (int i = 0; i < rs->ColumnNames().size(); ++i)
                cells << rs->GetCollect(i);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    static QString cell(const ListData& l, int row, const QString& header)
    {
        const int col = int(l.headers().indexOf(header));
        return col < 0 || row >= l.rows.size() ? QStringLiteral("<none>") : l.rows.cell(row, col);
    }

private slots:
    // Connects a project database on Adjustment.db in the temporary directory. The sink is cleared
    // after Connect so that messages from opening do not break checks that expect an empty sink.
    void init()
    {
        m_db = std::make_unique<ProjectDatabase>(m_dir.filePath(QStringLiteral("Adjustment.db")), &m_sink);
        QVERIFY(m_db->Connect());
        m_sink.clear();
    }
    // Dropping the database closes its connection, so the next init, or the command-line run,
    // opens the file afresh.
    void cleanup() { m_db.reset(); }

    // Each layout with each separator stores name, N, E, Z and code in the right
    // columns; the line's fields are in the layout's file order.
    void coordinateLayouts_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("sep");
        QTest::addColumn<QByteArray>("line");
        // The eight layouts, written with '|' between fields; '|' is replaced by the separator
        // below. Every line holds name A1, N 10.5, E 20.25, Z 3 and code TR, so every layout must
        // produce the same stored row. Layouts 4 to 7 also carry a leading field 99 that is not
        // stored.
        const char* lines[8] = {
            "A1|10.5|20.25|3|TR",    "A1|20.25|10.5|3|TR",    "A1|TR|10.5|20.25|3",    "A1|TR|20.25|10.5|3",
            "99|A1|TR|10.5|20.25|3", "99|A1|TR|20.25|10.5|3", "99|A1|10.5|20.25|3|TR", "99|A1|20.25|10.5|3|TR",
        };
        const char seps[3] = {',', ' ', '\t'};
        // 8 layouts times 3 separators gives 24 rows, named by the layout and separator index.
        for (int l = 0; l < 8; ++l)
            for (int s = 0; s < 3; ++s)
                QTest::addRow("layout %d sep %d", l, s) << l << s << QByteArray(lines[l]).replace('|', seps[s]);
    }
    void coordinateLayouts()
    {
        QFETCH(int, layout);
        QFETCH(int, sep);
        QFETCH(QByteArray, line);
        // A second line shorter than the layout: the fields it lacks are empty, N, E, Z "0".
        const QByteArray shortLine = layout < 4 ? QByteArray("B2") : QByteArray("8") + line.at(2) + "B2";
        // Both lines end in CRLF; the short line must still give row 2 with "0" for N, E and Z and
        // an empty code.
        const ImportOutcome r = import(0, layout, sep, file("c.txt", line + "\r\n" + shortLine + "\r\n"));
        QVERIFY(r.ok);
        QCOMPARE(r.list.kind, int(KIND_COORD));
        QCOMPARE(table("select * from CoorEdit order by ID"),
                 QStringList({"1|Import_Data|A1|10.5|20.25|3|TR", "2|Import_Data|B2|0|0|0|"}));
        // The returned list row holds the same seven values as the stored row, ID and ATTR
        // included.
        QCOMPARE(r.list.rows.row(0), QStringList({"1", "Import_Data", "A1", "10.5", "20.25", "3", "TR"}));
    }

    void coordinateEdgeCases()
    {
        // Name plus two numbers: N and E, Z "0", empty code. A GBK name, LF line ends,
        // and a blank line that adds no row.
        QByteArray bytes = "P1,100.5,200.25\n\n\xbf\xd8\xd6\xc6\xb5\xe3,1,2,3,C\n";
        // Layout 0 with the comma separator. The GBK bytes of the second data line must be decoded
        // into the Chinese name that the next comparison expects.
        QVERIFY(import(0, 0, 0, file("a.txt", bytes)).ok);
        // The second data line gets ID 2, which shows the blank line between the two data lines
        // took no ID.
        QCOMPARE(table("select * from CoorEdit order by ID"),
                 QStringList({"1|Import_Data|P1|100.5|200.25|0|", QStringLiteral("2|Import_Data|控制点|1|2|3|C")}));

        // Tab splits only at tabs: blanks stay inside the fields.
        QVERIFY(import(0, 0, 2, file("b.txt", "Point 7\t1 000\t2\t3\tOld tree\r\n")).ok);
        // "1 000" is stored as text exactly as read, because with tab splitting the blank is part
        // of the field.
        QCOMPARE(table("select SN, NCOOR, CODE from CoorEdit"), QStringList({"Point 7|1 000|Old tree"}));

        // A second import replaces the whole table and numbers from 1 again.
        QVERIFY(import(0, 0, 0, file("c.txt", "X,1,2,3\r\nY,4,5,6\r\n")).ok);
        // The table held rows from the earlier imports, yet only X and Y remain, with IDs 1 and 2.
        QCOMPARE(table("select ID, SN from CoorEdit order by ID"), QStringList({"1|X", "2|Y"}));

        // An apostrophe in a name is stored like any other text.
        QVERIFY(import(0, 0, 0, file("d.txt", "O'Brien,1,2,3,it's\r\n")).ok);
        QCOMPARE(table("select SN, CODE from CoorEdit"), QStringList({"O'Brien|it's"}));
        // None of the four imports above may report any message.
        QVERIFY(m_sink.messages.isEmpty());
    }

    // A large generated file, imported as the window and kestrel-cli import it, against
    // rows made line by line by splitting at the separator: the first fields of the
    // layout, missing ones empty, texts trimmed, an empty N, E or Z "0".
    // The code file (type 1) alike: the first two fields, trimmed.
    void largeCoordinateFileRowByRow_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("sep");
        QTest::newRow("5 fields, comma") << 0 << 0 << 0;
        QTest::newRow("6 fields, blank") << 0 << 5 << 1;
        QTest::newRow("5 fields, tab") << 0 << 3 << 2;
        QTest::newRow("codes, blank") << 1 << 0 << 1;
        QTest::newRow("codes, comma") << 1 << 0 << 0;
    }
    void largeCoordinateFileRowByRow()
    {
        QFETCH(int, type);
        QFETCH(int, layout);
        QFETCH(int, sep);
        // The separator index picks ',', ' ' or '\t' in the same order the importer's sep number
        // uses.
        const QChar sepChar = QStringLiteral(", \t").at(sep);
        // The pieces include an empty field, blanks around a number, an ideographic space (which
        // QString::trimmed removes), and quote characters.
        const QStringList pieces = {"", " 12.5 ", "点", "3512345.678", "\u3000X", "TREE", "-0.001", "A'B\"C"};
        QString text;
        for (int i = 0; i < 20000; ++i) {
            QStringList f;
            // The field count cycles from 1 to 8. For example, i = 0 gives just "P0", while i = 7
            // gives 8 fields, more than any layout uses.
            const int count = 1 + i % 8; // short lines, full lines, lines with extra fields
            for (int k = 0; k < count; ++k)
                f << (k == 0 ? QStringLiteral("P%1").arg(i) : pieces.at((i * 7 + k * 3) % pieces.size()));
            // Every fifth line ends in LF alone and the rest end in CRLF, so both endings are
            // mixed in one file.
            text += f.join(sepChar) + (i % 5 == 0 ? QStringLiteral("\n") : QStringLiteral("\r\n"));
            if (i % 1000 == 0)
                text += QStringLiteral("  \r\n"); // a blank line adds no row
        }
        // Where name, N, E, Z and code sit in each layout's fields.
        static const int pos[8][6] = {{5, 0, 1, 2, 3, 4}, {5, 0, 2, 1, 3, 4}, {5, 0, 2, 3, 4, 1}, {5, 0, 3, 2, 4, 1},
                                      {6, 1, 3, 4, 5, 2}, {6, 1, 4, 3, 5, 2}, {6, 1, 2, 3, 4, 5}, {6, 1, 3, 2, 4, 5}};
        // p[0] is the number of fields the layout needs; p[1] to p[5] are the field indices of
        // name, N, E, Z and code. For example, layout 2 {5,0,2,3,4,1} takes the name from field 0,
        // N from field 2 and the code from field 1.
        const int* p = pos[layout];
        QList<QStringList> expected;
        // SkipEmptyParts drops empty lines; the trimmed check below drops lines made only of
        // blanks.
        for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts)) {
            if (line.trimmed().isEmpty())
                continue;
            // The split does no trimming. With the blank separator, the piece " 12.5 " therefore
            // adds empty fields around 12.5, so this model and the importer must both treat every
            // single blank as a boundary.
            QStringList f = line.split(sepChar);
            // Missing fields are padded as empty strings, which become empty texts or "0"
            // coordinates below.
            while (f.size() < p[0])
                f << QString();
            // A code row takes fields 0 and 1, trimmed, under ATTR "Import_Code Data", whatever
            // the layout says.
            if (type == 1) {
                expected << QStringList{QString::number(expected.size() + 1), "Import_Code Data", f.at(0).trimmed(),
                                        f.at(1).trimmed()};
                continue;
            }
            // An N, E or Z that is empty after trimming becomes "0"; any other value keeps its
            // trimmed text.
            auto coord = [](const QString& v) { return v.trimmed().isEmpty() ? QStringLiteral("0") : v.trimmed(); };
            expected << QStringList{QString::number(expected.size() + 1), "Import_Data", f.at(p[1]).trimmed(),
                                    coord(f.at(p[2])), coord(f.at(p[3])), coord(f.at(p[4])), f.at(p[5]).trimmed()};
        }
        // The file is written as UTF-8, so the Chinese pieces arrive as UTF-8 bytes.
        const QString path = file("large.txt", text.toUtf8());
        const ImportOutcome r = import(type, layout, sep, path);
        QVERIFY(r.ok);
        QCOMPARE(r.list.rows.size(), expected.size());
        QCOMPARE(r.list.rows.toList(), expected);
        // m_db is now null until the next init. The command-line tool opens the same database file
        // and imports the same path again.
        m_db.reset(); // kestrel-cli opens the file itself
        const CliResult cli = runCli({"--db", m_dir.filePath(QStringLiteral("Adjustment.db")), "import", "--type",
                                      QString::number(type), "--format", QString::number(layout), "--sep", QString::number(sep), path});
        QCOMPARE(cli.exitCode, 0);
        const int kind = type == 1 ? KIND_CODE : KIND_COORD;
        // The tool must print exactly the CSV of the same expected list, which ties the window
        // path and the command-line path together row by row.
        QCOMPARE(cli.out, listToCsv(ListData{kind, listColumns(kind), RowTexts(expected)}).toUtf8());
        QVERIFY(m_sink.messages.isEmpty());
    }

    void codes()
    {
        // With the blank separator, "2 ROAD EDGE" keeps only "ROAD", since just the first two
        // fields count. "3" alone gives an empty code.
        const ImportOutcome r = import(1, 0, 1, file("codes.txt", "1 TREE\r\n2 ROAD EDGE\r\n3\r\n"));
        QVERIFY(r.ok);
        QCOMPARE(r.list.kind, int(KIND_CODE));
        QCOMPARE(table("select * from CodeEdit order by ID"),
                 QStringList({"1|Import_Code Data|1|TREE", "2|Import_Code Data|2|ROAD", "3|Import_Code Data|3|"}));
    }

    void sdCardCoordinatesInFeet()
    {
        // Type 2 with format 1 reads a card coordinate file. The list rows carry unit and reading
        // texts in columns beyond the seven that CoorEdit stores.
        const ImportOutcome r = import(2, 1, 0, dataPath("exchange/sdcard_coord_feet.txt"));
        QVERIFY(r.ok);
        QCOMPARE(r.list.kind, int(KIND_CARD_COORD));
        QCOMPARE(r.list.rows.size(), 2);
        QCOMPARE(r.list.rows.row(0), QStringList({"1", "Import_CoorData", "A1", "2000.250", "1000.500", "30.125", "CP",
                                                 "国际英尺（FEET）", "1mm（0.005ft）", "1", "0"}));
        // Each row carries its own 精读数 text; the second row's text differs from the first row's.
        QCOMPARE(cell(r.list, 1, "精读数"), QStringLiteral("0.2mm（0.001ft）"));
        // Numbers as read: no conversion from feet.
        QCOMPARE(table("select * from CoorEdit order by ID"),
                 QStringList({"1|Import_CoorData|A1|2000.250|1000.500|30.125|CP",
                              "2|Import_CoorData|B2|2001.000|1001.000|31.000|"}));
    }

    void sdCardCoordinatesKeepTheirFields()
    {
        // The five fields as the job export writes them, blanks included.
        const ImportOutcome r = import(2, 1, 0, file("card.txt", QStringLiteral(" K1,1,\r\nP1 ,1.500, 2.500,3.000, 界址 ,\r\n0,0,1,0\r\n").toUtf8()));
        QVERIFY(r.ok);
        // Fields keep their blanks. The file's first number, 1.500, goes to E and its second, "
        // 2.500", to N. The lines before and after produce no row, because CoorEdit below holds
        // only one.
        QCOMPARE(r.list.rows.row(0).mid(2, 5), QStringList({"P1 ", " 2.500", "1.500", "3.000", " 界址 "}));
        QCOMPARE(table("select SN, NCOOR, ECOOR, ZCOOR, CODE from CoorEdit"), QStringList({"P1 | 2.500|1.500|3.000| 界址 "}));
    }

    void sdCardMeasurements()
    {
        const ImportOutcome r = import(2, 0, 0, dataPath("exchange/sdcard_meas.txt"));
        QVERIFY(r.ok);
        QCOMPARE(r.list.kind, int(KIND_CARD_MEAS));
        const ListData& l = r.list;
        // The fixture yields six list rows, one for each record kind checked below.
        QCOMPARE(l.rows.size(), 6);
        const QString fine0 = QStringLiteral("1mm（0.005ft）"), fine1 = QStringLiteral("0.2mm（0.001ft）");
        struct Expect { int row; const char* header; QString value; };
        const QList<Expect> expected = {
            {0, "列表属性", "Vega_Meas_测站"}, {0, "点名", "ST1"}, {0, "仪器高", "1.500"}, {0, "代码", "STCODE"},
            {0, "北坐标(N)", "1000.000"}, {0, "东坐标(E)", "2000.000"}, {0, "高程(Z)", "50.000"},
            {0, "距离单位", "0"}, {0, "精读数", fine1},
            {1, "列表属性", "Vega_Meas_后视角度"}, {1, "点名", "BK1"}, {1, "棱镜高", "1.600"}, {1, "水平角", "90.0000"},
            {1, "垂直角", "88.3000"}, {1, "代码", "BKCODE"}, {1, "补偿角", "0.0010"}, {1, "角度单位", "0"},
            {1, "精读数", fine1}, {1, "水平角模式", "0"},
            {2, "列表属性", "Vega_Meas_前视/侧视斜距"}, {2, "代码", "FCODE"}, {2, "斜距", "123.456"},
            {2, "平距", "123.400"}, {2, "补偿开关", "1"}, {2, "回光信号", "95"}, {2, "大气改正", "12"},
            {2, "棱镜常数", "-30"}, {2, "精读数", fine0}, {2, "测距记录", "1"}, {2, "水平角模式", "0"},
            {3, "列表属性", "Vega_Meas_前视/侧视平距"}, {3, "平距", "100.000"}, {3, "高差", "-0.500"},
            {3, "精读数", fine1}, {3, "测距记录", "1"},
            {4, "列表属性", "Vega_Meas_前视/侧视附观测值坐标"}, {4, "北坐标(N)", "1100.000"}, {4, "斜距", "150.000"},
            {4, "水平角", "47.0000"}, {4, "垂直角", "89.0000"}, {4, "NEZ记录", "1"}, {4, "水平角模式", "0"},
            {4, "代码", "TOPO"},
            {5, "列表属性", "Vega_Meas_后视标准坐标"}, {5, "点名", "BK2"}, {5, "代码", "BCODE"}, {5, "水平角", "48.0000"},
            {5, "精读数", fine0}, {5, "测距记录", "1"}, {5, "NEZ记录", "1"}, {5, "水平角模式", "0"},
            {5, "北坐标(N)", "1200.000"},
        };
        // On failure, the message names the row, the header and the value actually found.
        for (const Expect& e : expected)
            QVERIFY2(cell(l, e.row, QString::fromUtf8(e.header)) == e.value,
                     qPrintable(QStringLiteral("row %1 %2: %3").arg(e.row).arg(QString::fromUtf8(e.header),
                                                                            cell(l, e.row, QString::fromUtf8(e.header)))));
        // Station and coordinate-bearing rows fill N, E and Z. Angle and distance rows store empty
        // coordinates but keep their name and code, with IDs in list order.
        QCOMPARE(table("select * from CoorEdit order by ID"),
                 QStringList({QStringLiteral("1|Vega_Meas_测站|ST1|1000.000|2000.000|50.000|STCODE"),
                              QStringLiteral("2|Vega_Meas_后视角度|BK1||||BKCODE"),
                              QStringLiteral("3|Vega_Meas_前视/侧视斜距|F1||||FCODE"),
                              QStringLiteral("4|Vega_Meas_前视/侧视平距|F2||||F2CODE"),
                              QStringLiteral("5|Vega_Meas_前视/侧视附观测值坐标|F3|1100.000|2100.000|51.000|TOPO"),
                              QStringLiteral("6|Vega_Meas_后视标准坐标|BK2|1200.000|2200.000|52.000|BCODE")}));
    }

    void traverseFile()
    {
        // These two lines seed a single known row. The last check proves the traverse import
        // leaves CoorEdit untouched.
        m_db->ExecuteSql(QStringLiteral("delete from CoorEdit"));
        m_db->ExecuteSql(QStringLiteral("insert into CoorEdit (ID, SN) values (1, 'kept')"));
        // Type 4 with format 5 reads the traverse file.
        const ImportOutcome r = import(4, 5, 0, dataPath("exchange/traverse.led"));
        QVERIFY(r.ok);
        QCOMPARE(r.list.kind, int(KIND_TRAVERSE_IMPORT));
        QCOMPARE(r.list.rows.size(), 4);
        // QStringList(12) adds twelve empty strings, which pads the station row to the list's 20
        // columns.
        QCOMPARE(r.list.rows.row(0), QStringList({"1", "Lyra_Traverse", "测站", "T1", "1000.000", "2000.000", "50.000", "1.500"})
                                        + QStringList(12));
        QCOMPARE(r.list.rows.row(1), QStringList({"2", "Lyra_Traverse", "后视点", "", "900.000", "1900.000", "49.000", "",
                                                 "后视点定向", "45.0000", "T0", "1.600", "", "", "", "", "", "", "", ""}));
        QCOMPARE(r.list.rows.row(2), QStringList({"3", "Lyra_Traverse", "测量点", "", "", "", "", "", "", "", "", "1.700",
                                                 "bbff,bffb-b0", "3", "T2", "120.3000", "89.5500", "150.123", "150.100", "2.345"}));
        QCOMPARE(cell(r.list, 3, "测量模式"), QStringLiteral("碎步点"));
        // Eight blanks separate the items of each summary line in the remark.
        const QString gap(8, QLatin1Char(' '));
        // The remark holds the file's closing summary as CRLF-ended lines, compared text for text.
        const QString remark = QStringLiteral("闭合模式：输入闭合测站和闭合点\r\n闭合点：两个点\r\n")
            + "点名：T9" + gap + "N：1500.000" + gap + "E：2500.000" + gap + "Z：55.000" + gap + "棱镜高：1.600\r\n"
            + "点名：T10" + gap + "N：1600.000" + gap + "E：2600.000" + gap + "Z：56.000" + gap + "棱镜高：1.650\r\n"
            + "测站数：5" + gap + "起始测站：T1" + gap + "终止测站：T9\r\n"
            + "N闭合差：0.012" + gap + "E闭合差：-0.008" + gap + "Z闭合差：0.003\r\n"
            + "总长度：1234.567" + gap + "一维闭合差：0.015" + gap + "二维闭合差：0.014\r\n"
            + "平面精度：1/82000" + gap + "精度评定：合格\r\n" + "高程分配模式：按距离\r\n";
        QCOMPARE(r.remark, remark);
        // Nothing is stored.
        QCOMPARE(table("select SN from CoorEdit"), QStringList({"kept"}));
    }

    void failures()
    {
        // A missing file, and a read-only file that opens all the same.
        QVERIFY(!import(0, 0, 0, m_dir.filePath(QStringLiteral("missing.txt"))).ok);
        // A missing file fails with exactly this one message and no others.
        QCOMPARE(m_sink.messages, QStringList({"Open file failed!"}));
        m_sink.clear();
        const QString ro = file("ro.txt", "R1,1,2,3\r\n");
        // With only the owner's read permission left, the file can still be opened for reading, so
        // the import succeeds.
        QFile::setPermissions(ro, QFileDevice::ReadOwner);
        QVERIFY(import(0, 0, 0, ro).ok);
        QCOMPARE(table("select SN from CoorEdit"), QStringList({"R1"}));

        // A failed store leaves the table as it was: a trigger refuses the third row.
        m_db->ExecuteSql(QStringLiteral("create trigger refuse before insert on CoorEdit when new.SN = 'BAD' "
                                        "begin select raise(abort, 'refused'); end"));
        // The trigger aborts the insert of BAD after G1 and G2, so the import reports failure.
        QVERIFY(!import(0, 0, 0, file("bad.txt", "G1,1,2,3\r\nG2,1,2,3\r\nBAD,1,2,3\r\n")).ok);
        QVERIFY(m_sink.hasError());
        // R1 is still the only row, so the clearing and the G1 and G2 inserts were all undone
        // together.
        QCOMPARE(table("select SN from CoorEdit"), QStringList({"R1"}));
    }

    // Arbitrary bytes: every importer of this file finishes without a crash or a hang.
    void arbitraryBytes()
    {
        // A fixed seed makes all 40 rounds repeat the same bytes on every run.
        QRandomGenerator gen(7);
        // (type, format) pairs that cover the coordinate, code, card and traverse importers.
        const QList<QPair<int, int>> kinds = {{0, 0}, {0, 7}, {1, 0}, {2, 0}, {2, 1}, {4, 5}};
        for (int round = 0; round < 40; ++round) {
            // Between 0 and 1999 bytes, so an empty file is possible.
            QByteArray bytes(int(gen.bounded(2000)), Qt::Uninitialized);
            for (char& c : bytes)
                c = char(round % 2 ? gen.bounded(256) : QByteArray(",\r\n \tSTNBSHVXYZ019.").at(gen.bounded(19)));
            const QString p = file(QStringLiteral("junk.txt"), bytes);
            for (const auto& k : kinds)
                QVERIFY(import(k.first, k.second, round % 3, p).ok);
        }
    }
};

QTEST_GUILESS_MAIN(TestImport)
#include "test_import.moc"

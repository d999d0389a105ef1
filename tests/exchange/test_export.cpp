// The file exports: general, fixed-layout and measurement exports of the list, DXF,
// CASS and Corvid, and the SD-card jobs, compared byte for byte with expected files.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "base/Messages.h"
#include "base/TextCodec.h"
#include "db/ProjectDatabase.h"
#include "db/Schema.h"
#include "exchange/ImportRegistry.h"
#include "exchange/PointExport.h"
#include "exchange/SdCardExport.h"
#include "exchange/TextExport.h"
#include "support/TestSupport.h"

using namespace kestrel;
using namespace testsupport;

// m_dir lives as long as the test object, so each init reopens the same Adjustment.db in it and
// empties its tables rather than starting from a new file. Messages from the code under test go to
// m_sink.
class TestExport : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // It is held by pointer so that init can make a fresh connection for each test and cleanup can
    // close it.
    std::unique_ptr<ProjectDatabase> m_db;
    RecordingSink m_sink;

    QString out(const QString& name) { return m_dir.filePath(name); }
    // The columns are named, so the inserts do not depend on the table's column order.
    void addPoint(const QString& table, const QStringList& v)
    {
        QVERIFY(m_db->ExecuteSql(QStringLiteral("insert into %1 (ID, ATTR, SN, NCOOR, ECOOR, ZCOOR, CODE) values (?, ?, ?, ?, ?, ?, ?)")
                                     .arg(table),
                                 {v.at(0), v.at(1), v.at(2), v.at(3), v.at(4), v.at(5), v.at(6)}));
    }
    /// The three points the expected files were written for (make_expected.py).
    void storePoints()
    {
        addPoint("CoorEdit", {"1", "Import_Data", "P1", "3512345.678", "512345.123", "45.600", "TREE"});
        addPoint("CoorEdit", {"2", "Import_Data", "控制点A", "100", "200", "10.5", ""});
        // The third point has an N that is not a number, an empty E and a code with blanks around
        // it.
        addPoint("CoorEdit", {"5", "Manual", "K3", "abc", "", "7", " WALL "});
    }
    /// Stores `count` generated points: plain ones, and names, codes and coordinates
    /// that need trimming, fail to read as numbers, hold line breaks, commas, Chinese or
    /// characters GBK lacks. Returns them as stored.
    QList<QStringList> storeManyPoints(int count)
    {
        const QStringList names = {"P", "控制点", "two\r\nlines", " pad ", "😀"};
        const QStringList numbers = {"3512345.678", " 12.5 ", "+7", "-0.0005", "1e3", "abc", "", "nan", "1,5", "１２"};
        const QStringList codes = {"TREE", " WALL ", "", "路灯", "a,b"};
        QList<QStringList> points;
        // All inserts go in one transaction, committed at the end.
        Transaction t(*m_db);
        for (int i = 1; i <= count; ++i) {
            // Every tenth point takes odd texts. The name cycles with i/10, while N, E and Z cycle
            // with i/10, i/20 and i/30, so the odd values meet in changing mixes. For i = 30 this
            // gives name " pad 30", N "-0.0005", E " 12.5 ", Z " 12.5 " and code "TREE".
            const bool plain = i % 10 != 0;
            // A plain point i gets N = 3512345.678 + 0.013·i to three places, E = 512345.1 +
            // 0.029·i to four places and Z = 45.6 + (i mod 100)·0.01 to two places.
            const QStringList p = {QString::number(i), "Import_Data",
                                   plain ? QStringLiteral("P%1").arg(i) : names.at(i / 10 % names.size()) + QString::number(i),
                                   plain ? QString::number(3512345.678 + i * 0.013, 'f', 3) : numbers.at(i / 10 % numbers.size()),
                                   plain ? QString::number(512345.1 + i * 0.029, 'f', 4) : numbers.at(i / 20 % numbers.size()),
                                   plain ? QString::number(45.6 + i % 100 * 0.01, 'f', 2) : numbers.at(i / 30 % numbers.size()),
                                   codes.at(i % codes.size())};
            addPoint("CoorEdit", p);
            points << p;
        }
        t.commit();
        return points;
    }
    void compareFile(const QString& path, const QString& expected)
    {
        const QByteArray got = readFile(path), want = readFile(dataPath("exchange/" + expected));
        // An empty reference file would make an empty output pass, so it fails here with the
        // file's name instead.
        QVERIFY2(!want.isEmpty(), qPrintable(expected));
        QCOMPARE(got, want);
    }

private slots:
    void init()
    {
        setOutputEncoding(Encoding::Gbk);
        m_db = std::make_unique<ProjectDatabase>(m_dir.filePath(QStringLiteral("Adjustment.db")), &m_sink);
        QVERIFY(m_db->Connect());
        // The same database file is reused across tests, so both point tables are emptied; the
        // delete results are not checked.
        for (const char* t : {"CoorEdit", "JuniperCoor"})
            m_db->ExecuteSql(QStringLiteral("delete from ") + QLatin1String(t));
        // Messages left over from connecting are dropped, so each test sees only its own messages.
        m_sink.clear();
    }
    void cleanup() { m_db.reset(); }

    void generalExportLayouts_data()
    {
        QTest::addColumn<int>("layout");
        for (int i = 0; i < 8; ++i)
            QTest::addRow("layout %d", i) << i;
    }
    void generalExportLayouts()
    {
        QFETCH(int, layout);
        storePoints();
        const ListData list = generalExportList(*m_db, KIND_COORD, {});
        const QString path = out(QStringLiteral("g%1.txt").arg(layout));
        // separatorForPath takes the separator index and the path; index 0 is used for each of the
        // eight layouts here.
        QVERIFY(writeTextFile(path, generalExportText(list, layout, separatorForPath(path, 0)), m_sink));
        compareFile(path, QStringLiteral("layout%1.txt").arg(layout));
    }

    void separatorsAndCsvRule()
    {
        storePoints();
        const ListData list = generalExportList(*m_db, KIND_COORD, {});
        struct Case { const char* name; int sep; const char* expected; };
        // "csv" exactly turns any separator into a comma; "CSV" keeps the chosen one.
        for (const Case& c : {Case{"t.txt", 2, "layout0_tab.txt"}, Case{"t.csv", 2, "layout0.txt"},
                              Case{"u.CSV", 2, "layout0_tab.txt"}, Case{"v.csv", 1, "layout0.txt"}}) {
            const QString path = out(QLatin1String(c.name));
            QVERIFY(writeTextFile(path, generalExportText(list, 0, separatorForPath(path, c.sep)), m_sink));
            compareFile(path, QLatin1String(c.expected));
        }
        // The Juniper coordinate list exports CoorEdit.
        addPoint("JuniperCoor", {"9", "J", "JP", "1", "2", "3", ""});
        // The Juniper list gives CoorEdit's three rows, not the one JuniperCoor row just added,
        // and it reports itself as a coordinate list.
        QCOMPARE(generalExportList(*m_db, KIND_JUNIPER_COORD, {}).rows.size(), 3);
        QCOMPARE(generalExportList(*m_db, KIND_JUNIPER_COORD, {}).kind, int(KIND_COORD));
    }

    void otherListsAndCurveElements()
    {
        // Any other list: positions 2 to the last column.
        ListData wren{KIND_WREN_DATA, listColumns(KIND_WREN_DATA), {{"1", "a", "BM1", "C", "12.5"}, {"2", "a", "BM2", "", "3"}}};
        // Each row gives its columns from 2 on, and the empty column leaves two separators side by
        // side. Lines end in "\n" here; writeTextFile turns them into CRLF, as the encoding test
        // shows.
        QCOMPARE(generalExportText(wren, 0, "\t"), QStringLiteral("BM1\tC\t12.5\nBM2\t\t3\n"));
        QCOMPARE(exportLayouts(KIND_WREN_DATA).size(), 1);
        QCOMPARE(exportLayouts(KIND_WREN_DATA).first().label, QStringLiteral("(0) 当前列表数据"));
        QCOMPARE(exportLayouts(KIND_COORD).size(), 8);

        // Horizontal curve: STUNNO 2, ECOOR 3, NCOOR 4, LENGTH2 5, A1 6, A2 7, PA 8, DIST2 9, RA 10, ARCLENGTH 11.
        auto row = [](const char* attr) {
            // Every row carries the same texts, so the output shows which columns each attribute
            // picks. The attribute is trimmed and loses its "Manual_JuniperHonriCurve_" prefix to
            // give the first field.
            return QStringList{"1", QString::fromLatin1(attr), "K0", "E", "N", "LEN", "a1", "a2", "PA", "DIST", "RA", "ARC"};
        };
        ListData curve{KIND_JUNIPER_HCURVE, listColumns(KIND_JUNIPER_HCURVE),
                       {row("  Manual_JuniperHonriCurve_START  "), row("Manual_JuniperHonriCurve_STRAIGHT"),
                        row("Manual_JuniperHonriCurve_SPIRAL"), row("Manual_JuniperHonriCurve_ARC"),
                        row("Manual_JuniperHonriCurve_PT")}};
        const QString lines = "START,K0,E,N\nSTRAIGHT,PA,DIST\nSPIRAL,RA,LEN\nARC,RA,ARC\nPT,E,N,RA,a1,a2\n";
        QCOMPARE(generalExportText(curve, 0, ","), lines);
        // Layout 0 of the general export and the fixed export give the same lines for this list.
        QCOMPARE(fixedExportText(curve), lines);
    }

    void fixedLayout()
    {
        storePoints();
        const QString path = out("fixed.txt");
        QVERIFY(writeTextFile(path, fixedExportText(loadList(*m_db, KIND_COORD)), m_sink));
        compareFile(path, "layout0.txt");
        struct Case { int kind; QStringList row; QString line; };
        const QList<Case> cases = {
            {KIND_CODE, {"1", "a", "7", "TREE"}, "7,TREE\n"},
            {KIND_QUILL, {"1", "a", "A", "n", "1", "2", "3", "4", "x"}, "A,n,1,2,3,4\n"},
            {KIND_WREN_DATA, {"1", "a", "BM", "c", "5"}, "BM,c,5\n"},
            {KIND_ALDER_ALIGNMENT, {"1", "a", "1", "0", "50", "10", "20"}, "1,0,50,10,20\n"},
            {KIND_JUNIPER_COORD, {"1", "a", "J1", "1", "2", "3", "C", "S", "P", "Q"}, "J1,1,2,3,C,S,P,Q\n"},
            {KIND_JUNIPER_XSECT, {"1", "a", "K1", "2", "3", "X"}, "K1,2,3,X\n"},
            {KIND_JUNIPER_VCURVE, {"1", "a", "K1", "5", "100"}, "K1,5,100\n"},
            {KIND_VEGA_MEAS, {"1", "a", "P"}, ""},
        };
        // Each kind gets one row. An empty expected line means the fixed layout writes nothing for
        // that kind, and fixedLayoutWrites must report false exactly then. The quill row also
        // shows its last column dropped.
        for (const Case& c : cases) {
            QCOMPARE(fixedExportText(ListData{c.kind, listColumns(c.kind), {c.row}}), c.line);
            QCOMPARE(fixedLayoutWrites(c.kind), !c.line.isEmpty());
        }
    }

    void measurementExports()
    {
        // Vega list: 2 name, 3 VA, 4 HA, 7 angle unit, 8 SD, 9 HD, 10 dH, 19 code, 20 prism height.
        QStringList vega;
        // Texts named after their column index let the expected lines show which columns each
        // command takes and in what order.
        for (int i = 0; i < 22; ++i)
            vega << QStringLiteral("v%1").arg(i);
        const ListData v{KIND_VEGA_MEAS, listColumns(KIND_VEGA_MEAS), {vega}};
        // Commands 32787 and 32786 take the same columns except that 32786 adds VA after HA, while
        // 32784 takes VA and HA with no distances.
        QCOMPARE(measExportText(v, *findMeasExport(32784)), QStringLiteral("v2,v3,v4,v7,v19,v20\n"));
        QCOMPARE(measExportText(v, *findMeasExport(32787)), QStringLiteral("v2,v4,v7,v9,v10,v19,v20\n"));
        QCOMPARE(measExportText(v, *findMeasExport(32786)), QStringLiteral("v2,v4,v3,v9,v10,v19,v20\n"));
        // Birch list: 2 name, 6 code, 7 prism height, 9 HD column, 11 HA, 12 VA, 13 SD.
        QStringList birch;
        for (int i = 0; i < 15; ++i)
            birch << QStringLiteral("b%1").arg(i);
        // The HD column keeps its blanks in the output but still reads as 3 for the computed
        // distance.
        birch[9] = " 3 ";
        birch[13] = "5";
        ListData b{KIND_BIRCH_MEAS, listColumns(KIND_BIRCH_MEAS), {birch}};
        QCOMPARE(measExportText(b, *findMeasExport(32789)), QStringLiteral("b2,b6,b12,b11,b7\n"));
        QCOMPARE(measExportText(b, *findMeasExport(32788)), QStringLiteral("b2,b11,b12,5,b7\n"));
        // sqrt(5² − 3²) = 4; a text that is not a number reads as 0.
        QCOMPARE(measExportText(b, *findMeasExport(32785)), QStringLiteral("b2,b11, 3 ,4.0000,b7\n"));
        birch[9] = "x";
        birch[13] = "2.5";
        b.rows = {birch};
        // Here "x" reads as 0, so the distance is sqrt(2.5² − 0) = 2.5000.
        QCOMPARE(measExportText(b, *findMeasExport(32785)), QStringLiteral("b2,b11,x,2.5000,b7\n"));
        QCOMPARE(findMeasExport(KIND_BIRCH_MEAS, "hd")->commandId, 32785);
        // A list with no columns and no rows gives empty text rather than failing.
        QCOMPARE(measExportText(ListData{KIND_VEGA_MEAS, {}, {}}, *findMeasExport(32784)), QString());
    }

    void pointFiles_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("cass") << int(PointFormat::Cass) << "points_cass.dat";
        QTest::newRow("corvid") << int(PointFormat::Corvid) << "points_corvid.dat";
        QTest::newRow("dxf") << int(PointFormat::Dxf) << "points.dxf";
    }
    void pointFiles()
    {
        QFETCH(int, format);
        QFETCH(QString, expected);
        storePoints();
        // A measurement list still exports the CoorEdit points.
        const QString path = out(expected);
        // The export is asked for from a Vega list but must still write the CoorEdit points and
        // report success.
        QVERIFY(exportPoints(*m_db, KIND_VEGA_MEAS, PointFormat(format), path, m_sink));
        QCOMPARE(m_sink.messages, QStringList({"数据导出成功！"}));
        compareFile(path, expected);
    }

    // Many generated points (plain ones, and names, codes and coordinates that need
    // trimming, fail to read as numbers, hold line breaks, Chinese or characters GBK
    // lacks), each written by the file's rule point by point, as the reference.
    void pointFilesOfManyPoints_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("utf8");
        // Each of the three formats runs once in GBK and once in UTF-8, six rows in all.
        for (const bool utf8 : {false, true}) {
            QTest::addRow("cass %s", utf8 ? "utf8" : "gbk") << int(PointFormat::Cass) << utf8;
            QTest::addRow("corvid %s", utf8 ? "utf8" : "gbk") << int(PointFormat::Corvid) << utf8;
            QTest::addRow("dxf %s", utf8 ? "utf8" : "gbk") << int(PointFormat::Dxf) << utf8;
        }
    }
    void pointFilesOfManyPoints()
    {
        QFETCH(int, format);
        QFETCH(bool, utf8);
        setOutputEncoding(utf8 ? Encoding::Utf8 : Encoding::Gbk);
        const QList<QStringList> points = storeManyPoints(15000);
        const auto fmt = [](double v) { return QString::asprintf("%.3f", v); };
        // This is the reference rule for DXF coordinates. A trimmed text that reads as a finite
        // number is written as that trimmed text, so " 12.5 " gives "12.5". Anything else, such as
        // "abc" or "", gives "0" and the value 0.
        const auto group = [](const QString& text, double* v) {
            const QString t = text.trimmed();
            bool ok = false;
            *v = t.toDouble(&ok);
            if (ok && qIsFinite(*v))
                return t;
            *v = 0;
            return QStringLiteral("0");
        };
        // Line breaks are not allowed inside a DXF text value, so each CR and each LF becomes a
        // blank: "two\r\nlines" gives "two  lines".
        const auto oneLine = [](QString t) { return t.replace('\r', ' ').replace('\n', ' '); };
        QString text;
        // The header names AC1021 for UTF-8 and AC1009 for GBK, with the code page ANSI_936 in
        // both.
        if (format == int(PointFormat::Dxf))
            text = QStringLiteral("0\r\nSECTION\r\n2\r\nHEADER\r\n9\r\n$ACADVER\r\n1\r\n%1\r\n9\r\n$DWGCODEPAGE\r\n3\r\nANSI_936\r\n"
                                  "0\r\nENDSEC\r\n0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\n")
                       .arg(utf8 ? "AC1021" : "AC1009");
        for (const QStringList& p : points) {
            const QString &id = p.at(0), &name = p.at(2), &n = p.at(3), &e = p.at(4), &z = p.at(5), &code = p.at(6);
            if (format == int(PointFormat::Cass)) {
                // CASS writes the coordinate texts exactly as stored and trims only the code.
                // Point 1 gives "P1,WALL,512345.1290,3512345.691,45.61".
                text += name + ',' + code.trimmed() + ',' + e + ',' + n + ',' + z + "\r\n";
            } else if (format == int(PointFormat::Corvid)) {
                text += id + ',' + name + ',' + code.trimmed() + ',' + e + ',' + n + ',' + z + "\r\n";
            } else {
                double ev, nv, zv;
                const QString E = group(e, &ev), N = group(n, &nv), Z = group(z, &zv);
                // Each point gets two circles on MAVO with radii 0.07 and 1. The name text sits at
                // (E+1, N−1) with rotation 0, and the height text at (E+1, N+1) with rotation 45.
                // Both texts are set after one blank, and the height label shows the raw Z text
                // while group 30 uses the checked Z.
                for (const char* r : {"0.07", "1"})
                    text += "CIRCLE\r\n8\r\nMAVO\r\n10\r\n" + E + "\r\n20\r\n" + N + "\r\n30\r\n" + Z + "\r\n40\r\n" + r + "\r\n0\r\n";
                text += "TEXT\r\n8\r\nMAVO_NO\r\n10\r\n" + fmt(ev + 1) + "\r\n20\r\n" + fmt(nv - 1) + "\r\n30\r\n" + Z
                      + "\r\n40\r\n1\r\n1\r\n " + oneLine(name) + "\r\n50\r\n0\r\n0\r\n";
                text += "TEXT\r\n8\r\nMAVO_H\r\n10\r\n" + fmt(ev + 1) + "\r\n20\r\n" + fmt(nv + 1) + "\r\n30\r\n" + Z
                      + "\r\n40\r\n1\r\n1\r\n " + oneLine(z) + "\r\n50\r\n45\r\n0\r\n";
            }
        }
        // The file ends in "EOF" with no line end after it.
        if (format == int(PointFormat::Dxf))
            text += "ENDSEC\r\n0\r\nEOF";
        int lost = 0;
        // lost counts the characters the output encoding cannot hold. With GBK the emoji name is
        // one of them, so lost is above 0 exactly in the GBK rows.
        const QByteArray expected = encodeOutput(text, &lost);
        QCOMPARE(lost > 0, !utf8);
        const QString path = out("many");
        QVERIFY(exportPoints(*m_db, KIND_COORD, PointFormat(format), path, m_sink));
        QCOMPARE(readFile(path), expected);
        QStringList messages{"数据导出成功！"};
        // The note about lost characters comes before the success message.
        if (lost > 0)
            messages.prepend(unencodableNote(lost));
        QCOMPARE(m_sink.messages, messages);
        setOutputEncoding(Encoding::Gbk);
    }

    // The command-line exports stream the rows from the database into the file; what
    // they write must be what the list's texts give, byte for byte, on many rows.
    void listExportsOfManyRows_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("utf8");
        for (const bool utf8 : {false, true}) {
            const char* enc = utf8 ? "utf8" : "gbk";
            // The row text is split on blanks only, so the tab survives as the third part: layout
            // index 5 with a tab separator.
            QTest::addRow("general layout 6, tab %s", enc) << int(KIND_COORD) << "general 5 \t" << utf8;
            QTest::addRow("general comma %s", enc) << int(KIND_COORD) << "general 0 ," << utf8;
            QTest::addRow("general measurement list %s", enc) << int(KIND_VEGA_MEAS) << "general 0 ," << utf8;
            QTest::addRow("fixed %s", enc) << int(KIND_COORD) << "fixed" << utf8;
            QTest::addRow("measurement hd %s", enc) << int(KIND_VEGA_MEAS) << "meas 32787" << utf8;
            QTest::addRow("measurement angle %s", enc) << int(KIND_VEGA_MEAS) << "meas 32784" << utf8;
        }
    }
    void listExportsOfManyRows()
    {
        QFETCH(int, kind);
        QFETCH(QString, how);
        QFETCH(bool, utf8);
        setOutputEncoding(utf8 ? Encoding::Utf8 : Encoding::Gbk);
        const QList<QStringList> points = storeManyPoints(12000);
        if (kind == KIND_VEGA_MEAS) {
            // Every column of the measurement table from the generated texts.
            m_db->ExecuteSql(QStringLiteral("delete from DogwoodMeas"));
            const QStringList columns = tableColumns(QStringLiteral("DogwoodMeas"));
            Transaction t(*m_db);
            for (const QStringList& p : points) {
                QVariantList row;
                for (int c = 0; c < columns.size(); ++c)
                    row << (c == 0 ? QVariant(p.at(0).toInt()) : QVariant(p.at((c + 1) % p.size())));
                QVERIFY(m_db->InsertRow(QStringLiteral("DogwoodMeas"), columns, row));
            }
            QVERIFY(t.commit());
        }
        const QStringList h = how.split(' ');
        const ListData list = loadList(*m_db, kind);
        QCOMPARE(list.rows.size(), points.size());
        // The same per-row function feeds both the whole-text path and the streamed path, so only
        // the way the file is written differs between the two.
        ExportLineFn line;
        if (h.at(0) == "general")
            line = generalExportLine(kind, int(list.columns.size()), h.at(1).toInt(), h.at(2));
        else if (h.at(0) == "fixed")
            line = fixedExportLine(kind);
        else
            line = measExportLine(*findMeasExport(h.at(1).toInt()));

        // The file is first written from the whole text, and its messages are kept to check the
        // streamed run against them, including any note about lost characters.
        QVERIFY(writeTextFile(out("whole"), exportText(list, line), m_sink));
        const QStringList wholeMessages = m_sink.messages;
        m_sink.clear();
        QVERIFY(writeListExport(*m_db, kind, out("streamed"), line, m_sink));
        const QByteArray streamed = readFile(out("streamed"));
        // The size check makes sure the streamed file is large and not trivially empty or short.
        QVERIFY(streamed.size() > 100000);
        QCOMPARE(streamed, readFile(out("whole")));
        QCOMPARE(m_sink.messages, wholeMessages);
        setOutputEncoding(Encoding::Gbk);
    }

    void listExportRefusesAMissingFolder()
    {
        storePoints();
        const QString path = out("no/such/folder/x.txt");
        QVERIFY(!writeListExport(*m_db, KIND_COORD, path, fixedExportLine(KIND_COORD), m_sink));
        QCOMPARE(m_sink.messages, QStringList{"Open file failed!"});
        // A failed open must leave no file behind.
        QVERIFY(!QFileInfo::exists(path));
    }

    void pointFilesSourceAndRefusal()
    {
        storePoints();
        addPoint("JuniperCoor", {"9", "J", "JP", "1", "2", "3", "C"});
        // For a point export the Juniper list takes its points from JuniperCoor: "JP,C,2,1,3" is
        // name, code, E, N, Z.
        QVERIFY(exportPoints(*m_db, KIND_JUNIPER_COORD, PointFormat::Cass, out("j.dat"), m_sink));
        QCOMPARE(readFile(out("j.dat")), QByteArray("JP,C,2,1,3\r\n"));
        // Lists without coordinates: nothing written.
        m_sink.clear();
        // Each of these kinds is refused and no file is made. Only the first message is checked,
        // since each refusal adds one.
        for (int kind : {KIND_CODE, KIND_QUILL, KIND_WREN_DATA, KIND_TRAVERSE_IMPORT, KIND_JUNIPER_HCURVE}) {
            QVERIFY(!exportPoints(*m_db, kind, PointFormat::Dxf, out("no.dxf"), m_sink));
            QVERIFY(!QFile::exists(out("no.dxf")));
        }
        QCOMPARE(m_sink.messages.first(), QStringLiteral("列表数据不含坐标信息,未能输出!"));
        // An empty table: empty CASS, header and trailer alone in the DXF.
        m_db->ExecuteSql("delete from CoorEdit");
        // With no points the CASS file is still created, empty, and the DXF holds only its GBK
        // header and trailer.
        QVERIFY(exportPoints(*m_db, KIND_COORD, PointFormat::Cass, out("e.dat"), m_sink));
        QVERIFY(QFile::exists(out("e.dat")));
        QCOMPARE(readFile(out("e.dat")), QByteArray());
        QVERIFY(exportPoints(*m_db, KIND_COORD, PointFormat::Dxf, out("e.dxf"), m_sink));
        QCOMPARE(readFile(out("e.dxf")), QByteArray("0\r\nSECTION\r\n2\r\nHEADER\r\n9\r\n$ACADVER\r\n1\r\nAC1009\r\n9\r\n"
                                                    "$DWGCODEPAGE\r\n3\r\nANSI_936\r\n0\r\nENDSEC\r\n"
                                                    "0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nENDSEC\r\n0\r\nEOF"));
        // A folder that does not exist: "Open file failed!".
        m_sink.clear();
        QVERIFY(!exportPoints(*m_db, KIND_COORD, PointFormat::Cass, out("nodir/x.dat"), m_sink));
        QCOMPARE(m_sink.messages, QStringList({"Open file failed!"}));
    }

    // ezdxf reads our DXF without recovery and finds per point two circles on MAVO
    // and the name and height texts on MAVO_NO and MAVO_H at their places; the header
    // tells it the text's code page, so Chinese names come back as written, in GBK and
    // in UTF-8; the plot's segments are lines on MAVO_LINE.
    void dxfReadByEzdxf_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QString>("version");
        QTest::newRow("gbk") << int(Encoding::Gbk) << "AC1009";
        QTest::newRow("utf8") << int(Encoding::Utf8) << "AC1021";
    }
    void dxfReadByEzdxf()
    {
        QFETCH(int, encoding);
        QFETCH(QString, version);
        setOutputEncoding(Encoding(encoding));
        addPoint("CoorEdit", {"1", "a", "P1", "3512345.678", "512345.123", "45.600", ""});
        addPoint("CoorEdit", {"2", "a", "Q2", "100", "200", "10.5", ""});
        // Here N is empty and E is "x", so both read as 0. Its circles sit at (0, 0) and its texts
        // at (1, −1) and (1, 1), with the height text kept as the stored "7".
        addPoint("CoorEdit", {"3", "a", "R3", "", "x", "7", ""});
        addPoint("CoorEdit", {"4", "a", "导1", "150.25", "250.5", "12", ""});
        // segments as the plot keeps them: names and survey coordinates (E, N)
        const QList<PlotSegment> lines{{"Q2", "导1", 200, 100, 250.5, 150.25}, {"导1", "P1", 250.5, 150.25, 512345.123, 3512345.678}};
        const QString path = out("ez.dxf");
        QVERIFY(exportPoints(*m_db, KIND_COORD, PointFormat::Dxf, path, m_sink, lines));
        // the Juniper list is not what the plot shows: no lines with its points
        QVERIFY(exportPoints(*m_db, KIND_JUNIPER_COORD, PointFormat::Dxf, out("j.dxf"), m_sink, lines));
        setOutputEncoding(Encoding::Gbk);
        QVERIFY(!readFile(out("j.dxf")).contains("LINE\r\n"));
        // The script prints one line for each model-space entity. %r shows each text with quotes,
        // so the leading blank of a label stays visible.
        const QString script = QStringLiteral(R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
print('HEADER %s %s' % (doc.dxfversion, doc.header['$DWGCODEPAGE']))
for e in doc.modelspace():
    if e.dxftype() == 'CIRCLE':
        c = e.dxf.center
        print('CIRCLE %s %.3f %.3f %.3f %g' % (e.dxf.layer, c.x, c.y, c.z, e.dxf.radius))
    elif e.dxftype() == 'LINE':
        a, b = e.dxf.start, e.dxf.end
        print('LINE %s %.3f %.3f %.3f %.3f %.3f %.3f' % (e.dxf.layer, a.x, a.y, a.z, b.x, b.y, b.z))
    else:
        p = e.dxf.insert
        print('%s %s %.3f %.3f %.3f %g %r %g' % (e.dxftype(), e.dxf.layer, p.x, p.y, p.z, e.dxf.height, e.dxf.text, e.dxf.rotation))
)");
        QProcess py;
        // The test needs python3 with ezdxf at this path; it waits up to 60 seconds for the
        // script.
        py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
        QVERIFY(py.waitForFinished(60000));
        // On failure, the script's error output becomes the test message.
        QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
        const QStringList got = QString::fromUtf8(py.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        const QStringList expected = {
            "HEADER " + version + " ANSI_936",
            "CIRCLE MAVO 512345.123 3512345.678 45.600 0.07", "CIRCLE MAVO 512345.123 3512345.678 45.600 1",
            "TEXT MAVO_NO 512346.123 3512344.678 45.600 1 ' P1' 0", "TEXT MAVO_H 512346.123 3512346.678 45.600 1 ' 45.600' 45",
            "CIRCLE MAVO 200.000 100.000 10.500 0.07", "CIRCLE MAVO 200.000 100.000 10.500 1",
            "TEXT MAVO_NO 201.000 99.000 10.500 1 ' Q2' 0", "TEXT MAVO_H 201.000 101.000 10.500 1 ' 10.5' 45",
            "CIRCLE MAVO 0.000 0.000 7.000 0.07", "CIRCLE MAVO 0.000 0.000 7.000 1",
            "TEXT MAVO_NO 1.000 -1.000 7.000 1 ' R3' 0", "TEXT MAVO_H 1.000 1.000 7.000 1 ' 7' 45",
            "CIRCLE MAVO 250.500 150.250 12.000 0.07", "CIRCLE MAVO 250.500 150.250 12.000 1",
            "TEXT MAVO_NO 251.500 149.250 12.000 1 ' 导1' 0", "TEXT MAVO_H 251.500 151.250 12.000 1 ' 12' 45",
            "LINE MAVO_LINE 200.000 100.000 10.500 250.500 150.250 12.000",
            "LINE MAVO_LINE 250.500 150.250 12.000 512345.123 3512345.678 45.600",
        };
        QCOMPARE(got, expected);
    }

    void sdCardEditions_data()
    {
        QTest::addColumn<int>("edition");
        QTest::addColumn<QString>("dataRel");
        QTest::addColumn<QString>("indexRel");
        QTest::addColumn<QString>("dataExpected");
        QTest::addColumn<QString>("indexExpected");
        // Edition 0 uses job index 2 as JOB3 in the subfolder. Edition 1 trims the typed name and
        // cuts it to "survey_p". Edition 2 ignores the subfolder and writes K1.TXT into CORD and
        // CINDEX.
        QTest::newRow("M, JOB3") << 0 << "sub/JOB3.DAT" << "sub/JOB3.INX" << "JOB3.DAT" << "JOB3.INX";
        QTest::newRow("N, survey_points") << 1 << "sub/survey_p.DAT" << "sub/survey_p.INX" << "survey_p.DAT" << "survey_p.INX";
        QTest::newRow("K, K1 in US feet") << 2 << "CORD/K1.TXT" << "CINDEX/K1.TXT" << "CORD_K1.TXT" << "CINDEX_K1.TXT";
    }
    void sdCardEditions()
    {
        QFETCH(int, edition);
        QFETCH(QString, dataRel);
        QFETCH(QString, indexRel);
        QFETCH(QString, dataExpected);
        QFETCH(QString, indexExpected);
        storePoints();
        SdCardOptions o;
        o.edition = edition;
        o.folder = out(QStringLiteral("card%1").arg(edition));
        o.subfolder = "sub";
        o.job = 2;
        o.name = edition == 1 ? "  survey_points  " : "K1";
        o.unit = 2;
        o.precision = 0;
        // A fixed time keeps the date and time in the headers equal to the reference files.
        o.now = QDateTime(QDate(2008, 3, 5), QTime(9, 7, 3));
        QVERIFY(exportSdCard(*m_db, o, m_sink));
        QCOMPARE(m_sink.messages, QStringList({"Success!"}));
        compareFile(QDir(o.folder).filePath(dataRel), dataExpected);
        compareFile(QDir(o.folder).filePath(indexRel), indexExpected);
    }

    void sdCardCapAndFolders()
    {
        // 3001 points: 3000 written to each file, the cap message after each walk.
        Transaction t(*m_db);
        for (int i = 1; i <= 3001; ++i)
            addPoint("CoorEdit", {QString::number(i), "a", QStringLiteral("P%1").arg(i), "1", "2", "3", ""});
        t.commit();
        SdCardOptions o;
        o.folder = out("cap");
        o.subfolder = "s";
        QVERIFY(exportSdCard(*m_db, o, m_sink));
        // Each of the two files stops at 3000 records and adds the cap message, then the single
        // success message follows.
        QCOMPARE(m_sink.messages, QStringList({"Memory Full,Max Records is 3000!", "Memory Full,Max Records is 3000!", "Success!"}));
        const QList<QByteArray> data = readFile(out("cap/s/JOB1.DAT")).split('\n');
        const QList<QByteArray> index = readFile(out("cap/s/JOB1.INX")).split('\n');
        // Splitting on '\n' leaves the '\r' on each line and gives one extra empty part after the
        // final line end.
        QCOMPARE(data.size(), 3002); // header, 3000 records, the empty text after the last line end
        QCOMPARE(index.size(), 3002);
        QVERIFY(data.first().startsWith(" JOB1,3000,3000, 0,"));
        QVERIFY(index.first().startsWith(" 3000,3000, 0,"));
        // Record 3000 is padded to its field width; the point named P3001 is not written.
        QCOMPARE(index.at(3000), QByteArray("A P3000         \r"));
        m_sink.clear();
        o.edition = 2;
        o.name = "big";
        QVERIFY(exportSdCard(*m_db, o, m_sink));
        // Edition 2 gives the cap message in Chinese, again twice before the success message.
        QCOMPARE(m_sink.messages.first(), QStringLiteral("内存空间已满，最多存储3000条记录!"));
        QCOMPARE(m_sink.messages.size(), 3);

        // No folder path, or a folder that cannot be made: nothing written.
        m_sink.clear();
        // An empty folder, and a path that is a plain file, are both refused with the same
        // message.
        o.folder.clear();
        QVERIFY(!exportSdCard(*m_db, o, m_sink));
        writeFile(out("plainfile"), "x");
        o.folder = out("plainfile");
        QVERIFY(!exportSdCard(*m_db, o, m_sink));
        QCOMPARE(m_sink.messages, QStringList({"Can not create a folder path!", "Can not create a folder path!"}));

        // No points: the headers alone, count 0.
        m_db->ExecuteSql("delete from CoorEdit");
        // With default options and no points, the index holds only a header with count 0.
        o = SdCardOptions();
        o.folder = out("empty");
        QVERIFY(exportSdCard(*m_db, o, m_sink));
        QCOMPARE(readFile(out("empty/JOB1.INX")), QByteArray("    0,   0, 0,    \r\n"));
    }

    // An edition 2 job read back as an SD-card coordinate file gives the same points,
    // codes with their blanks; the import shows its own labels for the codes written.
    void sdCardRoundTrip()
    {
        storePoints();
        SdCardOptions o;
        o.edition = 2;
        o.folder = out("rt");
        o.name = "ROUND";
        o.unit = 2;
        QVERIFY(exportSdCard(*m_db, o, m_sink));
        const QList<PointRecord> before = readPoints(*m_db, "CoorEdit");
        ImportOptions io;
        // Import type 2 with format 1 reads the edition 2 coordinate file back into CoorEdit.
        io.type = 2;
        io.format = 1;
        io.path = out("rt/CORD/ROUND.TXT");
        const ImportOutcome r = runImport(*m_db, io, m_sink);
        QVERIFY(r.ok);
        const QList<PointRecord> after = readPoints(*m_db, "CoorEdit");
        QCOMPARE(after.size(), before.size());
        // The points are compared by position, so the import must keep the order in which they
        // were written.
        for (int i = 0; i < before.size(); ++i) {
            QCOMPARE(after.at(i).name, before.at(i).name);
            QCOMPARE(after.at(i).n, before.at(i).n);
            QCOMPARE(after.at(i).e, before.at(i).e);
            QCOMPARE(after.at(i).z, before.at(i).z);
            QCOMPARE(after.at(i).code, before.at(i).code); // " WALL " keeps its blanks
        }
        // Cells 7 and 8 hold the import's own labels for unit 2 and the default precision.
        QCOMPARE(r.list.rows.cell(0, 7), QStringLiteral("美国英尺英寸（USFTIN）"));
        QCOMPARE(r.list.rows.cell(0, 8), QStringLiteral("0.2mm（0.001ft）"));
    }

    void encodingNamesAndHeaderDate()
    {
        // A character GBK lacks becomes "?" with a note; UTF-8 output keeps it.
        QVERIFY(writeTextFile(out("e.txt"), QStringLiteral("a\U0001F600b\n"), m_sink));
        QCOMPARE(readFile(out("e.txt")), QByteArray("a?b\r\n"));
        QCOMPARE(m_sink.messages.size(), 1);
        setOutputEncoding(Encoding::Utf8);
        QVERIFY(writeTextFile(out("u.txt"), QStringLiteral("控\n"), m_sink));
        // The output holds the three UTF-8 bytes of 控, then CRLF.
        QCOMPARE(readFile(out("u.txt")), QByteArray("\xe6\x8e\xa7\r\n"));
        setOutputEncoding(Encoding::Gbk);
        // A name longer than its field is written whole.
        SdCardOptions o;
        o.edition = 1;
        o.name = "n";
        // The 19-letter name is written in full after "C " on its own index line, not cut to the
        // field.
        const SdCardFiles f = buildSdCardFiles({PointRecord{"1", "ABCDEFGHIJKLMNOPQRS", "1", "2", "3", ""}}, o);
        QVERIFY(f.index.contains("\r\nC ABCDEFGHIJKLMNOPQRS\r\n"));

        // Job names: eight bytes, a Chinese character counting two and never split.
        struct Name { const char* typed; const char* job; };
        // The name is trimmed and cut to eight GBK bytes, with each Chinese character counting as
        // two. "AB测量数据" keeps 2 + 3×2 = 8 bytes. "ABC测量数据" stops at 3 + 2×2 = 7 bytes, because a
        // third character would need 9.
        for (const Name& n : {Name{"  survey_points  ", "survey_p"}, Name{"测量数据文件", "测量数据"}, Name{"AB测量数据", "AB测量数"},
                              Name{"ABC测量数据", "ABC测量"}}) {
            o.name = QString::fromUtf8(n.typed);
            QCOMPARE(sdCardJobName(o), QString::fromUtf8(n.job));
        }

        // 25 points on 5 March 2008 at 09:07:03: ",25,25, 8,03,05,09,07,03", no final comma.
        QList<PointRecord> many;
        for (int i = 0; i < 25; ++i)
            many << PointRecord{QString::number(i), "P", "1", "2", "3", ""};
        o.name = " job ";
        o.now = QDateTime(QDate(2008, 3, 5), QTime(9, 7, 3));
        // The typed " job " is trimmed and set after one blank, as " JOB1" is in the cap test. The
        // line is padded to 126 characters before its '\r'.
        const QByteArray header = buildSdCardFiles(many, o).data.split('\n').first();
        QCOMPARE(header, QByteArray(" job,------,------,------,25,25, 8,03,05,09,07,03").leftJustified(126, ' ') + '\r');
    }
};

QTEST_GUILESS_MAIN(TestExport)
#include "test_export.moc"

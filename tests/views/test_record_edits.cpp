// Adding, editing, deleting and renumbering the rows of the nine editable tables, on a
// real database file that the sqlite3 shell reads back.
#include <QTemporaryDir>
#include <QtTest>

#include "db/DataKind.h"
#include "db/ProjectDatabase.h"
#include "db/RecordEdits.h"
#include "support/TestSupport.h"

using namespace kestrel;
using namespace testsupport;

// Each test gets a fresh project database file in a temporary directory. init deletes the file and
// connects again. cleanup drops the connection, so no state passes from one test to the next.
class TestRecordEdits : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<ProjectDatabase> m_db;
    // Collects every message and question the code under test raises. It is cleared after
    // connecting, so each test sees only its own messages.
    RecordingSink m_sink;
    QString m_path;

    // Reads the file back through the sqlite3 shell, not through m_db, so a check only passes if
    // the write reached the file. Rows come back one per line with columns joined by '|', and the
    // final newline is trimmed.
    QString rows(const QString& sql) { return QString::fromUtf8(sqliteShell(m_path, sql)).trimmed(); }
    // Writes raw SQL past the editors, to plant rows the editors would refuse or number
    // differently.
    void exec(const QString& sql) { QVERIFY(m_db->ExecuteSql(sql)); }

private slots:
    void init()
    {
        // Removing the file first means Connect starts from empty tables, which is what the
        // count(*) = 0 checks below rely on.
        m_path = m_dir.filePath(QStringLiteral("Adjustment.db"));
        QFile::remove(m_path);
        m_db = std::make_unique<ProjectDatabase>(m_path, &m_sink);
        QVERIFY(m_db->Connect());
        // Anything reported while connecting is not part of any test's expectations.
        m_sink.clear();
    }
    void cleanup() { m_db.reset(); }

    // Each row gives a kind, its table, the values in dialog order and the expected select *
    // output. Coordinates come back with three decimals, so 100 and -3 become 100.000 and -3.000,
    // while the other tables keep the text as typed.
    void addEditDeleteEachTable_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("stored");
        // Values in dialog order; the stored row in table column order.
        QTest::newRow("coordinates") << int(KIND_COORD) << "CoorEdit" << QStringList{"P'1", "100", "200.5", "-3", "tree"}
                                     << "1|Manual_Input_Data|P'1|100.000|200.500|-3.000|tree";
        QTest::newRow("codes") << int(KIND_CODE) << "CodeEdit" << QStringList{"P'1", "c1"} << "1|Manual_Input_Data|P'1|c1";
        // The dialog asks for NOTES last ("n"), but the table stores it right after the name,
        // before the four readings.
        QTest::newRow("quill") << int(KIND_QUILL) << "QuillMeas" << QStringList{"Q1", "1.234", "20.1", "1.111", "19.9", "n"}
                               << "1|Manual_Input_Data|Q1|n|1.234|20.1|1.111|19.9";
        QTest::newRow("wren") << int(KIND_WREN_DATA) << "WrenData" << QStringList{"W1", "c", "12.5"}
                              << "1|Manual_Input_Data|W1|c|12.5";
        // The dialog gives N before E ("10", "20"), but the stored row has 20 before 10, so the
        // table keeps E ahead of N.
        QTest::newRow("juniper coordinates") << int(KIND_JUNIPER_COORD) << "JuniperCoor"
                                             << QStringList{"J1", "10", "20", "30", "c", "s", "a", "b"}
                                             << "1|Manual_Input_Data|J1|20|10|30|c|s|a|b";
        // The first value "9" fills the ID field, yet the stored ID is 1: adding numbers the row
        // itself and ignores the typed ID.
        QTest::newRow("alignment") << int(KIND_ALDER_ALIGNMENT) << "AlderSurLine" << QStringList{"9", "1", "100", "50", "1", "2"}
                                   << "1|Manual_Input_Data|1|100|50|1|2";
        QTest::newRow("cross section") << int(KIND_JUNIPER_XSECT) << "JuniperCrossSection"
                                       << QStringList{"", "K1+000", "2.5", "10", "c"} << "1|Manual_Input_Data|K1+000|2.5|10|c";
        // This table gets its own ATTR text instead of Manual_Input_Data.
        QTest::newRow("vertical curve") << int(KIND_JUNIPER_VCURVE) << "JuniperVerCurve" << QStringList{"", "100", "5", "40"}
                                        << "1|Manual_JuniperVerticalCurve_Data|100|5|40";
    }
    void addEditDeleteEachTable()
    {
        QFETCH(int, kind);
        QFETCH(QString, table);
        QFETCH(QStringList, values);
        QFETCH(QString, stored);
        // Name-keyed tables use value 0 as the key. ID-keyed tables have the ID in value 0, so
        // their first real column is value 1.
        const bool byName = editorTable(kind)->key == EditKey::Name;

        QCOMPARE(addRecord(*m_db, m_sink, kind, {}, values), SaveResult::Saved);
        QCOMPARE(rows("select * from " + table), stored);
        for (const char* name : {"second", "third"}) {
            QStringList v = values;
            // Name-keyed tables need a new name or the add is refused as a duplicate. ID-keyed
            // tables change their first real column instead, so the rows can be told apart after
            // the delete below.
            v[byName ? 0 : 1] = QString::fromLatin1(name);
            QCOMPARE(addRecord(*m_db, m_sink, kind, {}, v), SaveResult::Saved);
        }
        // IDs follow the order of adding: 1, 2, 3.
        QCOMPARE(rows("select ID from " + table), QStringLiteral("1\n2\n3"));

        // Edit the second row: every field but the key changes.
        QStringList edited = values;
        // The key picks the second row: its name "second", or its ID "2".
        edited[0] = byName ? QStringLiteral("second") : QStringLiteral("2");
        edited.last() = QStringLiteral("7");
        QCOMPARE(updateRecord(*m_db, m_sink, kind, {}, edited), SaveResult::Saved);
        // Only row 2 carries the new last value 7; rows 1 and 3 keep the original, which shows the
        // update matched exactly one row.
        const QString lastColumn = editorTable(kind)->fields.last().column;
        QCOMPARE(rows(QStringLiteral("select ID, %1 from %2").arg(lastColumn, table)),
                 QStringLiteral("1|%1\n2|7\n3|%1").arg(values.last()));

        // Deleting the second of three leaves IDs 1 and 2 on the first and third rows.
        QVERIFY(deleteRecord(*m_db, kind, byName ? QStringLiteral("second") : QStringLiteral("2")));
        // The column that holds "second"/"third" is SN for name-keyed tables. For the others it is
        // the column of editor field 1.
        const QString keyColumn = byName ? QStringLiteral("SN") : editorTable(kind)->fields.at(1).column;
        // The third row moves from ID 3 to ID 2, so IDs stay contiguous after a delete.
        QCOMPARE(rows(QStringLiteral("select ID, %1 from %2").arg(keyColumn, table)),
                 QStringLiteral("1|%1\n2|third").arg(byName ? values.at(0) : values.at(1)));

        QVERIFY(deleteAllRecords(*m_db, kind));
        QCOMPARE(rows("select count(*) from " + table), QStringLiteral("0"));
        // The whole add, edit and delete sequence must raise no error on any of the eight tables.
        QVERIFY(!m_sink.hasError());
    }

    void horizontalCurveElements()
    {
        const int kind = KIND_JUNIPER_HCURVE;
        // A horizontal curve row's fields are the shared ID field followed by the fields of one
        // element. The element is written into ATTR as curveAttrPrefix() plus its name.
        QList<EditorField> arc = {editorTable(kind)->fields.at(0)};
        arc += curveElementFields(QStringLiteral("ARC"));
        // ARC fills only RA and ARCLENGTH. START's "0", "500", "400" land in STUNNO, ECOOR and
        // NCOOR; every other column stays empty.
        QCOMPARE(addRecord(*m_db, m_sink, kind, arc, {"", "300", "50"}, curveAttrPrefix() + "ARC"), SaveResult::Saved);
        QList<EditorField> start = {editorTable(kind)->fields.at(0)};
        start += curveElementFields(QStringLiteral("START"));
        QCOMPARE(addRecord(*m_db, m_sink, kind, start, {"", "0", "500", "400"}, curveAttrPrefix() + "START"), SaveResult::Saved);
        // Columns: ID ATTR STUNNO ECOOR NCOOR LENGTH2 A1 A2 PA DIST2 RA ARCLENGTH
        QCOMPARE(rows("select * from JuniperHonriCurve"),
                 QStringLiteral("1|Manual_JuniperHonriCurve_ARC|||||||||300|50\n"
                                "2|Manual_JuniperHonriCurve_START|0|500|400|||||||"));
        // The update finds row 1 by the ID in value 0 and leaves ATTR as it was.
        QCOMPARE(updateRecord(*m_db, m_sink, kind, arc, {"1", "250", "60"}), SaveResult::Saved);
        QCOMPARE(rows("select RA, ARCLENGTH, ATTR from JuniperHonriCurve where ID=1"),
                 QStringLiteral("250|60|Manual_JuniperHonriCurve_ARC"));
        // The element is recovered from ATTR even with surrounding blanks, by removing the prefix.
        QCOMPARE(curveElementOfAttr(QStringLiteral("  Manual_JuniperHonriCurve_SPIRAL  ")), QStringLiteral("SPIRAL"));
        QCOMPARE(curveElementHeading(QStringLiteral("SPIRAL")), QStringLiteral("(螺旋线)"));
        // Field counts per element: PT has five, STRAIGHT two. These match the label lists the
        // dialog test expects.
        QCOMPARE(curveElementFields(QStringLiteral("PT")).size(), 5);
        QCOMPARE(curveElementFields(QStringLiteral("STRAIGHT")).size(), 2);
    }

    void namesAreChecked()
    {
        QCOMPARE(addRecord(*m_db, m_sink, KIND_COORD, {}, {"A", "1", "2", "3", ""}), SaveResult::Saved);
        m_sink.clear();
        // A second "A" in the same table is refused with one message, and the row count stays at
        // 1.
        QCOMPARE(addRecord(*m_db, m_sink, KIND_COORD, {}, {"A", "9", "9", "9", ""}), SaveResult::Refused);
        QCOMPARE(m_sink.messages, QStringList{"存在相同的点名，请重新命名！"});
        QCOMPARE(rows("select count(*) from CoorEdit"), QStringLiteral("1"));
        // The same name is new in the code table.
        QCOMPARE(addRecord(*m_db, m_sink, KIND_CODE, {}, {"A", "x"}), SaveResult::Saved);
        m_sink.clear();
        // These are the five name-keyed kinds. A name of spaces only counts as blank for both add
        // and update, so 5 kinds × 2 calls give the 10 identical messages below.
        for (int kind : {int(KIND_COORD), int(KIND_CODE), int(KIND_QUILL), int(KIND_WREN_DATA), int(KIND_JUNIPER_COORD)}) {
            QStringList blank(editorTable(kind)->fields.size(), QStringLiteral("1"));
            blank[0] = QStringLiteral("  ");
            QCOMPARE(addRecord(*m_db, m_sink, kind, {}, blank), SaveResult::Refused);
            QCOMPARE(updateRecord(*m_db, m_sink, kind, {}, blank), SaveResult::Refused);
        }
        QCOMPARE(m_sink.messages, QStringList(10, QStringLiteral("点名不能为空!")));
        QCOMPARE(rows("select count(*) from CoorEdit"), QStringLiteral("1"));
        // The blank-name refusal writes nothing, even into a table that was empty.
        QCOMPARE(rows("select count(*) from QuillMeas"), QStringLiteral("0"));
    }

    void coordinatesKeepDoublePrecision()
    {
        // Single precision would store 3512345.750 and 512345.687 here.
        QCOMPARE(addRecord(*m_db, m_sink, KIND_COORD, {}, {"G1", "3512345.678", " 512345.6789 ", "1e2", "a"}), SaveResult::Saved);
        // " 512345.6789 " is trimmed and rounded to 512345.679, and the exponent form "1e2" is
        // accepted as 100.000.
        QCOMPARE(rows("select NCOOR, ECOOR, ZCOOR from CoorEdit"), QStringLiteral("3512345.678|512345.679|100.000"));
        // Editing only the code leaves the coordinates as they were.
        QCOMPARE(updateRecord(*m_db, m_sink, KIND_COORD, {}, {"G1", "3512345.678", "512345.679", "100", "b"}), SaveResult::Saved);
        // SN, coordinates and code are read back together, so the code change is seen without the
        // coordinates moving.
        QCOMPARE(rows("select SN, NCOOR, ECOOR, ZCOOR, CODE from CoorEdit"),
                 QStringLiteral("G1|3512345.678|512345.679|100.000|b"));
    }

    // Plain text, an empty field, a decimal comma and "inf" all count as not a number. The message
    // starts with the label of the field at fault.
    void notANumberIsRefused_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("field");
        QTest::newRow("north text") << QStringList{"G1", "abc", "1", "1", ""} << "北坐标（N）";
        QTest::newRow("east empty") << QStringList{"G1", "1", "", "1", ""} << "东坐标（E）";
        QTest::newRow("elevation comma") << QStringList{"G1", "1", "1", "1,5", ""} << "高程（Z）";
        QTest::newRow("elevation inf") << QStringList{"G1", "1", "1", "inf", ""} << "高程（Z）";
    }
    void notANumberIsRefused()
    {
        QFETCH(QStringList, values);
        QFETCH(QString, field);
        // Exactly one message appears: the first bad field stops the save.
        QCOMPARE(addRecord(*m_db, m_sink, KIND_COORD, {}, values), SaveResult::Refused);
        QCOMPARE(m_sink.messages.size(), 1);
        QVERIFY2(m_sink.messages.first().startsWith(field), qPrintable(m_sink.messages.first()));
        QCOMPARE(rows("select count(*) from CoorEdit"), QStringLiteral("0"));
        // A planted row gives the update something to match. It must stay byte for byte as it was,
        // so a refused update writes nothing.
        exec(QStringLiteral("insert into CoorEdit values (1, 'x', 'G1', '1.000', '2.000', '3.000', 'c')"));
        QCOMPARE(updateRecord(*m_db, m_sink, KIND_COORD, {}, values), SaveResult::Refused);
        QCOMPARE(rows("select * from CoorEdit"), QStringLiteral("1|x|G1|1.000|2.000|3.000|c"));
    }

    void updateOfMissingKeyWritesNothing()
    {
        // The row gets ID 1. The update loop below then tries an absent ID "7", an empty ID and
        // the non-number "x".
        QCOMPARE(addRecord(*m_db, m_sink, KIND_ALDER_ALIGNMENT, {}, {"", "0", "0", "0", "1", "2"}), SaveResult::Saved);
        m_sink.clear();
        for (const char* id : {"7", "", "x"})
            QCOMPARE(updateRecord(*m_db, m_sink, KIND_ALDER_ALIGNMENT, {}, {id, "3", "3", "3", "3", "3"}), SaveResult::Refused);
        QCOMPARE(m_sink.messages.size(), 3);
        // The refusal names the missing key in angle brackets, e.g. "<7>".
        QVERIFY(m_sink.messages.first().contains(QStringLiteral("<7>")));
        QCOMPARE(rows("select * from AlderSurLine"), QStringLiteral("1|Manual_Input_Data|0|0|0|1|2"));
    }

    void renumberingHandlesDuplicatesAndPadding()
    {
        // An import may leave duplicate and blank-padded names.
        exec(QStringLiteral("insert into CoorEdit (ID, SN) values (1, 'A'), (2, '  B  '), (3, 'A'), (4, 'C')"));
        // Deleting "B" matches the stored "  B  ", so names are compared without their padding.
        // The duplicate "A" rows both survive and are renumbered 1, 2 with C as 3.
        QVERIFY(deleteRecord(*m_db, KIND_COORD, QStringLiteral("B")));
        QCOMPARE(rows("select ID, SN from CoorEdit"), QStringLiteral("1|A\n2|A\n3|C"));
        // Updating "C" reaches the row now at ID 3. Duplicate "A" names elsewhere in the table do
        // not block a save for another name.
        QCOMPARE(updateRecord(*m_db, m_sink, KIND_COORD, {}, {"C", "1", "2", "3", "k"}), SaveResult::Saved);
        QCOMPARE(rows("select CODE from CoorEdit where ID=3"), QStringLiteral("k"));
        // ID-keyed tables whose IDs are out of order are renumbered by storage order.
        exec(QStringLiteral("insert into JuniperVerCurve (ID, STUNNO) values (3, 'a'), (1, 'b'), (2, 'c')"));
        // Rows were stored as a(3), b(1), c(2). Deleting ID 1 removes b, and renumbering in
        // storage order gives a→1, c→2.
        QVERIFY(deleteRecord(*m_db, KIND_JUNIPER_VCURVE, QStringLiteral("1")));
        QCOMPARE(rows("select ID, STUNNO from JuniperVerCurve"), QStringLiteral("1|a\n2|c"));
        QVERIFY(!m_sink.hasError());
    }

    void verticalCurveCompletion()
    {
        // Completion on an empty table returns false with one message.
        QVERIFY(!completeVerticalCurve(*m_db, m_sink));
        QCOMPARE(m_sink.messages, QStringList{"目前没有竖曲线数据，请添加后操作"});
        QCOMPARE(addRecord(*m_db, m_sink, KIND_JUNIPER_VCURVE, {}, {"", "0", "10", "55"}), SaveResult::Saved);
        QVERIFY(completeVerticalCurve(*m_db, m_sink));
        // With a single row, completion sets its LENGTH to 0.000 in place of the typed 55.
        QCOMPARE(rows("select LENGTH from JuniperVerCurve"), QStringLiteral("0.000"));
        for (const char* len : {"66", "77"})
            QCOMPARE(addRecord(*m_db, m_sink, KIND_JUNIPER_VCURVE, {}, {"", "1", "10", len}), SaveResult::Saved);
        QVERIFY(completeVerticalCurve(*m_db, m_sink));
        // Lengths 0.000, 66, 77 become 0.000, 66, 0.000: only the first and last rows are zeroed.
        QCOMPARE(rows("select LENGTH from JuniperVerCurve"), QStringLiteral("0.000\n66\n0.000"));
    }

    void listRowsFeedTheEditor()
    {
        // The Quill list shows NOTES before the readings; the dialog asks for it last.
        const QStringList row{"1", "attr", "Q1", "n", "1.234", "20.1", "1.111", "19.9"};
        // A list row is ID, ATTR, then the table columns. The editor values drop ID and ATTR and
        // move NOTES from position 3 to the end.
        QCOMPARE(editorValuesFromListRow(KIND_QUILL, row, editorTable(KIND_QUILL)->fields),
                 QStringList({"Q1", "1.234", "20.1", "1.111", "19.9", "n"}));
        QCOMPARE(deleteKeyOfListRow(KIND_QUILL, row), QStringLiteral("Q1"));
        // ID-keyed kinds delete by the list row's ID, column 0; name-keyed kinds use the name in
        // column 2.
        QCOMPARE(deleteKeyOfListRow(KIND_JUNIPER_XSECT, {"4", "attr", "K1"}), QStringLiteral("4"));
        // An ID-keyed editor keeps the ID as its first value, then the columns after ATTR.
        QCOMPARE(editorValuesFromListRow(KIND_JUNIPER_XSECT, {"4", "attr", "K1", "2", "3", "c"},
                                         editorTable(KIND_JUNIPER_XSECT)->fields),
                 QStringList({"4", "K1", "2", "3", "c"}));
        // The name is quoted in angle brackets with its apostrophe unchanged.
        QCOMPARE(deleteQuestion(QStringLiteral("A'1")), QStringLiteral("确定要删除点名为<A'1>的记录吗？"));
    }
};

QTEST_MAIN(TestRecordEdits)
#include "test_record_edits.moc"

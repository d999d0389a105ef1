// The project database: schema, recordsets, errors, shut-down emptying, the list
// column sets and fills, and kestrel-cli list.
#include <QSqlQuery>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include "db/DataKind.h"
#include "db/ProjectDatabase.h"
#include "db/Schema.h"
#include "support/TestSupport.h"

using namespace kestrel;
using namespace testsupport;

// Each slot makes its own database file under m_dir, a temporary folder that lives as long as the
// test object, so slots never share data. The RecordingSink passed to each ProjectDatabase
// collects every message the database shows, and most slots end by checking that it stayed empty.
class TestDb : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Gives a path inside the temporary folder. Distinct names keep each slot's file apart.
    QString dbPath(const QString& name) { return m_dir.filePath(name); }

private slots:
    void newFileHasTheWholeSchema()
    {
        const QString path = dbPath(QStringLiteral("schema.db"));
        RecordingSink sink;
        {
            // The inner block destroys db before the sqlite3 shell reads the file, so this
            // connection is closed by the time another process opens it.
            ProjectDatabase db(path, &sink);
            QVERIFY(db.Connect());
        }
        // Connecting to a new file must create the schema without showing any message.
        QVERIFY(sink.messages.isEmpty());
        // Read back with the sqlite3 shell, in creation order.
        const QStringList tables = QString::fromUtf8(sqliteShell(path, QStringLiteral(
            "select name from sqlite_master where type='table' order by rowid"))).split('\n', Qt::SkipEmptyParts);
        QStringList actual;
        for (const QString& t : tables) {
            QStringList cols;
            for (const QString& line : QString::fromUtf8(sqliteShell(path, QStringLiteral("pragma table_info(\"%1\")").arg(t)))
                                           .split('\n', Qt::SkipEmptyParts))
                cols << line.section('|', 1, 1);
            actual << t + QStringLiteral(": ") + cols.join(',');
        }
        // Table order and column order must match the fixture exactly, so any added, renamed or
        // reordered column needs the fixture changed as well.
        QCOMPARE(actual, fixtureLines(QStringLiteral("db/schema.txt")));

        // ID is INTEGER; text columns are TEXT NOT NULL DEFAULT ''; COMConfig holds integers.
        const QString coor = QString::fromUtf8(sqliteShell(path, QStringLiteral("pragma table_info(CoorEdit)")));
        // With rows read as cid|name|type|notnull|default|pk, ID is column 0, INTEGER, nullable,
        // no default and pk 0. SN is column 2, TEXT, NOT NULL and default ''.
        QVERIFY(coor.contains(QStringLiteral("0|ID|INTEGER|0||0")));
        QVERIFY(coor.contains(QStringLiteral("2|SN|TEXT|1|''|0")));
        // For BaudRate only the name and type fields are matched.
        QVERIFY(QString::fromUtf8(sqliteShell(path, QStringLiteral("pragma table_info(COMConfig)"))).contains(QStringLiteral("|BaudRate|INTEGER|")));
    }

    void recordsetAddAndWalk()
    {
        RecordingSink sink;
        ProjectDatabase db(dbPath(QStringLiteral("rs.db")), &sink);
        QVERIFY(db.Connect());
        // A recordset on the empty table opens with Eof already true. AddNew, SetField and Update
        // then write rows through that same recordset.
        RecordSet& add = db.GetRecordSet(QStringLiteral("select * from CoorEdit"));
        QVERIFY(add.IsOpen());
        QVERIFY(add.Eof());
        for (int i = 1; i <= 3; ++i) {
            add.AddNew();
            add.SetField(QStringLiteral("ID"), i);
            add.SetField(QStringLiteral("SN"), QStringLiteral("P%1").arg(i));
            add.SetField(QStringLiteral("NCOOR"), QStringLiteral("1.000"));
            QVERIFY(add.Update());
        }
        // A second recordset binds "P2" to the ? placeholder, which leaves rows 1 and 3.
        RecordSet& rs = db.GetRecordSet(QStringLiteral("select * from CoorEdit where SN<>?"), {QStringLiteral("P2")});
        QStringList seen;
        // GetCollect returns text, and the lookup here ignores case ("sn" finds SN). ECOOR was
        // never set and adds nothing, so row 1 gives "1"+"P1"+"" = "1P1".
        for (; !rs.Eof(); rs.MoveNext())
            seen << rs.GetCollect(QStringLiteral("ID")) + rs.GetCollect(QStringLiteral("sn")) + rs.GetCollect(QStringLiteral("ECOOR"));
        QCOMPARE(seen, QStringList({"1P1", "3P3"}));
        QVERIFY(sink.messages.isEmpty());
    }

    void connectFailureIsShownAndTheProgramGoesOn()
    {
        RecordingSink sink;
        // The folder does not exist, so the file cannot be opened.
        ProjectDatabase db(QStringLiteral("/nonexistent-folder/x/Adjustment.db"), &sink);
        QVERIFY(!db.Connect());
        // The failed connect shows exactly one message: the fixed prefix followed by the
        // database's own error text, hence the check that it is longer than the prefix.
        QCOMPARE(sink.messages.size(), 1);
        QVERIFY(sink.messages.first().startsWith(QStringLiteral("连接数据库失败!\r\n错误信息:")));
        QVERIFY(sink.messages.first().size() > QStringLiteral("连接数据库失败!\r\n错误信息:").size());
        // Every later access reports its failure and returns.
        QVERIFY(!db.ExecuteSql(QStringLiteral("delete from CoorEdit")));
        // Even on a failed connection, GetRecordSet still hands back a recordset reference, just
        // one that is not open.
        QVERIFY(!db.GetRecordSet(QStringLiteral("select * from CoorEdit")).IsOpen());
        // There is at least one message each for the connect, the ExecuteSql and the GetRecordSet.
        QVERIFY(sink.messages.size() >= 3);
    }

    void notADatabaseFile()
    {
        const QString path = dbPath(QStringLiteral("garbage.db"));
        // 4096 bytes of 'x' are not a SQLite file, so Connect must fail on it.
        QVERIFY(writeFile(path, QByteArray(4096, 'x')));
        RecordingSink sink;
        ProjectDatabase db(path, &sink);
        QVERIFY(!db.Connect());
        QVERIFY(sink.messages.value(0).startsWith(QStringLiteral("连接数据库失败!")));
        // The failed connect must leave the file byte for byte as it was, rather than writing a
        // schema into it.
        QCOMPARE(readFile(path), QByteArray(4096, 'x'));
    }

    void failingStatementShowsTheDatabaseText()
    {
        RecordingSink sink;
        ProjectDatabase db(dbPath(QStringLiteral("err.db")), &sink);
        QVERIFY(db.Connect());
        // A failing statement returns false and shows one message that carries the database error
        // text naming the table.
        QVERIFY(!db.ExecuteSql(QStringLiteral("delete from NoSuchTable")));
        QCOMPARE(sink.messages.size(), 1);
        QVERIFY(sink.messages.first().contains(QStringLiteral("NoSuchTable")));
        // The same connection keeps working after a failed statement.
        QVERIFY(db.ExecuteSql(QStringLiteral("delete from CoorEdit")));
    }

    // Who refreshes from tablesChanged() relies on: the written table's name, once per
    // statement outside a transaction, once at the commit inside one, nothing for a
    // read, a failed statement or a rolled-back transaction, and a commit by another
    // connection seen through announceOtherWrites().
    void writesAreAnnounced()
    {
        const QString path = dbPath(QStringLiteral("announce.db"));
        RecordingSink sink;
        ProjectDatabase db(path, &sink);
        QVERIFY(db.Connect());
        // The spy records each tablesChanged emission, and the first argument of each is the list
        // of table names.
        QSignalSpy spy(&db, &ProjectDatabase::tablesChanged);
        // announced() drains the spy: it returns the name lists, one per emission, and clears the
        // spy so that each check sees only what came since the previous call.
        auto announced = [&spy] {
            QList<QStringList> out;
            for (const QList<QVariant>& args : std::as_const(spy))
                out << args.at(0).toStringList();
            spy.clear();
            return out;
        };

        QVERIFY(db.InsertRow(QStringLiteral("CoorEdit"), {QStringLiteral("ID"), QStringLiteral("SN")}, {1, "A"}));
        // Leading spaces, an upper-case UPDATE, INSERT OR REPLACE and a double-quoted table name
        // each reduce to the bare table name.
        QVERIFY(db.ExecuteSql(QStringLiteral("  UPDATE CodeEdit set CODE = ? where ID = ?"), {"x", 1}));
        QVERIFY(db.ExecuteSql(QStringLiteral("insert or replace into \"QuillMeas\" (ID) values (?)"), {7}));
        QCOMPARE(announced(), (QList<QStringList>{{"CoorEdit"}, {"CodeEdit"}, {"QuillMeas"}}));

        // Neither this read nor the failing delete below may emit anything.
        db.SelectTexts(QStringLiteral("select SN from CoorEdit"), {QStringLiteral("SN")});
        QVERIFY(!db.ExecuteSql(QStringLiteral("delete from NoSuchTable")));
        QVERIFY(announced().isEmpty());

        {
            // Inside a Transaction nothing is emitted per statement. The commit then emits one
            // list in which CoorEdit, written twice, appears once.
            Transaction tx(db);
            QVERIFY(db.ExecuteSql(QStringLiteral("delete from CoorEdit")));
            QVERIFY(db.InsertRow(QStringLiteral("CoorEdit"), {QStringLiteral("ID"), QStringLiteral("SN")}, {2, "B"}));
            QVERIFY(db.ExecuteSql(QStringLiteral("delete from WrenData")));
            QVERIFY(announced().isEmpty()); // nothing before the commit
            QVERIFY(tx.commit());
        }
        QCOMPARE(announced(), (QList<QStringList>{{"CoorEdit", "WrenData"}}));

        {
            // Leaving the block without commit() rolls back. That emits nothing, and row "B"
            // survives, as the select below shows.
            Transaction tx(db);
            QVERIFY(db.ExecuteSql(QStringLiteral("delete from CoorEdit")));
        } // rolled back
        QVERIFY(announced().isEmpty());
        QCOMPARE(db.SelectTexts(QStringLiteral("select SN from CoorEdit"), {QStringLiteral("SN")}), QList<QStringList>{{"B"}});

        // announceOtherWrites emits only after another connection has changed the file, so with no
        // outside change it stays silent.
        db.announceOtherWrites();
        QVERIFY(announced().isEmpty()); // nobody else wrote
        {
            // A second connection on the same file deletes rows. Afterwards db announces
            // workingTables() as a single list, not just CoorEdit.
            ProjectDatabase other(path, &sink);
            QVERIFY(other.Connect());
            QVERIFY(other.ExecuteSql(QStringLiteral("delete from CoorEdit")));
        }
        db.announceOtherWrites();
        QCOMPARE(announced(), QList<QStringList>{workingTables()});
        // The only message in the whole slot comes from the NoSuchTable statement.
        QCOMPARE(sink.messages.size(), 1); // the statement on NoSuchTable
    }

    void shutDownEmptiesOnlyWorkingTables()
    {
        const QString path = dbPath(QStringLiteral("work.db"));
        RecordingSink sink;
        {
            ProjectDatabase db(path, &sink);
            QVERIFY(db.Connect());
            // One row goes into every schema table. COMConfig is given ComPort instead of ID.
            for (const TableDef& t : schemaTables()) {
                if (t.name == QLatin1String("COMConfig"))
                    QVERIFY(db.InsertRow(t.name, {QStringLiteral("ComPort")}, {1}));
                else
                    QVERIFY(db.InsertRow(t.name, {QStringLiteral("ID")}, {1}));
            }
            // EmptyWorkingTables runs before db is destroyed, and the reopened connection below
            // checks what is left.
            db.EmptyWorkingTables();
        }
        ProjectDatabase db(path, &sink);
        QVERIFY(db.Connect());
        // The working tables are spelled out here rather than taken from workingTables(), so a
        // change on either side makes the counts below disagree.
        const QStringList working = {"CoorEdit", "CodeEdit", "AlderBreakerSur", "AlderRoadStake", "AlderSurLine", "JuniperCoor",
                                     "JuniperCrossSection", "JuniperHonriCurve", "JuniperVerCurve", "QuillMeas", "WrenData"};
        for (const TableDef& t : schemaTables()) {
            RecordSet& rs = db.GetRecordSet(QStringLiteral("select count(*) as n from ") + t.name);
            // Every table in this list must count "0" and every other table "1". count(*) comes
            // back through GetCollect as text.
            QCOMPARE(rs.GetCollect(QStringLiteral("n")), working.contains(t.name) ? QStringLiteral("0") : QStringLiteral("1"));
        }
        QVERIFY(sink.messages.isEmpty());
    }

    void everyKindHasItsColumns()
    {
        QStringList actual;
        // The fixture has one line per kind, "Name: header|width|L or C, ...". Every name must map
        // to a kind through kindFromName, or the test fails naming it.
        for (const QString& line : fixtureLines(QStringLiteral("views/columns.txt"))) {
            const QString name = line.section(QStringLiteral(": "), 0, 0);
            const int kind = kindFromName(name);
            QVERIFY2(kind >= 0, qPrintable(name));
            QStringList cols;
            for (const ListColumn& c : listColumns(kind))
                cols << QStringLiteral("%1|%2|%3").arg(c.header).arg(c.width).arg(c.align & Qt::AlignLeft ? 'L' : 'C');
            actual << name + QStringLiteral(": ") + cols.join(QStringLiteral(", "));
        }
        QCOMPARE(actual, fixtureLines(QStringLiteral("views/columns.txt")));
        // The number of fixture lines must equal KIND_LIST_COUNT.
        QCOMPARE(actual.size(), int(KIND_LIST_COUNT));
    }

    void fillTrimsAndOrdersAlignment()
    {
        RecordingSink sink;
        ProjectDatabase db(dbPath(QStringLiteral("fill.db")), &sink);
        QVERIFY(db.Connect());
        const QStringList cols = {"ID", "ATTR", "LINETYPE", "STARTDIST"};
        // Row ID 1 has ATTR padded with spaces on both sides, and row ID 2 has none.
        QVERIFY(db.InsertRow("AlderSurLine", cols, {1, " Manual_Input_Data ", "1", "200"}));
        QVERIFY(db.InsertRow("AlderSurLine", cols, {2, "Manual_Input_Data", "2", "100"}));
        const ListData l = loadList(db, KIND_ALDER_ALIGNMENT);
        QCOMPARE(l.rows.size(), 2);
        // Row 0 is the record with ID 2, so the list is not in ID order. The three columns never
        // written read as empty cells.
        QCOMPARE(l.rows.row(0), QStringList({"2", "Manual_Input_Data", "2", "100", "", "", ""}));
        // Row 1's ATTR comes back with its padding trimmed.
        QCOMPARE(l.rows.cell(1, 1), QStringLiteral("Manual_Input_Data"));
        // Kinds filled by an import alone list their columns and no rows.
        QVERIFY(loadList(db, KIND_USB).rows.isEmpty());
    }

    void lockedByAnotherProcess()
    {
        const QString path = dbPath(QStringLiteral("locked.db"));
        RecordingSink sink;
        ProjectDatabase db(path, &sink);
        QVERIFY(db.Connect());
        QVERIFY(db.InsertRow("CoorEdit", {"ID", "SN"}, {1, "OLD"}));
        // Another program holds a write lock on the file.
        QProcess locker;
        // A separate python3 process opens the file, runs BEGIN EXCLUSIVE, prints "locked" and
        // then blocks reading stdin, so it holds the lock until its write channel is closed.
        locker.start(QStringLiteral("/usr/bin/python3"),
                     {"-c", "import sqlite3,sys; c=sqlite3.connect(sys.argv[1], isolation_level=None); "
                            "c.execute('BEGIN EXCLUSIVE'); print('locked', flush=True); sys.stdin.read()",
                      path});
        QVERIFY(locker.waitForStarted());
        // Waiting for "locked" makes sure the lock exists before the write is tried.
        QVERIFY(locker.waitForReadyRead(10000));
        QVERIFY(locker.readAllStandardOutput().contains("locked"));
        {
            Transaction t(db);
            // The && chain stops at the first step that fails, whether beginning the transaction,
            // the delete or the commit. Whichever fails, nothing may be written.
            const bool wrote = t.active() && db.ExecuteSql(QStringLiteral("delete from CoorEdit")) && t.commit();
            QVERIFY(!wrote);
        }
        QVERIFY(!sink.messages.isEmpty());
        // The last message shown must carry database text that mentions "locked".
        QVERIFY(sink.messages.last().contains(QStringLiteral("locked")));
        // Closing stdin ends the script's read, so it exits and releases the lock.
        locker.closeWriteChannel();
        QVERIFY(locker.waitForFinished(10000));
        // Nothing was lost, and the database works again.
        QCOMPARE(QString::fromUtf8(sqliteShell(path, QStringLiteral("select SN from CoorEdit"))).trimmed(), QStringLiteral("OLD"));
        QVERIFY(db.ExecuteSql(QStringLiteral("delete from CoorEdit")));
    }

    // The streamed list (statement -> CSV -> output, in pieces) against the gathered one
    // (rows of texts, then listToCsv), on a table large enough for many pieces, with
    // cells that need quoting, blanks to trim, non-ASCII text, NULL and bytes that are
    // not UTF-8.
    void streamedListIsTheGatheredList()
    {
        const QString path = dbPath(QStringLiteral("stream.db"));
        // The odd cells are an empty string, blanks and a tab around text, a comma, double quotes,
        // CRLF, non-ASCII text and ideographic spaces on both ends.
        const QStringList odd = {"", " padded\t", "a,b", "say \"hi\"", "two\r\nlines", "点名", " 高程 ", "\u3000wide\u3000"};
        {
            RecordingSink sink;
            ProjectDatabase db(path, &sink);
            QVERIFY(db.Connect());
            Transaction t(db);
            const QStringList cols = {"ID", "ATTR", "SN", "NCOOR", "ECOOR", "ZCOOR", "CODE"};
            // 30000 rows are written in one transaction. Cells are picked by i, i/3 and i/7 modulo
            // 8, so the combinations keep changing. For example, i=9 gives SN "P9"+odd[1] = "P9
            // padded\t".
            for (int i = 1; i <= 30000; ++i)
                QVERIFY(db.InsertRow("CoorEdit", cols,
                                     {i, "Import_Data", QStringLiteral("P%1").arg(i) + odd.at(i % odd.size()),
                                      QString::number(3512345.678 + i * 0.731, 'f', 3), odd.at((i / 3) % odd.size()),
                                      QString::number(i % 97), odd.at((i / 7) % odd.size())}));
            QVERIFY(t.commit());
        }
        // Once the first connection is closed, the shell puts a byte string that is not valid
        // UTF-8 into CODE where ID % 1000 = 5 (5, 1005, ...) and NULL into ZCOOR where ID % 1000 =
        // 6.
        sqliteShell(path, QStringLiteral("update CoorEdit set CODE=CAST(X'FF41C3' AS TEXT) where ID % 1000 = 5;"
                                         "update CoorEdit set ZCOOR=NULL where ID % 1000 = 6"));
        RecordingSink sink;
        ProjectDatabase db(path, &sink);
        QVERIFY(db.Connect());
        const QByteArray gathered = listToCsv(loadList(db, KIND_COORD)).toUtf8();
        // Over a megabyte of CSV, so the streamed writer has to pass its output in many pieces.
        QVERIFY(gathered.size() > 1000000);
        QVERIFY(gathered.contains("\xEF\xBF\xBD")); // the malformed bytes, as decoding shows them
        QByteArray streamed;
        int pieces = 0;
        // writeListCsv hands its output to the callback piece by piece. There must be more than
        // ten pieces, and joined together they must equal the gathered text byte for byte.
        QVERIFY(writeListCsv(db, KIND_COORD, [&](QByteArrayView b) { streamed += b; ++pieces; }));
        QVERIFY(pieces > 10);
        QCOMPARE(streamed, gathered);
        // The CLI's "list coord" output on stdout must be identical as well, with exit code 0.
        const CliResult r = runCli({"--db", path, "list", "coord"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, gathered);
        QVERIFY(sink.messages.isEmpty());
    }

    void cliListsAnApostrophe()
    {
        const QString path = dbPath(QStringLiteral("cli.db"));
        {
            RecordingSink sink;
            ProjectDatabase db(path, &sink);
            QVERIFY(db.Connect());
            QVERIFY(db.InsertRow("CoorEdit", {"ID", "ATTR", "SN", "NCOOR", "ECOOR", "ZCOOR", "CODE"},
                                 {1, "Manual_Input_Data", "O'Brien", "3512345.678", "500000.000", "12.5", "a,b"}));
            // The SN containing an apostrophe is passed as a bound parameter, and CODE is replaced
            // by a value holding both a comma and double quotes.
            QVERIFY(db.ExecuteSql(QStringLiteral("update CoorEdit set CODE=? where SN=?"), {QStringLiteral("a,\"b\""), QStringLiteral("O'Brien")}));
        }
        const CliResult r = runCli({"--db", path, "list", "coord"});
        QCOMPARE(r.exitCode, 0);
        // An apostrophe needs no quoting. A cell with a comma or quotes is wrapped in quotes with
        // its inner quotes doubled. The header leads, and every line ends in CRLF.
        QCOMPARE(QString::fromUtf8(r.out),
                 QStringLiteral("序号,列表属性,点名,北坐标(N),东坐标(E),高程(Z),代码\r\n"
                                "1,Manual_Input_Data,O'Brien,3512345.678,500000.000,12.5,\"a,\"\"b\"\"\"\r\n"));
        // A kind with no rows prints only its header line, with one CRLF.
        const CliResult empty = runCli({"--db", path, "list", "card-meas"});
        QCOMPARE(empty.exitCode, 0);
        QVERIFY(empty.out.startsWith("序号,列表属性,点名,北坐标(N)"));
        QCOMPARE(empty.out.count("\r\n"), 1);
        // An unknown kind and an unknown option both exit with status 2.
        QCOMPARE(runCli({"--db", path, "list", "nosuchkind"}).exitCode, 2);
        QCOMPARE(runCli({"--db", path, "list", "coord", "--bogus"}).exitCode, 2);
    }
};

QTEST_GUILESS_MAIN(TestDb)
#include "test_db.moc"

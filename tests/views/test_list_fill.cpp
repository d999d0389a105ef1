// The main list's rows (compact texts) against the rows of texts the database gives
// (ProjectDatabase::SelectTexts): every cell, through the list, its model and its CSV,
// on large generated tables with NULLs, empty and blank-padded texts, non-ASCII names
// and numbers stored as INTEGER and REAL.
#include <QTemporaryDir>
#include <QtTest>

#include "base/Csv.h"
#include "db/DataKind.h"
#include "db/ProjectDatabase.h"
#include "db/Schema.h"
#include "support/TestSupport.h"
#include "views/ListModel.h"

using namespace kestrel;
using namespace testsupport;

namespace {

/// Fills `table` with `count` rows whose cells cycle through awkward values.
bool fillTable(ProjectDatabase& db, const QString& table, int count)
{
    const QList<QVariant> pool = {QStringLiteral(" padded\t"), QString(""), QStringLiteral("导1"), QStringLiteral("a,b"),
                                  12.5, 42, QStringLiteral("   "), QStringLiteral("\u3000全角\u3000"),
                                  QStringLiteral("say \"hi\""), -0.000125, QStringLiteral("two\r\nlines")};
    const QStringList columns = tableColumns(table);
    Transaction t(db);
    for (int i = 1; i <= count; ++i) {
        QVariantList values;
        for (qsizetype c = 0; c < columns.size(); ++c) {
            if (columns.at(c) == QLatin1String("ID"))
                values << (i % 13 == 0 ? QVariant() : i % 11 == 0 ? QVariant(i + 0.5) : QVariant(i));
            else if (columns.at(c) == QLatin1String("SN"))
                values << (i % 5 == 0 ? QStringLiteral(" 导%1 ").arg(i) : QStringLiteral("P%1").arg(i));
            else
                values << pool.at((i * 7 + c * 3) % pool.size());
        }
        if (!db.InsertRow(table, columns, values))
            return false;
    }
    return t.commit();
}

QStringList fields(int kind)
{
    QStringList out;
    for (const ListColumn& c : listColumns(kind))
        out << c.field;
    return out;
}

/// Where two texts differ, including a null one against an empty one ("" when they agree).
QString difference(const QString& got, const QString& expected)
{
    if (got == expected && got.isNull() == expected.isNull())
        return {};
    auto shown = [](const QString& s) { return s.isNull() ? QStringLiteral("<null>") : QLatin1Char('"') + s + QLatin1Char('"'); };
    return shown(got) + QStringLiteral(" instead of ") + shown(expected);
}

} // namespace

class TestListFill : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void listIsTheSelectedTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("count");
        QTest::newRow("coordinates") << int(KIND_COORD) << 30000;
        // Many columns, one of them without a field (always NULL).
        QTest::newRow("measurements") << int(KIND_VEGA_MEAS) << 3000;
    }
    void listIsTheSelectedTexts()
    {
        QFETCH(int, kind);
        QFETCH(int, count);
        RecordingSink sink;
        ProjectDatabase db(m_dir.filePath(kindName(kind) + QStringLiteral(".db")), &sink);
        QVERIFY(db.Connect());
        const QString table = listTable(kind);
        QVERIFY(fillTable(db, table, count));
        // The table holds what the case is about: INTEGER, REAL, NULL and empty texts.
        const QList<QStringList> types = db.SelectTexts(
            QStringLiteral("select sum(typeof(ID)='integer') as I, sum(typeof(ID)='real') as R, sum(ID is null) as N, "
                           "sum(SN like ' %') as B from ") + table, {"I", "R", "N", "B"});
        QCOMPARE(types.size(), 1);
        for (const QString& n : types.first())
            QVERIFY2(n.toInt() > 0, qPrintable(types.first().join(',')));

        const QList<QStringList> expected = db.SelectTexts(listQuery(kind), fields(kind));
        QCOMPARE(expected.size(), count);
        const ListData list = loadList(db, kind);
        QCOMPARE(list.rows.size(), expected.size());
        ListModel model;
        model.setColumns(kind);
        model.appendRows(list.rows);
        model.appendRows(list.rows); // appended to rows already there
        QCOMPARE(model.rowCount(), 2 * count);
        const int columns = model.columnCount();
        QCOMPARE(columns, int(expected.first().size()));
        int nulls = 0;
        for (int r = 0; r < count; ++r) {
            const QStringList& want = expected.at(r);
            QCOMPARE(list.rows.cellCount(r), want.size());
            for (int c = 0; c < columns; ++c) {
                nulls += want.at(c).isNull();
                QString why = difference(list.rows.cell(r, c), want.at(c));
                for (int copy = 0; copy < 2 && why.isEmpty(); ++copy)
                    for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole)})
                        why += difference(model.data(model.index(r + copy * count, c), role).toString(), want.at(c));
                if (!why.isEmpty())
                    QFAIL(qPrintable(QStringLiteral("row %1 column %2: %3").arg(r).arg(c).arg(why)));
            }
            QCOMPARE(list.rows.row(r), want);
        }
        QVERIFY(nulls > 0);
        QVERIFY(sink.messages.isEmpty());

        // The list's CSV is the CSV of those texts.
        QStringList headers;
        for (const ListColumn& c : list.columns)
            headers << c.header.trimmed();
        QString csv = csvLine(headers);
        for (const QStringList& row : expected)
            csv += csvLine(row);
        QCOMPARE(listToCsv(list), csv);
    }
};

QTEST_MAIN(TestListFill)
#include "test_list_fill.moc"

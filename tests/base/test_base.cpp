// Text encodings, fixed-width GBK fields, CSV cells, compact rows of texts and atomic
// file writes.
#include <QTemporaryDir>
#include <QtTest>

#include "base/Csv.h"
#include "base/RowTexts.h"
#include "base/TextCodec.h"
#include "support/TestSupport.h"

using namespace kestrel;

// Cases run in the order they are declared; those with a _data twin run once for each row that the
// twin adds, and each row's values are read back with QFETCH under the same column names and
// types.
class TestBase : public QObject {
    Q_OBJECT
private slots:
    // A cell is put in double quotes only when it holds a comma, a double quote or a line break,
    // and each inner quote is doubled. An apostrophe alone leaves the cell bare, and the empty
    // cell stays empty rather than becoming a pair of quotes.
    void csvCell_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("plain") << "P1" << "P1";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("comma") << "a,b" << "\"a,b\"";
        QTest::newRow("quote") << "say \"hi\"" << "\"say \"\"hi\"\"\"";
        QTest::newRow("line break") << "a\nb" << "\"a\nb\"";
        QTest::newRow("apostrophe stays bare") << "O'Brien" << "O'Brien";
    }
    // After matching the table, the cell is written with csvLine beside a plain "x" and parsed
    // back by parseCsv. This must give exactly one row of those two cells, so a quoted line break
    // must not split the record.
    void csvCell()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(kestrel::csvCell(in), out);
        // What we write reads back as the same cell.
        const auto rows = parseCsv(csvLine({in, QStringLiteral("x")}));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first(), QStringList({in, QStringLiteral("x")}));
    }

    void parseCsvLineEnds()
    {
        // Outside quotes both CRLF and a bare LF end a record, and the last record needs no line
        // end. "c," gives a trailing empty cell, and inside quotes the CRLF is kept as part of the
        // cell.
        const auto rows = parseCsv(QStringLiteral("a,b\r\nc,\n\"d\r\ne\",f"));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(1), QStringList({"c", ""}));
        QCOMPARE(rows.at(2), QStringList({"d\r\ne", "f"}));
    }

    void rowTexts_data()
    {
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::newRow("none") << QList<QStringList>{};
        QTest::newRow("null apart from empty") << QList<QStringList>{{QString(), "", " x "}, {"", QString()}};
        QTest::newRow("rows of any length") << QList<QStringList>{{"a"}, {}, {"b", "c", "d"}, {}};
        QTest::newRow("non-ASCII") << QList<QStringList>{{"导1", "\u3000全角\u3000", "é"}, {"a,b", "\r\n"}};
    }
    void rowTexts()
    {
        QFETCH(QList<QStringList>, rows);
        // QStringList equality treats a null QString as equal to an empty one, so after the shapes
        // match, each cell's nullness is compared as well.
        auto same = [](const QList<QStringList>& a, const QList<QStringList>& b) {
            if (a != b)
                return false;
            for (qsizetype r = 0; r < a.size(); ++r)
                for (qsizetype c = 0; c < a.at(r).size(); ++c)
                    if (a.at(r).at(c).isNull() != b.at(r).at(c).isNull())
                        return false;
            return true;
        };
        const RowTexts texts(rows);
        QCOMPARE(texts.size(), rows.size());
        QVERIFY(same(texts.toList(), rows));
        // The same rows given as UTF-8 bytes (a null view for a null cell).
        RowTexts bytes;
        // A second RowTexts is built from byte views. utf8 keeps the encoded arrays alive while
        // the views point into them until append has taken the cells.
        for (const QStringList& row : rows) {
            QList<QByteArray> utf8;
            for (const QString& s : row)
                utf8 << s.toUtf8();
            QList<QByteArrayView> cells;
            for (qsizetype c = 0; c < row.size(); ++c)
                cells << (row.at(c).isNull() ? QByteArrayView() : QByteArrayView(utf8.at(c).constData(), utf8.at(c).size()));
            bytes.append(cells);
        }
        QVERIFY(bytes == texts);
        for (qsizetype r = 0; r < rows.size(); ++r) {
            QCOMPARE(texts.cellCount(r), rows.at(r).size());
            // Asking for the cell one past a row's end gives a null value rather than failing; for
            // row {"a"}, cell(r, 1) is null.
            QVERIFY(texts.cell(r, rows.at(r).size()).isNull());
            for (qsizetype c = 0; c < rows.at(r).size(); ++c) {
                // An empty cell gives empty but non-null bytes, and a null cell gives null bytes.
                QCOMPARE(texts.cellUtf8(r, c).isNull(), rows.at(r).at(c).isNull());
                QCOMPARE(texts.cellUtf8(r, c), rows.at(r).at(c).toUtf8());
            }
        }
        // Appending, also a list to itself.
        RowTexts doubled = texts;
        // A list appended to itself must come out as rows + rows, so append has to read the old
        // contents before it grows.
        doubled.append(doubled);
        QVERIFY(same(doubled.toList(), rows + rows));
        doubled.clear();
        QVERIFY(doubled.isEmpty() && doubled == RowTexts());
    }

    void gbkRoundTrip()
    {
        const QString name = QStringLiteral("测点1");
        const QByteArray gbk = toGbk(name);
        QCOMPARE(gbk, QByteArray("\xb2\xe2\xb5\xe3" "1"));
        QCOMPARE(fromGbk(gbk), name);
        // GBK bytes are not valid UTF-8, so a file holding them is read as GBK.
        QVERIFY(!isValidUtf8(gbk));
        QCOMPARE(decodeFileText(gbk), name);
        QCOMPARE(decodeFileText(name.toUtf8()), name);
        QCOMPARE(decodeFileText(QByteArray("\xef\xbb\xbf") + name.toUtf8()), name);
    }

    void unencodableBecomesQuestionMark()
    {
        int bad = 0;
        // A character GBK cannot hold becomes a single '?' and is counted in the optional counter,
        // so "A", one such character, "B" gives "A?B" with bad = 1.
        const QByteArray b = toGbk(QStringLiteral("A\U0001F600B"), &bad);
        QCOMPARE(b, QByteArray("A?B"));
        QCOMPARE(bad, 1);
    }

    // Widths count GBK bytes, not characters. Shorter text is padded with spaces and longer text
    // is cut, and a two-byte character that would straddle the width is dropped, with its place
    // padded.
    void fixedWidth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("pad") << "AB" << 5 << QByteArray("AB   ");
        QTest::newRow("cut") << "ABCDEFG" << 4 << QByteArray("ABCD");
        // "测点" is four bytes: at width 3 the second character does not fit whole.
        QTest::newRow("no split") << QStringLiteral("测点") << 3 << QByteArray("\xb2\xe2 ");
        QTest::newRow("exact") << QStringLiteral("测点") << 4 << QByteArray("\xb2\xe2\xb5\xe3");
    }
    void fixedWidth()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QByteArray, out);
        QCOMPARE(gbkFixedWidth(text, width), out);
    }

    void crLf()
    {
        // A lone LF becomes CRLF, while an existing CRLF is not doubled to CR CR LF.
        QCOMPARE(withCrLf(QStringLiteral("a\nb\r\nc")), QStringLiteral("a\r\nb\r\nc"));
    }

    // writeFileAtomically returns an empty string on success and error text on failure. A failed
    // write elsewhere leaves the earlier file holding "old".
    void atomicWriteFailsCleanly()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.txt"));
        QVERIFY(writeFileAtomically(path, "old").isEmpty());
        QVERIFY(!writeFileAtomically(QStringLiteral("/nonexistent-dir/x.txt"), "x").isEmpty());
        QCOMPARE(testsupport::readFile(path), QByteArray("old"));
    }
};

// No widgets are needed here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestBase)
#include "test_base.moc"

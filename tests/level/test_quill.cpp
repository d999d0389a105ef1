// The Quill level's texts: the file count of the file list, the record lines of a file,
// and the rows they give in QuillMeas.
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <climits>

#include "base/Messages.h"
#include "db/ProjectDatabase.h"
#include "level/QuillLink.h"

#include <deque>

using namespace kestrel;

namespace {

/// A port whose reads hand out prepared pieces, one a read (an empty piece is a read
/// that finds nothing): the exact read pattern a slow line can give, which a
/// pseudo-terminal cannot produce on demand. The conversations over a real port are
/// tested against the simulator in test_level_link.
class PiecewisePort : public ILevelPort {
public:
    // Each ReadData call pops one element. Once the deque is empty, every read returns 0, which
    // the code under test sees as a read that found nothing.
    std::deque<QByteArray> pieces;
    // Everything sent is appended here, so a test can compare the whole command stream at once,
    // e.g. "LD 1\r".
    QByteArray written;
    bool open = false;
    // Open ignores all its arguments and always succeeds.
    bool Open(int, unsigned, int, int, int) override { return open = true; }
    bool IsOpen() const override { return open; }
    bool IsLost() const override { return false; }
    void Close() override { open = false; }
    int SendData(const char* d, int n) override { written.append(d, n); return n; }
    // One piece per call. A piece longer than limit is cut to limit and its remainder is not kept
    // for the next read, so the tests use pieces of one or two bytes.
    int ReadData(char* buf, int limit) override
    {
        if (pieces.empty())
            return 0;
        QByteArray p = pieces.front();
        pieces.pop_front();
        // qMin keeps the copy inside the caller's buffer whatever size the piece has.
        const int n = qMin(limit, int(p.size()));
        memcpy(buf, p.constData(), size_t(n));
        return n;
    }
    void Purge() override {}
    void DrainAndPurgeInput() override {}
};

} // namespace

class TestQuill : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    // The rows pin down QuillFileCount. The first Total line wins: the two-line row gives 12, not
    // 9. Blanks around the line are allowed. No Total line gives -1, while a line too short to
    // carry a number gives 0.
    void fileCount_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("count");
        // "Total Files:" is 12 characters; the number runs to the next-to-last one.
        QTest::newRow("count 3") << QByteArray("MEM\r\nTotal Files: 3.\r\n") << 3;
        QTest::newRow("two digits, blanks around the line") << QByteArray("  Total Files: 12;  \r\nTotal Files: 9.\r\n") << 12;
        QTest::newRow("zero") << QByteArray("Total Files: 0.\r\n") << 0;
        QTest::newRow("no Total line") << QByteArray("MEM\r\nFILE1\r\n") << -1;
        // "Total Files: 45" has no line end, so its last character "5" is dropped and " 4" is
        // read, giving 4.
        QTest::newRow("last character is dropped") << QByteArray("Total Files: 45") << 4;
        QTest::newRow("too short for a number") << QByteArray("Total") << 0;
        QTest::newRow("LF line ends") << QByteArray("a\nTotal Files: 7.\n") << 7;
        // Twenty nines exceed int. The expectation is INT_MAX rather than a wrapped or negative
        // value.
        QTest::newRow("beyond int is held at the limit") << QByteArray("Total Files: 99999999999999999999.") << INT_MAX;
    }
    void fileCount()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, count);
        QCOMPARE(QuillFileCount(answer), count);
    }

    void fileRows_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("rows");
        // Three header lines. Records begin only after the third CR, so the column header line is
        // never turned into a row.
        const QByteArray head = "  Quill\r\nJob\r\nNo,Pt,Note,Rb,HDb,Rf,HDf\r\n";
        QTest::newRow("three header lines only") << head << QByteArray();
        // The leading number field is replaced by Quill_DATA followed by the second argument of
        // QuillFileRows. Fields are trimmed (" P1 " becomes "P1"), and every row ends in CR LF
        // even when the input's last line had none.
        QTest::newRow("two records, the last without CR")
            << head + "1, P1 ,BM,1.23456,20.1,1.1,21.0\r\n2,P2,,1.5,15,1.4,16.5"
            << QByteArray("Quill_DATA4,P1,BM,1.23456,20.1,1.1,21.0\r\nQuill_DATA4,P2,,1.5,15,1.4,16.5\r\n");
        // "END,1" has a single comma and is dropped. "3,P3,N" is padded with empty fields to six
        // after the tag, giving "Quill_DATA4,P3,N,,,,".
        QTest::newRow("fewer than two commas skipped") << head + "END,1\r\n3,P3,N\r\n"
                                                       << QByteArray("Quill_DATA4,P3,N,,,,\r\n");
        // Only six fields are split off. The remaining "4,5" stays together as the seventh.
        QTest::newRow("the rest of the line is the last field") << head + "1,P,N,1,2,3,4,5\r\n"
                                                               << QByteArray("Quill_DATA4,P,N,1,2,3,4,5\r\n");
        // With only two CRs there is no record region at all, so even the record-like "1,2,3"
        // gives nothing.
        QTest::newRow("fewer than three CRs") << QByteArray("a\r\nb\r\n1,2,3") << QByteArray();
    }
    void fileRows()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, rows);
        QCOMPARE(QuillFileRows(text, 4), rows);
    }

    // StoreQuillRows parses record lines into QuillMeas with IDs from 1. The tag goes to ATTR, "21
    // " is stored trimmed, the apostrophe in P'1 is kept as data, and the unsplit tail "4,5" fills
    // FDIST as one cell.
    void storeRows()
    {
        RecordingSink sink;
        // The database reports into sink, which the last check expects to stay empty.
        ProjectDatabase db(m_dir.filePath("q.db"), &sink);
        QVERIFY(db.Connect());
        QVERIFY(StoreQuillRows(db, "Quill_DATA1,P'1,,1.5,20,1.4,21  \r\nQuill_DATA2,P2,N,1,2,3,4,5\r\n"));
        // The column order here is the order of the "|"-joined strings compared below.
        auto rs = db.OpenRecordSet("select ID, ATTR, SN, NOTES, BPOS, BDIST, FPOS, FDIST from QuillMeas order by ID");
        QStringList got;
        for (; !rs->Eof(); rs->MoveNext()) {
            QStringList r;
            for (int i = 0; i < 8; ++i)
                r << rs->GetCollect(i);
            got << r.join('|');
        }
        QCOMPARE(got, (QStringList{"1|Quill_DATA1|P'1||1.5|20|1.4|21", "2|Quill_DATA2|P2|N|1|2|3|4,5"}));
        // A second download replaces the rows.
        QVERIFY(StoreQuillRows(db, "Quill_DATA3,X,,1,2,3,4\r\n"));
        // After the second store there is one row and min(ID) is 1, so IDs restart rather than
        // continuing from 3.
        auto n = db.OpenRecordSet("select count(*), min(ID) from QuillMeas");
        QCOMPARE(n->GetCollect(0), QString("1"));
        QCOMPARE(n->GetCollect(1), QString("1"));
        QVERIFY(sink.messages.isEmpty());
    }

    // Reads of one or two bytes are data: a file delivered two bytes a read arrives whole.
    void shortReadsAreKept()
    {
        const QByteArray file = "  Quill\r\nJob\r\nhead\r\n1,P1,,1.0,10,1.1,11\r\n2,P2,N,2.0,20,2.1,21\r\n";
        PiecewisePort port;
        // Two bytes per piece: the 64-byte file arrives in 32 reads of two bytes each.
        for (int i = 0; i < file.size(); i += 2)
            port.pieces.push_back(file.mid(i, 2));
        RecordingSink sink;
        std::atomic<bool> stop{false};
        const QuillOutcome r = QuillDownload(port, 1, 1, 1, stop, sink, QuillTiming{0, 0, 0, 0, 3});
        QCOMPARE(int(r.status), int(QuillOutcome::Ok));
        // Exactly one command goes out. The returned text is already converted to record rows
        // tagged Quill_DATA1 rather than being the raw file.
        QCOMPARE(port.written, QByteArray("LD 1\r"));
        QCOMPARE(r.text, QByteArray("Quill_DATA1,P1,,1.0,10,1.1,11\r\nQuill_DATA1,P2,N,2.0,20,2.1,21\r\n"));

        // The file list the same way.
        const QByteArray list = "MEM\r\nTotal Files: 2.\r\n";
        // The same port is reused, now delivering the list one byte per read.
        for (int i = 0; i < list.size(); ++i)
            port.pieces.push_back(list.mid(i, 1));
        QCOMPARE(QuillBrowse(port, 1, stop, sink, QuillTiming{0, 0, 0, 0, 3}).fileCount, 2);
        QVERIFY(sink.messages.isEmpty());
    }

    void arbitraryBytes()
    {
        // A fixed seed makes a failing round repeat exactly.
        QRandomGenerator rng(77);
        for (int round = 0; round < 200; ++round) {
            QByteArray t;
            const int n = int(rng.bounded(400));
            for (int i = 0; i < n; ++i) {
                // The pool favours commas, CRs, letters of "Total", digits and high bytes, so
                // near-valid texts are common. sizeof minus one keeps the terminating NUL out of
                // the draw.
                const char pool[] = ",,,\r\r\nTotal 0123456789.: \xff\x80";
                t += pool[rng.bounded(int(sizeof pool - 1))];
            }
            // The count is discarded; the call only has to return.
            QuillFileCount(t);
            const QByteArray rows = QuillFileRows(t, 1);
            // Splitting on LF leaves each row with its CR and an empty piece after the last LF.
            // Every non-empty piece must begin with the tag.
            for (const QByteArray& l : rows.split('\n'))
                QVERIFY(l.isEmpty() || l.startsWith("Quill_DATA1,"));
        }
    }
};

QTEST_GUILESS_MAIN(TestQuill)
#include "test_quill.moc"

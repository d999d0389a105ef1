// Adjustment computations: angle conversions, correction distributions, every
// traverse and leveling kind on worked examples and on traverses generated from
// true coordinates with known errors, the stop conditions and the mended faults.
#include <QtTest>
#include <cmath>

#include "adjust/AdjustCalc.h"
#include "adjust/AdjustGrid.h"
#include "adjust/AngleCalc.h"
#include "GridBuilder.h"
#include "TraverseGen.h"

using namespace kestrel;

namespace {

// Column 0 of each input row is skipped and left to the grid's own numbering. Texts past the
// kind's column count are dropped, so the 13-column rows of gen::blank can also fill kinds with
// fewer columns.
AdjustGrid makeGrid(int kind, const QList<QStringList>& rows)
{
    AdjustGrid g(kind);
    for (int r = 0; r < rows.size(); ++r) {
        g.appendRow();
        for (int c = 1; c < rows[r].size() && c < g.columnCount(); ++c)
            g.setText(r, c, rows[r][c]);
    }
    return g;
}

// One calculation's input and output: the grid it reads and writes, the summary fields, and a sink
// that collects its messages in order. outcome starts as Stopped, so a test that never calls run
// cannot pass as Completed.
struct Run {
    AdjustGrid grid;
    AdjustFields fields;
    RecordingSink sink;
    AdjustOutcome outcome = AdjustOutcome::Stopped;
};

// mode picks left (0) or right (1) angles, as the spur and connecting rows name them. grade picks
// the tolerance row: for traverses 0 三等, 1 四等, 2 一级, 3 二级, 4 三级; for leveling 0 二等, 1 三等, 2 四等.
// dist weighs leveling legs by distance (0) or by stations (1).
void run(Run& r, int mode = 0, int grade = 0, int dist = 0)
{
    AdjustOptions o;
    o.angleMode = mode;
    o.grade = grade;
    o.distMode = dist;
    r.outcome = calculateAdjustment(r.grid, o, r.fields, r.sink);
}

// A completed run ends with this message; most tests compare it as the last or only entry.
const QString kDone = QStringLiteral("平差计算完成!");

// The messages of a run without the tolerance verdict (toleranceVerdict() checks it):
// traverses built with deliberate errors are over the strict grades' limits.
QStringList withoutVerdict(QStringList messages)
{
    // removeAll drops every copy of each verdict, leaving the other messages in their order.
    for (const char* v : {"角度闭合差超限!", "导线全长相对闭合差超限!", "高差闭合差超限!"})
        messages.removeAll(QString::fromUtf8(v));
    return messages;
}

} // namespace

class TestAdjustCalc : public QObject {
    Q_OBJECT

private slots:
    // ---- angle utility -------------------------------------------------------
    void degToDms_data()
    {
        QTest::addColumn<double>("deg");
        QTest::addColumn<QString>("text");
        QTest::newRow("123.45") << 123.45 << "123.2700";
        // 10.999999° is 10°59'59.9964", which rounds to 60" and carries through the minutes into
        // 11°00'00".
        QTest::newRow("carry seconds and minutes") << 10.999999 << "11.0000";
        // 5.5/60° is 0°05'30".
        QTest::newRow("5.5 minutes") << 5.5 / 60 << "0.0530";
        QTest::newRow("zero") << 0.0 << "0.0000";
        // 59.4" rounds to 59", so nothing carries into 360°.
        QTest::newRow("359d59m59.4s rounds down") << 359 + 59 / 60.0 + 59.4 / 3600 << "359.5959";
        QTest::newRow("12d30m30.5s rounds up") << 12 + 30 / 60.0 + 30.5 / 3600 << "12.3031";
    }
    void degToDms()
    {
        QFETCH(double, deg);
        QFETCH(QString, text);
        QCOMPARE(CAngleCalc().DegToDms(deg), text);
    }

    void dmsToDeg_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("guard");
        QTest::addColumn<double>("deg");
        // 12°30'45" = 12 + 30/60 + 45/3600 = 12.5125°.
        QTest::newRow("12.3045") << "12.3045" << 0.0 << 12.5125;
        // guard is added to the parsed number before it is split into degrees, minutes and
        // seconds. Both 5e-8 and 1e-6 give 10°10'00", because digits below whole seconds are
        // dropped.
        QTest::newRow("10.1000 guarded") << "10.1000" << 5e-8 << 10 + 10 / 60.0;
        QTest::newRow("10.1000 spur guard") << "10.1000" << 1e-6 << 10 + 10 / 60.0;
        // 0°00'01.59" counts as one whole second.
        QTest::newRow("fraction of a second dropped") << "0.000159" << 0.0 << 1 / 3600.0;
        QTest::newRow("90.5959 guarded") << "90.5959" << 5e-8 << 90 + 59 / 60.0 + 59 / 3600.0;
    }
    void dmsToDeg()
    {
        QFETCH(QString, text);
        QFETCH(double, guard);
        QFETCH(double, deg);
        QVERIFY2(std::fabs(CAngleCalc().DmsToDeg(cellNumber(text) + guard) - deg) < 1e-12,
                 qPrintable(QString::number(CAngleCalc().DmsToDeg(cellNumber(text) + guard), 'g', 17)));
    }

    // 10°09'99" counts as 10 + 9/60 + 99/3600 = 10.1775°, which is the value checked below.
    void unguardedTextLosesASecond()
    {
        // The reason for the guard: the double nearest 10.1 lies below it, and the
        // split reads 10°09'99".
        QVERIFY(std::fabs(CAngleCalc().DmsToDeg(cellNumber(QStringLiteral("10.1000"))) - 10.1775) < 1e-12);
    }

    void azimuth_data()
    {
        // dx is the north (X) offset and dy the east (Y) offset, so +dx is 0° and +dy is 90°.
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::addColumn<QString>("dms");
        QTest::newRow("north") << 10.0 << 0.0 << "0.0000";
        QTest::newRow("first quadrant") << 10.0 << 10.0 << "45.0000";
        QTest::newRow("east") << 0.0 << 5.0 << "90.0000";
        QTest::newRow("second quadrant") << -10.0 << 10.0 << "135.0000";
        QTest::newRow("south") << -3.0 << 0.0 << "180.0000";
        QTest::newRow("third quadrant") << -10.0 << -10.0 << "225.0000";
        QTest::newRow("west") << 0.0 << -2.0 << "270.0000";
        QTest::newRow("fourth quadrant") << 10.0 << -10.0 << "315.0000";
        // dx = √3, dy = 1: atan(1/√3) = 30°.
        QTest::newRow("30 degrees") << std::sqrt(3.0) << 1.0 << "30.0000";
    }
    void azimuth()
    {
        QFETCH(double, dx);
        QFETCH(double, dy);
        QFETCH(QString, dms);
        CAngleCalc ac;
        const double a = ac.Azimuth(100, 200, 100 + dx, 200 + dy);
        // The result must lie in [0, 2π) whatever the quadrant.
        QVERIFY(a >= 0 && a < 2 * gen::kPi);
        QCOMPARE(ac.RadToDms(a), dms);
    }

    void radToDmsRoundsToFourDecimalsFirst()
    {
        CAngleCalc ac;
        // 10°00'00.2" is 10.0000556°: four decimals give 10.0001, i.e. 10°00'00.36" -> 10.0000
        QCOMPARE(ac.RadToDegText(ac.DegToRad(10.0000556)), QStringLiteral("10.0001"));
        QCOMPARE(ac.RadToDms(ac.DegToRad(10.0000556)), QStringLiteral("10.0000"));
        // Two coincident points have no direction, and Azimuth gives NaN rather than a number.
        QVERIFY(std::isnan(ac.Azimuth(1, 2, 1, 2)));
    }

    void cellNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        // cellNumber reads a leading number and ignores trailing text, so "7.5m" gives 7.5. Text
        // that does not start with a number gives 0, and so do nan, infinities and overflow, so no
        // non-finite value comes out of a cell.
        QTest::newRow("plain") << "12.5" << 12.5;
        QTest::newRow("leading blanks") << "  -3.25" << -3.25;
        QTest::newRow("trailing junk") << "7.5m" << 7.5;
        QTest::newRow("not a number") << "abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("plus sign") << "+2" << 2.0;
        QTest::newRow("exponent") << "1e3" << 1000.0;
        QTest::newRow("chinese text") << "一二" << 0.0;
        QTest::newRow("double sign") << "--1" << 0.0;
        QTest::newRow("nan") << "nan" << 0.0;
        QTest::newRow("infinity") << "-inf" << 0.0;
        QTest::newRow("overflow") << "1e999" << 0.0;
    }
    void cellNumbers()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(cellNumber(text), value);
    }

    // ---- distributions -------------------------------------------------------
    void angleCorrections_data()
    {
        // Corrections are whole seconds against the sign of fb. Each angle takes the truncated
        // share of fb/m, and the remainder goes one second at a time to the largest angles. For fb
        // 10 and m 4: −2 each with 2 left over, so 95.2 and 94.4 get −3.
        QTest::addColumn<QList<double>>("angles");
        QTest::addColumn<int>("fb");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("fb 10, m 4") << QList<double>{90.1, 95.2, 80.3, 94.4} << 10 << QList<int>{-2, -3, -2, -3};
        // fb −7, m 3: +2 each with 1 left over, which goes to the largest angle, 70.
        QTest::newRow("fb -7, m 3") << QList<double>{60.0, 70.0, 50.0} << -7 << QList<int>{2, 3, 2};
        QTest::newRow("fb divisible") << QList<double>{60.0, 70.0, 50.0} << 9 << QList<int>{-3, -3, -3};
        // fb 6, m 4: −1 each with 2 left over; the two tied 100° angles are exactly the two
        // largest, and each gets the extra.
        QTest::newRow("tie inside the r largest") << QList<double>{80.0, 100.0, 100.0, 60.0} << 6 << QList<int>{-1, -2, -2, -1};
        // fb 2, m 4: a base of 0 with 2 left over. The 100° angle takes one, and both tied 90°
        // angles take the next, so the total is −3 for fb 2. An angle tied with the last place
        // that receives the extra gets it too.
        QTest::newRow("tie straddling the r-th place") << QList<double>{100.0, 90.0, 90.0, 60.0} << 2 << QList<int>{-1, -1, -1, 0};
        QTest::newRow("zero misclosure") << QList<double>{100.0, 90.0} << 0 << QList<int>{0, 0};
        // A single angle takes the whole misclosure.
        QTest::newRow("one angle") << QList<double>{100.0} << -4 << QList<int>{4};
    }
    void angleCorrections()
    {
        QFETCH(QList<double>, angles);
        QFETCH(int, fb);
        QFETCH(QList<int>, expected);
        const std::vector<int> c = kestrel::angleCorrections(std::vector<double>(angles.begin(), angles.end()), fb);
        QCOMPARE(QList<int>(c.begin(), c.end()), expected);
    }

    void levelCorrections_data()
    {
        // Corrections are whole millimetres against the sign of fh, in proportion to the weights;
        // each share is truncated and the spare millimetres are added afterwards. For 10 mm over
        // 100/200/100: shares 2.5, 5, 2.5 become 2, 5, 2, and the one spare goes to the 200 m leg,
        // giving −2, −6, −2.
        QTest::addColumn<QList<double>>("weights");
        QTest::addColumn<double>("fhMm");
        QTest::addColumn<QList<long long>>("expected");
        QTest::newRow("10 mm, 100/200/100 m") << QList<double>{100, 200, 100} << 10.0 << QList<long long>{-2, -6, -2};
        // 11 mm over equal legs: 3 mm each with two spare, and both spares go to the first leg.
        QTest::newRow("11 mm, equal legs") << QList<double>{100, 100, 100} << 11.0 << QList<long long>{-5, -3, -3};
        QTest::newRow("-11 mm, equal legs") << QList<double>{100, 100, 100} << -11.0 << QList<long long>{5, 3, 3};
        // 300/440 of 22 mm is 15 exactly; plain truncation of the double product
        // gives 14 and hands the spare millimetre to the wrong leg (15, 5, 2).
        QTest::newRow("whole share free of noise") << QList<double>{300, 90, 50} << -22.0 << QList<long long>{16, 4, 2};
        // Shares below 1 mm: the extra millimetres keep the sign against fh.
        QTest::newRow("zero corrections get the sign of the rest") << QList<double>{100, 100, 100} << 2.0 << QList<long long>{-2, 0, 0};
        // This mirrors the row above: the spare millimetres take the sign opposite to fh.
        QTest::newRow("zero corrections, negative fh") << QList<double>{100, 100, 100} << -2.0 << QList<long long>{2, 0, 0};
        // With all weights zero nothing is distributed, rather than dividing by zero.
        QTest::newRow("total weight 0") << QList<double>{0, 0} << 5.0 << QList<long long>{0, 0};
        QTest::newRow("no misclosure") << QList<double>{10, 20} << 0.0 << QList<long long>{0, 0};
    }
    void levelCorrections()
    {
        QFETCH(QList<double>, weights);
        QFETCH(double, fhMm);
        QFETCH(QList<long long>, expected);
        const std::vector<long long> c = kestrel::levelCorrections(std::vector<double>(weights.begin(), weights.end()), fhMm);
        QCOMPARE(QList<long long>(c.begin(), c.end()), expected);
    }

    // ---- stops -----------------------------------------------------------------
    void tooFewRows_data()
    {
        // Minimum rows: 3 for kinds 0–2, 5 for kind 3 and 4 for kind 4. Below that the run stops
        // with this single message.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("message");
        QTest::newRow("kind 0, 2 rows") << 0 << 2 << "点数小于3，不满足计算条件!";
        QTest::newRow("kind 1, 2 rows") << 1 << 2 << "点数小于3，不满足计算条件!";
        QTest::newRow("kind 2, 0 rows") << 2 << 0 << "点数小于3，不满足计算条件!";
        QTest::newRow("kind 3, 4 rows") << 3 << 4 << "点数小于5，不满足计算条件!";
        QTest::newRow("kind 4, 3 rows") << 4 << 3 << "点数小于4，不满足计算条件!";
    }
    void tooFewRows()
    {
        QFETCH(int, kind);
        QFETCH(int, rows);
        QFETCH(QString, message);
        Run r;
        r.grid = AdjustGrid(kind);
        for (int i = 0; i < rows; ++i) {
            r.grid.appendRow();
            r.grid.setText(i, r.grid.columnCount() - 1, QString::number(i * 10));
            r.grid.setText(i, r.grid.columnCount() - 2, QString::number(i * 7));
        }
        // A snapshot of the grid and a preset field: a stopped run must leave both untouched.
        const QString before = r.grid.toCsv();
        r.fields.fr = QStringLiteral("old");
        run(r);
        QCOMPARE(r.outcome, AdjustOutcome::Stopped);
        QCOMPARE(r.sink.messages, QStringList{message});
        QCOMPARE(r.grid.toCsv(), before);
        QCOMPARE(r.fields.fr, QStringLiteral("old"));
    }

    void minimumRowsCompute_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("rows");
        QTest::newRow("kind 0 with 3 rows") << 0 << 3;
        QTest::newRow("kind 3 with 5 rows") << 3 << 5;
        QTest::newRow("kind 4 with 4 rows") << 4 << 4;
    }
    void minimumRowsCompute()
    {
        QFETCH(int, kind);
        QFETCH(int, rows);
        Run r;
        r.grid = AdjustGrid(kind);
        // Known coordinates are in columns 9/10 for kind 4 and in 11/12 for the others, and the
        // side length in column 4 or 6. The 37·i² term in Y keeps consecutive points distinct, so
        // no azimuth is undefined.
        const int xc = kind == 4 ? 9 : 11;
        for (int i = 0; i < rows; ++i) {
            r.grid.appendRow();
            r.grid.setText(i, xc, QString::number(1000 + 100 * i));
            r.grid.setText(i, xc + 1, QString::number(2000 + 37 * i * i));
            r.grid.setText(i, 2, QStringLiteral("180.0000"));
            r.grid.setText(i, kind == 4 ? 4 : 6, QStringLiteral("100"));
        }
        run(r);
        QCOMPARE(r.outcome, AdjustOutcome::Completed);
        QCOMPARE(r.sink.messages.last(), kDone);
    }

    // A and B share coordinates, so the starting azimuth A->B is undefined. The message names rows
    // 1 and 2, counted from 1, and no azimuth is written into column 3.
    void identicalPointsHaveNoAzimuth()
    {
        Run r;
        r.grid = GridBuilder(ADJ_SPUR)
                     .row("A").xy("10", "20")
                     .row("B").angle("90").side("50").xy("10", "20")
                     .row("C");
        run(r);
        QCOMPARE(r.outcome, AdjustOutcome::Stopped);
        QCOMPARE(r.sink.messages, QStringList{QStringLiteral("第1行与第2行的点坐标相同，无法计算方位角")});
        QCOMPARE(r.grid.text(0, 3), QString());
    }

    // ---- spur traverse ----------------------------------------------------------
    void spurTraverse_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("angleB");
        QTest::addColumn<QString>("angleP1");
        // A(0,0) B(100,0); B->P1 azimuth 60°, 50 m; P1->P2 azimuth 150°, 40 m.
        QTest::newRow("left angles") << 0 << "240.0000" << "270.0000";
        QTest::newRow("right angles") << 1 << "120.0000" << "90.0000";
    }
    void spurTraverse()
    {
        QFETCH(int, mode);
        QFETCH(QString, angleB);
        QFETCH(QString, angleP1);
        Run r;
        r.grid = GridBuilder(ADJ_SPUR)
                     .row("A").xy("0", "0")
                     .row("B").angle(angleB).side("50").xy("100", "0")
                     .row("P1").angle(angleP1).side("40")
                     .row("P2");
        // A spur traverse has no closure, so these fields are preset and must come back unchanged.
        r.fields.fb = r.fields.fx = r.fields.fy = r.fields.f = r.fields.K = QStringLiteral("keep");
        r.fields.sumAngle = QStringLiteral("keep");
        run(r, mode, 0);
        QCOMPARE(r.outcome, AdjustOutcome::Completed);
        QCOMPARE(r.sink.messages, QStringList{kDone});
        // Column 3 holds the azimuth of the side leaving each row: A->B 0°, then 60° and 150°.
        QCOMPARE(r.grid.text(0, 3), QStringLiteral("0.0000"));
        QCOMPARE(r.grid.text(1, 3), QStringLiteral("60.0000"));
        QCOMPARE(r.grid.text(2, 3), QStringLiteral("150.0000"));
        // Columns 5/6 are the X/Y increments: 50·cos60° = 25, 50·sin60° = 43.30127, 40·cos150° =
        // −34.64102, 40·sin150° = 20.
        QCOMPARE(r.grid.text(1, 5), QStringLiteral("25.00000"));
        QCOMPARE(r.grid.text(1, 6), QStringLiteral("43.30127"));
        QCOMPARE(r.grid.text(2, 5), QStringLiteral("-34.64102"));
        QCOMPARE(r.grid.text(2, 6), QStringLiteral("20.00000"));
        // Columns 7/8 are coordinates: P1 = B + (25, 43.30127) = (125, 43.30127), and P2 =
        // (90.35898, 63.30127).
        QCOMPARE(r.grid.text(2, 7), QStringLiteral("125.00000"));
        QCOMPARE(r.grid.text(2, 8), QStringLiteral("43.30127"));
        QCOMPARE(r.grid.text(3, 7), QStringLiteral("90.35898"));
        QCOMPARE(r.grid.text(3, 8), QStringLiteral("63.30127"));
        // L sums the new sides: 50 + 40 = 90.
        QCOMPARE(r.fields.L, QStringLiteral("90.00000"));
        QCOMPARE(r.fields.routeLength, QStringLiteral("90.00000"));
        // n_t = n - 2 = 2: 3.6 * sqrt(2)
        QCOMPARE(r.fields.fr, QStringLiteral("±5.09117"));
        for (const QString* f : {&r.fields.fb, &r.fields.fx, &r.fields.fy, &r.fields.f, &r.fields.K, &r.fields.sumAngle})
            QCOMPARE(*f, QStringLiteral("keep"));
    }

    void azimuthWraps_data()
    {
        QTest::addColumn<QString>("ax");
        QTest::addColumn<QString>("bx");
        QTest::addColumn<QString>("angle");
        QTest::addColumn<QString>("azimuth");
        // A(0,0) -> B(100,0) is 0°; 0 + 179°30' - 180 = -0.5 -> 359.5
        QTest::newRow("below 0") << "0" << "100" << "179.3000" << "359.3000";
        // A(100,0) -> B(0,0) is 180°; 180 + 360 - 180 = 360 -> 0
        QTest::newRow("360") << "100" << "0" << "360.0000" << "0.0000";
    }
    void azimuthWraps()
    {
        QFETCH(QString, ax);
        QFETCH(QString, bx);
        QFETCH(QString, angle);
        QFETCH(QString, azimuth);
        Run r;
        r.grid = GridBuilder(ADJ_SPUR)
                     .row("A").xy(ax, "0")
                     .row("B").angle(angle).side("10").xy(bx, "0")
                     .row("C");
        run(r);
        // 0° + 179°30' − 180° = −0°30', which wraps to 359°30'; 180° + 360° − 180° = 360°, which
        // wraps to 0°.
        QCOMPARE(r.grid.text(1, 3), azimuth);
    }

    // ---- closed traverse, worked example ---------------------------------------
    void closedTraverseWorkedExample()
    {
        // Counter-clockwise square of 100 m: P(1000,1000), S1(1000,1100),
        // S2(1100,1100), Q(1100,1000). Every angle is observed 3" too large, the
        // sides P-S1 and S1-S2 2 cm and 1 cm too long. Worked by hand:
        // fb = 12", each correction -3"; fx = 0.01, fy = 0.02, f = 0.02236,
        // K = 300.03 / 0.02236 = 13418; increments and points below.
        Run r;
        r.grid = GridBuilder(ADJ_CLOSED)
                     .row("P").side("100.02").xy("1000", "1000")
                     .row("S1").angle("90.0003").side("100.01")
                     .row("S2").angle("90.0003").side("100.00")
                     .row("Q").angle("90.0003").xy("1100", "1000")
                     .row("P").angle("90.0003").xy("1000", "1000");
        run(r, 0, 0);
        // 三等: |fb| = 12" > 3.6 * sqrt(4) = 7.2", K = 13418 < 55000
        QCOMPARE(r.sink.messages, (QStringList{QStringLiteral("角度闭合差超限!"), QStringLiteral("导线全长相对闭合差超限!"), kDone}));
        // fb in whole seconds: 4 × 90°00'03" − 360° = 12".
        QCOMPARE(r.fields.fb, QStringLiteral("12"));
        // The sums are D.MMSS texts: 360°00'12" before correction and 360°00'00" after the −3" on
        // each angle.
        QCOMPARE(r.fields.sumAngle, QStringLiteral("360.0012"));
        QCOMPARE(r.fields.sumAdjAngle, QStringLiteral("360.0000"));
        for (int i = 1; i <= 4; ++i) {
            QCOMPARE(r.grid.text(i, 3), QStringLiteral("-3"));
            QCOMPARE(r.grid.text(i, 4), QStringLiteral("90.0000"));
        }
        // In this kind, column 3 is the correction, 4 the adjusted angle, 5 the azimuth, 6 the
        // side, 7/8 the increments, 9/10 the corrected increments and 11/12 the coordinates. The
        // closing side Q->P is taken from the known points: 100 m at 180°.
        QCOMPARE(r.grid.text(3, 5), QStringLiteral("180.0000"));
        QCOMPARE(r.grid.text(3, 6), QStringLiteral("100.00000"));
        QCOMPARE(r.grid.text(0, 5), QStringLiteral("90.0000"));
        QCOMPARE(r.grid.text(1, 5), QStringLiteral("0.0000"));
        QCOMPARE(r.grid.text(2, 5), QStringLiteral("270.0000"));
        QCOMPARE(r.grid.text(0, 8), QStringLiteral("100.02000"));
        QCOMPARE(r.grid.text(1, 7), QStringLiteral("100.01000"));
        QCOMPARE(r.grid.text(2, 8), QStringLiteral("-100.00000"));
        // The closure includes the known side Q->P: X is 0 + 100.01 + 0 − 100 = 0.01 and Y is
        // 100.02 + 0 − 100 + 0 = 0.02.
        QCOMPARE(r.fields.fx, QStringLiteral("0.01000"));
        QCOMPARE(r.fields.fy, QStringLiteral("0.02000"));
        QCOMPARE(r.fields.f, QStringLiteral("0.02236"));
        // K = L/f = 300.03/0.02236, and L counts only the three entered sides.
        QCOMPARE(r.fields.K, QStringLiteral("13418"));
        QCOMPARE(r.fields.L, QStringLiteral("300.03000"));
        // Each increment takes −fx·l/L and −fy·l/L: P->S1 gets −0.01·100.02/300.03 = −0.00333 in X
        // and −0.00667 in Y.
        QCOMPARE(r.grid.text(0, 9), QStringLiteral("-0.00333"));
        QCOMPARE(r.grid.text(0, 10), QStringLiteral("100.01333"));
        QCOMPARE(r.grid.text(1, 9), QStringLiteral("100.00667"));
        QCOMPARE(r.grid.text(1, 10), QStringLiteral("-0.00667"));
        QCOMPARE(r.grid.text(2, 9), QStringLiteral("-0.00333"));
        QCOMPARE(r.grid.text(2, 10), QStringLiteral("-100.00667"));
        // S1 = P + (−0.00333, 100.01333); S2 = S1 + (100.00667, −0.00667) = (1100.00334,
        // 1100.00666).
        QCOMPARE(r.grid.text(1, 11), QStringLiteral("999.99667"));
        QCOMPARE(r.grid.text(1, 12), QStringLiteral("1100.01333"));
        QCOMPARE(r.grid.text(2, 11), QStringLiteral("1100.00334"));
        QCOMPARE(r.grid.text(2, 12), QStringLiteral("1100.00666"));
        // Q keeps its known coordinates; n_t = 4: 3.6 * 2
        QCOMPARE(r.grid.text(3, 11), QStringLiteral("1100"));
        QCOMPARE(r.fields.fr, QStringLiteral("±7.20000"));
    }

    void closedTraverseChecks()
    {
        // Start and closing rows that differ stop after the sides are written.
        Run r;
        r.grid = GridBuilder(ADJ_CLOSED)
                     .row("P").side("100").xy("1000", "1000")
                     .row("S1").angle("90").side("100")
                     .row("S2").angle("90").side("100")
                     .row("Q").angle("90").xy("1100", "1000")
                     .row("P").angle("90").xy("1000", "1000.001");
        // fx is preset to show that the stop comes before any closure field is written.
        r.fields.fx = QStringLiteral("keep");
        run(r);
        QCOMPARE(r.outcome, AdjustOutcome::Stopped);
        QCOMPARE(r.sink.messages, QStringList{QStringLiteral("闭合点坐标不相同，请检查")});
        QCOMPARE(r.grid.text(0, 8), QStringLiteral("100.00000"));
        QCOMPARE(r.fields.fx, QStringLiteral("keep"));

        // fb = 1" with three equal largest angles: all three take -1", the
        // corrections overshoot by 2" and the azimuth does not close; the run goes on.
        Run w;
        w.grid = GridBuilder(ADJ_CLOSED)
                     .row("P").side("100").xy("1000", "1000")
                     .row("S1").angle("90.0001").side("100")
                     .row("S2").angle("90.0001").side("100")
                     .row("Q").angle("89.5958").xy("1100", "1000")
                     .row("P").angle("90.0001").xy("1000", "1000");
        run(w);
        QCOMPARE(w.outcome, AdjustOutcome::Completed);
        // The azimuth warning is one message among others; only the last one must be kDone.
        QVERIFY(w.sink.messages.contains(QStringLiteral("方位角不闭合!")));
        QCOMPARE(w.sink.messages.last(), kDone);
    }

    void closedTraverseFbFreeOfNoise()
    {
        // Four angles summing to 360°00'19": the double sum times 3600 is
        // 18.99999999977, whose integer part would be 18.
        Run r;
        const QStringList a{"95.3603", "97.1629", "86.4141", "80.2606"};
        r.grid = GridBuilder(ADJ_CLOSED)
                     .row("P").side("100").xy("1000", "1000")
                     .row("S1").angle(a[0]).side("100")
                     .row("S2").angle(a[1]).side("100")
                     .row("Q").angle(a[2]).xy("1100", "1000")
                     .row("P").angle(a[3]).xy("1000", "1000");
        run(r);
        QCOMPARE(r.fields.fb, QStringLiteral("19"));
        // The corrections add up to −fb, so with fb 19 they total −19 seconds.
        int sum = 0;
        for (int i = 1; i <= 4; ++i) sum += r.grid.text(i, 3).toInt();
        QCOMPARE(sum, -19);
    }

    // An exact square gives fb 0 and f 0. K is shown as ∞ instead of dividing by zero, and no
    // tolerance message appears.
    void zeroClosureHasInfiniteK()
    {
        Run r;
        r.grid = GridBuilder(ADJ_CLOSED)
                     .row("P").side("100").xy("1000", "1000")
                     .row("S1").angle("90").side("100")
                     .row("S2").angle("90").side("100")
                     .row("Q").angle("90").xy("1100", "1000")
                     .row("P").angle("90").xy("1000", "1000");
        run(r);
        QCOMPARE(r.fields.fb, QStringLiteral("0"));
        QCOMPARE(r.fields.f, QStringLiteral("0.00000"));
        QCOMPARE(r.fields.K, QStringLiteral("∞"));
        QCOMPARE(r.sink.messages, QStringList{kDone});
    }

    // ---- generated traverses ----------------------------------------------------
    void connectingTwoAngles_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("angleErr");
        QTest::addColumn<QList<double>>("lenErr");
        QTest::addColumn<int>("fb");
        // angleErr adds whole seconds to the five true angles, at B, P1, P2, P3 and C, and lenErr
        // adds metres to the four sides. With left angles fb = Σε, for example 3 − 2 + 5 + 1 + 4 =
        // 11.
        QTest::newRow("exact") << 0 << QList<int>{0, 0, 0, 0, 0} << QList<double>{0, 0, 0, 0} << 0;
        QTest::newRow("angle errors") << 0 << QList<int>{3, -2, 5, 1, 4} << QList<double>{0, 0, 0, 0} << 11;
        // -25.0": the integer part of x + 0.5 would give -24
        QTest::newRow("fb -25 exactly") << 0 << QList<int>{-5, -5, -5, -5, -5} << QList<double>{0, 0, 0, 0} << -25;
        QTest::newRow("distance errors") << 0 << QList<int>{0, 0, 0, 0, 0} << QList<double>{0.012, -0.007, 0.02, 0.004} << 0;
        // −6 + 2 + 0 − 3 + 1 = −6; length errors do not change fb.
        QTest::newRow("both") << 0 << QList<int>{-6, 2, 0, -3, 1} << QList<double>{0.01, 0.01, -0.015, 0} << -6;
        // Right angles: an angle too large turns the azimuth back, fb = -Σε.
        QTest::newRow("right angles") << 1 << QList<int>{4, 4, 4, 4, 4} << QList<double>{0, 0, 0, 0} << -20;
        QTest::newRow("right angles, mixed") << 1 << QList<int>{3, -2, 5, 1, 4} << QList<double>{0.01, 0, 0, -0.01} << -11;
    }
    void connectingTwoAngles()
    {
        QFETCH(int, mode);
        QFETCH(QList<int>, angleErr);
        QFETCH(QList<double>, lenErr);
        QFETCH(int, fb);
        gen::Connecting t;
        const std::vector<gen::Pt> p = t.pts();   // B, P1, P2, P3, C
        // A lies 1000 m behind B on the azimuth azAB, and D lies 1000 m beyond C on azEnd, so the
        // two sights have exactly those azimuths.
        const gen::Pt A = gen::step(p.front(), t.azAB + 180 * 3600, 1000);
        const gen::Pt D = gen::step(p.back(), t.azEnd, 1000);
        // n = 7 rows: A, B, P1, P2, P3, C, D. Angles sit on rows 1..n−2 (B..C) and sides on rows
        // 1..n−3 (B..P3).
        const int n = int(p.size()) + 2;          // A, B, P1..P3, C, D
        QList<QStringList> rows = gen::blank(n, 13);
        auto put = [&](int r, gen::Pt q) { rows[r][11] = gen::c6(q.x); rows[r][12] = gen::c6(q.y); };
        put(0, A);
        put(n - 1, D);
        put(1, p.front());
        put(n - 2, p.back());
        // The angle on row i lies between az[i−1] and az[i], taken from the sight A->B, the four
        // sides and the sight C->D.
        std::vector<long long> az{t.azAB};
        az.insert(az.end(), t.az.begin(), t.az.end());
        az.push_back(t.azEnd);
        std::vector<long long> trueAngle;
        for (int i = 1; i <= n - 2; ++i) {
            trueAngle.push_back(gen::angleAt(az[size_t(i - 1)], az[size_t(i)], mode));
            rows[i][2] = gen::dms(trueAngle.back() + angleErr[i - 1]);
        }
        for (int i = 1; i <= n - 3; ++i)
            rows[i][6] = gen::c5(t.len[size_t(i - 1)] + lenErr[i - 1]);
        Run r;
        r.grid = makeGrid(ADJ_TWO_ANGLE, rows);
        run(r, mode, 2);
        QCOMPARE(r.outcome, AdjustOutcome::Completed);
        // Deliberate errors may go over the strict limits, so the verdict messages are dropped
        // before comparing.
        QCOMPARE(withoutVerdict(r.sink.messages), QStringList{kDone});
        QCOMPARE(r.fields.fb, QString::number(fb));

        // The corrections remove the misclosure: Σc = -fb (left) or +fb (right).
        int sumC = 0;
        for (int i = 1; i <= n - 2; ++i) sumC += r.grid.text(i, 3).toInt();
        QCOMPARE(sumC, mode == 0 ? -fb : fb);
        // Equal errors are removed exactly: the azimuths are the true ones.
        bool equal = true;
        for (int e : angleErr) equal = equal && e == angleErr.first();
        if (equal)
            for (int i = 1; i <= n - 3; ++i)
                QCOMPARE(r.grid.text(i, 5), gen::dms(az[size_t(i)]));

        // fx, fy: the closure of the sides as entered.
        double ex = 0, ey = 0;
        // fx = Σ(entered side · direction) + xB − xC, along the true azimuths. That agrees with
        // the run only when the adjusted azimuths equal the true ones, which is the case with
        // exact or equal angle errors.
        for (int i = 1; i <= n - 3; ++i) {
            const double len = cellNumber(rows[i][6]);
            ex += len * std::cos(gen::rad(az[size_t(i)]));
            ey += len * std::sin(gen::rad(az[size_t(i)]));
        }
        ex += p.front().x - cellNumber(rows[n - 2][11]);
        ey += p.front().y - cellNumber(rows[n - 2][12]);
        bool anglesExact = true;
        for (int e : angleErr) anglesExact = anglesExact && e == 0;
        if (anglesExact || equal) {
            QVERIFY2(std::fabs(r.fields.fx.toDouble() - ex) <= 1e-5, qPrintable(r.fields.fx + " " + QString::number(ex, 'f', 6)));
            QVERIFY2(std::fabs(r.fields.fy.toDouble() - ey) <= 1e-5, qPrintable(r.fields.fy + " " + QString::number(ey, 'f', 6)));
        }
        // The last side reaches C.
        const int last = n - 3;
        // P3's coordinates plus its corrected increment must land on C, because the corrected
        // increments take up all of fx and fy.
        const double endX = r.grid.value(last, 11) + r.grid.value(last, 9);
        const double endY = r.grid.value(last, 12) + r.grid.value(last, 10);
        QVERIFY(std::fabs(endX - cellNumber(rows[n - 2][11])) < 1e-4);
        QVERIFY(std::fabs(endY - cellNumber(rows[n - 2][12])) < 1e-4);
        QCOMPARE(r.fields.routeLength, r.fields.L);
        // n_t = n - 2 = 5, grade 一级: 10 * sqrt(5)
        QCOMPARE(r.fields.fr, QStringLiteral("±22.36068"));
    }

    void connectingOneAngle_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<double>>("lenErr");
        QTest::newRow("exact, left") << 0 << QList<double>{0, 0, 0, 0};
        QTest::newRow("distance errors, left") << 0 << QList<double>{0.02, -0.01, 0.005, 0.013};
        QTest::newRow("distance errors, right") << 1 << QList<double>{-0.02, 0.01, 0.0, 0.03};
    }
    void connectingOneAngle()
    {
        QFETCH(int, mode);
        QFETCH(QList<double>, lenErr);
        gen::Connecting t;
        const std::vector<gen::Pt> p = t.pts();   // B, P1..P3, E
        const gen::Pt A = gen::step(p.front(), t.azAB + 180 * 3600, 1000);
        // n = 6 rows: A, B, P1, P2, P3, E. Kind 4 has no closing sight, so there is no angle
        // closure: fb keeps its preset text and no angle is corrected.
        const int n = int(p.size()) + 1;          // A, B, P1..P3, E
        QList<QStringList> rows = gen::blank(n, 11);
        rows[0][9] = gen::c6(A.x); rows[0][10] = gen::c6(A.y);
        rows[1][9] = gen::c6(p.front().x); rows[1][10] = gen::c6(p.front().y);
        rows[n - 1][9] = gen::c6(p.back().x); rows[n - 1][10] = gen::c6(p.back().y);
        std::vector<long long> az{t.azAB};
        az.insert(az.end(), t.az.begin(), t.az.end());
        for (int i = 1; i <= n - 2; ++i) {
            rows[i][2] = gen::dms(gen::angleAt(az[size_t(i - 1)], az[size_t(i)], mode));
            rows[i][4] = gen::c5(t.len[size_t(i - 1)] + lenErr[i - 1]);
        }
        Run r;
        r.grid = makeGrid(ADJ_ONE_ANGLE, rows);
        r.fields.fb = QStringLiteral("keep");
        run(r, mode, 0);
        QCOMPARE(withoutVerdict(r.sink.messages), QStringList{kDone});
        QCOMPARE(r.fields.fb, QStringLiteral("keep"));
        double ex = p.front().x - cellNumber(rows[n - 1][9]), ey = p.front().y - cellNumber(rows[n - 1][10]);
        for (int i = 1; i <= n - 2; ++i) {
            // With no angle correction, each azimuth read back is the generated whole-second
            // value.
            QCOMPARE(r.grid.text(i, 3), gen::dms(az[size_t(i)]));
            ex += cellNumber(rows[i][4]) * std::cos(gen::rad(az[size_t(i)]));
            ey += cellNumber(rows[i][4]) * std::sin(gen::rad(az[size_t(i)]));
        }
        QVERIFY(std::fabs(r.fields.fx.toDouble() - ex) <= 1e-5);
        QVERIFY(std::fabs(r.fields.fy.toDouble() - ey) <= 1e-5);
        // Columns 7/8 hold the corrected increments and 9/10 the coordinates; the last new point
        // plus its increment must reach E.
        const double endX = r.grid.value(n - 2, 9) + r.grid.value(n - 2, 7);
        const double endY = r.grid.value(n - 2, 10) + r.grid.value(n - 2, 8);
        QVERIFY(std::fabs(endX - cellNumber(rows[n - 1][9])) < 1e-4);
        QVERIFY(std::fabs(endY - cellNumber(rows[n - 1][10])) < 1e-4);
        // new points within a millimetre of the truth when the sides are exact
        if (lenErr == QList<double>{0, 0, 0, 0})
            for (int i = 2; i <= n - 2; ++i)
                QVERIFY(std::fabs(r.grid.value(i, 9) - p[size_t(i - 1)].x) < 1e-4);
        // At grade 0 with n − 2 = 4 angles: 3.6·2 = 7.2.
        QCOMPARE(r.fields.fr, QStringLiteral("±") + QString::asprintf("%.5f", 3.6 * std::sqrt(double(n - 2))));
    }

    void closedLoops_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("angleErr");
        QTest::addColumn<QList<double>>("lenErr");
        QTest::addColumn<int>("fb");
        // kind 1 fb = 4 − 1 + 7 + 2 − 3 + 5 = 14; kind 0 fb = −4 − 1 − 7 + 2 − 3 − 5 = −18.
        QTest::newRow("kind 1 exact") << 1 << QList<int>{0, 0, 0, 0, 0, 0} << QList<double>{0, 0, 0, 0, 0} << 0;
        QTest::newRow("kind 1 angle errors") << 1 << QList<int>{4, -1, 7, 2, -3, 5} << QList<double>{0, 0, 0, 0, 0} << 14;
        QTest::newRow("kind 1 distance errors") << 1 << QList<int>{0, 0, 0, 0, 0, 0} << QList<double>{0.01, -0.02, 0.005, 0.0, 0.015} << 0;
        QTest::newRow("kind 0 exact") << 0 << QList<int>{0, 0, 0, 0, 0, 0} << QList<double>{0, 0, 0, 0, 0, 0} << 0;
        QTest::newRow("kind 0 angle errors") << 0 << QList<int>{-4, -1, -7, 2, -3, -5} << QList<double>{0, 0, 0, 0, 0, 0} << -18;
        QTest::newRow("kind 0 distance errors") << 0 << QList<int>{0, 0, 0, 0, 0, 0} << QList<double>{0.01, -0.02, 0.005, 0.0, 0.015, -0.004} << 0;
    }
    void closedLoops()
    {
        QFETCH(int, kind);
        QFETCH(QList<int>, angleErr);
        QFETCH(QList<double>, lenErr);
        QFETCH(int, fb);
        // A counter-clockwise hexagon-like loop P -> S1 ... S4 -> Q -> P with
        // whole-second azimuths; the closing side Q->P points at a whole
        // hundredth of a degree. The last two lengths are solved so the loop closes.
        const std::vector<long long> az{318733, 183245, 82818, 1267230, 1105049, 720000}; // last: 200.00° Q->P
        std::vector<double> len{213.214, 198.557, 240.031, 187.468, 0, 0};
        gen::Pt sum{0, 0};
        // sum is the closure of the first four sides; the last two lengths are then chosen so that
        // the loop returns to P.
        for (int i = 0; i < 4; ++i) { sum.x += len[size_t(i)] * std::cos(gen::rad(az[size_t(i)])); sum.y += len[size_t(i)] * std::sin(gen::rad(az[size_t(i)])); }
        // solve a*u4 + b*u5 = -sum
        const double ux = std::cos(gen::rad(az[4])), uy = std::sin(gen::rad(az[4]));
        const double vx = std::cos(gen::rad(az[5])), vy = std::sin(gen::rad(az[5]));
        // Cramer's rule. det is the sine of the angle between the last two directions, so it is
        // non-zero unless they are parallel.
        const double det = ux * vy - uy * vx;
        len[4] = (-sum.x * vy + sum.y * vx) / det;
        len[5] = (-ux * sum.y + uy * sum.x) / det;
        // Both solved lengths must make real sides, otherwise the generated loop is meaningless.
        QVERIFY(len[4] > 50 && len[5] > 50);
        // len[4] is rounded to the five decimals it will be typed with, so Q is built from the
        // entered value. The points use only len[0..4].
        len[4] = cellNumber(gen::c5(len[4]));   // entered as typed
        const gen::Pt P{4000, 2500};
        std::vector<gen::Pt> pts{P};
        for (int i = 0; i < 5; ++i) pts.push_back(gen::step(pts.back(), az[size_t(i)], len[size_t(i)]));
        const gen::Pt Q = pts.back();            // P, S1..S4, Q

        Run r;
        QList<QStringList> rows;
        if (kind == ADJ_CLOSED) {
            // rows P, S1..S4, Q, P; angles at S1..S4, Q, P
            const int n = 7;
            rows = gen::blank(n, 13);
            rows[0][11] = gen::c6(P.x); rows[0][12] = gen::c6(P.y);
            // The closing row repeats P's coordinate texts, so the start and closing rows match
            // and the "闭合点坐标不相同" stop is not triggered.
            rows[n - 1][11] = rows[0][11]; rows[n - 1][12] = rows[0][12];
            rows[n - 2][11] = gen::c6(Q.x); rows[n - 2][12] = gen::c6(Q.y);
            for (int i = 1; i <= n - 1; ++i) {
                // At the closing P (i = 6) the outgoing side wraps round to az[0].
                const long long in = az[size_t(i - 1)], out = az[size_t(i % 6)];
                rows[i][2] = gen::dms(gen::angleAt(in, out, 0) + angleErr[i - 1]);
            }
            for (int i = 0; i <= n - 3; ++i)
                rows[i][6] = gen::c5(len[size_t(i)] + lenErr[i]);
            r.grid = makeGrid(ADJ_CLOSED, rows);
        } else {
            // rows A, B(=P), S1..S4, Q, B; connection angle at B from A, loop angles
            const int n = 8;
            const long long azAB = 36000 * 3 + 1800 * 3;   // 31.50°
            // A lies 800 m behind P on that azimuth, so the sight A->P has exactly azAB.
            const gen::Pt A = gen::step(P, azAB + 180 * 3600, 800);
            rows = gen::blank(n, 13);
            rows[0][11] = gen::c6(A.x); rows[0][12] = gen::c6(A.y);
            rows[1][11] = gen::c6(P.x); rows[1][12] = gen::c6(P.y);
            rows[n - 1][11] = rows[1][11]; rows[n - 1][12] = rows[1][12];
            // The connection angle at B carries no error, so fb comes only from the six loop
            // angles.
            rows[1][2] = gen::dms(gen::angleAt(azAB, az[0], 0));
            for (int i = 2; i <= n - 1; ++i) {
                const long long in = az[size_t(i - 2)], out = az[size_t((i - 1) % 6)];
                rows[i][2] = gen::dms(gen::angleAt(in, out, 0) + angleErr[i - 2]);
            }
            for (int i = 1; i <= n - 2; ++i)
                rows[i][6] = gen::c5(len[size_t(i - 1)] + lenErr[i - 1]);
            r.grid = makeGrid(ADJ_CLOSED_OUTER, rows);
        }
        // grade 1 is 四等: fr = 5·√n_t seconds.
        run(r, 0, 1);
        QCOMPARE(withoutVerdict(r.sink.messages), QStringList{kDone});
        QCOMPARE(r.fields.fb, QString::number(fb));
        const int n = r.grid.rowCount();
        const int first = kind == ADJ_CLOSED ? 0 : 1;
        const int lastSide = kind == ADJ_CLOSED ? n - 3 : n - 2;
        double ex = 0, ey = 0;
        // The closure is recomputed from the side lengths the grid holds, along the true azimuths.
        // Kind 1 adds P − Q because its side Q->P is not observed.
        for (int i = first; i <= lastSide; ++i) {
            const double l = r.grid.value(i, 6);
            ex += l * std::cos(gen::rad(az[size_t(i - first)]));
            ey += l * std::sin(gen::rad(az[size_t(i - first)]));
        }
        if (kind == ADJ_CLOSED) { ex += P.x - r.grid.value(n - 2, 11); ey += P.y - r.grid.value(n - 2, 12); }
        bool exact = true;
        for (int e : angleErr) exact = exact && e == 0;
        // Only with exact angles are the adjusted azimuths the true ones, so only then can fx and
        // fy be recomputed this way.
        if (exact) {
            QVERIFY2(std::fabs(r.fields.fx.toDouble() - ex) <= 1e-5, qPrintable(r.fields.fx + " " + QString::number(ex, 'f', 6)));
            QVERIFY2(std::fabs(r.fields.fy.toDouble() - ey) <= 1e-5, qPrintable(r.fields.fy + " " + QString::number(ey, 'f', 6)));
        }
        // the loop closes on its known end point
        const int endRow = kind == ADJ_CLOSED ? n - 2 : n - 1;
        // The last side's point plus its corrected increment lands on the known end: Q for kind 1,
        // the closing B for kind 0.
        QVERIFY(std::fabs(r.grid.value(lastSide, 11) + r.grid.value(lastSide, 9) - r.grid.value(endRow, 11)) < 1e-4);
        QVERIFY(std::fabs(r.grid.value(lastSide, 12) + r.grid.value(lastSide, 10) - r.grid.value(endRow, 12)) < 1e-4);
        // n_t = n - 1, grade 四等: 5 * sqrt(n - 1)
        QCOMPARE(r.fields.fr, QStringLiteral("±") + QString::asprintf("%.5f", 5 * std::sqrt(double(n - 1))));
    }

    void moreRowsThanTheOldWorkList()
    {
        // 1500 sides on a straight line due east; every angle 180°.
        const int n = 1503;
        QList<QStringList> rows = gen::blank(n, 13);
        rows[0][11] = "0"; rows[0][12] = "-100";
        rows[1][11] = "0"; rows[1][12] = "0";
        rows[n - 2][11] = "0"; rows[n - 2][12] = "15000";
        rows[n - 1][11] = "0"; rows[n - 1][12] = "15100";
        for (int i = 1; i <= n - 2; ++i) rows[i][2] = "180.0000";
        for (int i = 1; i <= n - 3; ++i) rows[i][6] = "10";
        // One extra second on B's angle gives fb = 1. That angle is the only largest one, so it
        // takes the whole −1.
        rows[1][2] = "180.0001";
        Run r;
        r.grid = makeGrid(ADJ_TWO_ANGLE, rows);
        run(r);
        QCOMPARE(r.sink.messages, QStringList{kDone});
        QCOMPARE(r.fields.fb, QStringLiteral("1"));
        QCOMPARE(r.grid.text(1, 3), QStringLiteral("-1"));
        // Row 1200 lies 1199 sides of 10 m past B: Y = 11990.
        QCOMPARE(r.grid.text(1200, 12), QStringLiteral("11990.00000"));
        // 1500 sides of 10 m.
        QCOMPARE(r.fields.L, QStringLiteral("15000.00000"));
    }

    // ---- leveling ----------------------------------------------------------------
    void closedLevelingWorkedExample()
    {
        // Loop BM1 -> 2 -> 3 -> BM1: 100 m, 200 m, 100 m; Σh = +0.010 m.
        // By distance: -2, -5, -2 mm, the spare millimetre to the 200 m leg.
        Run r;
        r.grid = GridBuilder(ADJ_LEVEL_CLOSED)
                     .row("BM1").distance("100").setups("2").rise("1.234").height("50.000")
                     .row("2").distance("200").setups("4").rise("-0.567")
                     .row("3").distance("100").setups("2").rise("-0.657")
                     .row("BM1").height("50.000");
        // fb is not a leveling field and keeps its preset text.
        r.fields.fb = QStringLiteral("keep");
        run(r, 0, 2, 0);
        QCOMPARE(r.sink.messages, QStringList{kDone});
        // On a loop fh = Σh = 1.234 − 0.567 − 0.657 = 0.010 m.
        QCOMPARE(r.fields.fh, QStringLiteral("0.01000"));
        QCOMPARE(r.fields.L, QStringLiteral("400.00000"));
        QCOMPARE(r.fields.routeLength, QStringLiteral("400.00000"));
        // Stations: 2 + 4 + 2 = 8.
        QCOMPARE(r.fields.levelN, 8.0);
        // Column 5 holds corrections in mm, 6 the corrected rises and 7 the heights.
        QCOMPARE((QStringList{r.grid.text(0, 5), r.grid.text(1, 5), r.grid.text(2, 5)}), (QStringList{"-2", "-6", "-2"}));
        // 1.234 − 0.002 = 1.232, −0.567 − 0.006 = −0.573 and −0.657 − 0.002 = −0.659.
        QCOMPARE((QStringList{r.grid.text(0, 6), r.grid.text(1, 6), r.grid.text(2, 6)}),
                 (QStringList{"1.23200", "-0.57300", "-0.65900"}));
        // 50 + 1.232 = 51.232, then 51.232 − 0.573 = 50.659. The closing BM keeps its typed
        // "50.000".
        QCOMPARE(r.grid.text(1, 7), QStringLiteral("51.23200"));
        QCOMPARE(r.grid.text(2, 7), QStringLiteral("50.65900"));
        QCOMPARE(r.grid.text(3, 7), QStringLiteral("50.000"));
        // 四等 by distance: 20 * sqrt(0.4)
        QCOMPARE(r.fields.fr, QStringLiteral("±12.64911"));
        QCOMPARE(r.fields.fb, QStringLiteral("keep"));
    }

    void annexedLevelingWorkedExample()
    {
        // BM A 100.000 -> 1 -> 2 -> BM B 102.000; Σh = 2.012, fh = 12 mm over 1000 m:
        // shares -3.6, -3.6, -4.8 -> -3, -3, -4; two spare millimetres to the 400 m
        // leg and to the first 300 m leg.
        Run r;
        r.grid = GridBuilder(ADJ_LEVEL_ANNEXED)
                     .row("A").distance("300").setups("3").rise("0.800").height("100.000")
                     .row("1").distance("300").setups("3").rise("0.700")
                     .row("2").distance("400").setups("4").rise("0.512")
                     .row("B").height("102.000");
        run(r, 0, 1, 0);
        // fh = Σh − (HB − HA) = 2.012 − 2.000 = 0.012 m.
        QCOMPARE(r.fields.fh, QStringLiteral("0.01200"));
        QCOMPARE((QStringList{r.grid.text(0, 5), r.grid.text(1, 5), r.grid.text(2, 5)}), (QStringList{"-4", "-3", "-5"}));
        // 100.000 + 0.800 − 0.004 = 100.796, then + 0.700 − 0.003 = 101.493.
        QCOMPARE(r.grid.text(1, 7), QStringLiteral("100.79600"));
        QCOMPARE(r.grid.text(2, 7), QStringLiteral("101.49300"));
        // 0.512 − 0.005 = 0.507.
        QCOMPARE(r.grid.text(2, 6), QStringLiteral("0.50700"));
        QCOMPARE(r.fields.fr, QStringLiteral("±12.00000"));

        // The same line by stations (10 in all): 3.6, 3.6, 4.8 again; 三等: 3 * sqrt(10)
        Run s;
        // The stations 3, 3, 4 stand in the same ratio as 300, 300, 400 m, so the corrections come
        // out the same.
        s.grid = r.grid;
        run(s, 0, 1, 1);
        QCOMPARE((QStringList{s.grid.text(0, 5), s.grid.text(1, 5), s.grid.text(2, 5)}), (QStringList{"-4", "-3", "-5"}));
        QCOMPARE(s.fields.fr, QStringLiteral("±9.48683"));
        // 二等 has no tolerance by stations
        Run z;
        z.grid = r.grid;
        run(z, 0, 0, 1);
        // Grade 0 by stations has no limit, and the text shows ±0.00000.
        QCOMPARE(z.fields.fr, QStringLiteral("±0.00000"));
    }

    void spurLevelingWritesHeightsOnly()
    {
        Run r;
        r.grid = GridBuilder(ADJ_LEVEL_SPUR)
                     .row("BM").distance("100").setups("1").rise("1.5").height("10")
                     .row("1").distance("50").setups("1").rise("-0.25")
                     .row("2");
        r.fields.fh = QStringLiteral("keep");
        run(r, 0, 3, 1);
        QCOMPARE(r.sink.messages, QStringList{kDone});
        // There is no closure, so nothing is corrected: column 5 is the running sum of the raw
        // rises, 10 + 1.5 = 11.5 and 11.5 − 0.25 = 11.25.
        QCOMPARE(r.grid.text(1, 5), QStringLiteral("11.50000"));
        QCOMPARE(r.grid.text(2, 5), QStringLiteral("11.25000"));
        QCOMPARE(r.fields.L, QStringLiteral("150.00000"));
        QCOMPARE(r.fields.fh, QStringLiteral("keep"));
        // 14.14214 = 10·√2, with two stations in all.
        QCOMPARE(r.fields.fr, QStringLiteral("±14.14214"));
    }

    void levelingWithoutWeights()
    {
        Run r;
        r.grid = GridBuilder(ADJ_LEVEL_CLOSED)
                     .row("A").distance("0").setups("0").rise("0.004").height("10")
                     .row("B").distance("0").setups("0").rise("-0.001")
                     .row("A").height("10");
        run(r, 0, 0, 0);
        // With zero total weight the run warns that fh was not distributed, leaves every
        // correction at 0, and still carries the heights on the raw rises (10 + 0.004).
        QCOMPARE(r.sink.messages, (QStringList{QStringLiteral("各测段距离之和为0，闭合差未分配"), kDone}));
        QCOMPARE(r.grid.text(0, 5), QStringLiteral("0"));
        QCOMPARE(r.grid.text(1, 7), QStringLiteral("10.00400"));

        // fewer than two rows: nothing to compute, still the final step
        Run one;
        // A single row has no leg: fh is written as zero and the run still completes.
        one.grid = GridBuilder(ADJ_LEVEL_ANNEXED).row("A").height("10");
        run(one);
        QCOMPARE(one.sink.messages, QStringList{kDone});
        QCOMPARE(one.fields.fh, QStringLiteral("0.00000"));
    }

    // ---- tolerance verdict and cells that are not numbers ---------------------------
    void toleranceVerdict_data()
    {
        // Limits: angle fr of the final step; relative closure 1/K of the same grade
        // table (三等 1/55000, 四等 1/35000, 一级 1/15000, 二级 1/10000, 三级 1/5000);
        // leveling fh against fr in mm. The worked examples' figures are in their
        // .expected files.
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("grade");
        QTest::addColumn<int>("dist");
        QTest::addColumn<QStringList>("verdict");
        const QString angle = QStringLiteral("角度闭合差超限!"), rel = QStringLiteral("导线全长相对闭合差超限!"),
                      level = QStringLiteral("高差闭合差超限!");
        QTest::newRow("kind 0 三等: fb 12 > 8.05, K 14144") << "kind0_outer_square" << 0 << 0 << QStringList{angle, rel};
        QTest::newRow("kind 0 一级: fb 12 < 22.36, K 14144 < 15000") << "kind0_outer_square" << 2 << 0 << QStringList{rel};
        QTest::newRow("kind 0 二级: within both") << "kind0_outer_square" << 3 << 0 << QStringList{};
        QTest::newRow("kind 1 四等: fb 12 > 10") << "kind1_closed_square" << 1 << 0 << QStringList{angle, rel};
        QTest::newRow("kind 3 三等: fb 6 < 6.24, K 8944") << "kind3_connecting" << 0 << 0 << QStringList{rel};
        QTest::newRow("kind 4 二级: K 8944 < 10000, no fb") << "kind4_connecting" << 3 << 0 << QStringList{rel};
        QTest::newRow("kind 4 三级: K 8944 >= 5000") << "kind4_connecting" << 4 << 0 << QStringList{};
        QTest::newRow("kind 2: no closure") << "kind2_spur" << 0 << 0 << QStringList{};
        QTest::newRow("kind 5 二等: 10 mm > 2.53 mm") << "kind5_closed_leveling" << 0 << 0 << QStringList{level};
        QTest::newRow("kind 5 四等: 10 mm < 12.65 mm") << "kind5_closed_leveling" << 2 << 0 << QStringList{};
        QTest::newRow("kind 5 二等 by stations: no limit") << "kind5_closed_leveling" << 0 << 1 << QStringList{};
        // A value equal to its limit is within it; only a greater value is reported.
        QTest::newRow("kind 6 三等: 12 mm equal to its limit") << "kind6_annexed_leveling" << 1 << 0 << QStringList{};
        QTest::newRow("kind 6 三等 by stations: 12 mm > 3*sqrt(10)") << "kind6_annexed_leveling" << 1 << 1 << QStringList{level};
        QTest::newRow("kind 7: no closure") << "kind7_spur_leveling" << 0 << 0 << QStringList{};
    }
    void toleranceVerdict()
    {
        QFETCH(QString, file);
        QFETCH(int, grade);
        QFETCH(int, dist);
        QFETCH(QStringList, verdict);
        Run r;
        // The kind is the digit after "kind" in the file name, for example kind6_annexed_leveling
        // gives 6.
        r.grid = AdjustGrid(file.mid(4, 1).toInt());
        QVERIFY(loadGridCsv(r.grid, QStringLiteral(TEST_DATA_DIR "/adjust/") + file + QStringLiteral(".csv"), r.sink));
        // Messages from loading are cleared, so that only the run's own messages are compared.
        r.sink.clear();
        r.fields.fb = QStringLiteral("999"); // kinds without fb keep it and are not judged by it
        // The flag is preset to true, and the run must reset each over-limit flag, even for kinds
        // with no angle closure.
        r.fields.fbOverLimit = true;
        run(r, 0, grade, dist);
        QCOMPARE(r.outcome, AdjustOutcome::Completed);
        QCOMPARE(r.sink.messages, verdict + QStringList{kDone});
        // Each over-limit flag matches its own message.
        QCOMPARE(r.fields.fbOverLimit, verdict.contains(QStringLiteral("角度闭合差超限!")));
        QCOMPARE(r.fields.KOverLimit, verdict.contains(QStringLiteral("导线全长相对闭合差超限!")));
        QCOMPARE(r.fields.fhOverLimit, verdict.contains(QStringLiteral("高差闭合差超限!")));
    }

    void numberTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        // isNumberText is stricter than cellNumber. Apart from surrounding blanks, the whole text
        // must be one finite number, so letters, commas, inner blanks, full-width digits, nan, inf
        // and overflow are refused.
        QTest::newRow("angle") << "110.4027" << true;
        QTest::newRow("blanks around") << " -12.5\t" << true;
        QTest::newRow("exponent") << "1e3" << true;
        QTest::newRow("plus") << "+7" << true;
        QTest::newRow("letter inside") << "110.4x27" << false;
        QTest::newRow("decimal comma") << "1,5" << false;
        QTest::newRow("two points") << "1.2.3" << false;
        QTest::newRow("blank inside") << "12 5" << false;
        QTest::newRow("full-width digits") << "１２" << false;
        QTest::newRow("nan") << "nan" << false;
        QTest::newRow("inf") << "inf" << false;
        QTest::newRow("overflow") << "1e400" << false;
        QTest::newRow("double sign") << "--1" << false;
        QTest::newRow("empty") << "" << false;
    }
    void numberTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, number);
        QCOMPARE(isNumberText(text), number);
    }

    void nonNumberCellsRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // row and column count from 0. The message counts rows from 1 and names the column by its
        // header.
        QTest::newRow("angle") << "kind1_closed_square" << 2 << 2 << "110.4x27" << "第3行 观测角度 不是有效的数值";
        QTest::newRow("known coordinate") << "kind1_closed_square" << 4 << 12 << "1000m" << "第5行 Y坐标(m) 不是有效的数值";
        QTest::newRow("level distance") << "kind5_closed_leveling" << 1 << 2 << "200,0" << "第2行 距离(m) 不是有效的数值";
        QTest::newRow("spur height") << "kind7_spur_leveling" << 0 << 5 << "BM" << "第1行 高程H(m) 不是有效的数值";
    }
    void nonNumberCellsRefused()
    {
        QFETCH(QString, file);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(QString, message);
        Run r;
        r.grid = AdjustGrid(file.mid(4, 1).toInt());
        QVERIFY(loadGridCsv(r.grid, QStringLiteral(TEST_DATA_DIR "/adjust/") + file + QStringLiteral(".csv"), r.sink));
        run(r); // computed once, so that a refused run has results to leave alone
        r.grid.setText(row, column, text);
        const QString before = r.grid.toCsv();
        const QStringList fields{r.fields.fb, r.fields.K, r.fields.L, r.fields.fr, r.fields.fh};
        // The over-limit flags are recorded, so it can be checked that a refused run leaves them
        // unchanged too.
        const bool over = r.fields.KOverLimit || r.fields.fhOverLimit;
        r.sink.clear();
        run(r);
        QCOMPARE(r.outcome, AdjustOutcome::Stopped);
        QCOMPARE(r.sink.messages, QStringList{message});
        QCOMPARE(r.grid.toCsv(), before);
        QCOMPARE((QStringList{r.fields.fb, r.fields.K, r.fields.L, r.fields.fr, r.fields.fh}), fields);
        QCOMPARE(r.fields.KOverLimit || r.fields.fhOverLimit, over);
        int badRow = -1, badColumn = -1;
        // firstNonNumberCell finds the same cell that the run refused.
        QVERIFY(firstNonNumberCell(r.grid, &badRow, &badColumn));
        QCOMPARE((QList<int>{badRow, badColumn}), (QList<int>{row, column}));

        // Empty input cells keep their meaning (0); only texts are refused.
        r.grid.setText(row, column, QStringLiteral(" "));
        QVERIFY(!firstNonNumberCell(r.grid, &badRow, &badColumn));
        r.sink.clear();
        run(r);
        // A blank cell counts as 0 and raises no non-number message.
        QVERIFY(!r.sink.messages.join(QString()).contains(QStringLiteral("不是有效的数值")));
    }

    void survivesArbitraryCells()
    {
        // Every kind on grids of junk, huge and degenerate cell texts: no crash,
        // no hang, and every run ends in one of its two ways.
        const QStringList junk{"", "nan", "inf", "1e308", "-1e308", "abc", "9e18", "0", "-0", "360.5999", "1.2.3",
                               "\xff\xfe", "1e-320", "   7", "99999999999999999999", "-", "."};
        quint32 seed = 12345;
        // A fixed-seed linear congruential generator, so every test run builds the same junk
        // grids.
        auto next = [&seed] { seed = seed * 1103515245u + 12345u; return (seed >> 16) & 0x7fff; };
        for (int kind = 0; kind < ADJ_KIND_COUNT; ++kind) {
            for (int trial = 0; trial < 40; ++trial) {
                Run r;
                r.grid = AdjustGrid(kind);
                // Zero to eight rows, so each kind also meets its too-few-rows stop.
                const int n = int(next() % 9);
                for (int i = 0; i < n; ++i) {
                    r.grid.appendRow();
                    for (int c = 1; c < r.grid.columnCount(); ++c)
                        r.grid.setText(i, c, junk[int(next() % junk.size())]);
                }
                // The angle mode, grade and leveling weighting are also chosen at random.
                run(r, int(next() % 2), int(next() % 6), int(next() % 2));
                QVERIFY(!r.sink.messages.isEmpty());
                // Every run produces at least one message, and either stops or ends with kDone.
                QVERIFY(r.outcome == AdjustOutcome::Stopped || r.sink.messages.last() == kDone);
            }
        }
    }

    void secondRunRecomputesTheSame_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("file");
        const QStringList files{"kind0_outer_square", "kind1_closed_square", "kind2_spur", "kind3_connecting",
                                "kind4_connecting", "kind5_closed_leveling", "kind6_annexed_leveling", "kind7_spur_leveling"};
        // The file's index is used as its kind, so this list must stay in kind order.
        for (int k = 0; k < files.size(); ++k)
            QTest::newRow(qPrintable(files[k])) << k << files[k];
    }
    void secondRunRecomputesTheSame()
    {
        // Cells an earlier run filled are overwritten before they are read again.
        QFETCH(int, kind);
        QFETCH(QString, file);
        Run r;
        r.grid = AdjustGrid(kind);
        QVERIFY(loadGridCsv(r.grid, QStringLiteral(TEST_DATA_DIR "/adjust/") + file + QStringLiteral(".csv"), r.sink));
        run(r, 0, 1, 0);
        const QString first = r.grid.toCsv();
        const QStringList fields{r.fields.fb, r.fields.fx, r.fields.fy, r.fields.f, r.fields.K, r.fields.L, r.fields.fr, r.fields.fh};
        // The second run starts from the cells and fields the first one filled.
        run(r, 0, 1, 0);
        QCOMPARE(r.grid.toCsv(), first);
        QCOMPARE((QStringList{r.fields.fb, r.fields.fx, r.fields.fy, r.fields.f, r.fields.K, r.fields.L, r.fields.fr, r.fields.fh}), fields);
    }

    // ---- grid --------------------------------------------------------------------
    void inputPattern()
    {
        AdjustGrid g(ADJ_CLOSED_OUTER);
        g.appendRow();
        // highlighted marks the cells a user is to fill. Row 0 asks for a name and known
        // coordinates but no angle.
        QVERIFY(g.highlighted(0, 1) && g.highlighted(0, 11) && g.highlighted(0, 12));
        QVERIFY(!g.highlighted(0, 2) && !g.highlighted(0, 0));
        for (int i = 0; i < 4; ++i) g.appendRow();
        // 5 rows: coordinates of rows 0, 1, 4 green, rows 2 and 3 white
        QList<bool> coords;
        for (int r = 0; r < 5; ++r) coords << g.highlighted(r, 11);
        // With five rows, coordinates are asked only of the first two rows and the last.
        QCOMPARE(coords, (QList<bool>{true, true, false, false, true}));
        // Angles are asked from row 2 on, including the last row, but never on row 0.
        QVERIFY(g.highlighted(2, 2) && g.highlighted(4, 2) && !g.highlighted(0, 2));
        // Sides are asked up to the second-to-last row; the last row has none.
        QVERIFY(g.highlighted(3, 6) && !g.highlighted(4, 6));

        AdjustGrid l(ADJ_LEVEL_SPUR);
        for (int i = 0; i < 3; ++i) l.appendRow();
        // Spur leveling asks for a height only on row 0, and for a rise on every row except the
        // last.
        QVERIFY(l.highlighted(0, 5) && !l.highlighted(1, 5));
        QVERIFY(l.highlighted(1, 4) && !l.highlighted(2, 4));
    }

    void deleteRenumbers()
    {
        AdjustGrid g(ADJ_LEVEL_CLOSED);
        for (int i = 0; i < 5; ++i) { g.appendRow(); g.setText(i, 1, QStringLiteral("P%1").arg(i + 1)); }
        // deleteRow renumbers column 0: P4 moves up to row 2 and becomes number 3.
        g.deleteRow(2);
        QCOMPARE(g.rowCount(), 4);
        QCOMPARE((QStringList{g.text(2, 0), g.text(2, 1), g.text(3, 0), g.text(3, 1)}), (QStringList{"3", "P4", "4", "P5"}));
    }

    void csvRoundTrip()
    {
        AdjustGrid g(ADJ_LEVEL_SPUR);
        for (int i = 0; i < 2; ++i) g.appendRow();
        // A comma and quotes in a name force CSV quoting, with the inner quotes doubled.
        g.setText(0, 1, QStringLiteral("BM,1 \"north\""));
        g.setText(1, 1, QStringLiteral("P2"));
        const QString csv = g.toCsv();
        // Rows end with CRLF, and the first line is the kind's header.
        const QStringList lines = csv.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.first(), QStringLiteral("序号,点名,距离(m),测站数,实测高差h(m),高程H(m)"));
        QCOMPARE(lines.at(1), QStringLiteral("1,\"BM,1 \"\"north\"\"\",,,,"));
        QCOMPARE(lines.at(2), QStringLiteral("2,P2,,,,"));
        AdjustGrid back(ADJ_LEVEL_SPUR);
        // loadCsv returns an empty string on success and an error text otherwise.
        QCOMPARE(back.loadCsv(csv), QString());
        QCOMPARE(back.toCsv(), csv);
        QVERIFY(back.highlighted(0, 5));
        AdjustGrid wrong(ADJ_CLOSED);
        // A CSV whose header belongs to another kind is refused, and no rows are loaded.
        QVERIFY(!wrong.loadCsv(csv).isEmpty());
        QCOMPARE(wrong.rowCount(), 0);
    }
};

// Runs the test class without creating a GUI application object.
QTEST_GUILESS_MAIN(TestAdjustCalc)
#include "test_adjust_calc.moc"

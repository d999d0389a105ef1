// Coordinate geometry of the calculator and the batch forward computation, in the core
// and through kestrel-cli. Expected numbers were computed by hand and checked with the
// separate script tests/data/cogo/check_cogo.py (other formulas where there is a choice).
#include <QtTest>
#include <cmath>

#include "base/Messages.h"
#include "cogo/BatchForward.h"
#include "cogo/Cogo.h"
#include "db/ProjectDatabase.h"
#include "support/TestSupport.h"

using namespace kestrel;
using namespace kestrel::cogo;
using namespace testsupport;

namespace {
// The cogo functions work in radians; the expected values in degrees are compared as r / kDeg.
constexpr double kDeg = kPi / 180;
}

// knownB1 gives the one known point the batch cases orient on. From S1 at (1000, 2000), B1 lies
// with dN = 100 and dE = 173.205, which is about 200 m away at an azimuth of about 60°.
class TestCogo : public QObject {
    Q_OBJECT

    QHash<QString, KnownPoint> knownB1() const { return {{QStringLiteral("B1"), KnownPoint{1100.0, 2173.205, 0, true}}}; }

private slots:
    // D.MMSS packs minutes and seconds after the point: "123.0405" is 123°04′05″ = 123 + 4/60 +
    // 5/3600 ≈ 123.068056°, and a fifth decimal adds tenths of a second. Minutes or seconds of 60
    // or more are rejected rather than carried, as are text without a number, empty text, infinity
    // and huge values.
    void angles_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("degrees");
        QTest::newRow("D.MMSS") << "123.0405" << "dms" << true << 123 + 4 / 60.0 + 5 / 3600.0;
        QTest::newRow("D.MMSS tenths of a second") << "45.30155" << "dms" << true << 45 + 30 / 60.0 + 15.5 / 3600.0;
        // 10.1 stored as a double lies just below 10.1, yet the parse must reach 10°10′ to within
        // 1e-9 degrees rather than fall a hair short of it.
        QTest::newRow("D.MMSS just below as a double") << "10.1000" << "dms" << true << 10 + 10 / 60.0;
        QTest::newRow("D.MMSS negative") << "-12.3000" << "dms" << true << -12.5;
        QTest::newRow("D.MMSS whole degrees") << "270" << "dms" << true << 270.0;
        QTest::newRow("度分秒 text") << "123°04′05.5″" << "dms" << true << 123 + 4 / 60.0 + 5.5 / 3600.0;
        QTest::newRow("度分秒 signed with leading zeros") << "-010°02′03″" << "dms" << true << -(10 + 2 / 60.0 + 3 / 3600.0);
        QTest::newRow("ASCII signs") << "12°30'" << "dms" << true << 12.5;
        // 100 gon, 1600 mil and π rad are a quarter turn, a quarter turn and a half turn, so they
        // give 90°, 90° and 180°.
        QTest::newRow("gon") << "100" << "gon" << true << 90.0;
        QTest::newRow("radians") << "3.14159265358979" << "rad" << true << 180.0;
        QTest::newRow("mil") << "1600" << "mil" << true << 90.0;
        QTest::newRow("decimal degrees") << "-0.5" << "deg" << true << -0.5;
        QTest::newRow("minutes of 60") << "12.6000" << "dms" << false << 0.0;
        QTest::newRow("seconds of 60") << "12.0060" << "dms" << false << 0.0;
        QTest::newRow("minutes of 61 in text") << "12°61′" << "dms" << false << 0.0;
        QTest::newRow("no number") << "abc" << "dms" << false << 0.0;
        QTest::newRow("empty") << "" << "deg" << false << 0.0;
        QTest::newRow("infinite") << "inf" << "deg" << false << 0.0;
        // 1e300 is finite, but it is refused as more than a million turns.
        QTest::newRow("beyond a million turns") << "1e300" << "deg" << false << 0.0;
    }
    // The unit is looked up by name first. A successful parse must match to within 1e-9 degrees,
    // and a failed one must leave error text.
    void angles()
    {
        QFETCH(QString, text);
        QFETCH(QString, unit);
        QFETCH(bool, ok);
        QFETCH(double, degrees);
        AngleUnit u;
        QVERIFY(angleUnitByName(unit, &u));
        double r = 0;
        QString error;
        QCOMPARE(parseAngle(text, u, &r, &error), ok);
        if (ok)
            QVERIFY2(std::fabs(r / kDeg - degrees) < 1e-9, qPrintable(QString::number(r / kDeg, 'f', 12)));
        else
            QVERIFY(!error.isEmpty());
    }

    void angleTexts()
    {
        // Carries through seconds and minutes; the sign stays in front.
        QCOMPARE(dmsText((59 + 59 / 60.0 + 59.96 / 3600) * kDeg, 1), QStringLiteral("60°00′00.0″"));
        QCOMPARE(dmsText(-(1 + 2 / 60.0 + 3.25 / 3600) * kDeg, 2), QStringLiteral("-1°02′03.25″"));
        // dmmssText writes D.MMSS: -12.5° is -12°30′, written "-12.3000", and 123.45° is 123°27′,
        // written "123.2700".
        QCOMPARE(dmmssText(-12.5 * kDeg), QStringLiteral("-12.3000"));
        QCOMPARE(dmmssText(123.45 * kDeg), QStringLiteral("123.2700"));
        // A negative angle is moved up by a full turn: -π/2 becomes 3π/2.
        QCOMPARE(normalize(-kPi / 2), 1.5 * kPi);
    }

    // Input is N1, E1, N2, E2. The distance is given to four decimals and the azimuth is clockwise
    // from north. In the first row dN = 100 and dE = 173.205 give √39999.972 ≈ 199.99993, written
    // 199.9999, and an azimuth of 59.99998843°, which rounds to 60°00′00.0″.
    void inverse_data()
    {
        QTest::addColumn<QStringList>("in");
        QTest::addColumn<QString>("distance");
        QTest::addColumn<QString>("azimuth");
        QTest::newRow("first quadrant") << QStringList{"1000", "1000", "1100", "1173.205"} << "199.9999" << "60°00′00.0″";
        QTest::newRow("grid coordinates, second") << QStringList{"3512345.678", "512345.678", "3512000.000", "512800.000"}
                                                  << "570.8781" << "127°15′58.5″";
        QTest::newRow("third") << QStringList{"2000", "2000", "1500.5", "1500.25"} << "706.5765" << "225°00′51.6″";
        QTest::newRow("fourth") << QStringList{"500", "800", "700.123", "650.456"} << "249.8252" << "323°13′50.5″";
        // A point with dE = -10 and dN = 0 lies due west, at 270° and not -90°.
        QTest::newRow("due west") << QStringList{"0", "0", "0", "-10"} << "10.0000" << "270°00′00.0″";
    }
    void inverse()
    {
        QFETCH(QStringList, in);
        QFETCH(QString, distance);
        QFETCH(QString, azimuth);
        Result r;
        QString error;
        QVERIFY2(runInverse(in, &r, &error), qPrintable(error));
        // Result slot 0 holds the distance and slot 1 the azimuth, both as formatted text.
        QCOMPARE(r.value(0).value, distance);
        QCOMPARE(r.value(1).value, azimuth);
    }

    // Input is N, E, azimuth in D.MMSS, then distance. 141.4213562 ≈ 100√2 at 45° gives dN = dE =
    // 100, hence (1100, 1100).
    void forward_data()
    {
        QTest::addColumn<QStringList>("in");
        QTest::addColumn<QString>("n");
        QTest::addColumn<QString>("e");
        QTest::newRow("45°") << QStringList{"1000", "1000", "45.0000", "141.4213562"} << "1100.0000" << "1100.0000";
        QTest::newRow("grid") << QStringList{"3512345.678", "512345.678", "127.3045", "345.678"} << "3512135.1827" << "512619.8769";
        QTest::newRow("fourth quadrant") << QStringList{"100", "100", "301.1509", "88.888"} << "146.1160" << "24.0106";
    }
    void forward()
    {
        QFETCH(QStringList, in);
        QFETCH(QString, n);
        QFETCH(QString, e);
        Result r;
        QString error;
        QVERIFY2(runForward(in, AngleUnit::Dms, &r, &error), qPrintable(error));
        QCOMPARE(r.value(0).value, n);
        QCOMPARE(r.value(1).value, e);
    }

    // Input is known points A and B, then the angles at A and at B in D.MMSS. With A (0, 0), B (0,
    // 100) and 45° at each end, the lines meet at (50, 50), the apex of a right isosceles
    // triangle.
    void intersection_data()
    {
        QTest::addColumn<QStringList>("in");
        QTest::addColumn<QString>("n");
        QTest::addColumn<QString>("e");
        QTest::newRow("symmetric") << QStringList{"0", "0", "0", "100", "45.0000", "45.0000"} << "50.0000" << "50.0000";
        QTest::newRow("general") << QStringList{"3646.35", "1054.54", "3873.96", "1772.68", "64.0312", "59.4630"}
                                 << "4421.6090" << "1168.4808";
    }
    void intersection()
    {
        QFETCH(QStringList, in);
        QFETCH(QString, n);
        QFETCH(QString, e);
        Result r;
        QString error;
        QVERIFY2(runIntersection(in, AngleUnit::Dms, &r, &error), qPrintable(error));
        QCOMPARE(r.value(0).value, n);
        QCOMPARE(r.value(1).value, e);
    }

    void intersectionWithoutTriangle()
    {
        Result r;
        QString error;
        // Angles of 100° and 80° add up to 180°, so the two lines never close a triangle, and the
        // error names 180.
        QVERIFY(!runIntersection({"0", "0", "0", "100", "100.0000", "80.0000"}, AngleUnit::Dms, &r, &error));
        QVERIFY(error.contains(QStringLiteral("180")));
        // Coinciding known points give no base line and are refused too.
        QVERIFY(!runIntersection({"5", "5", "5", "5", "30", "30"}, AngleUnit::Dms, &r, &error));
    }

    // Known points are A (1000, 1000), B (1500, 2000) and C (400, 1800), followed by the circle
    // readings to each. Slot 2 must give back the 12°34′56″ circle orientation.
    void resection_data()
    {
        QTest::addColumn<QStringList>("dirs");
        QTest::addColumn<double>("n");
        QTest::addColumn<double>("e");
        QTest::addColumn<bool>("swapped");
        // Directions seen from the chosen station with the circle turned by 12°34′56″.
        QTest::newRow("inside the triangle") << QStringList{"266.52483599", "21.06282431", "145.36589258"} << 900.0 << 1600.0 << false;
        QTest::newRow("outside the triangle") << QStringList{"140.51098158", "95.51098158", "128.19261080"} << 2000.0 << 500.0 << false;
        QTest::newRow("known points counterclockwise") << QStringList{"266.52483599", "21.06282431", "145.36589258"} << 900.0 << 1600.0 << true;
    }
    void resection()
    {
        QFETCH(QStringList, dirs);
        QFETCH(double, n);
        QFETCH(double, e);
        QFETCH(bool, swapped);
        QStringList in{"1000", "1000", "1500", "2000", "400", "1800"};
        // dirs is a local copy from QFETCH, so swapping its entries keeps each reading with its
        // point, and the station must still come out to within 1 mm.
        if (swapped) { // B and C trade places, with their directions
            in = QStringList{"1000", "1000", "400", "1800", "1500", "2000"};
            dirs.swapItemsAt(1, 2);
        }
        Result r;
        QString error;
        // runResection takes the six known coordinates followed by the three directions.
        QVERIFY2(runResection(in + dirs, AngleUnit::Dms, &r, &error), qPrintable(error));
        QVERIFY2(std::fabs(r.value(0).value.toDouble() - n) < 0.001, qPrintable(resultText(r)));
        QVERIFY2(std::fabs(r.value(1).value.toDouble() - e) < 0.001, qPrintable(resultText(r)));
        QCOMPARE(r.value(2).value, QStringLiteral("12°34′56.0″"));
    }

    void resectionWithoutSolution()
    {
        Point p;
        QString error;
        // Collinear known points.
        QVERIFY(!cogo::resection({0, 0}, {0, 100}, {0, 200}, 0, 1, 2, &p, &error));
        // All three known points have N = 0, which puts them on one line.
        QVERIFY(error.contains(QStringLiteral("直线")));
        // P = (100, 100) lies on the circle through (0,0), (0,100), (100,0): its
        // directions to them are 225°, 270° and 180°.
        QVERIFY(!cogo::resection({0, 0}, {0, 100}, {100, 0}, 225 * kDeg, 270 * kDeg, 180 * kDeg, &p, &error));
        QVERIFY(error.contains(QStringLiteral("危险圆")));
        // Close to the circle the solution stands but is flagged.
        QString warning;
        // This point lies about 0.7 m outside the circle, whose centre is (50, 50) and radius
        // about 70.71 m. Its exact atan2 directions still solve to 1e-6, but with a warning.
        const Point q{100.5, 100.5};
        auto dir = [&](Point t) { return std::atan2(t.e - q.e, t.n - q.n); };
        QVERIFY(cogo::resection({0, 0}, {0, 100}, {100, 0}, dir({0, 0}), dir({0, 100}), dir({100, 0}), &p, &error, &warning));
        QVERIFY(std::fabs(p.n - 100.5) < 1e-6 && std::fabs(p.e - 100.5) < 1e-6);
        QVERIFY(warning.contains(QStringLiteral("危险圆")));
    }

    void polygonArea_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("perimeter");
        QTest::addColumn<QString>("mu");
        // A 50 × 100 rectangle gives 5000 m² and a 300 m perimeter. At 2000/3 m² per mu that is
        // 7.5 mu.
        QTest::newRow("rectangle N,E") << "0,0\n0,100\n50,100\n50,0\n" << "5000.0000" << "300.0000" << "7.5000";
        // Names, comma, space or tab separators, a comment line, a blank line, CRLF and extra
        // trailing fields are all accepted.
        const QString pentagon = "J1,3512001.25,512010.5\nJ2,3512050.75,512003.25\n# a comment\n\nJ3 3512061.0 512060.0\n"
                                 "J4\t3512012.5\t512071.75\r\nJ5,3511990.0,512040.0,12.5,code\n";
        QTest::newRow("pentagon with names") << pentagon << "3503.5938" << "228.0859" << "5.2554";
        QStringList reversed = pentagon.split('\n', Qt::SkipEmptyParts);
        std::reverse(reversed.begin(), reversed.end());
        // Listing the points the other way round must give the same positive area.
        QTest::newRow("pentagon the other way round") << reversed.join('\n') << "3503.5938" << "228.0859" << "5.2554";
    }
    void polygonArea()
    {
        QFETCH(QString, list);
        QFETCH(QString, area);
        QFETCH(QString, perimeter);
        QFETCH(QString, mu);
        Result r;
        QString error;
        QVERIFY2(runPolygon(list, &r, &error), qPrintable(error));
        // The result slots used are 1 for area, 3 for mu and 4 for perimeter.
        QCOMPARE(r.value(1).value, area);
        QCOMPARE(r.value(3).value, mu);
        QCOMPARE(r.value(4).value, perimeter);
    }

    void pointListErrors()
    {
        QStringList errors;
        const auto pts = parsePointList(QStringLiteral("P1,1,2\nP2,x,3\n\n5 6\nnan,nan\n"), &errors);
        QCOMPARE(pts.size(), 2);
        // The nameless "5 6" is named "2", its place among the accepted points.
        QCOMPARE(pts.at(1).name, QStringLiteral("2"));
        QCOMPARE(errors.size(), 2);
        QVERIFY(errors.at(0).startsWith(QStringLiteral("第 2 行")));
        QVERIFY(errors.at(1).startsWith(QStringLiteral("第 5 行")));
        Result r;
        QString error;
        // Two points make no polygon, and the error names the minimum of 3.
        QVERIFY(!runPolygon(QStringLiteral("1,1\n2,2\n"), &r, &error));
        QVERIFY(error.contains(QStringLiteral("3")));
    }

    // ------------------------------------------------------- batch forward computation

    void batchFromFiles_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("file");
        // Each expected point is "name,N,E,Z" with four decimals.
        QTest::addColumn<QStringList>("points");   // name,N,E,Z of check_cogo.py
        QTest::addColumn<QStringList>("unoriented");
        // S1 at (1000, 2000, 50), instrument height 1.5, backsight B1 at (1100, 2173.205):
        // azimuth 59°59′59.6″ read as 30°00′00″ on the circle.
        QTest::newRow("SSS") << "sss" << "forward_sss.txt"
                             << QStringList{"P1,967.0305,2118.8507,55.1761", "P2,923.3955,1935.7213,45.7564"}
                             << QStringList{"S2"};
        // The backsight record without a circle reading: the circle was set to its azimuth.
        QTest::newRow("Birch") << "birch" << "forward_birch.txt" << QStringList{"P1,1030.8729,2119.4125,55.1761"}
                               << QStringList{"S2"};
        // In this file every station can be oriented, so the list is empty.
        QTest::newRow("Alder") << "alder" << "forward_alder.txt"
                               << QStringList{"P1,912.0222,2086.4430,55.1761", "P2,965.7980,1906.0307,45.7564"}
                               << QStringList{};
    }
    void batchFromFiles()
    {
        QFETCH(QString, format);
        QFETCH(QString, file);
        QFETCH(QStringList, points);
        QFETCH(QStringList, unoriented);
        ForwardResult r;
        QVERIFY(forwardFromFile(format, readFile(dataPath("cogo/" + file)), knownB1(), {}, &r));
        QStringList got;
        for (const ForwardPoint& p : r.points)
            got << QStringLiteral("%1,%2,%3,%4").arg(p.name).arg(p.n, 0, 'f', 4).arg(p.e, 0, 'f', 4).arg(p.z, 0, 'f', 4);
        QCOMPARE(got, points);
        QCOMPARE(r.unoriented, unoriented);
        // Every computed point comes from S1.
        for (const ForwardPoint& p : r.points)
            QCOMPARE(p.station, QStringLiteral("S1"));
    }

    void batchOrientationChoices()
    {
        // The circle taken as oriented: S2's shot P3 (10°, zenith 90°, 50 m) is computed
        // from S2 (1100, 2100, 51), instrument height 1.4, target 1.5.
        ForwardOptions o;
        o.circleOriented = true;
        ForwardResult r;
        QVERIFY(forwardFromFile("sss", readFile(dataPath("cogo/forward_sss.txt")), knownB1(), o, &r));
        QVERIFY(r.unoriented.isEmpty());
        QCOMPARE(r.points.size(), 3);
        const ForwardPoint p3 = r.points.last();
        QCOMPARE(p3.name, QStringLiteral("P3"));
        QCOMPARE(QString::number(p3.n, 'f', 4), QStringLiteral("1149.2404"));
        QCOMPARE(QString::number(p3.e, 'f', 4), QStringLiteral("2108.6824"));
        QCOMPARE(QString::number(p3.z, 'f', 4), QStringLiteral("50.9000"));
        // Without B1 among the known points S1 cannot be oriented either.
        QVERIFY(forwardFromFile("sss", readFile(dataPath("cogo/forward_sss.txt")), {}, {}, &r));
        QCOMPARE(r.unoriented, QStringList({"S1", "S2"}));
        QVERIFY(r.points.isEmpty());
        QVERIFY(forwardMessages(r).first().contains(QStringLiteral("S1")));
        // A Birch station whose backsight point is then measured: the reading orients.
        const QByteArray birch = "C,S1,CTRL,1000.000,2000.000,50.000,1.500,\r\n"
                                 "L,B1,1100.000,2173.205,0.000,60.0000,1.600,200.000,\r\n"
                                 "E,B1,,90.0000,30.0000,1.600,200.000,\r\n"
                                 "E,P1,TREE,87.3015,75.3015,1.700,123.456,\r\n";
        // B1 comes from the L record and its E record gives the reading, which is enough to orient
        // S1 with no outside known points.
        QVERIFY(forwardFromFile("birch", birch, {}, {}, &r));
        QCOMPARE(r.points.size(), 1);
        QCOMPARE(QString::number(r.points.first().n, 'f', 4), QStringLiteral("967.0305"));
        QCOMPARE(QString::number(r.points.first().e, 'f', 4), QStringLiteral("2118.8507"));
        // An unknown format name is refused.
        QVERIFY(!forwardFromFile("xyz", birch, {}, {}, &r));
        // Coordinates that overflow are left out with a note, not written as "inf".
        QVERIFY(forwardFromFile("birch", "C,S1,,1e308,2000,50,1.5,\r\nL,B1,1e308,1,0,0.0000,1.6,1,\r\n"
                                         "E,P1,,90.0000,0.0000,1.7,1e308,\r\n", {}, {}, &r));
        // The 1e308 inputs overflow, so no point is kept and a note says the value is out of
        // range.
        QVERIFY(r.points.isEmpty());
        QVERIFY(r.notes.value(0).contains(QStringLiteral("超出数值范围")));
    }

    void batchStoreIntoCoorEdit()
    {
        QTemporaryDir dir;
        // The database is connected before any rows go in. The sink collects messages, and it must
        // stay empty on success.
        ProjectDatabase db(dir.filePath("Adjustment.db"));
        RecordingSink sink;
        db.setSink(&sink);
        QVERIFY(db.Connect());
        const QStringList cols{"ID", "ATTR", "SN", "NCOOR", "ECOOR", "ZCOOR", "CODE"};
        QVERIFY(db.InsertRow("CoorEdit", cols, {1, "Import_Data", "B1", "1100.000", "2173.205", "0.000", ""}));
        // P1 already has a row with ID 5 and code OLD, so the computed P1 must update that row.
        QVERIFY(db.InsertRow("CoorEdit", cols, {5, "Vega_COOR", "P1", "1.000", "2.000", "3.000", "OLD"}));
        // The measurement table as a download leaves it.
        QVERIFY(db.InsertRow("DogwoodMeas", {"ID", "ATTR", "SN", "AU", "NCOOR", "ECOOR", "ZCOOR", "IH"},
                             {1, "Vega_SSS_Meas_测站", "S1", "d", "1000.000", "2000.000", "50.000", "1.500"}));
        QVERIFY(db.InsertRow("DogwoodMeas", {"ID", "ATTR", "SN", "AU", "HA", "VA", "PH"},
                             {2, "Vega_SSS_Meas_后视角度", "B1", "d", "30°00′00″", "90°00′00″", "1.600"}));
        QVERIFY(db.InsertRow("DogwoodMeas", {"ID", "ATTR", "SN", "AU", "HA", "VA", "SD", "PH", "CODE"},
                             {3, "Vega_SSS_Meas_前视/侧视斜距", "P1", "d", "75°30′15″", "87°30′15″", "123.456", "1.700", "TREE"}));
        QVERIFY(db.InsertRow("DogwoodMeas", {"ID", "ATTR", "SN", "AU", "HA", "VA", "HD", "PH"},
                             {4, "Vega_SSS_Meas_前视/侧视平距", "O'Brien", "d", "190°00′00″", "92°15′30″", "100.000", "1.800"}));
        // The DogwoodMeas rows supply a station, a backsight angle, a slope-distance shot and a
        // horizontal-distance shot, which give the two points.
        const ForwardResult r = forwardFromDatabase(db, MeasTable::Dogwood, {});
        QCOMPARE(r.points.size(), 2);
        QVERIFY(storeForwardPoints(db, r.points, sink));
        QVERIFY(sink.messages.isEmpty());
        const auto rows = db.SelectTexts("select ID,ATTR,SN,NCOOR,ECOOR,ZCOOR,CODE from CoorEdit order by ID", cols);
        // P1 keeps its row (ID 5); the new point follows the largest ID, not the count.
        QCOMPARE(rows.size(), 3);
        // P1 keeps ID 5, takes the new ATTR and the measured code TREE, and is stored to three
        // decimals.
        QCOMPARE(rows.at(1), QStringList({"5", "Postproc_Forward", "P1", "967.030", "2118.851", "55.176", "TREE"}));
        // The new point gets ID 6, the largest ID (5) plus one, not the row count plus one (3).
        // The apostrophe in its name is kept.
        QCOMPARE(rows.at(2), QStringList({"6", "Postproc_Forward", "O'Brien", "923.396", "1935.721", "45.756", ""}));
        // A second run changes nothing but the values.
        QVERIFY(storeForwardPoints(db, r.points, sink));
        QCOMPARE(db.SelectTexts("select ID from CoorEdit", {"ID"}).size(), 3);
    }

    // ------------------------------------------------------------------- command line

    void cliCogo_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("out");
        // The CLI prints key=value lines, and exit codes are 0 for a result, 1 for a failed
        // computation or file, and 2 for a usage error.
        QTest::newRow("inverse") << QStringList{"cogo", "inverse", "1000", "1000", "1100", "1173.205"} << 0
                                 << "distance=199.9999\nazimuth=60°00′00.0″\nazimuth_dmmss=60.0000\nazimuth_deg=59.99998843\n"
                                    "dn=100.0000\nde=173.2050\n";
        // 50 gon is 45°, written as D.MMSS, as DMS with two decimals of a second, and as π/4 ≈
        // 0.7853981634 rad.
        QTest::newRow("angle in gon") << QStringList{"cogo", "angle", "--unit", "gon", "50"} << 0
                                      << "dmmss=45.0000\ndms=45°00′00.00″\ndeg=45.00000000\ngon=50.00000000\nrad=0.7853981634\n";
        // At 180° and 10 m, dN = -10 and dE prints as 0.0000, so the point is (-110, -200).
        QTest::newRow("forward, negative coordinates") << QStringList{"cogo", "forward", "-100", "-200", "180", "10"} << 0
                                                       << "n=-110.0000\ne=-200.0000\ndn=-10.0000\nde=0.0000\n";
        // Identical points have no direction, so the computation fails with exit 1.
        QTest::newRow("same points") << QStringList{"cogo", "inverse", "1", "1", "1", "1"} << 1 << "";
        // 1.6000 has 60 minutes, which the D.MMSS parse rejects.
        QTest::newRow("bad angle") << QStringList{"cogo", "angle", "1.6000"} << 1 << "";
        QTest::newRow("argument missing") << QStringList{"cogo", "intersect", "1", "2"} << 2 << "";
        QTest::newRow("unknown unit") << QStringList{"cogo", "angle", "--unit", "grad", "1"} << 2 << "";
        QTest::newRow("unreadable area file") << QStringList{"cogo", "area", "/nonexistent/points.txt"} << 1 << "";
    }
    void cliCogo()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exit);
        QFETCH(QString, out);
        QTemporaryDir dir;
        // Each row gets its own fresh database in a temporary folder. The output must match
        // exactly, and any failure must write to stderr.
        const CliResult r = runCli(QStringList{"--db", dir.filePath("a.db")} + args);
        QCOMPARE(r.exitCode, exit);
        QCOMPARE(QString::fromUtf8(r.out), out);
        if (exit != 0)
            QVERIFY(!r.err.isEmpty());
    }

    void cliForwardStoresAndReports()
    {
        QTemporaryDir dir;
        const QString db = dir.filePath("a.db");
        const QString known = dir.filePath("known.txt");
        // The backsight point comes into CoorEdit by the coordinate import (type 0).
        QVERIFY(writeFile(known, "B1,1100.000,2173.205,0.000,\r\n"));
        // Import type 0 puts B1 into CoorEdit, where forward finds it as a known point.
        QCOMPARE(runCli({"--db", db, "import", "--type", "0", known}).exitCode, 0);
        const CliResult r = runCli({"--db", db, "forward", "--file", dataPath("cogo/forward_sss.txt"), "--format", "sss"});
        // S2 cannot be oriented, so the exit is 1, yet S1's points are still printed as CSV with
        // CRLF and stored.
        QCOMPARE(r.exitCode, 1); // S2 has no orientation
        QCOMPARE(QString::fromUtf8(r.out), QStringLiteral("点名,N,E,Z,代码,测站\r\nP1,967.0305,2118.8507,55.1761,TREE,S1\r\n"
                                                          "P2,923.3955,1935.7213,45.7564,,S1\r\n"));
        QVERIFY(QString::fromUtf8(r.err).contains(QStringLiteral("测站 S2 缺少定向")));
        const CliResult list = runCli({"--db", db, "list", "coord"});
        // The stored P1 reads back rounded to three decimals, with the Postproc_Forward attribute.
        QVERIFY2(QString::fromUtf8(list.out).contains(QStringLiteral("Postproc_Forward,P1,967.030,2118.851,55.176,TREE")),
                 list.out.constData());
        // --no-store leaves the table alone; a bad kind is a usage error.
        const CliResult dry = runCli({"--db", db, "forward", "--kind", "birch-meas", "--no-store"});
        QCOMPARE(dry.exitCode, 0);
        // The birch-meas table is empty, so only the header is printed and the exit is 0.
        QCOMPARE(QString::fromUtf8(dry.out), QStringLiteral("点名,N,E,Z,代码,测站\r\n"));
        // coord is not a measurement kind, so the exit is 2.
        QCOMPARE(runCli({"--db", db, "forward", "--kind", "coord"}).exitCode, 2);
    }
};

// None of these cases needs widgets, so no GUI application is created.
QTEST_GUILESS_MAIN(TestCogo)
#include "test_cogo.moc"

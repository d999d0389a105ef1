// The coordinate transformation core: angle texts, system names, round trips, PROJ's
// own cs2cs as the reference for plane coordinates, the parameter estimates against
// published parameter sets, batch files and the coordinate table, and the commands.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "base/Messages.h"
#include "db/ProjectDatabase.h"
#include "geo/BatchTransform.h"
#include "geo/GeoAngle.h"
#include "geo/ParamEstimation.h"
#include "geo/Transformer.h"
#include "support/TestSupport.h"

using namespace kestrel;
using namespace kestrel::geo;
using namespace testsupport;

namespace {

// Parses a system name into a CoordSystem. A name that does not parse stops the whole test run
// through qFatal, so a wrong fixture name cannot pass quietly with an empty system.
CoordSystem sys(const QString& name)
{
    CoordSystem s;
    QString error;
    if (!parseSystem(name, &s, &error))
        qFatal("bad system %s: %s", qPrintable(name), qPrintable(error));
    return s;
}

// Sets up a Transformer and converts one point. If setup or transform fails, it only warns and
// returns NaN for a, b and c; fabs(NaN - x) < tol is false, so the caller's tolerance check then
// fails.
Point3 run(const QString& from, const QString& to, const Point3& in, const TransformParams& p = {})
{
    Transformer t;
    QString error;
    Point3 out{NAN, NAN, NAN};
    if (!t.setup(sys(from), sys(to), p, &error) || !t.transform(in, &out, &error))
        qWarning("%s", qPrintable(error));
    return out;
}

/// PROJ's cs2cs on one point; the three numbers it prints.
QList<double> cs2cs(const QString& from, const QString& to, double x, double y, double z)
{
    // Feeds one line "x y z" to cs2cs and asks for nine decimals. The values go in the order the
    // caller passes them.
    QProcess p;
    p.start(QStringLiteral("cs2cs"), {QStringLiteral("-f"), QStringLiteral("%.9f"), from, to});
    p.waitForStarted();
    p.write(QString::asprintf("%.12f %.12f %.6f\n", x, y, z).toLatin1());
    p.closeWriteChannel();
    // Waits at most 30 s. If cs2cs gives no output, the function returns an empty list.
    p.waitForFinished(30000);
    QList<double> out;
    for (const QString& f : QString::fromLatin1(p.readAllStandardOutput()).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
        out << f.toDouble();
    return out;
}

// Reads a file from the geo test data and parses its common points against the two systems. Line
// errors are only warned about, and the points that did parse are returned, so callers check the
// count.
QList<CommonPoint> fixturePoints(const QString& file, const QString& from, const QString& to)
{
    QStringList errors;
    const QList<CommonPoint> pts = parseCommonPoints(QString::fromUtf8(readFile(dataPath("geo/" + file))), sys(from), sys(to), &errors);
    if (!errors.isEmpty())
        qWarning("%s", qPrintable(errors.join('\n')));
    return pts;
}

} // namespace

// Each slot exercises one area: angle texts, system names, transforms, parameter estimation,
// files, the coordinate table or the command-line tool.
class TestGeo : public QObject {
    Q_OBJECT
private slots:
    void angleText_data();
    void angleText();
    void badAngles();
    void systemNames_data();
    void systemNames();
    void roundTrip_data();
    void roundTrip();
    void againstCs2cs_data();
    void againstCs2cs();
    void datumsNeedParameters();
    void zonePrefixChecks();
    void estimateSeven();
    void estimateFour();
    void estimateLeavesPointsOut();
    void estimateErrors();
    void paramsFile();
    void commonPointErrors();
    void parametersApplied();
    void batchFile();
    void table();
    void cli();
};

void TestGeo::angleText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("format");
    QTest::addColumn<double>("degrees");
    QTest::addColumn<QString>("written");
    // 39°54'26.123456" = 39 + 54/60 + 26.123456/3600.
    const double b = 39 + 54 / 60.0 + 26.123456 / 3600;
    // In Dmmss the digits after the point are two of minutes followed by seconds: "39.5426123456"
    // reads as 39°54′26.123456″.
    QTest::newRow("dmmss") << "39.5426123456" << int(AngleFormat::Dmmss) << b << "39.5426123456";
    // "116.3" reads as 116°30′, which is 116.5°, and is written back padded to ten decimals.
    QTest::newRow("dmmss short") << "116.3" << int(AngleFormat::Dmmss) << 116.5 << "116.3000000000";
    // The minus sign applies to the whole angle: "-0.3" is −0°30′, which is −0.5°.
    QTest::newRow("dmmss negative") << "-0.3" << int(AngleFormat::Dmmss) << -0.5 << "-0.3000000000";
    QTest::newRow("text symbols") << "39°54′26.123456″" << int(AngleFormat::Text) << b << "39°54′26.123456″";
    QTest::newRow("text chinese") << "39度54分26.123456秒" << int(AngleFormat::Text) << b << "39°54′26.123456″";
    // A trailing S makes the angle negative; it is written back with a leading minus and the prime
    // symbols.
    QTest::newRow("text ascii south") << "39°54'26.123456\"S" << int(AngleFormat::Text) << -b << "-39°54′26.123456″";
    QTest::newRow("text colons") << "39:54:26.123456" << int(AngleFormat::Text) << b << "39°54′26.123456″";
    // 59.9999999″ rounds at six decimals to 60″, which carries into the minutes and then the
    // degrees, giving 11°00′00.000000″.
    QTest::newRow("text carry") << "10°59′59.9999999″" << int(AngleFormat::Text) << 11 - 1e-7 / 3600 << "11°00′00.000000″";
    // The surrounding blanks are trimmed, and the value is written with ten decimals.
    QTest::newRow("decimal") << " 116.391234567 " << int(AngleFormat::Decimal) << 116.391234567 << "116.3912345670";
}

void TestGeo::angleText()
{
    QFETCH(QString, text);
    QFETCH(int, format);
    QFETCH(double, degrees);
    QFETCH(QString, written);
    double d = 0;
    QString error;
    QVERIFY2(parseAngle(text, AngleFormat(format), &d, &error), qPrintable(error));
    // The parsed value must agree to 1e-12 degrees, not just to the digits shown.
    QVERIFY(std::fabs(d - degrees) < 1e-12);
    QCOMPARE(formatAngle(d, AngleFormat(format)), written);
}

void TestGeo::badAngles()
{
    // Each text must be refused with an error. "39.6000" has 60 minutes, "39.5960" has 60 seconds,
    // "39°61′" has 61 minutes, "39″54°" has its parts in the wrong order, and an empty text,
    // exponent form and "nan" are all refused.
    for (const auto& [t, f] : QList<QPair<QString, AngleFormat>>{{"39.6000", AngleFormat::Dmmss}, {"39.5960", AngleFormat::Dmmss},
                                                              {"abc", AngleFormat::Dmmss}, {"", AngleFormat::Decimal},
                                                              {"1e5", AngleFormat::Decimal}, {"39°61′", AngleFormat::Text},
                                                              {"°′″", AngleFormat::Text}, {"39″54°", AngleFormat::Text},
                                                              {"nan", AngleFormat::Decimal}}) {
        double d = 0;
        QString error;
        QVERIFY2(!parseAngle(t, f, &d, &error), qPrintable(t));
        QVERIFY(!error.isEmpty());
    }
}

void TestGeo::systemNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("canonical"); // empty: not a system
    // Datum names are accepted in any case and written back in capitals.
    QTest::newRow("geographic") << "cgcs2000" << "CGCS2000";
    QTest::newRow("dms") << "BJ54:GEO:DMS" << "BJ54:GEO:DMS";
    QTest::newRow("chinese datum") << "西安80:XYZ" << "XIAN80:XYZ";
    QTest::newRow("gk3 prefix") << "CGCS2000:GK3:39,zone" << "CGCS2000:GK3:39,zone";
    QTest::newRow("gk6 auto zone") << "XIAN80:GK6" << "XIAN80:GK6";
    QTest::newRow("central meridian height") << "BJ54:GK:117.5,h=450" << "BJ54:GK:117.5,h=450";
    QTest::newRow("utm south") << "WGS84:UTM:50S" << "WGS84:UTM:50S";
    QTest::newRow("epsg") << "EPSG:4527" << "EPSG:4527";
    QTest::newRow("proj text") << "+proj=longlat +ellps=GRS80 +type=crs" << "+proj=longlat +ellps=GRS80 +type=crs";
    QTest::newRow("unknown datum") << "NAD27" << "";
    // GK3 zone 121 is outside the accepted range.
    QTest::newRow("zone out of range") << "CGCS2000:GK3:121" << "";
    // ",zone" is refused together with an explicit meridian such as 117.
    QTest::newRow("prefix with meridian") << "CGCS2000:GK:117,zone" << "";
    QTest::newRow("bad height") << "CGCS2000:GK3:39,h=abc" << "";
    QTest::newRow("unknown epsg") << "EPSG:99999999" << "";
    QTest::newRow("extra part") << "CGCS2000:GK3:39:1" << "";
}

void TestGeo::systemNames()
{
    QFETCH(QString, name);
    QFETCH(QString, canonical);
    CoordSystem s;
    QString error;
    // A name that parses must parse back to the same name: the canonical name, parsed again, gives
    // itself.
    const bool ok = parseSystem(name, &s, &error);
    QCOMPARE(ok, !canonical.isEmpty());
    if (ok) {
        QCOMPARE(s.name(), canonical);
        CoordSystem again;
        QVERIFY(parseSystem(s.name(), &again, &error));
        QCOMPARE(again.name(), canonical);
    } else {
        QVERIFY(!error.isEmpty());
    }
}

void TestGeo::roundTrip_data()
{
    QTest::addColumn<QString>("geo");
    QTest::addColumn<QString>("plane");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::newRow("CGCS2000 3° zone 39") << "CGCS2000" << "CGCS2000:GK3:39,zone" << 39.912345678 << 116.391234567;
    // With 3° zones, 118.49 lies just inside the zone around 117°, close to its edge.
    QTest::newRow("CGCS2000 3° auto zone, edge") << "CGCS2000" << "CGCS2000:GK3,zone" << 22.5 << 118.49;
    QTest::newRow("Xi'an 80 6° zone 20") << "XIAN80" << "XIAN80:GK6:20" << 45.80321 << 119.9;
    QTest::newRow("Beijing 54 meridian 117.5 height") << "BJ54" << "BJ54:GK:117.5,h=1200" << 30.1 << 118.2;
    QTest::newRow("WGS84 UTM 50N") << "WGS84" << "WGS84:UTM:50N" << 5.5 << 114.8;
    // The central meridian of 6° zone 21 is 6×21 − 3 = 123°, so the point at 125.9° lies 2.9° away
    // from it.
    QTest::newRow("far from meridian") << "CGCS2000" << "CGCS2000:GK6:21" << 53.4 << 125.9;
}

void TestGeo::roundTrip()
{
    QFETCH(QString, geo);
    QFETCH(QString, plane);
    QFETCH(double, lat);
    QFETCH(double, lon);
    // Goes to the plane and back. Latitude and longitude must return within 1e-9 degrees, and the
    // height of 123.456 within 1e-6.
    const Point3 p = run(geo, plane, {lat, lon, 123.456});
    const Point3 back = run(plane, geo, p);
    QVERIFY2(std::fabs(back.a - lat) < 1e-9 && std::fabs(back.b - lon) < 1e-9,
             qPrintable(QString::asprintf("%.12f %.12f", back.a, back.b)));
    QVERIFY(std::fabs(back.c - 123.456) < 1e-6);
}

void TestGeo::againstCs2cs_data()
{
    QTest::addColumn<QString>("geo");
    QTest::addColumn<QString>("plane");
    QTest::addColumn<QString>("epsgGeo");
    QTest::addColumn<QString>("epsgPlane");
    QTest::addColumn<bool>("eastFirst"); // cs2cs prints E before N for this system
    QTest::newRow("CGCS2000 3° zone 39 with zone") << "CGCS2000" << "CGCS2000:GK3:39,zone" << "EPSG:4490" << "EPSG:4527" << false;
    QTest::newRow("CGCS2000 CM 117E") << "CGCS2000" << "CGCS2000:GK:117" << "EPSG:4490" << "EPSG:4548" << false;
    QTest::newRow("CGCS2000 6° zone 20") << "CGCS2000" << "CGCS2000:GK6:20,zone" << "EPSG:4490" << "EPSG:4498" << false;
    QTest::newRow("Beijing 54 3° zone 38") << "BJ54" << "BJ54:GK3:38,zone" << "EPSG:4214" << "EPSG:2414" << false;
    // GK3:38 has no zone prefix; its central meridian is 3×38 = 114°.
    QTest::newRow("Xi'an 80 CM 114E") << "XIAN80" << "XIAN80:GK3:38" << "EPSG:4610" << "EPSG:2383" << false;
    QTest::newRow("Xi'an 80 6° CM 117E") << "XIAN80" << "XIAN80:GK6:20" << "EPSG:4610" << "EPSG:2345" << false;
    QTest::newRow("WGS84 UTM 50N") << "WGS84" << "WGS84:UTM:50N" << "EPSG:4326" << "EPSG:32650" << true;
}

void TestGeo::againstCs2cs()
{
    QFETCH(QString, geo);
    QFETCH(QString, plane);
    QFETCH(QString, epsgGeo);
    QFETCH(QString, epsgPlane);
    QFETCH(bool, eastFirst);
    // Three points are checked for every pair of systems.
    const QList<QPair<double, double>> points = {{36.123456789, 114.987654321}, {38.5, 113.2}, {41.75, 116.9}};
    for (const auto& [lat, lon] : points) {
        const Point3 mine = run(geo, plane, {lat, lon, 0});
        const QList<double> ref = cs2cs(epsgGeo, epsgPlane, lat, lon, 0);
        QVERIFY2(ref.size() >= 2, "cs2cs gave no answer");
        // cs2cs output is reordered into N and E before the comparison, which needs agreement
        // within 0.1 mm.
        const double n = eastFirst ? ref.at(1) : ref.at(0), e = eastFirst ? ref.at(0) : ref.at(1);
        QVERIFY2(std::fabs(mine.a - n) < 1e-4 && std::fabs(mine.b - e) < 1e-4,
                 qPrintable(QString::asprintf("%.5f %.5f vs %.5f %.5f", mine.a, mine.b, n, e)));
    }
    // Geocentric coordinates agree too (CGCS2000 geocentric, EPSG:4479).
    const Point3 xyz = run("CGCS2000", "CGCS2000:XYZ", {39.9, 116.4, 100});
    const QList<double> ref = cs2cs("EPSG:4490", "EPSG:4479", 39.9, 116.4, 100);
    // All three geocentric values must agree with cs2cs within 0.1 mm.
    QVERIFY(std::fabs(xyz.a - ref.at(0)) < 1e-4 && std::fabs(xyz.b - ref.at(1)) < 1e-4 && std::fabs(xyz.c - ref.at(2)) < 1e-4);
}

void TestGeo::datumsNeedParameters()
{
    Transformer t;
    QString error;
    // Different datums without any parameters are refused, with an error that names the
    // seven-parameter set.
    QVERIFY(!t.setup(sys("BJ54"), sys("CGCS2000:GK3:39"), {}, &error));
    QVERIFY(error.contains(QStringLiteral("七参数")));
    // CGCS2000 and WGS 84 are taken as one.
    QVERIFY(t.setup(sys("WGS84"), sys("CGCS2000:GK3:39"), {}, &error));
    TransformParams four;
    four.model = TransformParams::Model::Four;
    // The four-parameter model is refused when either side is geographic, as here and on the next
    // line.
    QVERIFY(!t.setup(sys("BJ54"), sys("CGCS2000:GK3:39"), four, &error));
    QVERIFY(!t.setup(sys("EPSG:4527"), sys("CGCS2000"), four, &error));
}

void TestGeo::zonePrefixChecks()
{
    Transformer t;
    QString error;
    Point3 out;
    QVERIFY(t.setup(sys("CGCS2000:GK3:39,zone"), sys("CGCS2000"), {}, &error));
    // The easting's prefix 38 does not match the zone-39 system, so the transform fails with a
    // zone error.
    QVERIFY(!t.transform({4418598.0, 38448688.8, 0}, &out, &error)); // zone 38 in a zone-39 system
    QVERIFY(error.contains(QStringLiteral("带号")));
    // In a system written ",zone", an easting with no zone prefix is refused.
    QVERIFY(!t.transform({4418598.0, 448688.8, 0}, &out, &error));   // no zone in front
    QVERIFY(t.setup(sys("CGCS2000:GK3"), sys("CGCS2000"), {}, &error));
    // Without a zone in the name or in the easting, no meridian can be found.
    QVERIFY(!t.transform({4418598.0, 448688.8, 0}, &out, &error));   // no zone anywhere
    // With the zone read off the easting, a point goes to the zone's meridian.
    QVERIFY(t.setup(sys("CGCS2000:GK3,zone"), sys("CGCS2000"), {}, &error));
    // The prefix 39 gives meridian 3×39 = 117°, and 500000 is the false easting, so the longitude
    // comes out at exactly 117.
    QVERIFY(t.transform({4418598.0, 39500000.0, 0}, &out, &error));
    QVERIFY(std::fabs(out.b - 117.0) < 1e-9);
}

void TestGeo::estimateSeven()
{
    // EPSG:1777 (DHDN to WGS 84 (2)), position vector: see the fixture's header.
    const QList<CommonPoint> pts = fixturePoints("common7.csv", "BJ54", "CGCS2000");
    QCOMPARE(pts.size(), 8);
    // Position-vector convention; the dataset's parameters are stated in it.
    const Estimate e = estimateParams(TransformParams::Model::Seven, sys("BJ54"), sys("CGCS2000"), pts,
                                      TransformParams::Convention::PositionVector);
    QVERIFY2(e.ok, qPrintable(e.error));
    // To the digits the dataset prints, and well beyond.
    QCOMPARE(QString::number(e.params.dx, 'f', 1), QStringLiteral("598.1"));
    QCOMPARE(QString::number(e.params.dy, 'f', 1), QStringLiteral("73.7"));
    QCOMPARE(QString::number(e.params.dz, 'f', 1), QStringLiteral("418.2"));
    QCOMPARE(QString::number(e.params.rx, 'f', 3), QStringLiteral("0.202"));
    QCOMPARE(QString::number(e.params.ry, 'f', 3), QStringLiteral("0.045"));
    QCOMPARE(QString::number(e.params.rz, 'f', 3), QStringLiteral("-2.455"));
    QCOMPARE(QString::number(e.params.ppm, 'f', 1), QStringLiteral("6.7"));
    // Beyond the printed digits: dx to 1 mm, rz and the scale to 1e-5.
    QVERIFY(std::fabs(e.params.dx - 598.1) < 1e-3 && std::fabs(e.params.rz + 2.455) < 1e-5 && std::fabs(e.params.ppm - 6.7) < 1e-5);
    // An rms below 0.1 mm means the fixture points fit the set almost exactly.
    QVERIFY(e.rms < 1e-4);
    // The same points in the coordinate-frame convention: rotations change sign, rest stays.
    const Estimate cf = estimateParams(TransformParams::Model::Seven, sys("BJ54"), sys("CGCS2000"), pts);
    // Without a convention argument the coordinate-frame convention applies. Only the signs of the
    // rotations differ: rz +2.455 and rx −0.202.
    QVERIFY(std::fabs(cf.params.rz - 2.455) < 1e-5 && std::fabs(cf.params.rx + 0.202) < 1e-5);
}

void TestGeo::estimateFour()
{
    // Parameters stated in the fixture: dN −32.4561, dE 115.2874, α 2.3456″, 4.321 ppm.
    const QList<CommonPoint> pts = fixturePoints("common4.txt", "BJ54:GK3:38,zone", "CGCS2000:GK3:38");
    QCOMPARE(pts.size(), 6);
    const Estimate e = estimateParams(TransformParams::Model::Four, sys("BJ54:GK3:38,zone"), sys("CGCS2000:GK3:38"), pts);
    QVERIFY2(e.ok, qPrintable(e.error));
    // In the four-parameter set, dx holds dN, dy holds dE, rz holds the rotation in seconds, and
    // ppm holds the scale.
    QCOMPARE(QString::number(e.params.dx, 'f', 4), QStringLiteral("-32.4561"));
    QCOMPARE(QString::number(e.params.dy, 'f', 4), QStringLiteral("115.2874"));
    QCOMPARE(QString::number(e.params.rz, 'f', 4), QStringLiteral("2.3456"));
    QCOMPARE(QString::number(e.params.ppm, 'f', 3), QStringLiteral("4.321"));
    QVERIFY(e.rms < 1e-5);
}

void TestGeo::estimateLeavesPointsOut()
{
    QList<CommonPoint> pts = fixturePoints("common4.txt", "BJ54:GK3:38,zone", "CGCS2000:GK3:38");
    // Adds 0.05 to Q3's target N so that the rms exceeds 1 cm.
    pts[2].target.a += 0.05; // a blunder of 5 cm in N on Q3
    const Estimate bad = estimateParams(TransformParams::Model::Four, sys("BJ54:GK3:38,zone"), sys("CGCS2000:GK3:38"), pts);
    QVERIFY(bad.rms > 0.01);
    // Each residual sums to zero over the points (translation estimated), Q3's is the largest.
    double sum = 0;
    for (const PointResidual& r : bad.residuals) sum += r.v[0];
    QVERIFY(std::fabs(sum) < 1e-6);
    // With the translation fitted, about 5/6 of the 5 cm stays on Q3 (0.05×5/6 ≈ 0.0417). The
    // bound 0.04×5/6 − 0.001 ≈ 0.0323 leaves room below that.
    QVERIFY(std::fabs(bad.residuals.at(2).v[0]) > 0.04 * 5 / 6 - 1e-3);
    // Leaving Q3 out lets the other five points fit exactly again.
    pts[2].use = false;
    const Estimate good = estimateParams(TransformParams::Model::Four, sys("BJ54:GK3:38,zone"), sys("CGCS2000:GK3:38"), pts);
    QCOMPARE(good.used, 5);
    QVERIFY(good.rms < 1e-5);
    QVERIFY(!good.residuals.at(2).used);
    // Q3's residual is still computed, now against the clean set, and shows the full 5 cm blunder.
    QVERIFY(std::fabs(good.residuals.at(2).v[0] - 0.05) < 1e-4); // shown as a check point
}

void TestGeo::estimateErrors()
{
    const QList<CommonPoint> pts = fixturePoints("common7.csv", "BJ54", "CGCS2000");
    // Two points are too few for seven parameters; the error names the minimum of three.
    Estimate e = estimateParams(TransformParams::Model::Seven, sys("BJ54"), sys("CGCS2000"), pts.mid(0, 2));
    QVERIFY(!e.ok && e.error.contains(QStringLiteral("至少需要3个")));
    // Geographic systems are refused for the four-parameter model; the error mentions the plane.
    e = estimateParams(TransformParams::Model::Four, sys("BJ54"), sys("CGCS2000"), pts);
    QVERIFY(!e.ok && e.error.contains(QStringLiteral("平面")));
    // The fewest points: three for 7 parameters, two for 4 (no redundancy, σ0 0).
    e = estimateParams(TransformParams::Model::Seven, sys("BJ54"), sys("CGCS2000"), pts.mid(0, 3),
                       TransformParams::Convention::PositionVector);
    QVERIFY(e.ok);
    QVERIFY(std::fabs(e.params.rz + 2.455) < 1e-4 && e.sigma0 < 1e-4);
    const QList<CommonPoint> plane = fixturePoints("common4.txt", "BJ54:GK3:38,zone", "CGCS2000:GK3:38");
    e = estimateParams(TransformParams::Model::Four, sys("BJ54:GK3:38,zone"), sys("CGCS2000:GK3:38"), plane.mid(0, 2));
    // Two plane points give four equations for four unknowns, so there is no redundancy and σ0 is
    // exactly 0.
    QVERIFY(e.ok);
    QCOMPARE(e.sigma0, 0.0);
    QVERIFY(std::fabs(e.params.dx + 32.4561) < 1e-3);
    // One point is too few for the four-parameter model; the error names the minimum of two.
    e = estimateParams(TransformParams::Model::Four, sys("BJ54:GK3:38,zone"), sys("CGCS2000:GK3:38"), plane.mid(0, 1));
    QVERIFY(!e.ok && e.error.contains(QStringLiteral("至少需要2个")));
}

void TestGeo::paramsFile()
{
    TransformParams p;
    p.model = TransformParams::Model::Seven;
    p.convention = TransformParams::Convention::PositionVector;
    p.dx = 598.1; p.dy = 73.7; p.dz = 418.2; p.rx = 0.202; p.ry = 0.045; p.rz = -2.455; p.ppm = 6.7;
    p.from = "BJ54";
    p.to = "CGCS2000:GK3:39,zone";
    TransformParams q;
    QString error;
    // The text form round-trips: it parses back into a set that prints the same text.
    QVERIFY2(parseParams(p.toText(), &q, &error), qPrintable(error));
    QCOMPARE(q.toText(), p.toText());
    QCOMPARE(q.rz, -2.455);
    // Each text must be refused with an error: no model line, model 5, a non-number, an unknown
    // key, an unknown convention, a key without a value, and an infinite scale.
    for (const QString& bad : {QString("dx=1\n"), QString("model=5\n"), QString("model=7\ndx=abc\n"),
                               QString("model=7\nfoo=1\n"), QString("model=7\nconvention=x\n"), QString("model=7\nrx\n"),
                               QString("model=4\nppm=inf\n")})
        QVERIFY2(!parseParams(bad, &q, &error) && !error.isEmpty(), qPrintable(bad));
}

void TestGeo::commonPointErrors()
{
    QStringList errors;
    const QString text = QStringLiteral("点名 N E N2 E2\nA 1 2 3 4\nB 1 2 3\nC x 2 3 4\n\n# note\nD\t5\t6\t7\t8\n");
    // The header line and the blank and '#' lines give no points and no errors. B, which has three
    // numbers, and C, which has a non-number, are reported; A and the tab-separated D are kept.
    const QList<CommonPoint> pts = parseCommonPoints(text, sys("CGCS2000:GK3:39"), sys("CGCS2000:GK3:39"), &errors);
    QCOMPARE(pts.size(), 2);
    QCOMPARE(pts.at(1).name, QStringLiteral("D"));
    QCOMPARE(errors.size(), 2);
    QVERIFY(errors.at(0).startsWith(QStringLiteral("第3行")));
    QVERIFY(errors.at(1).startsWith(QStringLiteral("第4行")));
}

void TestGeo::parametersApplied()
{
    // The estimated set, applied, gives back every fixture point (7: geographic; 4: plane).
    const QList<CommonPoint> pts = fixturePoints("common7.csv", "BJ54", "CGCS2000");
    Estimate e = estimateParams(TransformParams::Model::Seven, sys("BJ54"), sys("CGCS2000"), pts);
    for (const CommonPoint& p : pts) {
        const Point3 r = run("BJ54", "CGCS2000", p.source, e.params);
        // Applying the estimated set reproduces every target within 1e-9 degrees and within 0.1 mm
        // of height.
        QVERIFY(std::fabs(r.a - p.target.a) < 1e-9 && std::fabs(r.b - p.target.b) < 1e-9 && std::fabs(r.c - p.target.c) < 1e-4);
    }
    // These targets are parsed with ",zone"; the estimate below uses the system without it.
    const QList<CommonPoint> plane = fixturePoints("common4.txt", "BJ54:GK3:38,zone", "CGCS2000:GK3:38,zone");
    e = estimateParams(TransformParams::Model::Four, sys("BJ54:GK3:38,zone"), sys("CGCS2000:GK3:38"),
                       fixturePoints("common4.txt", "BJ54:GK3:38,zone", "CGCS2000:GK3:38"));
    // Into a target written with the zone in front: the zone comes back.
    const Point3 r = run("BJ54:GK3:38,zone", "CGCS2000:GK3:38,zone", plane.at(0).source, e.params);
    // Transforming into the ",zone" target puts the prefix 38 back in front of the easting.
    QVERIFY(std::fabs(r.a - 4421216.526440) < 1e-4 && std::fabs(r.b - 38412513.025586) < 1e-4);
}

void TestGeo::batchFile()
{
    QTemporaryDir dir;
    const QString in = dir.filePath("in.txt"), out = dir.filePath("out.txt");
    // Layout 1 (PT#,E,N,Z,PCODE) with blanks.
    QVERIFY(writeFile(in, "K1 39448688.855734 4418598.001259 50.0 JD\r\nK2 39500000 4000000 0 \r\n"));
    Transformer t;
    QString error;
    QVERIFY(t.setup(sys("CGCS2000:GK3:39,zone"), sys("CGCS2000:GEO:DMS"), {}, &error));
    RecordingSink sink;
    QVERIFY(transformCoordinateFile(t, in, out, 1, 1, sink));
    const QStringList lines = QString::fromUtf8(readFile(out)).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    const QStringList f = lines.at(0).split(' ');
    QCOMPARE(f.at(0), QStringLiteral("K1"));
    // The output system is GEO:DMS, so 116.2400000000 means 116°24′, which is 116.4°.
    QCOMPARE(f.at(1), QStringLiteral("116.2400000000")); // E column: longitude 116.4°
    QCOMPARE(f.at(2), QStringLiteral("39.5400000000"));  // N column: latitude 39.9°
    QCOMPARE(f.at(3), QStringLiteral("50.0000"));
    QCOMPARE(f.at(4), QStringLiteral("JD"));
    // K2's easting has prefix 39 and false easting 500000, so its longitude is exactly 117°.
    QVERIFY(lines.at(1).startsWith(QStringLiteral("K2 117.0000000000 ")));
    // One bad row: nothing is written, the row is named.
    QVERIFY(writeFile(in, "K1 39448688.8557 4418598.0013 50.0 JD\nK3 abc 4418598 0 X\n"));
    QFile::remove(out);
    sink.clear();
    QVERIFY(!transformCoordinateFile(t, in, out, 1, 1, sink));
    QVERIFY(!QFile::exists(out));
    QVERIFY(sink.messages.join("\n").contains(QStringLiteral("第2行 点K3")));
}

void TestGeo::table()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.db");
    RecordingSink sink;
    {
        ProjectDatabase db(path, &sink);
        QVERIFY(db.Connect());
        // The values are bound as parameters, so the apostrophe in O'Brien is stored as it is.
        QVERIFY(db.ExecuteSql("insert into CoorEdit (ID, ATTR, SN, NCOOR, ECOOR, ZCOOR, CODE) values (?, ?, ?, ?, ?, ?, ?)",
                              {1, "Import_Data", "O'Brien", "4418598.001259", "39448688.855734", "50", "JD"}));
        // A second row reusing ID 1 must still be transformed on its own.
        QVERIFY(db.ExecuteSql("insert into CoorEdit (ID, ATTR, SN, NCOOR, ECOOR, ZCOOR, CODE) values (?, ?, ?, ?, ?, ?, ?)",
                              {1, "Import_Data", "K2", "4000000", "39500000", "", ""}));
        Transformer t;
        QString error;
        QVERIFY(t.setup(sys("CGCS2000:GK3:39,zone"), sys("CGCS2000"), {}, &error));
        QVERIFY(transformCoordinateTable(t, db, QString(), 0, 0, sink));
    }
    // Read back by the sqlite3 shell: both rows (sharing an ID) moved, names untouched.
    QCOMPARE(QString::fromUtf8(sqliteShell(path, "select SN, NCOOR, ECOOR, ZCOOR from CoorEdit order by rowid")).trimmed(),
             QStringLiteral("O'Brien|39.9000000000|116.4000000000|50.0000\nK2|%1|117.0000000000|0.0000")
                 .arg(formatAngle(run("CGCS2000:GK3:39,zone", "CGCS2000", {4000000, 39500000, 0}).a, AngleFormat::Decimal)));
    // A failing row leaves the table as it was.
    QByteArray before;
    {
        ProjectDatabase db(path, &sink);
        QVERIFY(db.Connect());
        // An N of 91, read as a latitude in the geographic source system, cannot be transformed,
        // so the table run fails.
        QVERIFY(db.ExecuteSql("insert into CoorEdit (ID, SN, NCOOR, ECOOR) values (3, 'bad', '91', '0')"));
        // The table is captured as the shell prints it, so any change made by the failed run would
        // show.
        before = sqliteShell(path, "select * from CoorEdit");
        Transformer t;
        QString error;
        QVERIFY(t.setup(sys("CGCS2000"), sys("CGCS2000:GK3:39,zone"), {}, &error));
        sink.clear();
        QVERIFY(!transformCoordinateTable(t, db, QString(), 0, 0, sink));
        QVERIFY(sink.messages.join("\n").contains(QStringLiteral("点bad")));
    }
    // Even with other rows that could have been transformed, the failed run leaves the table byte
    // for byte as it was.
    QCOMPARE(sqliteShell(path, "select * from CoorEdit"), before);
}

void TestGeo::cli()
{
    QTemporaryDir dir;
    // transform-params prints the published parameters.
    CliResult r = runCli({"transform-params", "--model", "7", "--convention", "position_vector", "--from", "BJ54", "--to",
                          "CGCS2000", "--save", dir.filePath("p.txt"), dataPath("geo/common7.csv")});
    // The printed set must show the dataset's parameters, eight points, an rms near zero, and P8
    // marked as used.
    QCOMPARE(r.exitCode, 0);
    const QString out = QString::fromUtf8(r.out);
    for (const char* line : {"dx=598.1000", "dy=73.7000", "dz=418.2000", "rx=0.202000", "ry=0.045000", "rz=-2.455000",
                             "ppm=6.700000", "points=8", "rms=0.0000", "residual=P8,used,"})
        QVERIFY2(out.contains(QString::fromUtf8(line)), line);
    // ... and the saved set transforms a point of the fixture through the plane.
    r = runCli({"transform", "--from", "BJ54", "--to", "CGCS2000:GK3:39,zone", "--params", dir.filePath("p.txt"), "--point",
                "39.906789012,116.391234567,52.123"});
    QCOMPARE(r.exitCode, 0);
    const QStringList f = QString::fromUtf8(r.out).trimmed().split(',');
    // The reference is cs2cs on fixed geographic coordinates to zone 39. Agreement within 1 mm is
    // enough here.
    const QList<double> ref = cs2cs("EPSG:4490", "EPSG:4527", 39.91091099220, 116.38391529225, 318.97782877274);
    QVERIFY(std::fabs(f.at(0).toDouble() - ref.at(0)) < 1e-3 && std::fabs(f.at(1).toDouble() - ref.at(1)) < 1e-3);
    // Leaving points out by name; a 4-parameter run.
    r = runCli({"transform-params", "--model", "4", "--exclude", "Q1,Q2", "--from", "BJ54:GK3:38,zone", "--to",
                "CGCS2000:GK3:38", dataPath("geo/common4.txt")});
    QCOMPARE(r.exitCode, 0);
    // Leaving out Q1 and Q2 leaves four points used; Q1 is then reported as a check point.
    QVERIFY(r.out.contains("points=4\n") && r.out.contains("residual=Q1,check,") && r.out.contains("dn=-32.4561"));
    // Errors: usage (2) and failures (1).
    QCOMPARE(runCli({"transform", "--from", "NOPE", "--to", "CGCS2000", "a", "b"}).exitCode, 2);
    // Model 5 is a usage error and also exits with 2.
    QCOMPARE(runCli({"transform-params", "--model", "5", "--from", "BJ54", "--to", "CGCS2000", "x"}).exitCode, 2);
    // Different datums without parameters make the transform itself fail, so the exit code is 1.
    QCOMPARE(runCli({"transform", "--from", "BJ54", "--to", "CGCS2000", "--point", "39,116"}).exitCode, 1);
    r = runCli({"transform-params", "--model", "7", "--from", "BJ54", "--to", "CGCS2000", dataPath("geo/common4.txt")});
    // A plane fixture fed to the seven-parameter model fails with 1, and the error names a line.
    QCOMPARE(r.exitCode, 1);
    QVERIFY(QString::fromUtf8(r.err).contains(QStringLiteral("第")));
    // The coordinate table of --db, written back.
    const QString db = dir.filePath("c.db");
    QVERIFY(writeFile(dir.filePath("pts.txt"), "A,4418598.001259,39448688.855734,50,X\n"));
    // Importing into a new database fills CoorEdit with point A in layout 0.
    QCOMPARE(runCli({"--db", db, "import", "--type", "0", dir.filePath("pts.txt")}).exitCode, 0);
    // --table writes the results back in GEO:TEXT form: 39°54′ is 39.9° and 116°24′ is 116.4°.
    r = runCli({"--db", db, "transform", "--from", "CGCS2000:GK3:39,zone", "--to", "CGCS2000:GEO:TEXT", "--table"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(QString::fromUtf8(sqliteShell(db, "select NCOOR, ECOOR from CoorEdit")).trimmed(),
             QStringLiteral("39°54′00.000000″|116°24′00.000000″"));
}

QTEST_GUILESS_MAIN(TestGeo)
#include "test_geo.moc"

// Plot geometry (first display, zoom, pan, restore), extents read from a real database,
// segments, and what the renderer puts into an image.
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QtTest>

#include "db/ProjectDatabase.h"
#include "plot/PlotModel.h"
#include "plot/PlotRenderer.h"

using namespace kestrel;

namespace {

PlotModel fitted(const QList<PlotPoint>& points, int w, int h)
{
    PlotModel m;
    m.setPoints(points);
    m.fit(w, h);
    return m;
}

QImage render(const PlotModel& m, QSize size, PlotStyle style = {})
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    renderPlot(p, m, QRect(QPoint(0, 0), size), style);
    return img;
}

bool isRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; }
bool isGreen(QRgb c) { return qGreen(c) > 200 && qRed(c) < 80 && qBlue(c) < 80; }
bool isBlue(QRgb c) { return qBlue(c) > 150 && qRed(c) < 120 && qGreen(c) < 120; }
bool isBlack(QRgb c) { return qRed(c) < 80 && qGreen(c) < 80 && qBlue(c) < 80; }
bool isWhite(QRgb c) { return qRed(c) == 255 && qGreen(c) == 255 && qBlue(c) == 255; }

int countIn(const QImage& img, const QRect& r, bool (*pred)(QRgb))
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.rect().contains(x, y) && pred(img.pixel(x, y))) ++n;
    return n;
}

} // namespace

class TestPlotModel : public QObject {
    Q_OBJECT

private slots:
    void firstDisplay()
    {
        // 1000 m east by 400 m north in 630 × 430: p = 400, s = 50·1000/400 = 125.
        const PlotModel m = fitted({{"A", 0, 0}, {"B", 400, 1000}}, 630, 430);
        QCOMPARE(m.scale(), 125.0);
        QCOMPARE(m.initialScale(), 125.0);
        QCOMPARE(m.step(), 12.5);
        QCOMPARE(m.centrePixel(), QPoint(315, 215));
        QCOMPARE(m.centreE(), 500.0);
        QCOMPARE(m.centreN(), 200.0);
        // 500 m east of the centre: 500·50/125 = 200 pixels right; north is up.
        QCOMPARE(m.toPixel(1000, 200), QPoint(515, 215));
        QCOMPARE(m.toPixel(500, 400), QPoint(315, 215 - 80));
        QCOMPARE(m.toSurvey(QPointF(515, 215)), QPointF(1000, 200));
    }

    void degenerateSets()
    {
        // Nothing to fit: the initial scale and a centre pixel of (0, 0).
        const PlotModel empty = fitted({}, 630, 430);
        QCOMPARE(empty.scale(), 0.5);
        QCOMPARE(empty.centrePixel(), QPoint(0, 0));
        // One point: a positive scale and the point at the centre pixel.
        const PlotModel one = fitted({{"A", 3512345.678, 512345.678}}, 630, 430);
        QVERIFY(one.scale() > 0);
        QCOMPARE(one.toPixel(512345.678, 3512345.678), QPoint(315, 215));
        // Points on one north-south line fill the height, centred left to right.
        const PlotModel line = fitted({{"A", 0, 7}, {"B", 100, 7}}, 630, 430);
        QCOMPARE(line.scale(), 12.5);
        QCOMPARE(line.toPixel(7, 0), QPoint(315, 415));
        QCOMPARE(line.toPixel(7, 100), QPoint(315, 15));
        // Extremes near the double range: positions stay integers and drawing survives.
        const PlotModel wild = fitted({{"A", -1e308, 1e308}, {"B", 1e308, -1e308}, {"C", 0, 0}}, 100, 100);
        QImage img = render(wild, QSize(100, 100));
        QVERIFY(!img.isNull());
        QVERIFY(qAbs(wild.toPixel(0, 0).x()) <= 1000000000 + 100);
        // A client smaller than the margin still gives a positive scale.
        QVERIFY(fitted({{"A", 0, 0}, {"B", 1, 1}}, 10, 10).scale() > 0);
    }

    void extentsAreNumeric()
    {
        QTemporaryDir dir;
        RecordingSink sink;
        ProjectDatabase db(dir.filePath(QStringLiteral("a.db")), &sink);
        QVERIFY(db.Connect());
        // As text "9" > "100" and "-5" < "-50"; numbers say otherwise. Rows without a
        // numeric position are not plotted.
        QVERIFY(db.ExecuteSql(QStringLiteral(
            "insert into CoorEdit (ID, SN, NCOOR, ECOOR) values (1,'a','9','-5'), (2,'b','100','-50'), (3,'c',' 10 ','7'),"
            " (4,'d','','1'), (5,'e','x','1'), (6,'f','1','')")));
        const QList<PlotPoint> pts = loadPlotPoints(db);
        QCOMPARE(pts.size(), 3);
        QCOMPARE(pts.at(2).name, QStringLiteral("c"));
        QCOMPARE(plotExtents(pts), (PlotExtents{true, 9, 100, -50, 7}));
    }

    void zoomInFloor_data()
    {
        QTest::addColumn<double>("span");
        QTest::addColumn<QList<double>>("scales");
        // Client 130 × 130: p = 100, s0 = span / 2, step = s0 / 10.
        // From 2 by 0.2: nine clicks reach 0.2; the tenth would reach 0 and gives the floor.
        QTest::newRow("s0 = 2") << 4.0 << QList<double>{1.8, 1.6, 1.4, 1.2, 1.0, 0.8, 0.6, 0.4, 0.2, 0.1, 0.1};
        // From 0.55 by 0.055: the ninth click goes below the floor (0.055; the floor is
        // tested on the value before the step), the tenth sets the floor, and from the
        // floor itself a step is taken again.
        QTest::newRow("s0 = 0.55") << 1.1
                                   << QList<double>{0.495, 0.44, 0.385, 0.33, 0.275, 0.22, 0.165, 0.11, 0.055, 0.1, 0.045, 0.1};
    }
    void zoomInFloor()
    {
        QFETCH(double, span);
        QFETCH(QList<double>, scales);
        PlotModel m = fitted({{"A", 0, 0}, {"B", 0, span}}, 130, 130);
        for (int i = 0; i < scales.size(); ++i) {
            m.zoomIn();
            QVERIFY2(qAbs(m.scale() - scales.at(i)) < 1e-9, qPrintable(QStringLiteral("click %1: %2").arg(i + 1).arg(m.scale())));
            QVERIFY(m.scale() > 0);
        }
    }

    void zoomOutCeilingAndRestore()
    {
        // s0 = 400000, step 40000: up while at most 500000, then set to 500000.
        PlotModel m = fitted({{"A", 0, 0}, {"B", 0, 800000}}, 130, 130);
        QList<double> got;
        for (int i = 0; i < 5; ++i) {
            m.zoomOut();
            got << m.scale();
        }
        QCOMPARE(got, (QList<double>{440000, 480000, 520000, 500000, 540000}));
        m.pan(QPoint(40, -20));
        m.restore(130, 130);
        QCOMPARE(m.scale(), 400000.0);
        QCOMPARE(m.centrePixel(), QPoint(65, 65));
    }

    void panLimit()
    {
        PlotModel m = fitted({{"A", 0, 0}, {"B", 400, 1000}}, 630, 430);
        QVERIFY(m.pan(QPoint(9685, 0))); // centre x 315 -> 10000: still allowed afterwards
        QVERIFY(m.pan(QPoint(15, 0)));   // from 10000 to 10015
        QVERIFY(!m.pan(QPoint(-100, 0))); // more than 10000 off: refused
        QCOMPARE(m.centrePixel(), QPoint(10015, 215));
        PlotModel up = fitted({{"A", 0, 0}, {"B", 400, 1000}}, 630, 430);
        QVERIFY(up.pan(QPoint(0, -10300)));
        QVERIFY(!up.pan(QPoint(0, 5)));
    }

    void wheelZoomKeepsTheCursorPoint()
    {
        PlotModel m = fitted({{"A", 0, 0}, {"B", 400, 1000}}, 630, 430);
        const QPointF cursor(100, 50);
        const QPointF before = m.toSurvey(cursor);
        m.zoomAt(cursor, 0.5);
        QCOMPARE(m.scale(), 62.5);
        const QPointF after = m.toSurvey(cursor);
        QVERIFY(qAbs(after.x() - before.x()) < 1e-9 && qAbs(after.y() - before.y()) < 1e-9);
        QCOMPARE(m.centrePixel(), QPoint(315, 215));
    }

    void segments()
    {
        PlotModel m = fitted({{"A", 0, 0}, {"B", 400, 1000}, {"C", 400, 1000}, {"D", 0, 1000}}, 630, 430);
        QVERIFY(!m.drawSegments());
        QVERIFY(!m.connect("A", "A"));
        QVERIFY(!m.connect("B", "C")); // same position
        QVERIFY(!m.connect("A", "nobody"));
        QVERIFY(m.connect("A", "B"));
        QVERIFY(m.connect("B", "D"));
        QVERIFY(m.drawSegments());
        QCOMPARE(m.segments().size(), 2);
        m.removeSegment(0);
        QCOMPARE(m.segments().first().from, QStringLiteral("B"));
    }

    void renderedPointsNamesAndSegments()
    {
        PlotModel m = fitted({{"A", 0, 0}, {"B", 400, 1000}, {"C", 0, 1000}}, 630, 430);
        QVERIFY(m.connect("A", "B"));
        QVERIFY(m.connect("A", "C"));
        m.setSelectedSegment(2);
        const QImage img = render(m, QSize(630, 430));
        const QPoint a = m.toPixel(0, 0), b = m.toPixel(1000, 400);
        QCOMPARE(a, QPoint(115, 295));
        // Each point: a red ring; the ring is hollow.
        for (const QPoint& p : {a, b})
            QVERIFY(countIn(img, QRect(p - QPoint(3, 3), QSize(7, 7)), isRed) >= 8);
        const QImage bare = render(fitted({{"A", 0, 0}, {"B", 400, 1000}}, 630, 430), QSize(630, 430));
        QVERIFY(countIn(bare, QRect(b - QPoint(2, 2), QSize(5, 5)), isRed) >= 8);
        QVERIFY(isWhite(bare.pixel(b)));
        // The name in blue right of the point.
        int blue = 0;
        for (int y = b.y() - 5; y < b.y() + 12; ++y)
            for (int x = b.x() + 6; x < b.x() + 20; ++x)
                if (qBlue(img.pixel(x, y)) > 150 && qRed(img.pixel(x, y)) < 100) ++blue;
        QVERIFY(blue > 5);
        // Segment 1 in red through the middle of A-B; segment 2 (selected) in green.
        QVERIFY(countIn(img, QRect((a + b) / 2 - QPoint(1, 1), QSize(3, 3)), isRed) > 0);
        const QPoint midAC = (a + m.toPixel(1000, 0)) / 2;
        QVERIFY(countIn(img, QRect(midAC - QPoint(2, 2), QSize(5, 5)), isGreen) >= 3);
        // Background elsewhere.
        QVERIFY(isWhite(img.pixel(600, 20)));
    }

    void segmentsFollowZoomAndPan()
    {
        PlotModel m = fitted({{"A", 0, 0}, {"B", 400, 1000}}, 630, 430);
        QVERIFY(m.connect("A", "B"));
        const QPoint oldMid = (m.toPixel(0, 0) + m.toPixel(1000, 400)) / 2;
        for (int i = 0; i < 5; ++i)
            m.zoomIn();
        QVERIFY(m.pan(QPoint(-120, 40)));
        m.zoomAt(QPointF(300, 200), 0.8);
        const QPoint a = m.toPixel(0, 0), b = m.toPixel(1000, 400);
        PlotStyle noNames;
        noNames.showNames = false;
        const QImage img = render(m, QSize(630, 430), noNames);
        // Along the segment between where the points now are, red; where it was, white.
        for (double t : {0.25, 0.5, 0.75}) {
            const QPoint on = a + (b - a) * t;
            if (!img.rect().contains(on)) continue;
            QVERIFY2(countIn(img, QRect(on - QPoint(1, 1), QSize(3, 3)), isRed) > 0, qPrintable(QStringLiteral("t=%1").arg(t)));
        }
        QVERIFY(oldMid != (a + b) / 2);
        QVERIFY(countIn(img, QRect(oldMid - QPoint(1, 1), QSize(3, 3)), isRed) == 0);
    }

    void imageAndWindowDrawTheSame()
    {
        // Into an image the circles are stamped; onto any other device (here a pixmap)
        // the painter draws each ellipse. Both must give the same pixels, up to the edges.
        PlotModel m = fitted({{"A", 0, 0}, {"B", 400, 1000}, {"C", 123.4, 567.8}, {"edge", 0, 1000}}, 200, 120);
        m.pan(QPoint(22, -7));
        PlotStyle noNames;
        noNames.showNames = false;
        const QImage stamped = render(m, QSize(200, 120), noNames);
        QPixmap pm(200, 120);
        {
            QPainter p(&pm);
            renderPlot(p, m, QRect(0, 0, 200, 120), noNames);
        }
        const QImage drawn = pm.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(countIn(stamped, stamped.rect(), isRed), countIn(drawn, drawn.rect(), isRed));
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 200; ++x)
                QVERIFY2(isRed(stamped.pixel(x, y)) == isRed(drawn.pixel(x, y)), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    }

    void denseNamesAreThinned()
    {
        QList<PlotPoint> pts;
        for (int i = 0; i < 400; ++i)
            pts.append(PlotPoint{QStringLiteral("P%1").arg(i), double(i % 20) * 0.01, double(i / 20) * 0.01});
        pts.append(PlotPoint{QStringLiteral("far"), 100, 100});
        PlotModel m = fitted(pts, 630, 430);
        QImage img(630, 430, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&img);
        const PlotDrawStats shown = renderPlot(p, m, img.rect());
        QCOMPARE(shown.pointsDrawn, 401);
        QVERIFY(shown.namesDrawn >= 2 && shown.namesDrawn < 20);
        QCOMPARE(shown.namesDrawn + shown.namesHidden, 401);
        PlotStyle all;
        all.autoHideNames = false;
        QCOMPARE(renderPlot(p, m, img.rect(), all).namesDrawn, 401);
        PlotStyle none;
        none.showNames = false;
        QCOMPARE(renderPlot(p, m, img.rect(), none).namesDrawn, 0);
    }

    void labels_data()
    {
        QTest::addColumn<bool>("names");
        QTest::addColumn<bool>("heights");
        QTest::addColumn<bool>("codes");
        QTest::addColumn<QString>("full");     // of a point with name, height and code
        QTest::addColumn<QString>("nameOnly"); // of a point with a name only
        QTest::newRow("name") << true << false << false << "K12+345.6左边桩" << "P9";
        QTest::newRow("name, height") << true << true << false << "K12+345.6左边桩 20.125" << "P9";
        QTest::newRow("all three") << true << true << true << "K12+345.6左边桩 20.125 WALL" << "P9";
        QTest::newRow("height, code") << false << true << true << "20.125 WALL" << "";
        QTest::newRow("code") << false << false << true << "WALL" << "";
        QTest::newRow("none") << false << false << false << "" << "";
    }
    void labels()
    {
        QFETCH(bool, names);
        QFETCH(bool, heights);
        QFETCH(bool, codes);
        QFETCH(QString, full);
        QFETCH(QString, nameOnly);
        PlotStyle style;
        style.showNames = names;
        style.showHeights = heights;
        style.showCodes = codes;
        QCOMPARE(plotLabel(PlotPoint{"K12+345.6左边桩", 1, 2, "20.125", "WALL"}, style), full);
        QCOMPARE(plotLabel(PlotPoint{"P9", 1, 2, "", ""}, style), nameOnly);
        // What is drawn: one label per point that has one.
        const PlotModel m = fitted({PlotPoint{"K12+345.6左边桩", 0, 0, "20.125", "WALL"}, PlotPoint{"P9", 100, 100}}, 630, 430);
        QImage img(630, 430, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&img);
        QCOMPARE(renderPlot(p, m, img.rect(), style).namesDrawn, int(!full.isEmpty()) + int(!nameOnly.isEmpty()));
    }

    void longerLabelsDrawMoreText()
    {
        const PlotModel m = fitted({PlotPoint{"A", 0, 0, "20.125", "WALL"}, PlotPoint{"B", 100, 100, "31.500", "TREE"}}, 630, 430);
        PlotStyle names;
        PlotStyle all;
        all.showHeights = all.showCodes = true;
        const QImage a = render(m, QSize(630, 430), names), b = render(m, QSize(630, 430), all);
        const int blueNames = countIn(a, a.rect(), isBlue), blueAll = countIn(b, b.rect(), isBlue);
        QVERIFY(blueNames > 0);
        QVERIFY2(blueAll > 3 * blueNames, qPrintable(QStringLiteral("%1 %2").arg(blueNames).arg(blueAll)));
        // The circles do not change.
        QCOMPARE(countIn(a, a.rect(), isRed), countIn(b, b.rect(), isRed));
    }

    void symbolSize()
    {
        PlotModel m = fitted({{"A", 0, 0}, {"B", 400, 1000}, {"C", 123.4, 567.8}}, 200, 120);
        PlotStyle small;
        small.showNames = false;
        PlotStyle large = small;
        large.symbolSize = 12;
        const QImage a = render(m, QSize(200, 120), small), b = render(m, QSize(200, 120), large);
        const QPoint c = m.toPixel(567.8, 123.4);
        // The default circle lies within two pixels of the point; the large one reaches six.
        QCOMPARE(countIn(a, QRect(c - QPoint(7, 7), QSize(15, 15)), isRed) - countIn(a, QRect(c - QPoint(3, 3), QSize(7, 7)), isRed), 0);
        QVERIFY(countIn(b, QRect(c - QPoint(7, 7), QSize(15, 15)), isRed) - countIn(b, QRect(c - QPoint(4, 4), QSize(9, 9)), isRed) > 10);
        QVERIFY(countIn(b, b.rect(), isRed) > 2 * countIn(a, a.rect(), isRed));
        // Stamped into an image and drawn on a pixmap alike, at this size too.
        QPixmap pm(200, 120);
        {
            QPainter p(&pm);
            renderPlot(p, m, QRect(0, 0, 200, 120), large);
        }
        const QImage drawn = pm.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 200; ++x)
                QVERIFY2(isRed(b.pixel(x, y)) == isRed(drawn.pixel(x, y)), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        // Out-of-range sizes are held to 2..20.
        large.symbolSize = 1000;
        PlotStyle twenty = large;
        twenty.symbolSize = 20;
        QCOMPARE(render(m, QSize(200, 120), large), render(m, QSize(200, 120), twenty));
    }

    void scaleBarLengths_data()
    {
        QTest::addColumn<double>("metresPerPixel");
        QTest::addColumn<int>("maxPixels");
        QTest::addColumn<double>("metres");
        QTest::newRow("exact fit") << 1.0 << 100 << 100.0;
        QTest::newRow("just short of 100") << 1.0 << 99 << 50.0;
        QTest::newRow("2 × 10^k") << 0.1 << 250 << 20.0;
        QTest::newRow("5 × 10^k") << 2.5 << 220 << 500.0;
        QTest::newRow("below a metre") << 0.001 << 150 << 0.1;
        QTest::newRow("kilometres") << 40.0 << 300 << 10000.0;
        QTest::newRow("no pixels") << 1.0 << 0 << 0.0;
        QTest::newRow("no scale") << 0.0 << 100 << 0.0;
        QTest::newRow("not a number") << qQNaN() << 100 << 0.0;
        QTest::newRow("beyond the double range") << 1e307 << 1000 << 0.0;
    }
    void scaleBarLengths()
    {
        QFETCH(double, metresPerPixel);
        QFETCH(int, maxPixels);
        QFETCH(double, metres);
        QCOMPARE(scaleBarLength(metresPerPixel, maxPixels), metres);
    }

    void scaleBarAndNorthArrow()
    {
        // 1000 m across 400 pixels: s = 125, 2.5 m per pixel; a quarter of 630 pixels is
        // 157, which stands for 392.5 m: the bar is 200 m, 80 pixels.
        const PlotModel m = fitted({{"A", 0, 0}, {"B", 400, 1000}}, 630, 430);
        QImage img(630, 430, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&img);
        PlotStyle plain;
        plain.showNames = false;
        PlotDrawStats stats = renderPlot(p, m, img.rect(), plain);
        QCOMPARE(stats.scaleBarMetres, 0.0);
        QVERIFY(!stats.northArrowDrawn);
        const QRect bottomLeft(0, 330, 150, 100), topRight(530, 0, 100, 100);
        QCOMPARE(countIn(img, bottomLeft, isBlack), 0);
        QCOMPARE(countIn(img, topRight, isBlack), 0);

        PlotStyle both = plain;
        both.scaleBar = both.northArrow = true;
        stats = renderPlot(p, m, img.rect(), both);
        QCOMPARE(stats.scaleBarMetres, 200.0);
        QCOMPARE(stats.scaleBarPixels, 80);
        QVERIFY(stats.northArrowDrawn);
        // The bar's line: 80 pixels along one row near the bottom left.
        int longest = 0;
        for (int y = bottomLeft.top(); y <= bottomLeft.bottom(); ++y)
            longest = std::max(longest, countIn(img, QRect(0, y, 150, 1), isBlack));
        QVERIFY2(longest >= 80 && longest <= 82, qPrintable(QString::number(longest)));
        QVERIFY(countIn(img, topRight, isBlack) > 50);
        // Without points there is no scale to show; the arrow still shows.
        PlotModel empty;
        stats = renderPlot(p, empty, img.rect(), both);
        QCOMPARE(stats.scaleBarMetres, 0.0);
        QVERIFY(stats.northArrowDrawn);
    }
};

QTEST_MAIN(TestPlotModel)
#include "test_plot_model.moc"

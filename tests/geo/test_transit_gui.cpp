// The coordinate-transformation window offscreen: it opens with its Chinese texts,
// computes one point, and estimates parameters from the fixture's common points.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

#include "companions/transit/SystemEditor.h"
#include "companions/transit/TransitWindow.h"
#include "support/TestSupport.h"

using namespace kestrel::transit;

// Each slot builds its own TransitWindow, so no editor choice or table content carries over from
// one test to the next.
class TestTransitGui : public QObject {
    Q_OBJECT
private slots:
    void opensWithChineseTexts();
    void computesOnePoint();
    void estimatesParameters();
};

void TestTransitGui::opensWithChineseTexts()
{
    TransitWindow w;
    w.show();
    // Waiting for exposure makes sure the window is really shown before its texts and child
    // widgets are checked.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), QStringLiteral("坐标转换"));
    // findChild returns the first QTabWidget under the window, and the checks below fix the order
    // of its first three tabs.
    auto* tabs = w.findChild<QTabWidget*>();
    QVERIFY(tabs);
    QCOMPARE(tabs->tabText(0), QStringLiteral("单点转换"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("批量转换"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("参数计算"));
    QCOMPARE(w.convertButton()->text(), QStringLiteral("转换"));
    // Index 2 of the datum box is compared, so the order of datum entries is part of what this
    // test fixes.
    QCOMPARE(w.sourceEditor()->datumBox()->itemText(2), QStringLiteral("北京54"));
}

void TestTransitGui::computesOnePoint()
{
    TransitWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // setSystemName reports whether the text was accepted, and reading it back confirms the editor
    // keeps the exact string.
    QVERIFY(w.targetEditor()->setSystemName("CGCS2000:GK3:39,zone"));
    QCOMPARE(w.targetEditor()->systemName(), QStringLiteral("CGCS2000:GK3:39,zone"));
    w.pointInputs().at(0)->setText("39.9");
    w.pointInputs().at(1)->setText("116.4");
    w.pointInputs().at(2)->setText("50");
    QTest::mouseClick(w.convertButton(), Qt::LeftButton);
    // PROJ's cs2cs EPSG:4490 → EPSG:4527 gives 4418598.001259 39448688.855734 for this point.
    QCOMPARE(w.pointOutputs().at(0)->text(), QStringLiteral("4418598.0013"));
    // The outputs show four decimals, so the reference values are rounded, e.g. 39448688.855734
    // becomes 39448688.8557.
    QCOMPARE(w.pointOutputs().at(1)->text(), QStringLiteral("39448688.8557"));
    // The third input passes through unchanged, printed with four decimals as 50.0000.
    QCOMPARE(w.pointOutputs().at(2)->text(), QStringLiteral("50.0000"));
}

void TestTransitGui::estimatesParameters()
{
    TransitWindow w;
    w.show();
    QVERIFY(w.sourceEditor()->setSystemName("BJ54:GK3:38,zone"));
    QVERIFY(w.targetEditor()->setSystemName("CGCS2000:GK3:38"));
    // Selects the second entry of the model box, and the expected α below depends on that choice.
    w.modelBox()->setCurrentIndex(1);
    QVERIFY(w.loadCommonPoints(testsupport::dataPath("geo/common4.txt")));
    QCOMPARE(w.commonTable()->rowCount(), 6);
    // Unchecking the check box of row 0 leaves that point out of the fit, so the label counts five
    // of the six points.
    w.commonTable()->item(0, 0)->setCheckState(Qt::Unchecked);
    QVERIFY(w.estimate());
    QVERIFY(w.rmsLabel()->text().contains(QStringLiteral("α=2.3456")));
    QVERIFY(w.rmsLabel()->text().contains(QStringLiteral("参与计算5点")));
    // The point left out of the fit shows 0.0000 in column 2.
    QCOMPARE(w.commonTable()->item(0, 2)->text(), QStringLiteral("0.0000"));
}

QTEST_MAIN(TestTransitGui)
#include "test_transit_gui.moc"

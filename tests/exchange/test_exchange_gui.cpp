// The file-exchange commands in the real main window, offscreen: the import dialog
// and its lists, the export dialog, the point and measurement exports and the
// SD-card dialog. Dialogs are filled by a runner instead of waiting for a user.
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/KestrelApp.h"
#include "app/MainFrame.h"
#include "base/TextCodec.h"
#include "exchange/ui/CFileDialogEx.h"
#include "exchange/ui/CFileDialogEx2.h"
#include "exchange/ui/CSdCardDialog.h"
#include "exchange/ui/DialogRunner.h"
#include "support/FrameFixture.h"
#include "support/TestSupport.h"
#include "uikit/FileChooser.h"
#include "views/KestrelView.h"

using namespace kestrel;
using namespace testsupport;

class TestExchangeGui : public QObject, protected FrameFixture {
    Q_OBJECT

    CKestrelView* view() { return m_frame->listView(); }
    // QVERIFY fails the test but returns only from this helper, so the calling test keeps running
    // after a command id that was not handled.
    void trigger(int id) { QVERIFY(m_frame->commands().trigger(id)); }
    /// Runs the import command with the dialog filled as given.
    void importWith(int type, int format, int sep, const QString& path)
    {
        // The runner is kept until cleanup clears it and is called when the command opens its
        // dialog, so the arguments are captured by copy. Capturing them by reference would leave
        // them dangling once importWith returns.
        setExchangeDialogRunner([=](QDialog& d) {
            auto& dlg = dynamic_cast<CFileDialogEx&>(d);
            // The data type is set before the format because changing the type refills the format
            // list and puts it back at index 0, which importDialogLists checks. A format set first
            // would be lost.
            dlg.dataTypeList()->setCurrentIndex(type);
            dlg.formatList()->setCurrentIndex(format);
            // Some data types have no separator list entries at all (count 0), so the index is set
            // only when the list has entries.
            if (dlg.separatorList()->count())
                dlg.separatorList()->setCurrentIndex(sep);
            dlg.selectFile(path);
            return int(QDialog::Accepted);
        });
        trigger(57645);
    }
    void addPoint(const QStringList& v)
    {
        // The seven values are inserted by position with no column list, so v must hold at least
        // seven texts in the table's own column order; at() asserts on a shorter list.
        QVERIFY(m_app->db().ExecuteSql(QStringLiteral("insert into CoorEdit values (?, ?, ?, ?, ?, ?, ?)"),
                                       {v.at(0), v.at(1), v.at(2), v.at(3), v.at(4), v.at(5), v.at(6)}));
    }

private slots:
    void init()
    {
        // The byte comparisons in these tests assume GBK output, so each test starts from it.
        setOutputEncoding(Encoding::Gbk);
        QVERIFY(openFrame());
    }
    void cleanup()
    {
        // The runner in generalExportDialog captures a local list by reference, so it must not
        // survive into the next test.
        setExchangeDialogRunner({});
        closeFrame({"CoorEdit"});
    }

    void importDialogLists()
    {
        CFileDialogEx dlg;
        QCOMPARE(dlg.testOption(QFileDialog::DontUseNativeDialog), true);
        QCOMPARE(comboItems(dlg.separatorList()), QStringList({"(1) ','", "(2) '空格'", "(3) 'Tab'"}));
        QCOMPARE(comboItems(dlg.dataTypeList()),
                 QStringList({"(1) 坐标数据", "(2) 编码数据", "(3) Vega+(K版)", "(4) Vega/Vega+/Lyra(M版)", "(5) Lyra+/Lyra(N版)"}));
        QCOMPARE(dlg.formatList()->count(), 8);
        QCOMPARE(dlg.formatList()->itemText(7), QStringLiteral("(8) SN,PT#,E,N,Z,PCODE"));
        QVERIFY(dlg.nameFilters().contains(QStringLiteral("Traverse Files(*.led) (*.led)")));
        struct Case { int type; int formats; bool formatEnabled; int separators; };
        // Each case first moves the format list to its last entry and then switches the type,
        // proving that the switch refills the list and resets it to 0. For example, type 1 leaves
        // one format with the list disabled and three separators. The cases run in order, so each
        // one starts from the previous type's lists.
        for (const Case& c : {Case{2, 7, true, 0}, Case{1, 1, false, 3}, Case{4, 6, true, 0}, Case{3, 1, false, 0},
                              Case{0, 8, true, 3}}) {
            dlg.formatList()->setCurrentIndex(dlg.formatList()->count() - 1);
            dlg.dataTypeList()->setCurrentIndex(c.type);
            QCOMPARE(dlg.formatList()->count(), c.formats);
            QCOMPARE(dlg.formatList()->currentIndex(), 0);
            QCOMPARE(dlg.dataFormat(), 0);
            QCOMPARE(dlg.formatList()->isEnabled(), c.formatEnabled);
            QCOMPARE(dlg.separatorList()->count(), c.separators);
            QCOMPARE(dlg.separatorList()->isEnabled(), c.separators > 0);
        }
        // formatsOf gives a type's format list without a dialog; index 5 of type 4 is the entry
        // the traverse import below selects.
        QCOMPARE(CFileDialogEx::formatsOf(4).last(), QStringLiteral("(6) 导线平差数据"));
    }

    void importCommandFillsList()
    {
        const QString path = m_dir.filePath(QStringLiteral("pts.txt"));
        // These are two space-separated lines with CRLF ends; the second line has no code.
        writeFile(path, "A1 20.5 10.25 3 TR\r\nB2 21 11 4\r\n");
        // Type 0 with format 1 and separator 1 reads "A1 20.5 10.25 3 TR" into the row {"1",
        // "Import_Data", "A1", "10.25", "20.5", "3", "TR"}. So 20.5 lands in the fifth column and
        // 10.25 in the fourth, behind a row number and the attribute.
        importWith(0, 1, 1, path);
        QVERIFY2(m_sink.messages.isEmpty(), qPrintable(m_sink.messages.join('|')));
        QCOMPARE(m_frame->listView()->kind(), int(KIND_COORD));
        QCOMPARE(m_app->m_strFilePath, path);
        QCOMPARE(m_app->m_strFileName, QStringLiteral("pts.txt"));
        QCOMPARE(view()->model().rowCount(), 2);
        QCOMPARE(view()->listData().rows.row(0), QStringList({"1", "Import_Data", "A1", "10.25", "20.5", "3", "TR"}));

        // A traverse file: its list, and the closure summary in the remark pane.
        importWith(4, 5, 0, dataPath("exchange/traverse.led"));
        QCOMPARE(m_frame->listView()->kind(), int(KIND_TRAVERSE_IMPORT));
        QCOMPARE(view()->model().rowCount(), 4);
        QCOMPARE(view()->model().headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("标识符"));
        QVERIFY(m_frame->remarkView()->toPlainText().startsWith(QStringLiteral("闭合模式：输入闭合测站和闭合点")));

        // Cancelled: nothing changes.
        setExchangeDialogRunner([](QDialog&) { return int(QDialog::Rejected); });
        // The rejected runner leaves the traverse list of four rows in place.
        trigger(57645);
        QCOMPARE(view()->model().rowCount(), 4);
        // A file that is gone: the message, and the list emptied with the columns of the type.
        importWith(1, 0, 0, m_dir.filePath(QStringLiteral("gone.txt")));
        QCOMPARE(m_sink.messages, QStringList({"Open file failed!"}));
        QCOMPARE(m_frame->listView()->kind(), int(KIND_CODE));
        QCOMPARE(view()->model().rowCount(), 0);
    }

    void generalExportDialog()
    {
        addPoint({"1", "a", "P1", "10", "20", "30", "C1"});
        // The Juniper coordinate list shown: CoorEdit is exported and then shown.
        trigger(57651);
        QCOMPARE(m_frame->listView()->kind(), int(KIND_JUNIPER_COORD));
        const QString path = m_dir.filePath(QStringLiteral("g.txt"));
        QStringList layouts;
        // The runner reads the dialog's layout list out through a reference, so it has to run
        // inside trigger(57610) below.
        setExchangeDialogRunner([&](QDialog& d) {
            auto& dlg = dynamic_cast<CFileDialogEx2&>(d);
            layouts = comboItems(dlg.layoutList());
            // With separator index 2 and layout 4 ("(5) SN,PT#,PCODE,N,E,Z"), the point {1, a, P1,
            // 10, 20, 30, C1} is written as "1\tP1\tC1\t10\t20\t30\r\n".
            dlg.separatorList()->setCurrentIndex(2);
            dlg.layoutList()->setCurrentIndex(4);
            dlg.selectFile(path);
            return int(QDialog::Accepted);
        });
        // After the export the view shows the coordinate list with the one CoorEdit row, not the
        // Juniper list it started from.
        trigger(57610);
        QCOMPARE(layouts.size(), 8);
        QCOMPARE(layouts.at(4), QStringLiteral("(5) SN,PT#,PCODE,N,E,Z"));
        QCOMPARE(readFile(path), QByteArray("1\tP1\tC1\t10\t20\t30\r\n"));
        QCOMPARE(m_frame->listView()->kind(), int(KIND_COORD));
        QCOMPARE(view()->model().rowCount(), 1);
        QVERIFY(m_sink.messages.isEmpty());

        // Another list: one layout, positions 2 on.
        trigger(57639);
        // This dialog is built directly for a code list to read its layouts without running the
        // command.
        CFileDialogEx2 other(KIND_CODE);
        QCOMPARE(comboItems(other.layoutList()), QStringList({"(0) 当前列表数据"}));
    }

    void fixedAndMeasurementExports()
    {
        addPoint({"1", "a", "P1", "10", "20", "30", ""});
        trigger(57638);
        const QString fixed = m_dir.filePath(QStringLiteral("f.txt"));
        // m_chooser hands out the queued answers in order, in place of a user picking a file.
        m_chooser.answers = {fixed};
        // The fixed-layout export writes name, N, E, Z and code. The empty code still leaves the
        // last comma, as in "P1,10,20,30,".
        trigger(32790);
        QCOMPARE(m_chooser.requests, QStringList({"导出数据"}));
        QCOMPARE(readFile(fixed), QByteArray("P1,10,20,30,\r\n"));
        QCOMPARE(m_sink.messages, QStringList({"数据导出成功!"}));

        // The Birch horizontal-distance export of the shown list.
        m_sink.clear();
        m_chooser.requests.clear();
        // The kind is switched and the views updated before SetList, so the command sees a Birch
        // list holding these hand-made rows rather than database rows.
        m_frame->listView()->setKind(KIND_BIRCH_MEAS);
        m_frame->doc().UpdateAllViews();
        QStringList row;
        for (int i = 0; i < 15; ++i)
            row << QStringLiteral("b%1").arg(i);
        // Column 9 is 6 and column 13 is 10, so the computed distance is sqrt(10² − 6²) = 8,
        // written as "8.0000" between the column-9 text and b7.
        row[9] = "6";
        row[13] = "10";
        view()->SetList(ListData{KIND_BIRCH_MEAS, listColumns(KIND_BIRCH_MEAS), {row}});
        const QString hd = m_dir.filePath(QStringLiteral("hd.txt"));
        m_chooser.answers = {hd};
        trigger(32785);
        QCOMPARE(m_chooser.requests, QStringList({"导出平距数据"}));
        QCOMPARE(readFile(hd), QByteArray("b2,b11,6,8.0000,b7\r\n"));
        QCOMPARE(m_sink.messages, QStringList({"数据导出成功!"}));
    }

    void pointExports()
    {
        addPoint({"1", "a", "P1", "10", "20", "30", "C"});
        trigger(57639); // the code list: no coordinates
        // On the code list the point export is refused before any file is asked for, so m_chooser
        // records no request.
        trigger(57648);
        QCOMPARE(m_sink.messages, QStringList({"列表数据不含坐标信息,未能输出!"}));
        QVERIFY(m_chooser.requests.isEmpty());
        m_sink.clear();
        trigger(57638);
        const QString path = m_dir.filePath(QStringLiteral("p.dat"));
        m_chooser.answers = {path};
        // The Corvid line is id, name, code, E, N, Z: "1,P1,C,20,10,30". Its success text ends in
        // a full-width "！", unlike the fixed export's "!".
        trigger(57612);
        QCOMPARE(m_chooser.requests, QStringList({"保存为Corvid文件格式"}));
        QCOMPARE(readFile(path), QByteArray("1,P1,C,20,10,30\r\n"));
        QCOMPARE(m_sink.messages, QStringList({"数据导出成功！"}));
    }

    void sdCardDialog()
    {
        addPoint({"1", "a", "P1", "10", "20", "30", ""});
        m_frame->listView()->setKind(KIND_CODE);
        // Opening the SD-card dialog switches the view from the code list to the coordinate list.
        trigger(57647);
        QCOMPARE(m_frame->listView()->kind(), int(KIND_COORD));
        QCOMPARE(view()->model().rowCount(), 1);
        // The dialog is found as a child of the frame and is still visible while the test goes on,
        // so it is not run modally.
        auto* dlg = m_frame->findChild<CSdCardDialog*>();
        QVERIFY(dlg);
        QVERIFY(dlg->isVisible());
        QCOMPARE(dlg->windowTitle(), QStringLiteral("SD卡文件保存路径"));
        QCOMPARE(comboItems(dlg->jobList()).size(), 20);
        // Edition: job list or typed name, folder name, unit and precision.
        struct Case { int edition; bool job, folderName, unit; };
        // Edition 1 shows a typed name with the folder name enabled. Edition 2 disables the folder
        // name and enables unit and precision. The last case leaves edition 0 with its job list
        // for the save below.
        for (const Case& c : {Case{1, false, true, false}, Case{2, false, false, true}, Case{0, true, true, false}}) {
            dlg->editionList()->setCurrentIndex(c.edition);
            QCOMPARE(dlg->jobList()->isVisible(), c.job);
            QCOMPARE(dlg->fileName()->isVisible(), !c.job);
            QCOMPARE(dlg->folderName()->isEnabled(), c.folderName);
            QCOMPARE(dlg->unitList()->isEnabled(), c.unit);
            QCOMPARE(dlg->precisionList()->isEnabled(), c.unit);
        }
        // Browse: a cancelled chooser gives the message; a folder goes into the field.
        m_chooser.answers = {QString(), m_dir.path()};
        dlg->browseButton()->click();
        QCOMPARE(m_sink.messages, QStringList({"Can not select a file path!"}));
        dlg->browseButton()->click();
        QCOMPARE(dlg->folderPath()->text(), m_dir.path());
        QCOMPARE(m_chooser.requests.last(), QStringLiteral("文件夹路径"));

        m_sink.clear();
        dlg->folderName()->setText(QStringLiteral("card"));
        // Job index 2 is saved as JOB3.DAT and JOB3.INX under the typed folder name. The index
        // header starts with the count 1 of the one stored point.
        dlg->jobList()->setCurrentIndex(2);
        dlg->saveButton()->click();
        QCOMPARE(m_sink.messages, QStringList({"Success!"}));
        QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("card/JOB3.DAT"))));
        QVERIFY(readFile(m_dir.filePath(QStringLiteral("card/JOB3.INX"))).startsWith("    1,   1, 2,"));
        // A successful save hides the dialog.
        QVERIFY(!dlg->isVisible());
    }
};

QTEST_MAIN(TestExchangeGui)
#include "test_exchange_gui.moc"

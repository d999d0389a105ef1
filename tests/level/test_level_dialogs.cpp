// The level dialogs in the real main window, offscreen, with the level simulators on a
// pseudo-terminal; and the field-book command of the list.
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include "app/KestrelApp.h"
#include "app/MainFrame.h"
#include "comm/Conversations.h"
#include "db/DataKind.h"
#include "level/ui/QuillDownloadDlg.h"
#include "level/ui/WrenLinkDlg.h"
#include "sim/quill_sim.h"
#include "sim/wren_sim.h"
#include "support/FrameFixture.h"
#include "support/TestSupport.h"
#include "uikit/FileChooser.h"
#include "views/KestrelView.h"

using namespace kestrel;
using namespace testsupport;

// Every test here drives the real main window from FrameFixture. m_sink records each message and
// icon and gives the answer to confirmations. m_chooser hands out queued file paths in place of a
// save dialog, and m_dir holds the scratch files.
class TestLevelDialogs : public QObject, protected FrameFixture {
    Q_OBJECT


private slots:
    // Each test starts with a newly opened and shown frame. If opening fails, QVERIFY stops the
    // test here.
    void init()
    {
        QVERIFY(openFrame());
        m_frame->show();
    }
    void cleanup()
    {
        // KESTREL_COM1 is unset because wrenPortMissing points COM1 at a missing path. Without
        // this, later tests would inherit the broken port.
        closeFrame({"WrenMeas", "QuillMeas"});
        qunsetenv("KESTREL_COM1");
    }

    // Covers a parse download, a raw download into a file, and then a parse with the port closed,
    // all in one dialog.
    void wrenParseDownloadThroughTheDialog()
    {
        const QByteArray raw = readFile(dataPath("level/wren_metres.txt"));
        // The simulator is exported as port 1 before the command runs, because the dialog opens
        // its first port as soon as it appears.
        sim::PtyInstrument inst;
        QVERIFY(inst.ok());
        inst.exportAs(1);
        QVERIFY(m_frame->commands().action(cmd::WrenLevel)->isEnabled());
        m_frame->commands().trigger(cmd::WrenLevel);
        auto* dlg = m_frame->findChild<CWrenLinkDlg*>();
        QVERIFY(dlg);
        // The first port opens at once.
        QCOMPARE(dlg->button(CWrenLinkDlg::IDC_OPENCLOSE)->text(), QString("串口关闭"));
        // The icon label is found by the name "label" plus the control id. Its iconId is 215 while
        // the port is open and 214 once it is closed.
        QCOMPARE(dlg->findChild<QLabel*>(QStringLiteral("label%1").arg(CWrenLinkDlg::IDC_ICON))->property("iconId").toInt(), 215);
        QVERIFY(!dlg->statusText()->isVisible());
        QVERIFY(!dlg->progressBar()->isVisible());

        // The spy is made before any click, so a transferFinished emitted quickly is not missed.
        QSignalSpy finished(dlg, &CWrenLinkDlg::transferFinished);
        // The script starts before the click, so the simulator is already listening. Its 300 ms
        // pause keeps the receive running while the checks below look at the busy state.
        inst.start(sim::Script().pause(300).send(raw.toStdString(), 157, 2));
        QTest::mouseClick(dlg->button(CWrenLinkDlg::IDC_PARSE), Qt::LeftButton);
        QVERIFY(dlg->statusText()->isVisible());
        // While a transfer runs, the parse, raw and upload buttons are disabled and
        // ConversationGate reports busy. This allows only one conversation at a time.
        for (int id : {CWrenLinkDlg::IDC_PARSE, CWrenLinkDlg::IDC_RAW, CWrenLinkDlg::IDC_UPLOAD})
            QVERIFY(!dlg->button(id)->isEnabled());
        QVERIFY(ConversationGate::busy());
        QVERIFY(finished.wait(20000));
        QCOMPARE(m_sink.messages, QStringList{"数据下载成功!"});
        QVERIFY(!ConversationGate::busy());
        QVERIFY(dlg->button(CWrenLinkDlg::IDC_PARSE)->isEnabled());
        // The parsed download replaces the list with WrenMeas rows, 38 of them for this sample
        // file.
        QCOMPARE(m_frame->listView()->listData().kind, int(KIND_WREN_MEAS));
        QCOMPARE(m_frame->listView()->listData().rows.size(), 38);
        QCOMPARE(dlg->m_nTransferMode, 2);

        // Raw download of the same memory into the chosen file, LF written as CR LF.
        m_sink.clear();
        const QString out = m_dir.filePath("raw.txt");
        // The path is queued before the click, so the raw command's file chooser returns it at
        // once.
        m_chooser.answers << out;
        inst.start(sim::wren::send("L1\r\nL2\n"));
        QTest::mouseClick(dlg->button(CWrenLinkDlg::IDC_RAW), Qt::LeftButton);
        QVERIFY(finished.wait(20000));
        // The bare LF after L2 becomes CR LF, while the CR LF already after L1 is not doubled.
        QCOMPARE(readFile(out), QByteArray("L1\r\nL2\r\n"));

        // Close/open: the button names the next action, the icon follows.
        QTest::mouseClick(dlg->button(CWrenLinkDlg::IDC_OPENCLOSE), Qt::LeftButton);
        // After a close, the button names the next action (open) and the icon switches to 214.
        QCOMPARE(dlg->button(CWrenLinkDlg::IDC_OPENCLOSE)->text(), QString("串口打开"));
        QCOMPARE(dlg->findChild<QLabel*>(QStringLiteral("label%1").arg(CWrenLinkDlg::IDC_ICON))->property("iconId").toInt(), 214);
        QVERIFY(!dlg->portOpen());
        m_sink.clear();
        // A parse with the port closed still ends with transferFinished, so the wait below does
        // not hang. It reports the open failure instead.
        QTest::mouseClick(dlg->button(CWrenLinkDlg::IDC_PARSE), Qt::LeftButton);
        QVERIFY(finished.wait(20000));
        QCOMPARE(m_sink.messages, QStringList{"Failure to open comm port!"});
        // The earlier rows were not touched by the failed download.
        QCOMPARE(m_frame->listView()->listData().rows.size(), 38);
    }

    // Upload with the progress bar; a stop answered Cancel goes on to the end.
    void wrenUploadWithStopCancelled()
    {
        // WrenData is emptied and given exactly three rows, Pi with height i.000, so the lines
        // sent are known in advance.
        m_app->db().ExecuteSql("delete from WrenData");
        for (int i = 1; i <= 3; ++i)
            QVERIFY(m_app->db().InsertRow("WrenData", {"ID", "ATTR", "SN", "CODE", "ZCOOR"},
                                          {i, "", QString("P%1").arg(i), "", QString("%1.000").arg(i)}));
        sim::PtyInstrument inst;
        inst.exportAs(1);
        m_frame->commands().trigger(cmd::WrenLevel);
        auto* dlg = m_frame->findChild<CWrenLinkDlg*>();
        QSignalSpy finished(dlg, &CWrenLinkDlg::transferFinished);
        // The script waits for the first line and holds back its XON (\x11) for 600 ms. That
        // leaves time to press Stop while the upload waits. It then answers XON to the next two
        // lines and finally expects EOT (\x04).
        sim::Script s;
        s.expect("\r\n").pause(600).send("\x11");
        s.replyLines("\r\n", "\x11", 2);
        s.expect("\x04");
        inst.start(s);
        // false answers Cancel to the stop confirmation.
        m_sink.answer = false;
        QTest::mouseClick(dlg->button(CWrenLinkDlg::IDC_UPLOAD), Qt::LeftButton);
        QVERIFY(dlg->progressBar()->isVisible());
        QVERIFY(!dlg->statusText()->isVisible());
        QVERIFY(!dlg->button(CWrenLinkDlg::IDC_UPLOAD)->isEnabled());
        // QTRY_VERIFY polls until the simulator has seen the first line, so Stop is pressed
        // mid-upload.
        QTRY_VERIFY(!inst.received().empty()); // the first line is out; the level waits
        QTest::mouseClick(dlg->button(CWrenLinkDlg::IDC_STOP), Qt::LeftButton);
        QVERIFY(finished.wait(20000));
        // The default answer is restored, so later prompts are confirmed.
        m_sink.answer = true;
        QCOMPARE(m_sink.messages, (QStringList{"终止上传!", "结束数据上传!"}));
        QVERIFY(inst.waitDone(5000));
        // All three lines and the EOT arrived, so the cancelled stop let the upload run to its
        // end.
        QCOMPARE(inst.received(), std::string("P1,,1.000\r\nP2,,2.000\r\nP3,,3.000\r\n\x04"));
        QVERIFY(!dlg->progressBar()->isVisible());
        QVERIFY(dlg->button(CWrenLinkDlg::IDC_UPLOAD)->isEnabled());
        // WrenData is emptied again so no other test sees these rows.
        m_app->db().ExecuteSql("delete from WrenData");
    }

    void wrenPortMissing()
    {
        // COM1 is pointed at a path that does not exist before the dialog opens. The dialog then
        // shows a Warning and leaves the button offering to open.
        qputenv("KESTREL_COM1", m_dir.filePath("nothing-here").toUtf8());
        m_frame->commands().trigger(cmd::WrenLevel);
        auto* dlg = m_frame->findChild<CWrenLinkDlg*>();
        QCOMPARE(m_sink.messages, QStringList{"COM1 不存在或有另外的程序正在使用!"});
        QCOMPARE(m_sink.icons.value(0), IMessageSink::Icon::Warning);
        QCOMPARE(dlg->button(CWrenLinkDlg::IDC_OPENCLOSE)->text(), QString("串口打开"));
    }

    // Closing the dialog stops a running receive and frees the conversation.
    void closingStopsTheReceive()
    {
        sim::PtyInstrument inst;
        inst.exportAs(1);
        // "partial" has no end marker, so the raw receive cannot finish on its own.
        inst.start(sim::Script().send("partial"));
        m_frame->commands().trigger(cmd::WrenLevel);
        // QPointer becomes null when the dialog is deleted, which lets the test wait for that
        // deletion.
        QPointer<CWrenLinkDlg> dlg = m_frame->findChild<CWrenLinkDlg*>();
        QTest::mouseClick(dlg->button(CWrenLinkDlg::IDC_RAW), Qt::LeftButton);
        QVERIFY(dlg->transferRunning());
        QVERIFY(ConversationGate::busy());
        // The gate is freed during close() itself, but the deletion comes later through the event
        // loop, hence QTRY_VERIFY.
        dlg->close();
        QVERIFY(!ConversationGate::busy());
        QTRY_VERIFY(dlg.isNull());
        QVERIFY(m_sink.messages.isEmpty());
    }

    void quillBrowseAndDownload()
    {
        sim::PtyInstrument inst;
        QVERIFY(inst.ok());
        inst.exportAs(1);
        m_frame->commands().trigger(cmd::QuillLevel);
        auto* dlg = m_frame->findChild<CQuillDownloadDlg*>();
        QVERIFY(dlg);
        // Shortened timing lets the browse, the downloads and the timeout case below end quickly.
        QuillTiming quick{100, 5, 50, 100, 30};
        dlg->setTiming(quick);
        // Before a browse, the file list holds only "All Files", and both it and the download
        // button are disabled.
        QCOMPARE(comboItems(dlg->portList()).size(), 8);
        QCOMPARE(comboItems(dlg->fileList()), QStringList{"All Files"});
        QVERIFY(!dlg->downloadButton()->isEnabled());
        QVERIFY(!dlg->fileList()->isEnabled());

        QSignalSpy finished(dlg, &CQuillDownloadDlg::transferFinished);
        // A two-file answer fills the list with "1" and "2" after "All Files", sets m_nFileCount
        // to 2 and enables download.
        inst.start(sim::quill::browse(sim::quill::fileList(2)));
        QTest::mouseClick(dlg->browseButton(), Qt::LeftButton);
        QVERIFY(!dlg->browseButton()->isEnabled());
        QVERIFY(finished.wait(20000));
        QCOMPARE(comboItems(dlg->fileList()), (QStringList{"All Files", "1", "2"}));
        QCOMPARE(dlg->m_nFileCount, 2);
        QVERIFY(dlg->downloadButton()->isEnabled());

        sim::Script s;
        // With "All Files" still selected, both files are fetched. Each row's attribute carries
        // its file number, so cell (1, 1) reads Quill_DATA2.
        sim::quill::download(s, {{1, sim::quill::fileText(1, {{"Q1", "", "1.0", "10", "1.1", "11"}})},
                                 {2, sim::quill::fileText(2, {{"Q2", "N", "1.2", "12", "1.3", "13"}})}});
        inst.start(s);
        QTest::mouseClick(dlg->downloadButton(), Qt::LeftButton);
        QVERIFY(!dlg->downloadButton()->isEnabled());
        QVERIFY(dlg->progressText()->isVisible());
        QVERIFY(finished.wait(20000));
        QVERIFY2(m_sink.messages.isEmpty(), qPrintable(m_sink.messages.join('|')));
        QCOMPARE(m_frame->listView()->listData().kind, int(KIND_QUILL));
        QCOMPARE(m_frame->listView()->listData().rows.size(), 2);
        QCOMPARE(m_frame->listView()->listData().rows.cell(1, 1), QString("Quill_DATA2"));
        QVERIFY(dlg->downloadButton()->isEnabled());

        // A file that never comes: "通讯超时", QuillMeas as it was, the buttons back.
        dlg->fileList()->setCurrentIndex(1);
        inst.start(sim::Script().expect("LD 1\r"));
        QTest::mouseClick(dlg->downloadButton(), Qt::LeftButton);
        QVERIFY(finished.wait(20000));
        QCOMPARE(m_sink.messages, QStringList{"通讯超时"});
        // The database on disk still holds the two rows of the earlier download.
        QCOMPARE(sqliteShell(dbPath(), "select count(*) from QuillMeas").trimmed(), QByteArray("2"));
        QVERIFY(dlg->browseButton()->isEnabled());
    }

    void fieldBookCommand()
    {
        // Refused for another list; a cancelled save dialog says so; otherwise written.
        m_frame->listView()->ShowKind(KIND_WREN_DATA);
        m_frame->commands().trigger(cmd::FieldBook);
        QCOMPARE(m_sink.messages, QStringList{"手簿格式数据仅能导出Wren/Sparrow数据，请确认列表！"});
        m_sink.clear();
        // No path is queued, so the chooser acts as a cancelled save dialog and the command
        // reports that.
        m_frame->listView()->ShowKind(KIND_WREN_MEAS);
        m_frame->commands().trigger(cmd::FieldBook);
        QCOMPARE(m_sink.messages, QStringList{"Can not Create a file dialog!"});
        m_sink.clear();
        const QString book = m_dir.filePath("book.xlsx");
        // With a path queued, the book is written, success is reported, and the status bar is left
        // showing "备注：".
        m_chooser.answers << book;
        m_frame->commands().trigger(cmd::FieldBook);
        QCOMPARE(m_sink.messages, QStringList{"写入成功!"});
        QVERIFY(QFile::exists(book));
        QCOMPARE(m_frame->statusBar()->currentMessage(), QString("备注："));
    }
};

// QTEST_MAIN creates a full application object, which the widgets of these tests need.
QTEST_MAIN(TestLevelDialogs)
#include "test_level_dialogs.moc"

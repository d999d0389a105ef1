// The communication dialogs in the real main window, offscreen: settings, download
// and upload, with the instrument simulator on a pseudo-terminal.
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QtTest>

#include "app/KestrelApp.h"
#include "app/MainFrame.h"
#include "comm/ComConfig.h"
#include "comm/Conversations.h"
#include "comm/SerialPort.h"
#include "comm/ui/ComConfigDlg.h"
#include "comm/ui/DownloadDlg.h"
#include "comm/ui/UploadDlg.h"
#include "db/DataKind.h"
#include "sim/InstrumentSim.h"
#include "support/FrameFixture.h"
#include "support/TestSupport.h"
#include "uikit/FileChooser.h"
#include "views/KestrelView.h"

using namespace kestrel;
using namespace testsupport;

// The dialogs' control ids, by what the controls are.
namespace id {
// These are Qt object names looked up by child(), so renaming a control's object name makes the
// lookups below return null.
constexpr const char* ParseDownload = "button1020"; // 解析下载
constexpr const char* RawDownload = "button1094";   // 下载原始数据
constexpr const char* Cancel = "button1021";        // 取消
constexpr const char* Upload = "button1022";        // 上传
constexpr const char* ConfigOk = "button1037";      // 通讯配置: 确定
constexpr const char* Port = "combo1002";
constexpr const char* Baud = "combo1003";
constexpr const char* Category = "combo1019";       // 下载类别 / 上传类别
// The ComSettings comparisons below show the stored values behind these controls. Protocol 0 is
// None and 1 is ACK/NAK. Data bits 0 is 8 and 1 is 7. Stop bits 0, 1 and 2 are 1, 1.5 and 2.
// Parity 0 is none and 2 is even.
constexpr const char* ProtocolNone = "radio1006";
constexpr const char* ProtocolAck = "radio1007";
constexpr const char* DataBits7 = "radio1008";
constexpr const char* DataBits8 = "radio1009";
constexpr const char* StopBits1 = "radio1010";
constexpr const char* StopBits15 = "radio1011";
constexpr const char* StopBits2 = "radio1012";
constexpr const char* ParityNone = "radio1013";
constexpr const char* ParityEven = "radio1015";
} // namespace id

// Drives the real communication dialogs inside the main frame. The instrument side is played by
// sim::PtyInstrument, and messages are read back from m_sink.
class CommDialogsTest : public QObject, protected FrameFixture {
    Q_OBJECT

    template <class T>
    T* child(QWidget* parent, const char* name)
    {
        // Looks up a descendant by object name and returns null when there is none or its type
        // differs.
        return parent->findChild<T*>(QString::fromLatin1(name));
    }

private slots:
    void init()
    {
        // Clearing happens only here. That is why dialogsRememberTheirChoiceAndDoNotCover still
        // sees its choices after reopening the frame within the same test.
        QSettings().clear(); // the dialogs remember their last choice
        QVERIFY(openFrame());
        m_frame->show();
    }
    void cleanup()
    {
        closeFrame({"COMConfig", "CoorEdit"});
        // rawDownloadAndFailures points COM1 elsewhere through this variable, and unsetting it
        // keeps that from reaching later tests.
        qunsetenv("KESTREL_COM1");
    }

    void comConfigDialog()
    {
        m_frame->commands().trigger(cmd::ComConfig);
        auto* dlg = m_frame->findChild<CComConfigDlg*>();
        QVERIFY(dlg && dlg->isVisible());
        QCOMPARE(dlg->windowTitle(), QStringLiteral("通讯配置"));
        // Empty table: COM1, 9600, None, 8 bits, 1 stop bit, no parity.
        QCOMPARE(child<QComboBox>(dlg, id::Port)->currentText(), QStringLiteral("COM1"));
        QCOMPARE(child<QComboBox>(dlg, id::Baud)->currentText(), QStringLiteral("9600"));
        for (const char* name : {id::ProtocolNone, id::DataBits8, id::StopBits1, id::ParityNone})
            QVERIFY2(child<QAbstractButton>(dlg, name)->isChecked(), name);
        // The label must name the device path that CSerialPort gives for port 1.
        QVERIFY(child<QLabel>(dlg, "deviceLabel")->text().contains(CSerialPort::devicePath(1)));
        QTest::mouseClick(child<QPushButton>(dlg, id::ConfigOk), Qt::LeftButton);
        // OK with the defaults stores port 1 and baud index 3, which is shown as 9600, with every
        // other field 0.
        QCOMPARE(loadComSettings(m_app->db()), (ComSettings {1, 3, 0, 0, 0, 0}));
        // The frame is polled until the dialog is no longer among its children.
        QTRY_VERIFY(!m_frame->findChild<CComConfigDlg*>());

        // Stored 4, 7, 1, 1, 2, 2 is shown as COM4, 115200, ACK/NAK, 7 bits, 2, even.
        QVERIFY(saveComSettings(m_app->db(), {4, 7, 1, 1, 2, 2}));
        m_frame->commands().trigger(cmd::ComConfig);
        dlg = m_frame->findChild<CComConfigDlg*>();
        QCOMPARE(child<QComboBox>(dlg, id::Port)->currentText(), QStringLiteral("COM4"));
        QCOMPARE(child<QComboBox>(dlg, id::Baud)->currentText(), QStringLiteral("115200"));
        for (const char* name : {id::ProtocolAck, id::DataBits7, id::StopBits2, id::ParityEven})
            QVERIFY2(child<QAbstractButton>(dlg, name)->isChecked(), name);
        // Cancel changes nothing; OK with a change saves one row.
        child<QAbstractButton>(dlg, id::StopBits15)->click();
        QTest::mouseClick(child<QPushButton>(dlg, id::Cancel), Qt::LeftButton);
        QCOMPARE(loadComSettings(m_app->db()), (ComSettings {4, 7, 1, 1, 2, 2}));
        QTRY_VERIFY(!m_frame->findChild<CComConfigDlg*>());
        m_frame->commands().trigger(cmd::ComConfig);
        dlg = m_frame->findChild<CComConfigDlg*>();
        child<QAbstractButton>(dlg, id::StopBits15)->click();
        child<QAbstractButton>(dlg, id::DataBits8)->click();
        QTest::mouseClick(child<QPushButton>(dlg, id::ConfigOk), Qt::LeftButton);
        // 1.5 stop bits is stored as 1 and 8 data bits as 0. Port, baud, protocol and parity keep
        // 4, 7, 1 and 2.
        QCOMPARE(loadComSettings(m_app->db()), (ComSettings {4, 7, 1, 0, 1, 2}));
        // Exactly one row remains, so saving again replaces the row instead of adding one.
        QCOMPARE(sqliteShell(dbPath(), QStringLiteral("select count(*) from COMConfig;")).trimmed(), QByteArray("1"));
    }

    void downloadChoicesSetTheKind()
    {
        m_frame->commands().trigger(cmd::Download);
        auto* dlg = m_frame->findChild<CDownloadDlg*>();
        QVERIFY(dlg && dlg->isVisible());
        // The dialog opens on instrument 0, category 0, and the list view follows with the Vega
        // measurement kind.
        QCOMPARE(m_frame->listView()->kind(), int(KIND_VEGA_MEAS));
        QCOMPARE(m_frame->listView()->listData().kind, int(KIND_VEGA_MEAS));
        dlg->OnCategoryChanged(1);
        QCOMPARE(m_frame->listView()->kind(), int(KIND_VEGA_COORD));
        // Returning to a measurement category brings back the measurement kind, and category()
        // reports the choice.
        dlg->OnCategoryChanged(3);
        QCOMPARE(m_frame->listView()->kind(), int(KIND_VEGA_MEAS));
        QCOMPARE(dlg->category(), 3);
        // Instrument 2 after category 3 of instrument 0: category 0, Alder measurement.
        dlg->OnInstrumentChanged(2);
        QCOMPARE(dlg->category(), 0);
        QCOMPARE(m_frame->listView()->kind(), int(KIND_ALDER_MEAS));
        QCOMPARE(m_frame->listView()->listData().kind, int(KIND_ALDER_MEAS));
        dlg->OnInstrumentChanged(1);
        // Instrument 1 has no categories: the combo is emptied and disabled, and the kind still
        // changes, to Birch measurement.
        QVERIFY(!child<QComboBox>(dlg, id::Category)->isEnabled());
        QCOMPARE(child<QComboBox>(dlg, id::Category)->count(), 0);
        QCOMPARE(m_frame->listView()->kind(), int(KIND_BIRCH_MEAS));
    }

    void rawDownloadAndFailures()
    {
        const QString out = m_dir.filePath(QStringLiteral("raw.txt"));
        m_frame->commands().trigger(cmd::Download);
        auto* dlg = m_frame->findChild<CDownloadDlg*>();
        auto* parse = child<QPushButton>(dlg, id::ParseDownload);
        auto* raw = child<QPushButton>(dlg, id::RawDownload);
        // This single spy serves every wait below. Each wait() returns on the next emission after
        // that call.
        QSignalSpy finished(dlg, &CDownloadDlg::transferFinished);

        // Raw, instrument 1 (M edition): both buttons off while it runs, the file exact.
        dlg->OnInstrumentChanged(1);
        sim::PtyInstrument inst;
        QVERIFY(inst.ok());
        inst.exportAs(1);
        // The 0x04 end mark ends the capture. Neither it nor the "junk" after it may reach the
        // file.
        inst.start(sim::Script().pause(300).send("A,1\r\nB,2\r\n\x04junk"));
        // The next file dialog answers with this path.
        m_chooser.answers << out;
        QTest::mouseClick(raw, Qt::LeftButton);
        // Checked right after the click, while the transfer is still running.
        QVERIFY(!parse->isEnabled() && !raw->isEnabled());
        QVERIFY(child<QPushButton>(dlg, "stopButton")->isVisible());
        QVERIFY(finished.wait(20000));
        QVERIFY(parse->isEnabled() && raw->isEnabled());
        QCOMPARE(readFile(out), QByteArray("A,1\r\nB,2\r\n"));
        QVERIFY2(m_sink.messages.isEmpty(), qPrintable(m_sink.messages.join('|')));

        // The save dialog cancelled: the message, nothing written.
        inst.start(sim::Script().send("C\x04"));
        QTest::mouseClick(raw, Qt::LeftButton);
        QVERIFY(finished.wait(20000));
        QCOMPARE(m_sink.messages, QStringList {"Can not Create a file dialog!"});
        QCOMPARE(readFile(out), QByteArray("A,1\r\nB,2\r\n"));

        // Parse download of N coordinates that times out: the message, the buttons back,
        // the table and the list as they were.
        m_sink.clear();
        // This row must survive the failed parse download below, in both the table and the list.
        QVERIFY(m_app->db().InsertRow("CoorEdit", {"ID", "ATTR", "SN", "NCOOR", "ECOOR", "ZCOOR", "CODE"},
                                      {1, "A", "P1", "1", "2", "3", "C"}));
        dlg->OnInstrumentChanged(2);
        dlg->OnCategoryChanged(1);
        // Without an end mark the instrument falls silent, and the transfer ends with a timeout.
        inst.start(sim::Script().send("partial"));
        QTest::mouseClick(parse, Qt::LeftButton);
        QVERIFY(finished.wait(20000));
        QCOMPARE(m_sink.messages, QStringList {"连接超时!"});
        QVERIFY(parse->isEnabled() && raw->isEnabled());
        QCOMPARE(m_frame->listView()->listData().rows.size(), 1);
        QCOMPARE(sqliteShell(dbPath(), QStringLiteral("select SN from CoorEdit;")).trimmed(), QByteArray("P1"));

        // The port missing: the COM message with its icon, the buttons back.
        m_sink.clear();
        // The port is pointed at a device that cannot be opened. cleanup() unsets the variable
        // again.
        qputenv("KESTREL_COM1", "/nonexistent/tty");
        QTest::mouseClick(raw, Qt::LeftButton);
        QVERIFY(finished.wait(20000));
        QCOMPARE(m_sink.messages, QStringList {"COM1 doesn't exist or be\nopened by another program!"});
        // The warning icon belongs to the first, and only, message.
        QCOMPARE(m_sink.icons.value(0), IMessageSink::Icon::Warning);
        QVERIFY(parse->isEnabled() && raw->isEnabled());
    }

    void parseDownloadFillsTheList()
    {
        QVERIFY(m_app->db().InsertRow("CoorEdit", {"ID", "ATTR", "SN", "NCOOR", "ECOOR", "ZCOOR", "CODE"},
                                      {1, "A", "OLD", "1", "2", "3", "C"}));
        m_frame->commands().trigger(cmd::Download);
        auto* dlg = m_frame->findChild<CDownloadDlg*>();
        dlg->OnInstrumentChanged(2);
        dlg->OnCategoryChanged(1);
        // Instrument 2, category 1 shows the plain coordinate kind.
        QCOMPARE(m_frame->listView()->kind(), int(KIND_COORD));
        sim::PtyInstrument inst;
        QVERIFY(inst.ok());
        inst.exportAs(1);
        inst.start(sim::Script().pause(200).send("C,P1,1.000,2.000,3.000,K1,\r\nC,P2,4.000,5.000,6.000,K2,\r\n\x04", 7, 20));
        QSignalSpy finished(dlg, &CDownloadDlg::transferFinished);
        QTest::mouseClick(child<QPushButton>(dlg, id::ParseDownload), Qt::LeftButton);
        // The list is emptied while the transfer runs; the table is not.
        QCOMPARE(m_frame->listView()->listData().rows.size(), 0);
        QCOMPARE(sqliteShell(dbPath(), QStringLiteral("select SN from CoorEdit;")).trimmed(), QByteArray("OLD"));
        QVERIFY(finished.wait(20000));
        QVERIFY2(m_sink.messages.isEmpty(), qPrintable(m_sink.messages.join('|')));
        // A successful parse download closes the dialog.
        QVERIFY(!dlg->isVisible());
        QVERIFY(child<QPushButton>(dlg, id::ParseDownload)->isEnabled());
        const ListData& list = m_frame->listView()->listData();
        QCOMPARE(list.kind, int(KIND_COORD));
        QCOMPARE(list.rows.size(), 2);
        QVERIFY(list.rows.row(0).contains(QStringLiteral("P1")) && list.rows.row(1).contains(QStringLiteral("K2")));
        // OLD is gone and the received points are in ID order, so the table is replaced rather
        // than appended to.
        QCOMPARE(sqliteShell(dbPath(), QStringLiteral("select SN from CoorEdit order by ID;")), QByteArray("P1\nP2\n"));
        QCOMPARE(m_frame->statusBar()->currentMessage(), QStringLiteral("已接收 2 条记录"));
    }

    void downloadWithoutRecordsSaysSoAndKeepsTheTable()
    {
        QVERIFY(m_app->db().InsertRow("CoorEdit", {"ID", "ATTR", "SN", "NCOOR", "ECOOR", "ZCOOR", "CODE"},
                                      {1, "A", "OLD", "1", "2", "3", "C"}));
        m_frame->commands().trigger(cmd::Download);
        auto* dlg = m_frame->findChild<CDownloadDlg*>();
        dlg->OnInstrumentChanged(2);
        dlg->OnCategoryChanged(1);
        sim::PtyInstrument inst;
        QVERIFY(inst.ok());
        inst.exportAs(1);
        // A whole transfer whose lines are no coordinates.
        inst.start(sim::Script().pause(200).send("JOB NAME\r\nA,P1,1,2,3,1,\r\n\x04", 7, 20));
        QSignalSpy finished(dlg, &CDownloadDlg::transferFinished);
        QTest::mouseClick(child<QPushButton>(dlg, id::ParseDownload), Qt::LeftButton);
        QVERIFY(finished.wait(20000));
        QCOMPARE(m_sink.messages, QStringList {"未识别到任何记录，数据未保存"});
        // Unlike a successful download, the dialog stays open, and the old row stays in both the
        // table and the list.
        QVERIFY(dlg->isVisible());
        QVERIFY(child<QPushButton>(dlg, id::ParseDownload)->isEnabled());
        QCOMPARE(sqliteShell(dbPath(), QStringLiteral("select SN from CoorEdit;")).trimmed(), QByteArray("OLD"));
        const ListData& list = m_frame->listView()->listData();
        QCOMPARE(list.kind, int(KIND_COORD));
        QCOMPARE(list.rows.size(), 1);
        // Without records there is no "已接收 N 条记录" status message.
        QVERIFY(!m_frame->statusBar()->currentMessage().contains(QStringLiteral("条记录")));
    }

    // The download and upload dialogs open on the instrument and category chosen last,
    // also in the next session, and never exactly on top of each other.
    void dialogsRememberTheirChoiceAndDoNotCover()
    {
        m_frame->commands().trigger(cmd::Download);
        auto* down = m_frame->findChild<CDownloadDlg*>();
        down->OnInstrumentChanged(2);
        down->OnCategoryChanged(3);
        m_frame->commands().trigger(cmd::Upload);
        auto* up = m_frame->findChild<CUploadDlg*>();
        up->OnTypeChanged(2);
        up->OnCategoryChanged(1);
        QVERIFY(down->isVisible() && up->isVisible());
        // Opened together, the two dialogs must not share a position.
        QVERIFY(down->pos() != up->pos());

        // A new session: the frame is closed and opened again, while QSettings keeps what the
        // dialogs stored.
        closeFrame();
        QVERIFY(openFrame());
        m_frame->show();
        // The order is reversed from the first session, so placement is checked with upload opened
        // first.
        m_frame->commands().trigger(cmd::Upload);
        m_frame->commands().trigger(cmd::Download);
        down = m_frame->findChild<CDownloadDlg*>();
        up = m_frame->findChild<CUploadDlg*>();
        QCOMPARE(child<QComboBox>(down, "combo1018")->currentIndex(), 2);
        QCOMPARE(child<QComboBox>(down, id::Category)->currentIndex(), 3);
        QCOMPARE(down->category(), 3);
        // The restored choice of instrument 2, category 3 also restores the list kind.
        QCOMPARE(m_frame->listView()->kind(), int(KIND_ALDER_BREAKER));
        QCOMPARE(child<QComboBox>(up, "combo1018")->currentIndex(), 2);
        QCOMPARE(child<QComboBox>(up, id::Category)->currentIndex(), 1);
        QVERIFY(down->pos() != up->pos());
        // Shown again while open, a dialog keeps clear of the other one.
        m_frame->commands().trigger(cmd::Upload);
        QVERIFY(down->pos() != up->pos());
    }

    void closingStopsTheTransferAndOneAtATime()
    {
        sim::PtyInstrument inst;
        QVERIFY(inst.ok());
        inst.exportAs(1);
        // The instrument sends for a minute without an end mark, never falling silent:
        // the transfer can end early only because closing stopped it.
        inst.start(sim::Script().send(std::string(600, 'x'), 1, 100));
        m_frame->commands().trigger(cmd::Download);
        auto* dlg = m_frame->findChild<CDownloadDlg*>();
        QTest::mouseClick(child<QPushButton>(dlg, id::RawDownload), Qt::LeftButton);
        // Right after the click, the download counts as running and the gate shared by transfers
        // is taken.
        QVERIFY(dlg->isRunning());
        QVERIFY(ConversationGate::busy());

        // An upload meanwhile is refused.
        m_frame->commands().trigger(cmd::Upload);
        auto* up = m_frame->findChild<CUploadDlg*>();
        QVERIFY(up);
        // Starting a second transfer while the gate is busy is refused with
        // conversationBusyMessage() and does not start the upload.
        QTest::mouseClick(child<QPushButton>(up, id::Upload), Qt::LeftButton);
        QCOMPARE(m_sink.messages, QStringList {conversationBusyMessage()});
        QVERIFY(!up->isRunning());
        // The refused upload dialog is closed so that only the download is left to stop.
        up->OnCancelUpload();

        QTest::mouseClick(child<QPushButton>(dlg, id::Cancel), Qt::LeftButton);
        // The simulator has not finished its script, so the transfer ended through the cancel and
        // not through its data.
        QVERIFY(!inst.done()); // closed while the instrument still had data to send
        QVERIFY(!dlg->isVisible());
        // Polled, because stopping may complete only after the click returns.
        QTRY_VERIFY(!dlg->isRunning());
        QVERIFY(!ConversationGate::busy());
        // The one message is the earlier busy refusal. Stopping adds none.
        QCOMPARE(m_sink.messages.size(), 1); // a stop shows nothing
    }

    void uploadDialog()
    {
        int id = 0;
        // Three rows with IDs 1 to 3, all with the same coordinates.
        for (const char* sn : {"P1", "P2", "P3"})
            QVERIFY(m_app->db().InsertRow("CoorEdit", {"ID", "ATTR", "SN", "NCOOR", "ECOOR", "ZCOOR", "CODE"},
                                          {++id, "A", sn, "1.5", "2", "-3", "C"}));
        m_frame->commands().trigger(cmd::Upload);
        auto* dlg = m_frame->findChild<CUploadDlg*>();
        QVERIFY(dlg && dlg->isVisible());
        // Type 0 offers three categories and type 2 offers two. Choosing a type also sets the list
        // kind from its category 0.
        QCOMPARE(child<QComboBox>(dlg, id::Category)->count(), 3);
        dlg->OnTypeChanged(2);
        QCOMPARE(child<QComboBox>(dlg, id::Category)->count(), 2);
        QCOMPARE(m_frame->listView()->listData().kind, int(KIND_COORD));
        dlg->OnCategoryChanged(1);
        QCOMPARE(m_frame->listView()->listData().kind, int(KIND_ALDER_ALIGNMENT));
        dlg->OnCategoryChanged(0);
        // Back on category 0, the list shows the three inserted rows.
        QCOMPARE(m_frame->listView()->listData().rows.size(), 3);

        sim::PtyInstrument inst;
        QVERIFY(inst.ok());
        inst.exportAs(1);
        // The simulator is scripted with sim::XON replies to "\r\n" line ends.
        inst.start(sim::Script().replyLines("\r\n", std::string(1, sim::XON), 3));
        QSignalSpy finished(dlg, &CUploadDlg::uploadFinished);
        QTest::mouseClick(child<QPushButton>(dlg, id::Upload), Qt::LeftButton);
        // The button is disabled for the duration of the upload.
        QVERIFY(!child<QPushButton>(dlg, id::Upload)->isEnabled());
        QVERIFY(finished.wait(20000));
        QCOMPARE(m_sink.messages, QStringList {"上传完成!"});
        QVERIFY(child<QPushButton>(dlg, id::Upload)->isEnabled());
        auto* bar = child<QProgressBar>(dlg, "progress");
        // The progress range equals the number of uploaded rows.
        QCOMPARE(bar->maximum(), 3);
        QCOMPARE(bar->value(), 3);
        // Each row goes out as SN, N, E and Z with three decimals, then the code and a trailing
        // comma, ending in CRLF. A single 0x04 closes the upload. The comparison is polled,
        // because bytes may still arrive after the signal.
        QTRY_COMPARE(QByteArray::fromStdString(inst.received()),
                     QByteArray("P1,1.500,2.000,-3.000,C,\r\nP2,1.500,2.000,-3.000,C,\r\nP3,1.500,2.000,-3.000,C,\r\n\x04"));
    }
};

QTEST_MAIN(CommDialogsTest)
#include "test_comm_dialogs.moc"

/*
 * Runs the Wren/Sparrow link dialog: it builds the widgets, owns the level port and hands each
 * transfer to a CTransferWorker on another thread. The download and upload slots each create a
 * fresh shared WrenOutcome that the worker closure fills in. onFinished reads that outcome when
 * the worker's finished signal arrives and acts on it according to m_uploading and
 * m_nTransferMode. Closing, rejecting or destroying the dialog calls stopAndWait on the worker
 * first. Because the closures hold a raw pointer to the port, the dialog must outlive any
 * transfer.
 */
#include "level/ui/WrenLinkDlg.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/KestrelApp.h"
#include "app/MainFrame.h"
#include "level/SerialLevelPort.h"
#include "base/TextCodec.h"
#include "comm/Conversations.h"
#include "db/ProjectDatabase.h"
#include "level/WrenRecord.h"
#include "level/WrenStore.h"
#include "uikit/TransferWorker.h"
#include "uikit/FileChooser.h"
#include "views/KestrelView.h"

namespace kestrel {

namespace {

/// The port state icon: 215 open (a green lamp), 214 closed (a grey one).
QPixmap portIcon(bool open)
{
    QPixmap pm(28, 28);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.setBrush(open ? QColor(40, 190, 60) : QColor(170, 170, 170));
    p.drawEllipse(QRectF(3, 3, 22, 22));
    return pm;
}

QPushButton* makeButton(const QString& text, int id, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    // The object name "button<id>" is what button(id) searches for with findChild, so the ids in
    // ControlId double as lookup keys.
    b->setObjectName(QStringLiteral("button%1").arg(id));
    return b;
}

} // namespace

// The dialog takes ownership of the port. The worker reports through the application's message
// sink.
CWrenLinkDlg::CWrenLinkDlg(CKestrelApp& app, CKestrelView* list, std::unique_ptr<ILevelPort> port, QWidget* parent)
    : QDialog(parent), m_app(app), m_list(list), m_serial(std::move(port))
{
    setWindowTitle(QStringLiteral("Wren/Sparrow数据通讯"));
    m_worker = new CTransferWorker(app.sink(), this);

    m_port = new QComboBox(this);
    m_port->setObjectName(QStringLiteral("combo%1").arg(IDC_PORT));
    // Combo index i stands for port number i + 1, as openSelectedPort computes, so COM1 through
    // COM8 map to 1 through 8.
    for (int i = 1; i <= 8; ++i)
        m_port->addItem(QStringLiteral("COM%1").arg(i));
    m_openClose = makeButton(QStringLiteral("串口打开"), IDC_OPENCLOSE, this);
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("label%1").arg(IDC_ICON));
    m_upload = makeButton(QStringLiteral("上传数据"), IDC_UPLOAD, this);
    m_parse = makeButton(QStringLiteral("解析下载"), IDC_PARSE, this);
    m_raw = makeButton(QStringLiteral("下载原始数据"), IDC_RAW, this);
    m_stop = makeButton(QStringLiteral("终止传输"), IDC_STOP, this);
    m_exit = makeButton(QStringLiteral("退出"), IDC_EXIT, this);
    m_status = new QLabel(QStringLiteral("数据下载中，请稍等……"), this);
    m_status->setObjectName(QStringLiteral("label%1").arg(IDC_STATUS));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(21);
    f.setWeight(QFont::Bold);
    m_status->setFont(f);
    m_status->setStyleSheet(QStringLiteral("color: rgb(253, 54, 19);"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress%1").arg(IDC_PROGRESS));
    m_progress->setRange(0, 100);

    auto* settings = new QGroupBox(QStringLiteral("通讯配置"), this);
    auto* grid = new QGridLayout(settings);
    grid->addWidget(m_port, 0, 0);
    grid->addWidget(m_openClose, 0, 1);
    grid->addWidget(m_icon, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("波特率： 9600"), settings), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("数据位： 8"), settings), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("停止位： 0"), settings), 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("校验位： None"), settings), 2, 1);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {m_upload, m_parse, m_raw, m_stop, m_exit})
        buttons->addWidget(b);
    auto* top = new QHBoxLayout;
    top->addWidget(settings, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_status);
    layout->addWidget(m_progress);

    connect(m_openClose, &QPushButton::clicked, this, &CWrenLinkDlg::OnOpenClosePort);
    connect(m_parse, &QPushButton::clicked, this, &CWrenLinkDlg::OnParseDownload);
    connect(m_raw, &QPushButton::clicked, this, &CWrenLinkDlg::OnRawDownload);
    connect(m_upload, &QPushButton::clicked, this, &CWrenLinkDlg::OnUpload);
    connect(m_stop, &QPushButton::clicked, this, &CWrenLinkDlg::OnStopTransfer);
    // The exit button goes through reject, so leaving this way also waits for the worker.
    connect(m_exit, &QPushButton::clicked, this, &CWrenLinkDlg::reject);
    connect(m_worker, &CTransferWorker::progress, m_progress, [this](qint64 percent) { m_progress->setValue(int(percent)); });
    connect(m_worker, &CTransferWorker::finished, this, &CWrenLinkDlg::onFinished);

    // OnInitDialog: status text and progress bar hidden, the first port opened.
    m_status->hide();
    m_progress->hide();
    // Selecting index 0 makes the dialog try port 1 as soon as it is built. A failure only shows
    // the closed state and a warning.
    m_port->setCurrentIndex(0);
    openSelectedPort();
}

CWrenLinkDlg::~CWrenLinkDlg()
{
    // The destructor body runs before m_serial is destroyed, so the worker is stopped while the
    // port that the transfer closures point at still exists.
    m_worker->stopAndWait();
}

QPushButton* CWrenLinkDlg::button(int id) const
{
    return findChild<QPushButton*>(QStringLiteral("button%1").arg(id));
}

// This is false when no port object was given, not only when the port is closed.
bool CWrenLinkDlg::portOpen() const { return m_serial && m_serial->IsOpen(); }
bool CWrenLinkDlg::transferRunning() const { return m_worker->running(); }

void CWrenLinkDlg::showPortState(bool open)
{
    m_openClose->setText(open ? QStringLiteral("串口关闭") : QStringLiteral("串口打开"));
    m_icon->setPixmap(portIcon(open));
    m_icon->setProperty("iconId", open ? 215 : 214);
}

void CWrenLinkDlg::openSelectedPort()
{
    const int port = m_port->currentIndex() + 1;
    if (WrenOpenPort(*m_serial, port)) {
        showPortState(true);
        return;
    }
    showPortState(false);
    // A failed open leaves the button offering to open again and raises a warning for that port
    // number.
    m_app.sink().message(wrenPortMessage(port), IMessageSink::Icon::Warning);
}

void CWrenLinkDlg::OnOpenClosePort()
{
    if (m_worker->running())
        return; // the port belongs to the transfer until it ends
    // The choice is made from the button label that showPortState set, not from the port itself.
    // The closed state is shown before Close is called.
    if (m_openClose->text() == QStringLiteral("串口关闭")) {
        showPortState(false);
        m_serial->Close();
        return;
    }
    openSelectedPort();
}

void CWrenLinkDlg::setTransferButtons(bool enabled)
{
    // m_stop is not in this list, so it stays enabled during a transfer and is the only button
    // that can end it.
    for (QPushButton* b : {m_upload, m_parse, m_raw, m_exit, m_openClose})
        b->setEnabled(enabled);
}

void CWrenLinkDlg::startReceive(int mode)
{
    // Each start makes a new outcome object shared with the closure. The worker thread writes it,
    // and onFinished reads it only after the finished signal.
    auto outcome = std::make_shared<WrenOutcome>();
    m_outcome = outcome;
    ILevelPort* port = m_serial.get();
    const QString dbPath = m_app.db().path();
    // Port pointer, database path and timing are copied into the closure, so a later setTiming
    // does not affect a running transfer.
    const WrenTiming timing = m_timing;
    const bool started = m_worker->start([=](IMessageSink& sink, std::atomic<bool>& stop, CTransferWorker&) {
        *outcome = WrenReceive(*port, stop, sink, timing);
        // Only a completed parse download (mode 2) touches the project tables. A stopped or failed
        // receive leaves them unchanged.
        if (mode == 2 && outcome->status == WrenOutcome::Done) {
            // The tables are replaced only now that the transfer succeeded, on this
            // thread's own connection.
            ProjectDatabase db(dbPath, &sink);
            if (db.Connect())
                ReplaceWrenTables(db, ConvertWrenText(outcome->text));
        }
    });
    // When the worker refuses to start, the buttons, mode and visible widgets stay as they were.
    if (!started)
        return;
    // The receive closure never calls reportProgress, so the status text is shown in place of the
    // progress bar.
    m_nTransferMode = mode;
    m_uploading = false;
    setTransferButtons(false);
    m_status->show();
    m_progress->hide();
}

void CWrenLinkDlg::OnParseDownload() { startReceive(2); }
void CWrenLinkDlg::OnRawDownload() { startReceive(1); }

void CWrenLinkDlg::OnUpload()
{
    auto outcome = std::make_shared<WrenOutcome>();
    m_outcome = outcome;
    ILevelPort* port = m_serial.get();
    const QString dbPath = m_app.db().path();
    const WrenTiming timing = m_timing;
    const bool started = m_worker->start([=](IMessageSink& sink, std::atomic<bool>& stop, CTransferWorker& self) {
        QList<QByteArray> lines;
        // With the port closed no database lines are read, and WrenUpload gets an empty list.
        if (port->IsOpen()) {
            ProjectDatabase db(dbPath, &sink);
            if (db.Connect())
                lines = WrenUploadLines(db);
        }
        *outcome = WrenUpload(*port, lines, stop, sink, [&self](int p) { self.reportProgress(p); }, timing);
    });
    if (!started)
        return;
    // An upload leaves m_nTransferMode at the last receive mode. onFinished checks m_uploading
    // first, so that mode is not acted on.
    m_uploading = true;
    setTransferButtons(false);
    m_status->hide();
    m_progress->setValue(0);
    m_progress->show();
}

void CWrenLinkDlg::OnStopTransfer() { m_worker->requestStop(); }

void CWrenLinkDlg::onFinished()
{
    // With no outcome ever set, a default WrenOutcome is used.
    const WrenOutcome outcome = m_outcome ? *m_outcome : WrenOutcome();
    if (m_uploading) {
        m_progress->hide();
    } else {
        // Every finished receive overwrites m_strReceived with the converted text, whether or not
        // its status is Done. The raw save below writes outcome.text unconverted.
        m_strReceived = fromGbk(outcome.text);
        m_status->hide();
        if (outcome.status == WrenOutcome::Done) {
            if (m_nTransferMode == 1) {
                // An empty path, as from a cancelled dialog, gives a warning. A non-empty result
                // from SaveWrenRaw is treated as a failed write.
                const QString path = fileChooser().saveFileName(this, QStringLiteral("另存为"),
                                                                QStringLiteral("*.txt (*.txt);;*.* (*)"), QString(), true);
                if (path.isEmpty())
                    m_app.sink().message(QStringLiteral("Can not Create a file dialog!"), IMessageSink::Icon::Warning);
                else if (!SaveWrenRaw(path, outcome.text).isEmpty())
                    m_app.sink().message(QStringLiteral("Open file failed!"), IMessageSink::Icon::Error);
            } else if (m_nTransferMode == 2) {
                // The tables were already replaced on the worker thread, so only the data kind and
                // the list view change here.
                m_app.m_nDataKind = KIND_WREN_MEAS;
                if (m_list)
                    m_list->ShowKind(KIND_WREN_MEAS);
            }
        }
    }
    // The buttons come back in every case, including stopped and failed transfers, before
    // transferFinished is emitted.
    setTransferButtons(true);
    emit transferFinished();
}

void CWrenLinkDlg::closeEvent(QCloseEvent* event)
{
    // Closing stops the transfer; the worker is waited for before the window goes.
    m_worker->stopAndWait();
    QDialog::closeEvent(event);
}

void CWrenLinkDlg::reject()
{
    m_worker->stopAndWait();
    QDialog::reject();
}

} // namespace kestrel

namespace kestrel {

// Command 57646 opens the Wren/Sparrow dialog (one at a time; a second click shows it).
static CommandInstaller installWren([](CMainFrame& frame) {
    frame.commands().setHandler(cmd::WrenLevel, [&frame] {
        frame.showSingleModeless<CWrenLinkDlg>([&frame] {
            // Each new dialog gets its own SerialLevelPort, which the dialog then owns.
            return new CWrenLinkDlg(frame.app(), frame.listView(), std::make_unique<SerialLevelPort>(), &frame);
        });
    });
});

} // namespace kestrel

/*
 * Runs a Quill level's two serial conversations from a modeless dialog: browsing for the level's
 * file count, then downloading one numbered file or all of them. Each button opens the chosen port
 * at 38400 baud on the GUI thread, then hands a job to a CTransferWorker. The job writes its
 * result into a shared QuillOutcome. The worker's finished signal re-enables the controls and
 * dispatches on m_browsing to the browse or download handler, which reads that outcome. The jobs
 * use a raw pointer to the owned port, so every way of closing the dialog first stops the worker
 * and waits for it.
 */
#include "level/ui/QuillDownloadDlg.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/KestrelApp.h"
#include "app/MainFrame.h"
#include "level/SerialLevelPort.h"
#include "comm/Conversations.h"
#include "db/ProjectDatabase.h"
#include "uikit/TransferWorker.h"
#include "views/KestrelView.h"

namespace kestrel {

CQuillDownloadDlg::CQuillDownloadDlg(CKestrelApp& app, CKestrelView* list, std::unique_ptr<ILevelPort> port,
                                     QWidget* parent)
    : QDialog(parent), m_app(app), m_list(list), m_serial(std::move(port))
{
    setWindowTitle(QStringLiteral("Quill数据下载"));
    // The worker is a child of the dialog, and its job messages go to the application's sink.
    m_worker = new CTransferWorker(app.sink(), this);

    m_browse = new QPushButton(QStringLiteral("浏览文件"), this);
    // Object names are built from the ControlId values, e.g. "button1000" for the browse button.
    m_browse->setObjectName(QStringLiteral("button%1").arg(IDC_BROWSE));
    m_download = new QPushButton(QStringLiteral("下载数据"), this);
    m_download->setObjectName(QStringLiteral("button%1").arg(IDC_DOWNLOAD));
    m_port = new QComboBox(this);
    m_port->setObjectName(QStringLiteral("combo%1").arg(IDC_PORT));
    m_file = new QComboBox(this);
    m_file->setObjectName(QStringLiteral("combo%1").arg(IDC_FILE));
    m_progressText = new QLabel(this);
    m_busy = new QProgressBar(this);
    m_busy->setRange(0, 0); // a running transfer of unknown length

    auto* settings = new QGroupBox(QStringLiteral("通讯配置"), this);
    auto* grid = new QGridLayout(settings);
    grid->addWidget(m_port, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("波特率： 38400"), settings), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("数据位： 8"), settings), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("停止位： 0"), settings), 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("校验位： None"), settings), 2, 1);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("文件序号"), this));
    fileRow->addWidget(m_file, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_browse);
    buttons->addWidget(m_download);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(settings);
    layout->addLayout(fileRow);
    layout->addLayout(buttons);
    layout->addWidget(m_progressText);
    layout->addWidget(m_busy);

    connect(m_browse, &QPushButton::clicked, this, &CQuillDownloadDlg::OnBrowseFiles);
    connect(m_download, &QPushButton::clicked, this, &CQuillDownloadDlg::OnDownloadData);
    connect(m_worker, &CTransferWorker::progress, this, [this](qint64 file) {
        m_progressText->setText(QStringLiteral("正在下载文件 %1 ……").arg(file));
    });
    // end() runs first and re-enables only the browse button; the handler chosen by m_browsing
    // decides whether the download button and file list come back.
    connect(m_worker, &CTransferWorker::finished, this, [this] {
        end();
        if (m_browsing)
            onBrowseFinished();
        else
            onDownloadFinished();
        emit transferFinished();
    });

    // OnInitDialog.
    for (int i = 1; i <= 8; ++i)
        m_port->addItem(QStringLiteral("COM%1").arg(i));
    m_port->setCurrentIndex(0);
    m_file->addItem(QStringLiteral("All Files"));
    m_file->setCurrentIndex(0);
    m_download->setEnabled(false);
    m_file->setEnabled(false);
    m_progressText->hide();
    m_busy->hide();
}

CQuillDownloadDlg::~CQuillDownloadDlg()
{
    // The running job holds a raw pointer to m_serial, so the worker must be finished before the
    // port is destroyed.
    m_worker->stopAndWait();
}

bool CQuillDownloadDlg::transferRunning() const { return m_worker->running(); }

bool CQuillDownloadDlg::begin(const QString& progress, const CTransferWorker::Job& job)
{
    // When a job is already running nothing is changed and false is returned, leaving the controls
    // as they are.
    if (!m_worker->start(job))
        return false;
    m_browse->setEnabled(false);
    m_download->setEnabled(false);
    m_file->setEnabled(false);
    m_progressText->setText(progress);
    m_progressText->show();
    m_busy->show();
    return true;
}

void CQuillDownloadDlg::end()
{
    m_progressText->hide();
    m_busy->hide();
    m_browse->setEnabled(true);
}

void CQuillDownloadDlg::OnBrowseFiles()
{
    if (m_worker->running())
        return;
    // The file list is reset to its single "All Files" entry before the port is opened, so a
    // failed open also drops the numbers from the last browse.
    m_file->clear();
    m_file->addItem(QStringLiteral("All Files"));
    m_file->setCurrentIndex(0);
    const int port = m_port->currentIndex() + 1;
    if (!m_serial->Open(port, 38400, 8, 0, 0)) {
        m_app.sink().message(quillPortMessage(port), IMessageSink::Icon::Warning);
        return;
    }
    m_browsing = true;
    // A fresh outcome each time, shared with the job by value, so the job never touches the
    // dialog. The finish handler reads it through m_outcome after the job has ended.
    auto outcome = std::make_shared<QuillOutcome>();
    m_outcome = outcome;
    ILevelPort* serial = m_serial.get();
    const QuillTiming timing = m_timing;
    // The lambda captures only copies (outcome, port pointer, port number, timing), so a later
    // setTiming does not affect a running job.
    begin(QStringLiteral("正在读取文件列表……"), [=](IMessageSink& sink, std::atomic<bool>& stop, CTransferWorker&) {
        *outcome = QuillBrowse(*serial, port, stop, sink, timing);
    });
}

void CQuillDownloadDlg::onBrowseFinished()
{
    const QuillOutcome r = m_outcome ? *m_outcome : QuillOutcome();
    // Any status but Ok clears the file count, so the download stays disabled until a browse
    // succeeds.
    if (r.status != QuillOutcome::Ok) {
        m_nFileCount = 0;
        m_download->setEnabled(false);
        m_file->setEnabled(false);
        return;
    }
    m_nFileCount = r.fileCount;
    for (int i = 1; i <= r.fileCount; ++i)
        m_file->addItem(QString::number(i));
    m_download->setEnabled(true);
    m_file->setEnabled(true);
}

void CQuillDownloadDlg::OnDownloadData()
{
    if (m_worker->running())
        return;
    const int port = m_port->currentIndex() + 1;
    if (!m_serial->Open(port, 38400, 8, 0, 0)) {
        m_app.sink().message(quillPortMessage(port), IMessageSink::Icon::Warning);
        return;
    }
    m_browsing = false;
    auto outcome = std::make_shared<QuillOutcome>();
    m_outcome = outcome;
    ILevelPort* serial = m_serial.get();
    const QuillTiming timing = m_timing;
    // Selection 0 is "All Files"; indexes 1..N are the file numbers added by the last browse, and
    // count is that N.
    const int count = m_nFileCount, selection = m_file->currentIndex();
    const QString dbPath = m_app.db().path();
    const bool started = begin(QStringLiteral("正在下载数据……"), [=](IMessageSink& sink, std::atomic<bool>& stop,
                                                                    CTransferWorker& self) {
        *outcome = QuillDownload(*serial, port, count, selection, stop, sink, timing,
                                 [&self](int file) { self.reportProgress(file); });
        if (outcome->status == QuillOutcome::Ok) {
            // Old rows are replaced only now that the download brought rows.
            ProjectDatabase db(dbPath, &sink);
            if (db.Connect())
                StoreQuillRows(db, outcome->text);
        }
    });
    // The list is emptied on the GUI thread as soon as the job has started.
    if (started && m_list)
        m_list->DeleteAllItems();
}

void CQuillDownloadDlg::onDownloadFinished()
{
    const QuillOutcome r = m_outcome ? *m_outcome : QuillOutcome();
    if (r.status == QuillOutcome::Ok) {
        m_app.m_nDataKind = KIND_QUILL;
        if (m_list)
            m_list->ShowKind(KIND_QUILL);
    }
    // The buttons come back after every outcome; the file choice stays valid.
    m_download->setEnabled(m_nFileCount > 0);
    m_file->setEnabled(m_nFileCount > 0);
}

void CQuillDownloadDlg::closeEvent(QCloseEvent* event)
{
    // Closing or rejecting the dialog stops the job without questions and waits, as the destructor
    // does.
    m_worker->stopAndWait();
    QDialog::closeEvent(event);
}

void CQuillDownloadDlg::reject()
{
    m_worker->stopAndWait();
    QDialog::reject();
}

} // namespace kestrel

namespace kestrel {

// Command 57615 opens the Quill dialog (one at a time; a second click shows it).
static CommandInstaller installQuill([](CMainFrame& frame) {
    frame.commands().setHandler(cmd::QuillLevel, [&frame] {
        // The factory runs only when no dialog is open; otherwise the existing dialog is shown.
        frame.showSingleModeless<CQuillDownloadDlg>([&frame] {
            return new CQuillDownloadDlg(frame.app(), frame.listView(), std::make_unique<SerialLevelPort>(), &frame);
        });
    });
});

} // namespace kestrel

/*
 * Runs the download dialog. The instrument and category combos select a DownloadRow and a data
 * kind for the list view, and the two download buttons start one transfer on a CTransferWorker.
 * start() captures the database path, the row and a shared DownloadOutcome into a worker job. That
 * job opens its own ProjectDatabase connection, reads the serial settings and calls
 * downloadAndStore, passing no database for a raw download. When the worker's finished signal
 * arrives, finish() reads the shared outcome on the GUI thread, announces the other connection's
 * writes and shows the tables, a message, a save dialog or the record count.
 */
#include "comm/ui/DownloadDlg.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QThread>
#include <QVBoxLayout>

#include "app/KestrelApp.h"
#include "app/MainFrame.h"
#include "comm/ComConfig.h"
#include "comm/DownloadTable.h"
#include "comm/SerialPort.h"
#include "db/DataKind.h"
#include "db/ProjectDatabase.h"
#include "uikit/ComboItems.h"
#include "uikit/FileChooser.h"
#include "uikit/TransferWorker.h"
#include "views/KestrelView.h"

namespace kestrel {

CDownloadDlg::CDownloadDlg(CKestrelApp& app, CKestrelDoc& doc, CKestrelView* list, QWidget* parent)
    : QDialog(parent), m_app(app), m_doc(doc), m_list(list)
{
    setWindowTitle(QStringLiteral("下载数据"));
    setObjectName(QStringLiteral("CDownloadDlg"));
    // The worker is owned by the dialog. Its progress and finished signals are connected after
    // every widget they touch exists.
    m_worker = new CTransferWorker(app.sink(), this);
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_instrument = new QComboBox(this);
    m_instrument->setObjectName(QStringLiteral("combo1018"));
    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("combo1019"));
    setComboItemHeight(m_instrument);
    setComboItemHeight(m_category);
    form->addRow(QStringLiteral("仪器类型："), m_instrument);
    form->addRow(QStringLiteral("下载类别："), m_category);
    top->addLayout(form);
    top->addWidget(new QLabel(QStringLiteral("注：数据下载时，请勿做其它操作！"), this));

    m_progress = new QLabel(this);
    m_progress->setObjectName(QStringLiteral("progressLabel"));
    m_stopButton = new QPushButton(QStringLiteral("停止"), this);
    m_stopButton->setObjectName(QStringLiteral("stopButton"));
    auto* running = new QHBoxLayout;
    running->addWidget(m_progress, 1);
    running->addWidget(m_stopButton);
    top->addLayout(running);

    auto* buttons = new QHBoxLayout;
    m_parse = new QPushButton(QStringLiteral("解析下载"), this);
    m_parse->setObjectName(QStringLiteral("button1020"));
    m_raw = new QPushButton(QStringLiteral("下载原始数据"), this);
    m_raw->setObjectName(QStringLiteral("button1094"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("button1021"));
    buttons->addWidget(m_parse);
    buttons->addWidget(m_raw);
    buttons->addWidget(cancel);
    top->addLayout(buttons);

    connect(m_parse, &QPushButton::clicked, this, &CDownloadDlg::OnParseDownload);
    connect(m_raw, &QPushButton::clicked, this, &CDownloadDlg::OnRawDownload);
    connect(cancel, &QPushButton::clicked, this, &CDownloadDlg::reject);
    connect(m_stopButton, &QPushButton::clicked, this, &CDownloadDlg::OnStop);
    connect(m_instrument, &QComboBox::activated, this, &CDownloadDlg::OnInstrumentChanged);
    connect(m_category, &QComboBox::activated, this, &CDownloadDlg::OnCategoryChanged);
    connect(m_worker, &CTransferWorker::progress, this,
            [this](qint64 n) { m_progress->setText(QStringLiteral("已接收 %1 字节").arg(n)); });
    connect(m_worker, &CTransferWorker::finished, this, &CDownloadDlg::finish);
    // Must run after the buttons, label and stop button are created. It hides the stop button and
    // progress until a transfer starts.
    setRunning(false);
    OnInitDialog();
}

CDownloadDlg::~CDownloadDlg() = default;

bool CDownloadDlg::isRunning() const
{
    return m_worker->running();
}

namespace {
const QString kInstrumentKey = QStringLiteral("DownloadDlg/instrument");
const QString kCategoryKey = QStringLiteral("DownloadDlg/category");
} // namespace

void CDownloadDlg::OnInitDialog()
{
    // The instrument and category chosen last time, when they still exist.
    QSettings settings;
    m_instrument->clear();
    m_instrument->addItems(downloadInstruments());
    const int instrument = settings.value(kInstrumentKey, 0).toInt();
    // A saved instrument index outside the current list falls back to 0.
    selectInstrument(instrument >= 0 && instrument < m_instrument->count() ? instrument : 0);
    const int category = settings.value(kCategoryKey, 0).toInt();
    // selectInstrument has already chosen category 0, so only a saved category above 0 needs
    // applying.
    if (category > 0 && category < m_category->count())
        selectCategory(category);
    m_doc.UpdateAllViews();
}

void CDownloadDlg::chooseKind(int kind)
{
    if (m_list)
        m_list->setKind(kind);
}

void CDownloadDlg::selectInstrument(int index)
{
    // Always restarts at category 0 and moves the list to that category's kind. An instrument with
    // no categories disables the combo but still asks downloadKind(index, 0).
    m_nInstrument = index;
    m_instrument->setCurrentIndex(index);
    m_category->clear();
    const QStringList cats = downloadCategories(index);
    m_category->setEnabled(!cats.isEmpty());
    m_category->addItems(cats);
    if (!cats.isEmpty())
        m_category->setCurrentIndex(0);
    m_nCategory = 0;
    chooseKind(downloadKind(index, 0));
}

void CDownloadDlg::selectCategory(int index)
{
    // When the combo is disabled (no categories), m_nCategory stays 0 and the list kind is
    // untouched.
    if (!m_category->isEnabled())
        return;
    m_category->setCurrentIndex(index);
    m_nCategory = index;
    const int kind = downloadKind(m_nInstrument, index);
    // A negative kind leaves the list on its current kind.
    if (kind >= 0)
        chooseKind(kind);
}

void CDownloadDlg::remember() const
{
    // Called only from user choices, so opening or reinitialising the dialog does not rewrite the
    // saved selection.
    QSettings settings;
    settings.setValue(kInstrumentKey, m_nInstrument);
    settings.setValue(kCategoryKey, m_nCategory);
}

void CDownloadDlg::OnInstrumentChanged(int index)
{
    selectInstrument(index);
    remember();
    m_doc.UpdateAllViews();
}

void CDownloadDlg::OnCategoryChanged(int index)
{
    selectCategory(index);
    remember();
    m_doc.UpdateAllViews();
}

void CDownloadDlg::OnParseDownload()
{
    start(false);
}

void CDownloadDlg::OnRawDownload()
{
    start(true);
}

void CDownloadDlg::OnStop()
{
    m_worker->requestStop();
}

void CDownloadDlg::setRunning(bool running)
{
    m_parse->setEnabled(!running);
    m_raw->setEnabled(!running);
    m_stopButton->setVisible(running);
    m_progress->setVisible(running);
}

void CDownloadDlg::start(bool raw)
{
    // A second click while a transfer runs is ignored.
    if (m_worker->running())
        return;
    // The USB download command makes the next transfer a USB one; otherwise the
    // dialog's instrument and category pick the download.
    const DownloadRow* row = (m_list && m_list->kind() == KIND_USB) ? &usbDownload() : findDownload(m_nInstrument, m_nCategory);
    // A pair with no download row starts nothing and shows nothing.
    if (!row)
        return;
    // Shared so the worker can write the result and finish() can read it after the job has ended,
    // whichever side lets go first.
    auto outcome = std::make_shared<DownloadOutcome>();
    const QString dbPath = m_app.db().path();
    const bool started = m_worker->start(
        [=](IMessageSink& sink, std::atomic<bool>& stop, CTransferWorker& self) {
            // The worker uses its own connection opened from the path, never the GUI thread's
            // database object.
            ProjectDatabase db(dbPath, &sink);
            if (!db.Connect())
                return;
            const ComSettings settings = loadComSettings(db);
            CSerialPort port;
            QElapsedTimer shown;
            shown.start();
            *outcome = downloadAndStore(port, settings, *row, raw ? nullptr : &db, sink, stop, [&](qint64 n) {
                           // Progress is reported at most once per 100 ms. For example, bytes
                           // arriving every 10 ms update the label about every tenth callback, and
                           // calls in the first 100 ms are skipped.
                           if (shown.elapsed() < 100)
                               return;
                           shown.restart();
                           self.reportProgress(n);
                       });
        },
        raw ? QThread::NormalPriority : QThread::HighestPriority);
    if (!started)
        return;
    // These are recorded only after the worker accepted the job, so a refused start leaves the
    // previous transfer's row and outcome in place.
    m_row = row;
    m_rawRunning = raw;
    m_outcome = outcome;
    chooseKind(row->kind);
    setRunning(true);
    m_progress->setText(QStringLiteral("已接收 0 字节"));
    // A parse download clears the list at once. finish shows the kind again if the transfer stops,
    // fails or stores nothing.
    if (!raw && m_list)
        m_list->DeleteAllItems();
}

void CDownloadDlg::finish()
{
    // Without a recorded outcome, finish works from a default DownloadOutcome.
    const DownloadOutcome outcome = m_outcome ? *m_outcome : DownloadOutcome();
    const TransferResult& r = outcome.transfer;
    const bool raw = m_rawRunning;
    const int kind = m_row ? m_row->kind : -1;
    setRunning(false);
    m_app.db().announceOtherWrites(); // the worker stored on a connection of its own
    IMessageSink& sink = m_app.sink();
    // A stop by the user shows no message.
    if (r.status == TransferResult::Stopped) {
        if (!raw && m_list && isListKind(kind))
            m_list->ShowKind(kind); // the tables were not touched: show them again
    } else if (!r.ok()) {
        if (!r.message.isEmpty())
            sink.message(r.message, r.icon);
        if (!raw && m_list && isListKind(kind))
            m_list->ShowKind(kind);
    } else if (raw) {
        const QString path = fileChooser().saveFileName(this, QStringLiteral("下载原始数据"),
                                                        QStringLiteral("*.txt (*.txt);;*.* (*)"), QString(), true);
        // An empty path gets the warning and the received text is not saved.
        if (path.isEmpty())
            sink.message(QStringLiteral("Can not Create a file dialog!"), IMessageSink::Icon::Warning);
        else
            saveRawDownload(path, r.text, sink);
    } else if (!outcome.stored) {
        // Nothing recognised or the store failed: the message was shown, the old tables
        // stay and the list shows them again; the dialog stays open for another try.
        if (m_list && isListKind(kind))
            m_list->ShowKind(kind);
    } else {
        hide();
        // On success the list shows the row's listKind, which can differ from the kind chosen at
        // start.
        if (m_list && isListKind(m_row->listKind)) {
            m_list->DeleteAllItems();
            m_list->ShowKind(m_row->listKind);
        }
        if (auto* frame = qobject_cast<CMainFrame*>(parentWidget()))
            frame->statusBar()->showMessage(QStringLiteral("已接收 %1 条记录").arg(outcome.records));
    }
    // Emitted on every path, including stop and failure.
    Q_EMIT transferFinished();
}

void CDownloadDlg::reject()
{
    // Closing the dialog stops its transfer; the worker ends within one poll.
    m_worker->stopAndWait();
    QDialog::reject();
}

static CommandInstaller installDownload([](CMainFrame& frame) {
    frame.commands().setHandler(cmd::Download, [&frame] {
        frame.showSingleModeless<CDownloadDlg>(
            [&frame] { return new CDownloadDlg(frame.app(), frame.doc(), frame.listView(), &frame); },
            [](CDownloadDlg* dlg) {
                // A reused dialog re-reads the saved selections only when idle, because
                // OnInitDialog changes the list kind and the category that a running transfer
                // relies on.
                if (!dlg->isRunning())
                    dlg->OnInitDialog();
            });
    });
});

} // namespace kestrel

/*
 * Runs the upload dialog. The instrument-type and category combos choose what to send and which
 * kind the list view shows, and "上传" starts one upload on a CTransferWorker. The worker job opens
 * its own database connection from the path, reads the serial settings and builds an UploadPlan
 * with loadUploadPlan. It hands that plan to runUpload, which reports rows sent and leaves a
 * TransferResult in a pointer shared with the dialog. finish() re-enables the upload button and
 * shows the result's message. Cancel and reject stop the worker before closing. The last type and
 * category are kept in QSettings.
 */
#include "comm/ui/UploadDlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include "app/KestrelApp.h"
#include "app/MainFrame.h"
#include "comm/ComConfig.h"
#include "comm/SerialPort.h"
#include "comm/Upload.h"
#include "db/DataKind.h"
#include "db/ProjectDatabase.h"
#include "uikit/ComboItems.h"
#include "uikit/TransferWorker.h"
#include "views/KestrelView.h"

namespace kestrel {

CUploadDlg::CUploadDlg(CKestrelApp& app, CKestrelView* list, QWidget* parent)
    : QDialog(parent), m_app(app), m_list(list)
{
    setWindowTitle(QStringLiteral("上传数据"));
    setObjectName(QStringLiteral("CUploadDlg"));
    m_worker = new CTransferWorker(app.sink(), this);
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("combo1018"));
    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("combo1019"));
    for (QComboBox* c : {m_type, m_category})
        setComboItemHeight(c);
    form->addRow(QStringLiteral("仪器类型："), m_type);
    form->addRow(QStringLiteral("上传类别："), m_category);
    top->addLayout(form);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setFormat(QStringLiteral("%v / %m"));
    m_progress->setVisible(false);
    top->addWidget(m_progress);
    auto* buttons = new QHBoxLayout;
    m_upload = new QPushButton(QStringLiteral("上传"), this);
    m_upload->setObjectName(QStringLiteral("button1022"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("button1021"));
    buttons->addWidget(m_upload);
    buttons->addWidget(cancel);
    top->addLayout(buttons);

    connect(m_upload, &QPushButton::clicked, this, &CUploadDlg::OnUpload);
    connect(cancel, &QPushButton::clicked, this, &CUploadDlg::OnCancelUpload);
    connect(m_type, &QComboBox::activated, this, &CUploadDlg::OnTypeChanged);
    connect(m_category, &QComboBox::activated, this, &CUploadDlg::OnCategoryChanged);
    connect(m_worker, &CTransferWorker::progress, this, [this](qint64 sent, qint64 total) {
        // The maximum is kept at least 1, so a zero total gives range 0..1 instead of Qt's busy
        // indicator for an empty range.
        m_progress->setMaximum(total > 0 ? int(total) : 1);
        m_progress->setValue(int(sent));
    });
    connect(m_worker, &CTransferWorker::finished, this, &CUploadDlg::finish);
    OnInitDialog();
}

CUploadDlg::~CUploadDlg() = default;

bool CUploadDlg::isRunning() const
{
    return m_worker->running();
}

namespace {
const QString kTypeKey = QStringLiteral("UploadDlg/instrument");
const QString kCategoryKey = QStringLiteral("UploadDlg/category");
} // namespace

void CUploadDlg::OnInitDialog()
{
    // The instrument and category chosen last time, when they still exist.
    QSettings settings;
    m_type->clear();
    m_type->addItems(uploadTypes());
    int type = settings.value(kTypeKey, 0).toInt();
    // An out-of-range saved type falls back to 0. The category is then checked against that type's
    // own list.
    if (type < 0 || type >= m_type->count())
        type = 0;
    m_type->setCurrentIndex(type);
    m_category->clear();
    m_category->addItems(uploadCategories(type));
    int category = settings.value(kCategoryKey, 0).toInt();
    if (category < 0 || category >= m_category->count())
        category = 0;
    m_category->setCurrentIndex(category);
    // Unlike a user choice, initialisation neither saves the settings nor changes the list view.
    m_nType = type;
    m_nCategory = category;
}

void CUploadDlg::OnTypeChanged(int index)
{
    m_nType = index;
    m_type->setCurrentIndex(index);
    m_category->clear();
    m_category->addItems(uploadCategories(index));
    // Changing the type always resets to category 0. Through OnCategoryChanged, it also saves both
    // indexes and moves the list view.
    m_category->setCurrentIndex(0);
    OnCategoryChanged(0);
}

void CUploadDlg::OnCategoryChanged(int index)
{
    m_nCategory = index;
    m_category->setCurrentIndex(index);
    QSettings settings;
    settings.setValue(kTypeKey, m_nType);
    settings.setValue(kCategoryKey, m_nCategory);
    if (m_list)
        m_list->ShowKind(uploadListKind(m_nType, index));
}

void CUploadDlg::OnUpload()
{
    if (m_worker->running())
        return;
    // The indexes are copied by value so that changes to the combos during the upload do not reach
    // the running job.
    const int type = m_nType, category = m_nCategory;
    const QString dbPath = m_app.db().path();
    auto outcome = std::make_shared<TransferResult>();
    const bool started = m_worker->start([=](IMessageSink& sink, std::atomic<bool>& stop, CTransferWorker& self) {
        ProjectDatabase db(dbPath, &sink);
        UploadPlan plan;
        if (!db.Connect())
            return;
        const ComSettings settings = loadComSettings(db);
        if (!loadUploadPlan(db, type, category, settings.protocol, &plan))
            return;
        CSerialPort port;
        *outcome = runUpload(port, settings, plan, stop, [&self](int sent, int total) { self.reportProgress(sent, total); });
    });
    // A refused start leaves the button enabled and the progress bar hidden.
    if (!started)
        return;
    m_outcome = outcome;
    m_upload->setEnabled(false);
    // finish does not hide the bar, so it keeps showing the last counts after the upload ends.
    m_progress->setValue(0);
    m_progress->setVisible(true);
}

void CUploadDlg::finish()
{
    const TransferResult r = m_outcome ? *m_outcome : TransferResult();
    m_upload->setEnabled(true);
    // Database errors while reading the table were shown while the worker ran.
    if (r.status != TransferResult::Stopped && !r.message.isEmpty())
        m_app.sink().message(r.message, r.icon);
    Q_EMIT uploadFinished();
}

void CUploadDlg::OnCancelUpload()
{
    // A running worker sends EOT, clears and closes the port itself.
    m_worker->stopAndWait();
    // Closes whether or not an upload was running.
    QDialog::reject();
}

void CUploadDlg::reject()
{
    // Escape and the window's close button reach this path too, so they stop an upload just as
    // "取消" does.
    OnCancelUpload();
}

static CommandInstaller installUpload([](CMainFrame& frame) {
    frame.commands().setHandler(cmd::Upload, [&frame] {
        frame.showSingleModeless<CUploadDlg>([&frame] { return new CUploadDlg(frame.app(), frame.listView(), &frame); },
                                             [](CUploadDlg* dlg) {
                                                 // A reused dialog reloads its selections only when
                                                 // no upload is running.
                                                 if (!dlg->isRunning())
                                                     dlg->OnInitDialog();
                                             });
    });
});

} // namespace kestrel

#include "comm/ui/UploadDlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include "app/KestrelApp.h"
#include "app/MainFrame.h"
#include "comm/ComConfig.h"
#include "comm/SerialPort.h"
#include "comm/Upload.h"
#include "db/DataKind.h"
#include "db/ProjectDatabase.h"
#include "uikit/ComboItems.h"
#include "views/KestrelView.h"

namespace kestrel {

namespace {
QPointer<CUploadDlg> g_pUploadDlg;
}

CUploadDlg::CUploadDlg(CKestrelApp& app, CKestrelView* list, QWidget* parent)
    : QDialog(parent), m_app(app), m_list(list)
{
    setWindowTitle(QStringLiteral("上传数据"));
    setObjectName(QStringLiteral("CUploadDlg"));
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
    OnInitDialog();
    g_pUploadDlg = this;
}

CUploadDlg::~CUploadDlg()
{
    stopAndWait();
}

void CUploadDlg::OnInitDialog()
{
    m_type->clear();
    m_type->addItems(uploadTypes());
    m_type->setCurrentIndex(0);
    m_category->clear();
    m_category->addItems(uploadCategories(0));
    m_category->setCurrentIndex(0);
    m_nType = 0;
    m_nCategory = 0;
}

void CUploadDlg::OnTypeChanged(int index)
{
    m_nType = index;
    m_type->setCurrentIndex(index);
    m_category->clear();
    m_category->addItems(uploadCategories(index));
    m_category->setCurrentIndex(0);
    OnCategoryChanged(0);
}

void CUploadDlg::OnCategoryChanged(int index)
{
    m_nCategory = index;
    m_category->setCurrentIndex(index);
    if (m_list)
        m_list->ShowKind(uploadListKind(m_nType, index));
}

void CUploadDlg::OnUpload()
{
    if (m_worker)
        return;
    if (!ConversationGate::tryBegin()) {
        m_app.sink().message(conversationBusyMessage(), IMessageSink::Icon::Warning);
        return;
    }
    m_app.m_nUploadType = m_nType;
    const int type = m_nType, category = m_nCategory;
    const QString dbPath = m_app.db().path();
    m_stop = false;
    m_upload->setEnabled(false);
    m_progress->setValue(0);
    m_progress->setVisible(true);

    m_worker = QThread::create([this, type, category, dbPath] {
        RecordingSink sink;
        TransferResult r;
        {
            ProjectDatabase db(dbPath, &sink);
            UploadPlan plan;
            if (db.Connect()) {
                const ComSettings settings = loadComSettings(db);
                if (loadUploadPlan(db, type, category, settings.protocol, &plan)) {
                    CSerialPort port;
                    r = runUpload(port, settings, plan, m_stop, [this](int sent, int total) {
                        QMetaObject::invokeMethod(this, [this, sent, total] {
                            m_progress->setMaximum(total > 0 ? total : 1);
                            m_progress->setValue(sent);
                        }, Qt::QueuedConnection);
                    });
                }
            }
        }
        ConversationGate::end();
        QMetaObject::invokeMethod(this, [this, r, messages = sink.messages, icons = sink.icons] { finish(r, messages, icons); },
                                  Qt::QueuedConnection);
    });
    m_worker->start();
}

void CUploadDlg::finish(const TransferResult& r, const QStringList& messages, const QList<IMessageSink::Icon>& icons)
{
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
        m_worker = nullptr;
    }
    m_upload->setEnabled(true);
    IMessageSink& sink = m_app.sink();
    // Database errors while reading the table come first.
    for (qsizetype i = 0; i < messages.size(); ++i)
        sink.message(messages[i], icons.value(i));
    if (r.status != TransferResult::Stopped && !r.message.isEmpty())
        sink.message(r.message, r.icon);
    Q_EMIT uploadFinished();
}

void CUploadDlg::stopAndWait()
{
    if (!m_worker)
        return;
    m_stop = true;
    m_worker->wait();
    delete m_worker;
    m_worker = nullptr;
    m_upload->setEnabled(true);
}

void CUploadDlg::OnCancelUpload()
{
    // A running worker sends EOT, clears and closes the port itself.
    if (m_worker) {
        m_stop = true;
        m_worker->wait();
    }
    QDialog::reject();
}

void CUploadDlg::reject()
{
    OnCancelUpload();
}

static CommandInstaller installUpload([](CMainFrame& frame) {
    frame.commands().setHandler(cmd::Upload, [&frame] {
        CUploadDlg* dlg = g_pUploadDlg.data();
        if (!dlg) {
            dlg = new CUploadDlg(frame.app(), frame.listView(), &frame);
            dlg->setWindowFlag(Qt::Dialog);
        } else if (!dlg->isRunning()) {
            dlg->OnInitDialog();
        }
        frame.showModeless(dlg);
    });
});

} // namespace kestrel

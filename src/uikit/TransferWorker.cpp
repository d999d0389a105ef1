#include "uikit/TransferWorker.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

namespace kestrel {

/// Shows the job's messages on the GUI thread; while the worker is being shut down,
/// questions are answered OK (stop) and messages are dropped, so that nothing waits
/// on a window that is closing.
class CTransferWorker::ForwardingSink : public IMessageSink {
public:
    explicit ForwardingSink(CTransferWorker& w) : m_w(w) {}
    void message(const QString& text, Icon icon) override
    {
        if (m_w.m_closing.load())
            return;
        if (QThread::currentThread() == m_w.thread()) {
            m_w.m_gui.message(text, icon);
            return;
        }
        QMetaObject::invokeMethod(&m_w, [this, text, icon] { m_w.m_gui.message(text, icon); },
                                  Qt::BlockingQueuedConnection);
    }
    bool question(const QString& text) override
    {
        if (m_w.m_closing.load())
            return true;
        if (QThread::currentThread() == m_w.thread())
            return m_w.m_gui.question(text);
        bool answer = true;
        QMetaObject::invokeMethod(&m_w, [this, text, &answer] { answer = m_w.m_gui.question(text); },
                                  Qt::BlockingQueuedConnection);
        return answer;
    }

private:
    CTransferWorker& m_w;
};

CTransferWorker::CTransferWorker(IMessageSink& guiSink, QObject* parent)
    : QObject(parent), m_gui(guiSink), m_sink(std::make_unique<ForwardingSink>(*this))
{
}

CTransferWorker::~CTransferWorker()
{
    m_destroying = true;
    stopAndWait();
}

bool CTransferWorker::start(Job job, int priority)
{
    if (m_thread || !takeConversationGate(m_ticket)) {
        m_gui.message(conversationBusyMessage(), IMessageSink::Icon::Warning);
        return false;
    }
    m_stop.store(false);
    m_closing.store(false);
    m_thread = QThread::create([this, job] { job(*m_sink, m_stop, *this); });
    // A finished signal still queued from a job that stopAndWait() already collected
    // must not touch a later job: each job has its own number.
    const quint64 generation = ++m_generation;
    connect(m_thread, &QThread::finished, this, [this, generation] {
        if (generation != m_generation || !m_thread)
            return;
        collect();
        emit finished();
    });
    m_thread->start(priority < 0 ? QThread::InheritPriority : QThread::Priority(priority));
    return true;
}

void CTransferWorker::collect()
{
    QThread* t = m_thread;
    m_thread = nullptr;
    ++m_generation;
    t->wait();
    t->deleteLater(); // collect() may run inside the thread's own finished signal
    m_ticket.reset();
}

void CTransferWorker::stopAndWait()
{
    if (!m_thread)
        return;
    m_closing.store(true);
    m_stop.store(true);
    // This call collects the job: its finished signal, handled by the events processed
    // below, must not collect it a second time under the wait.
    ++m_generation;
    const QPointer<QThread> thread = m_thread;
    // A message the job sent just before may be waiting for the GUI thread.
    while (thread && !thread->wait(10))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!thread || thread != m_thread)
        return; // a nested stop collected it meanwhile
    collect();
    if (!m_destroying)
        emit finished();
}

} // namespace kestrel

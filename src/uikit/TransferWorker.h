#pragma once
// Runs one instrument conversation of a dialog off the GUI thread: the download, upload,
// Quill and Wren dialogs all transfer through it. It holds the program's conversation
// gate while its job runs, hands the job a message sink that shows messages and questions
// on the GUI thread (waiting for the answer) and a stop flag, and reports progress and
// the end as queued signals.
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "base/Messages.h"
#include "comm/Conversations.h"

class QThread;

namespace kestrel {

class CTransferWorker : public QObject {
    Q_OBJECT
public:
    /// `guiSink` is where the job's messages are shown (on the GUI thread).
    explicit CTransferWorker(IMessageSink& guiSink, QObject* parent = nullptr);
    ~CTransferWorker() override;

    using Job = std::function<void(IMessageSink& sink, std::atomic<bool>& stop, CTransferWorker& self)>;
    /// Takes the conversation gate and starts the job. While a job runs here or another
    /// conversation anywhere in the program, shows the busy message and returns false.
    /// `priority`: a QThread::Priority for the job's thread (-1: the caller's).
    bool start(Job job, int priority = -1);
    bool running() const { return m_thread != nullptr; }
    /// Asks the running job to stop (the stop button; the job's stop question follows).
    void requestStop() { m_stop.store(true); }
    /// Closing while a job runs: stops it without questions or messages and waits for
    /// it, keeping the GUI responsive to the job's pending messages meanwhile; then the
    /// gate is given back and finished() is emitted as after the stop button.
    void stopAndWait();

    /// Called by a job on its thread: reports progress to the GUI thread.
    void reportProgress(qint64 done, qint64 total = 0) { emit progress(done, total); }

signals:
    void progress(qint64 done, qint64 total);
    /// The job has ended and the gate is free again (emitted on the GUI thread).
    void finished();

private:
    void collect();

    class ForwardingSink;
    IMessageSink& m_gui;
    std::unique_ptr<ForwardingSink> m_sink;
    std::atomic<bool> m_stop {false};
    std::atomic<bool> m_closing {false};
    QThread* m_thread = nullptr;
    quint64 m_generation = 0;
    std::optional<ConversationTicket> m_ticket;
    bool m_destroying = false;
};

} // namespace kestrel

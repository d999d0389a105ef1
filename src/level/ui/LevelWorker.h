#pragma once
// Runs one level conversation off the GUI thread. The job receives a message sink that
// shows its messages and questions on the GUI thread (waiting for the answer), and a
// stop flag; progress and the end come back as queued signals.
#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>

#include "base/Messages.h"

class QThread;

namespace kestrel {

class CLevelWorker : public QObject {
    Q_OBJECT
public:
    /// `guiSink` is where the job's messages are shown (on the GUI thread).
    explicit CLevelWorker(IMessageSink& guiSink, QObject* parent = nullptr);
    ~CLevelWorker() override;

    using Job = std::function<void(IMessageSink& sink, std::atomic<bool>& stop, CLevelWorker& self)>;
    /// Starts the job; false while another job runs.
    bool start(Job job);
    bool running() const { return m_thread != nullptr; }
    /// Asks the running job to stop (its stop question follows).
    void requestStop() { m_stop.store(true); }
    /// Stops the job without questions and waits for it, keeping the GUI responsive to
    /// the job's pending messages meanwhile.
    void stopAndWait();

    /// Called by a job on its thread: reports progress (0..100) to the GUI thread.
    void reportProgress(int percent) { emit progress(percent); }

signals:
    void progress(int percent);
    /// The job has ended (emitted on the GUI thread).
    void finished();

private:
    class ForwardingSink;
    IMessageSink& m_gui;
    std::unique_ptr<ForwardingSink> m_sink;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_closing{false};
    QThread* m_thread = nullptr;
    quint64 m_generation = 0;
};

} // namespace kestrel

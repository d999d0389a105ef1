#pragma once
#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>

#include "base/Messages.h"

namespace kestrel {

class CSerialPort;
class IByteLine;
struct ComSettings;

/// The total-station download conversations.
///  K   - Vega+ (K edition): optional ACK exchange (Protocol 1), 157 bytes per poll,
///        idle limit 800 polls, 10 ms apart, "等待超时".
///  M   - Vega/Vega+/Lyra (M edition): 1028 bytes per poll, 800, 10 ms, "等待超时".
///  N   - Lyra+/Lyra (N edition): 127 bytes per poll, 800, 5 ms, "连接超时!".
///  Usb - "D0" exchange, 156 bytes per poll, 80, 10 ms, "等待超时".
/// Every conversation ends when the received text holds EOT (0x04) at a position
/// greater than 0; the result is the text before the first EOT. A transfer whose
/// first byte is EOT therefore never completes and ends at the idle limit.
/// Every received byte is kept: only a poll that brings nothing counts as idle.
enum class Conversation { K, M, N, Usb };

struct ConversationParams {
    int bytesPerPoll;
    int idleLimit;
    int sleepMs;         ///< wait after each poll of the receive loop
    QString idleMessage;
    int ackPauseMs = 10; ///< wait after each ACK of the Protocol 1 exchange
    int d0PauseMs = 300; ///< wait after each "D0" of the USB exchange
};
ConversationParams conversationParams(Conversation c);

/// How a transfer ended.
struct TransferResult {
    enum Status { Ok, Failed, Stopped, PortMissing };
    Status status = Failed;
    QByteArray text;       ///< received bytes before the first EOT (Ok only)
    QString message;       ///< the message to show (Failed, PortMissing)
    IMessageSink::Icon icon = IMessageSink::Icon::Information;
    bool ok() const { return status == Ok; }
};

/// Called with the number of bytes received so far, from the conversation's thread.
using ProgressFn = std::function<void(qint64 received)>;

/// Runs a conversation on an open line: handshake, then the receive loop, until
/// EOT, the idle limit, or `stop`. Does not purge or close the port.
TransferResult converse(IByteLine& line, Conversation c, bool ackProtocol, const std::atomic<bool>& stop,
                        const ProgressFn& progress = {});
/// The same with its pacing and limits given (the program uses conversationParams(c)).
TransferResult converse(IByteLine& line, Conversation c, const ConversationParams& params, bool ackProtocol,
                        const std::atomic<bool>& stop, const ProgressFn& progress = {});

/// A whole transfer with the stored settings: opens the port (a missing or busy
/// device gives "COM%d doesn't exist or be\nopened by another program!"), runs the
/// conversation `c`, then ends the port's use: after success what was sent
/// is drained and only the input cleared; after a failure or a stop both
/// directions are cleared. The port is closed on every path.
TransferResult runDownload(CSerialPort& port, const ComSettings& settings, Conversation c, const std::atomic<bool>& stop,
                           const ProgressFn& progress = {});

/// The message of a device that went away during a conversation.
QString portLostMessage();

/// The port-missing message for port n.
QString portMissingMessage(int port);

/// Writes a raw download: the text exactly once, no line end added. On failure
/// shows "Open file failed!" and returns false.
bool saveRawDownload(const QString& path, const QByteArray& text, IMessageSink& sink);

/// One instrument conversation at a time in the whole program. tryBegin() takes
/// the right to talk (false while another conversation runs); end() gives it back.
class ConversationGate {
public:
    static bool tryBegin();
    static void end();
    static bool busy();
};

/// Holds the gate for a scope when it could be taken.
class ConversationTicket {
public:
    ConversationTicket() : m_held(ConversationGate::tryBegin()) {}
    ~ConversationTicket() { if (m_held) ConversationGate::end(); }
    ConversationTicket(const ConversationTicket&) = delete;
    ConversationTicket& operator=(const ConversationTicket&) = delete;
    bool held() const { return m_held; }
private:
    bool m_held;
};

/// Takes the gate into `ticket` for a conversation that outlives the calling scope (a
/// dialog's transfer on a worker thread); false, with `ticket` left empty, while another
/// conversation runs. Resetting the ticket gives the gate back.
inline bool takeConversationGate(std::optional<ConversationTicket>& ticket)
{
    ticket.emplace();
    if (ticket->held())
        return true;
    ticket.reset();
    return false;
}

/// The message shown when a transfer is asked for while another one runs.
QString conversationBusyMessage();

} // namespace kestrel

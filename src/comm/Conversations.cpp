/*
 * Runs the byte-level download conversations with the instruments. An optional handshake comes
 * first (ACK for K with Protocol 1, "D0" for USB). A polling loop then gathers bytes until the
 * first EOT past position 0, the idle limit, loss of the device, or a stop request. runDownload
 * wraps converse with opening, ending and closing the serial port. A process-wide atomic flag
 * behind ConversationGate lets only one conversation run at a time.
 */
#include "comm/Conversations.h"

#include "base/TextCodec.h"
#include "base/Timing.h"
#include "comm/ComConfig.h"
#include "comm/SerialPort.h"

namespace kestrel {

namespace {

// Attempts of the handshakes before the conversation gives up.
constexpr int kAckTries = 801;
// Counts of sends before giving up. At the default pauses, 801 ACKs of 10 ms give at least about 8
// s, and 81 "D0"s of 300 ms give at least about 24 s.
constexpr int kD0Tries = 81;

// Shared by every thread. It is set only by a successful compare-exchange in tryBegin and cleared
// by end.
std::atomic<bool> g_conversationBusy {false};

TransferResult failed(const QString& message)
{
    TransferResult r;
    r.status = TransferResult::Failed;
    r.message = message;
    return r;
}

TransferResult stopped()
{
    TransferResult r;
    r.status = TransferResult::Stopped;
    return r;
}

// Sends ACK until the instrument answers with ACK somewhere in its reply.
bool ackExchange(IByteLine& port, int pauseMs, const std::atomic<bool>& stop, TransferResult* outcome)
{
    // tries counts only rounds without an answer. stop is checked before each send, but the ACK
    // pause itself is not interruptible.
    for (int tries = 0;;) {
        if (stop.load()) {
            *outcome = stopped();
            return false;
        }
        port.SendData(&kAck, 1);
        sleepMs(pauseMs);
        // One byte larger than the read limit of 4. An ACK anywhere among the bytes read ends the
        // handshake, whatever else arrived with it.
        char reply[5] = {};
        const int n = port.ReadData(reply, 4);
        for (int i = 0; i < n; ++i)
            if (reply[i] == kAck)
                return true;
        // Loss is checked only after a reply without ACK, so an ACK read in the same round wins.
        if (port.IsLost()) {
            *outcome = failed(portLostMessage());
            return false;
        }
        if (++tries >= kAckTries) {
            *outcome = failed(QStringLiteral("等待超时"));
            return false;
        }
    }
}

// Sends "D0" until the reply starts with "1"; the rest of that reply is dropped.
bool d0Exchange(IByteLine& port, int pauseMs, const std::atomic<bool>& stop, TransferResult* outcome)
{
    for (int tries = 0;;) {
        if (stop.load()) {
            *outcome = stopped();
            return false;
        }
        port.SendData("D0", 2);
        if (!sleepUnlessStopped(pauseMs, stop)) {
            *outcome = stopped();
            return false;
        }
        // Up to 20 bytes are read per round. Only the first is tested, and all of them are
        // dropped.
        char reply[21] = {};
        const int n = port.ReadData(reply, 20);
        if (n > 0 && reply[0] == '1')
            return true;
        if (port.IsLost()) {
            *outcome = failed(portLostMessage());
            return false;
        }
        if (++tries >= kD0Tries) {
            *outcome = failed(QStringLiteral("连接超时"));
            return false;
        }
    }
}

} // namespace

// Each value is {bytesPerPoll, idleLimit, sleepMs, idleMessage}; ackPauseMs and d0PauseMs keep
// their defaults. A value outside the enum gets K's pacing.
ConversationParams conversationParams(Conversation c)
{
    switch (c) {
    case Conversation::K:
        return {157, 800, 10, QStringLiteral("等待超时")};
    case Conversation::M:
        return {1028, 800, 10, QStringLiteral("等待超时")};
    case Conversation::N:
        return {127, 800, 5, QStringLiteral("连接超时!")};
    case Conversation::Usb:
        return {156, 80, 10, QStringLiteral("等待超时")};
    }
    return {157, 800, 10, QStringLiteral("等待超时")};
}

TransferResult converse(IByteLine& port, Conversation c, bool ackProtocol, const std::atomic<bool>& stop,
                        const ProgressFn& progress)
{
    return converse(port, c, conversationParams(c), ackProtocol, stop, progress);
}

TransferResult converse(IByteLine& port, Conversation c, const ConversationParams& p, bool ackProtocol,
                        const std::atomic<bool>& stop, const ProgressFn& progress)
{
    // Stays Failed by default. Each handshake fills it whenever it returns false.
    TransferResult outcome;
    if (c == Conversation::K && ackProtocol && !ackExchange(port, p.ackPauseMs, stop, &outcome))
        return outcome;
    if (c == Conversation::Usb && !d0Exchange(port, p.d0PauseMs, stop, &outcome))
        return outcome;

    QByteArray received;
    QByteArray buffer(p.bytesPerPoll + 1, '\0');
    // The search for EOT covers only the bytes appended in this poll (from `before`), so each byte
    // is scanned once. Once eotAt is set it is never searched again.
    qsizetype eotAt = -1; // position of the first EOT, once one arrived
    // Counts consecutive empty polls and is reset by any data. With M, 800 empty polls 10 ms apart
    // mean at least about 8 s of silence.
    int idle = 0;
    for (;;) {
        if (stop.load())
            return stopped();
        const int n = port.ReadData(buffer.data(), p.bytesPerPoll);
        if (n > 0) {
            const qsizetype before = received.size();
            received.append(buffer.constData(), n);
            idle = 0;
            if (progress)
                progress(received.size());
            if (eotAt < 0)
                eotAt = received.indexOf(kEot, before);
        } else if (port.IsLost()) {
            // Loss is looked at only on an empty poll, so a device still delivering bytes is read
            // to the end.
            return failed(portLostMessage());
        } else if (++idle > p.idleLimit) {
            return failed(p.idleMessage);
        }
        // A first EOT at position 0 stays the first one: such a transfer never ends.
        if (eotAt > 0) {
            TransferResult r;
            r.status = TransferResult::Ok;
            // Bytes that arrived after the EOT in the same poll are dropped.
            r.text = received.left(eotAt);
            return r;
        }
        sleepMs(p.sleepMs);
    }
}

QString portLostMessage()
{
    return QStringLiteral("仪器连接已断开，传输中止，数据未保存！");
}

QString portMissingMessage(int port)
{
    return QStringLiteral("COM%1 doesn't exist or be\nopened by another program!").arg(port);
}

TransferResult runDownload(CSerialPort& port, const ComSettings& s, Conversation c, const std::atomic<bool>& stop,
                           const ProgressFn& progress)
{
    port.Open(s.comPort, CSerialPort::BaudRateFromIndex(s.baudRate), CSerialPort::DataBitsFromIndex(s.dataBit),
              CSerialPort::ParityFromIndex(s.parityBit), CSerialPort::ParityFromIndex(s.stopBit));
    if (!port.IsOpen()) {
        TransferResult r;
        r.status = TransferResult::PortMissing;
        r.message = portMissingMessage(s.comPort);
        r.icon = IMessageSink::Icon::Warning;
        return r;
    }
    // The ACK handshake is wanted only when Protocol is stored as 1 (ACK/NAK).
    TransferResult r = converse(port, c, s.protocol == 1, stop, progress);
    if (r.ok())
        port.FinishSend();
    else
        port.Purge();
    port.Close();
    return r;
}

bool saveRawDownload(const QString& path, const QByteArray& text, IMessageSink& sink)
{
    // A non-empty return is treated as failure. The sink gets only the generic message, not the
    // returned text.
    if (!writeFileAtomically(path, text).isEmpty()) {
        sink.message(QStringLiteral("Open file failed!"), IMessageSink::Icon::Warning);
        return false;
    }
    return true;
}

bool ConversationGate::tryBegin()
{
    bool expected = false;
    // Succeeds only while the flag is false and sets it in the same atomic step, so two threads
    // can never both begin.
    return g_conversationBusy.compare_exchange_strong(expected, true);
}

void ConversationGate::end()
{
    g_conversationBusy.store(false);
}

// Only a snapshot: another thread may take or free the gate right after.
bool ConversationGate::busy()
{
    return g_conversationBusy.load();
}

QString conversationBusyMessage()
{
    return QStringLiteral("另一项仪器通讯正在进行，请等它结束后再试！");
}

} // namespace kestrel

/*
 * Runs the Wren level's serial conversations: opening the port at 9600 baud, receiving a transfer
 * until its EOT, and uploading stored rows line by line under XON/XOFF pacing, ending with an EOT.
 * WrenUploadLines builds the upload lines from the WrenData table, and SaveWrenRaw writes received
 * text to a file. Both conversations need the port already open, purge it first, and report
 * through the message sink. A stop request is confirmed by a question, and a declined stop clears
 * the flag so polling goes on.
 */
#include "level/WrenLink.h"

#include "base/Messages.h"
#include "base/TextCodec.h"
#include "comm/ByteLine.h"
#include "comm/Conversations.h"
#include "db/ProjectDatabase.h"
#include "level/WrenRecord.h"

#include <QThread>

#include "base/Timing.h"

namespace kestrel {

QString wrenPortMessage(int port) { return QStringLiteral("COM%1 不存在或有另外的程序正在使用!").arg(port); }

bool WrenOpenPort(ILevelPort& port, int portNumber) { return port.Open(portNumber, 9600, 8, 0, 0); }

WrenOutcome WrenReceive(ILevelPort& port, std::atomic<bool>& stop, IMessageSink& sink, const WrenTiming& timing)
{
    WrenOutcome r;
    if (!port.IsOpen()) {
        sink.message(QStringLiteral("Failure to open comm port!"), IMessageSink::Icon::Warning);
        r.status = WrenOutcome::NotOpen;
        return r;
    }
    port.Purge();
    QByteArray text;
    int idle = 0;
    char buf[158];
    for (;;) {
        // One byte of the buffer is left unused; carriage returns are dropped so the text is
        // LF-ended, which SaveWrenRaw undoes.
        const int n = port.ReadData(buf, 157);
        if (n > 0) {
            for (int i = 0; i < n; ++i)
                if (buf[i] != '\r')
                    text += buf[i];
            idle = 0;
        } else if (port.IsLost()) {
            sink.message(portLostMessage(), IMessageSink::Icon::Warning);
            r.status = WrenOutcome::Lost;
            break;
        } else {
            ++idle;
        }
        // The search starts at index 1, so an EOT as the very first byte does not end the
        // transfer.
        const int eot = text.indexOf(kEot, 1);
        if (eot > 0) {
            text.truncate(eot);
            break;
        }
        if (stop.load()) {
            if (sink.question(QStringLiteral("终止下载!"))) {
                r.status = WrenOutcome::Stopped;
                break;
            }
            stop.store(false);
        }
        // The counter resets on any data, so only idleLimit+1 empty reads in a row time out; a
        // slow but steady transfer never does.
        if (idle > timing.idleLimit) {
            sink.message(QStringLiteral("连接超时!"), IMessageSink::Icon::Warning);
            port.Purge();
            r.status = WrenOutcome::TimedOut;
            break;
        }
        sleepMs(timing.pollMs);
    }
    r.text = text;
    // The success message appears only when no lost, stop or timeout branch changed the status.
    if (r.status == WrenOutcome::Done)
        sink.message(QStringLiteral("数据下载成功!"));
    port.Purge();
    return r;
}

QList<QByteArray> WrenUploadLines(ProjectDatabase& db)
{
    QList<QByteArray> lines;
    auto rs = db.OpenRecordSet(QStringLiteral("select * from WrenData"));
    // A table that cannot be opened gives an empty list, for which WrenUpload sends only the EOT.
    if (!rs || !rs->IsOpen())
        return lines;
    for (; !rs->Eof(); rs->MoveNext()) {
        const QString line = rs->GetCollect(QStringLiteral("SN")).trimmed() + QLatin1Char(',')
                             + rs->GetCollect(QStringLiteral("CODE")).trimmed() + QLatin1Char(',')
                             + rs->GetCollect(QStringLiteral("ZCOOR")).trimmed() + QStringLiteral("\r\n");
        lines << encodeOutput(line);
    }
    return lines;
}

WrenOutcome WrenUpload(ILevelPort& port, const QList<QByteArray>& lines, std::atomic<bool>& stop, IMessageSink& sink,
                       const std::function<void(int)>& progress, const WrenTiming& timing)
{
    WrenOutcome r;
    if (!port.IsOpen()) {
        sink.message(QStringLiteral("串口不存在或被其它设备暂用!"), IMessageSink::Icon::Warning);
        r.status = WrenOutcome::NotOpen;
        return r;
    }
    port.Purge();
    if (progress)
        progress(0);
    const int total = int(lines.size());
    bool finished = false;
    char buf[5];
    for (int i = 0; i < total && !finished; ++i) {
        // Percent done before line i: with 4 lines it reports 0, 25, 50, 75; with no lines the
        // loop never runs, so there is no division by zero.
        if (progress)
            progress(i * 100 / total);
        port.SendData(lines.at(i).constData(), int(lines.at(i).size()));
        ++r.sent;
        sleepMs(timing.sendPauseMs);
        int idle = 0;
        for (;;) {
            const int n = port.ReadData(buf, 4);
            const QByteArray got(buf, qMax(n, 0));
            if (got.contains(kXon))
                break;
            // XOFF from the level ends the whole upload, not just this line; XON lets the next
            // line go.
            if (got.contains(kXoff)) {
                finished = true;
                break;
            }
            if (n <= 0 && port.IsLost()) {
                sink.message(portLostMessage(), IMessageSink::Icon::Warning);
                r.status = WrenOutcome::Lost;
                finished = true;
                break;
            }
            sleepMs(timing.pollMs);
            if (++idle > timing.idleLimit) {
                sink.message(QStringLiteral("等待超时"), IMessageSink::Icon::Warning);
                r.status = WrenOutcome::TimedOut;
                finished = true;
                break;
            }
            if (stop.load()) {
                if (sink.question(QStringLiteral("终止上传!"))) {
                    r.status = WrenOutcome::Stopped;
                    finished = true;
                    break;
                }
                stop.store(false);
            }
        }
    }
    port.SendData(&kEot, 1);
    // The EOT must reach the level, after a timeout or a stop as well: wait for it to
    // leave, then clear only the input. Nothing else is waiting to be sent (each line
    // was written whole), so clearing the output could only lose the EOT.
    port.DrainAndPurgeInput();
    if (r.status == WrenOutcome::Done)
        sink.message(QStringLiteral("结束数据上传!"));
    return r;
}

QString SaveWrenRaw(const QString& path, const QByteArray& text)
{
    QByteArray out = text;
    // Received text has its carriage returns stripped, so line ends are restored to CR LF before
    // writing.
    out.replace("\n", "\r\n");
    return writeFileAtomically(path, out);
}

} // namespace kestrel

#pragma once
// The Wren/Sparrow levels' conversations at 9600 baud, 8 data bits, no parity, one stop
// bit: the receive (everything up to EOT) and the upload of WrenData with XON/XOFF.
#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>

#include "level/LevelPort.h"

namespace kestrel {

class ProjectDatabase;
class IMessageSink;

struct WrenTiming {
    int pollMs = 5;       ///< wait between reads
    int idleLimit = 800;  ///< more empty polls than this: timed out
    int sendPauseMs = 10; ///< wait after each uploaded line
};

struct WrenOutcome {
    enum Status { Done, NotOpen, TimedOut, Stopped, Lost };
    Status status = Done;
    QByteArray text; ///< receive: what arrived, CRs removed, cut before EOT
    int sent = 0;    ///< upload: lines sent
};

/// "COM%d 不存在或有另外的程序正在使用!"
QString wrenPortMessage(int port);

/// Opens port n at the level's fixed settings.
bool WrenOpenPort(ILevelPort& port, int portNumber);

/// Receives until EOT (at a position above 0). A stop request asks "终止下载!": OK ends
/// the receive (Stopped), Cancel clears the request and goes on. Messages: "Failure to
/// open comm port!", "连接超时!", and "数据下载成功!" on success.
WrenOutcome WrenReceive(ILevelPort& port, std::atomic<bool>& stop, IMessageSink& sink, const WrenTiming& timing = {});

/// The upload lines of WrenData: "SN,CODE,ZCOOR" with CR LF, each value trimmed, in the
/// output encoding.
QList<QByteArray> WrenUploadLines(ProjectDatabase& db);

/// Sends each line and waits for XON before the next; XOFF ends the upload; EOT follows
/// the last line in every case. A stop request asks "终止上传!". Messages:
/// "串口不存在或被其它设备暂用!", "等待超时", and "结束数据上传!" when it was not stopped
/// and did not time out. `progress` receives index x 100 / N before each line.
WrenOutcome WrenUpload(ILevelPort& port, const QList<QByteArray>& lines, std::atomic<bool>& stop, IMessageSink& sink,
                       const std::function<void(int)>& progress = {}, const WrenTiming& timing = {});

/// Writes a raw download: the received text with its LF line ends written as CR LF.
/// Returns "" on success, else the reason.
QString SaveWrenRaw(const QString& path, const QByteArray& text);

} // namespace kestrel

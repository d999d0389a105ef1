/*
 * Turns project rows into an upload plan and plays that plan over the serial port. loadUploadPlan
 * reads the table that a type and category need. buildUploadPlan turns the rows into ordered units
 * of bytes, each followed by a pause or an XON wait, and each carrying the number of rows it
 * completes. runUpload opens the port, sends the units and ends with the plan's ending bytes. The
 * plan is plain data, so building it needs no port; the stop flag is checked between units and in
 * every wait.
 */
#include "comm/Upload.h"

#include "comm/ComConfig.h"
#include "comm/SerialPort.h"
#include "db/DataKind.h"
#include "db/ProjectDatabase.h"

#include "base/Timing.h"

namespace kestrel {

namespace {

// Polls of 10 ms for the instrument's answer before "等待超时".
constexpr int kAnswerTries = 400;
// Pause after each frame of the framed kinds.
constexpr int kFramePauseMs = 100;


TransferResult result(TransferResult::Status s, const QString& message = QString())
{
    TransferResult r;
    r.status = s;
    r.message = message;
    return r;
}

} // namespace

QStringList uploadTypes()
{
    return {QStringLiteral("Vega+(K版)"), QStringLiteral("Vega/Vega+/Lyra(M版)"), QStringLiteral("Lyra+/Lyra(N版)")};
}

// The category indexes here are the ones that buildUploadPlan and uploadListKind test; an unknown
// type gives no categories.
QStringList uploadCategories(int type)
{
    switch (type) {
    case 0:
        return {QStringLiteral("GTS格式__坐标数据"), QStringLiteral("GTS格式__编码数据"), QStringLiteral("SSS格式__坐标数据")};
    case 1:
        return {QStringLiteral("坐标数据")};
    case 2:
        return {QStringLiteral("坐标数据"), QStringLiteral("平面定线")};
    default:
        return {};
    }
}

// Any type other than 0, 1 or 2 gives -1.
int uploadKind(int type)
{
    switch (type) {
    case 0: return KIND_UPLOAD_ELM;
    case 1: return KIND_UPLOAD_BIRCH;
    case 2: return KIND_UPLOAD_ALDER;
    default: return -1;
    }
}

int uploadListKind(int type, int category)
{
    if (type == 0 && category == 1)
        return KIND_CODE;
    if (type == 2 && category == 1)
        return KIND_ALDER_ALIGNMENT;
    return KIND_COORD;
}

// Type 1 sends one line per point with a 100 ms pause. Type 2 sends one line per alignment row
// (category 1) or per point, each with a 10 ms pause and then the wait for XON. Both end with EOT.
// Type 0 ends with the closing frame and, for protocol 1, starts with the ACK exchange.
UploadPlan buildUploadPlan(int type, int category, int protocol, const QList<UploadPoint>& points,
                           const QList<QStringList>& codes, const QList<QStringList>& alignment)
{
    UploadPlan plan;
    // A unit that counts as a row raises plan.rows first, so its rowsAfter is the number of rows
    // sent once it is out; other units carry -1.
    auto add = [&plan](const QByteArray& b, int pause, bool row, bool xon = false) {
        if (row)
            ++plan.rows;
        plan.units << UploadUnit {b, pause, xon, row ? plan.rows : -1};
    };
    if (type == 1) {
        for (const UploadPoint& p : points) {
            const QByteArray line = birchCoordLine(p);
            if (line.size() > 2)
                add(line, 100, true);
        }
        plan.xoffCheckAtEnd = true;
        plan.ending = QByteArray(1, kEot);
        return plan;
    }
    if (type == 2) {
        if (category == 1) {
            for (const QStringList& a : alignment)
                add(alderAlignmentLine(a), 10, true, true);
        } else {
            for (const UploadPoint& p : points)
                add(alderCoordLine(p), 10, true, true);
        }
        plan.ending = QByteArray(1, kEot);
        return plan;
    }
    // Type 0: framed records.
    plan.ackFirst = protocol == 1;
    plan.ending = closingFrame();
    // SSS coordinates are one framed record per point, and each record is a progress step.
    if (category == 2) {
        for (const UploadPoint& p : points)
            add(sssCoordFrame(p), kFramePauseMs, true);
        return plan;
    }
    // Records are cut into frames regardless of their ends: a frame completes the
    // rows whose last byte it carries.
    QByteArray records;
    QList<qsizetype> recordEnds;
    if (category == 1) {
        for (const QStringList& c : codes) {
            records += gtsCodeRecord(c.value(0), c.value(1));
            recordEnds << records.size();
        }
    } else {
        // The opening and station frames come before the coordinate records and are not progress
        // steps; code uploads send neither.
        add(openingFrame(), kFramePauseMs, false);
        add(stationFrame(), kFramePauseMs, false);
        for (const UploadPoint& p : points) {
            records += gtsCoordRecord(p);
            recordEnds << records.size();
        }
    }
    // Framed rows are counted by record ends, not by units, so this count replaces whatever add
    // produced.
    plan.rows = int(recordEnds.size());
    const QList<QByteArray> frames = gtsDataFrames(records);
    int done = 0;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        // Frame i carries the record text up to byte 128·(i+1). With 51-byte coordinate records
        // ending at 51, 102 and 153, frame 0 completes 2 rows and frame 1 completes all 3.
        const qsizetype covered = 128 * (i + 1);
        while (done < recordEnds.size() && recordEnds.at(done) <= covered)
            ++done;
        plan.units << UploadUnit {frames.at(i), kFramePauseMs, false, done};
    }
    return plan;
}

// CodeEdit is read for GTS codes, AlderSurLine for the type 2 alignment, and CoorEdit for every
// other pair. A record set that is null or not open returns false before *plan is touched.
bool loadUploadPlan(ProjectDatabase& db, int type, int category, int protocol, UploadPlan* plan)
{
    QList<UploadPoint> points;
    QList<QStringList> codes, alignment;
    if (type == 0 && category == 1) {
        auto rs = db.OpenRecordSet(QStringLiteral("select * from CodeEdit"));
        if (!rs || !rs->IsOpen())
            return false;
        for (; !rs->Eof(); rs->MoveNext())
            codes << QStringList {rs->GetCollect(QStringLiteral("SN")), rs->GetCollect(QStringLiteral("CODE"))};
    } else if (type == 2 && category == 1) {
        // By stationing as a number: a text order would send "100" before "20".
        auto rs = db.OpenRecordSet(
            QStringLiteral("select * from AlderSurLine order by CAST(STARTDIST AS REAL) ASC, ID ASC"));
        if (!rs || !rs->IsOpen())
            return false;
        for (; !rs->Eof(); rs->MoveNext())
            alignment << QStringList {rs->GetCollect(QStringLiteral("LINETYPE")), rs->GetCollect(QStringLiteral("STARTDIST")),
                                      rs->GetCollect(QStringLiteral("CIRCUS")), rs->GetCollect(QStringLiteral("NCOOR")),
                                      rs->GetCollect(QStringLiteral("ECOOR"))};
    } else {
        auto rs = db.OpenRecordSet(QStringLiteral("select * from CoorEdit"));
        if (!rs || !rs->IsOpen())
            return false;
        for (; !rs->Eof(); rs->MoveNext())
            points << UploadPoint {rs->GetCollect(QStringLiteral("SN")), rs->GetCollect(QStringLiteral("NCOOR")),
                                   rs->GetCollect(QStringLiteral("ECOOR")), rs->GetCollect(QStringLiteral("ZCOOR")),
                                   rs->GetCollect(QStringLiteral("CODE"))};
    }
    *plan = buildUploadPlan(type, category, protocol, points, codes, alignment);
    return true;
}

TransferResult runUpload(CSerialPort& port, const ComSettings& s, const UploadPlan& plan, const std::atomic<bool>& stop,
                         const UploadProgressFn& progress)
{
    // Open's own result is not used; IsOpen decides. A port that was already open keeps its
    // earlier settings.
    port.Open(s.comPort, CSerialPort::BaudRateFromIndex(s.baudRate), CSerialPort::DataBitsFromIndex(s.dataBit),
              CSerialPort::ParityFromIndex(s.parityBit), CSerialPort::ParityFromIndex(s.stopBit));
    if (!port.IsOpen()) {
        TransferResult r = result(TransferResult::PortMissing, portMissingMessage(s.comPort));
        r.icon = IMessageSink::Icon::Warning;
        return r;
    }
    // Cancel: EOT, a moment for it to leave, then both directions cleared.
    auto cancelled = [&port]() {
        port.SendData(&kEot, 1);
        port.FinishSend();
        sleepMs(20);
        port.Purge();
        port.Close();
        return result(TransferResult::Stopped);
    };
    // A timeout drops everything still queued in both directions and sends no EOT.
    auto timedOut = [&port]() {
        port.Purge();
        port.Close();
        return result(TransferResult::Failed, QStringLiteral("等待超时"));
    };
    // FinishSend drains the ending bytes and then clears only the input.
    auto finish = [&port, &plan]() {
        port.SendData(plan.ending.constData(), int(plan.ending.size()));
        port.FinishSend();
        port.Close();
        return result(TransferResult::Ok, QStringLiteral("上传完成!"));
    };

    char reply[5];
    // With protocol 1, the port is polled every 10 ms, up to 401 reads (about 4 s), for an ACK
    // among at most 4 bytes. The program then answers ACK and waits 100 ms before the first unit.
    if (plan.ackFirst) {
        for (int tries = 0;;) {
            if (stop.load())
                return cancelled();
            sleepMs(10);
            const int n = port.ReadData(reply, 4);
            if (QByteArray(reply, n).contains(kAck))
                break;
            if (++tries > kAnswerTries)
                return timedOut();
        }
        port.SendData(&kAck, 1);
        if (!sleepUnlessStopped(100, stop))
            return cancelled();
    }

    // Reports 0 of the total before anything is sent.
    if (progress)
        progress(0, plan.rows);
    for (const UploadUnit& u : plan.units) {
        if (stop.load())
            return cancelled();
        port.SendData(u.bytes.constData(), int(u.bytes.size()));
        if (u.rowsAfter >= 0 && progress)
            progress(u.rowsAfter, plan.rows);
        // A unit without an XON wait just pauses; a cancel during the pause ends the upload at
        // once.
        if (!u.awaitXon) {
            if (!sleepUnlessStopped(u.pauseMs, stop))
                return cancelled();
            continue;
        }
        // After the pause, the port is read until the instrument answers. XOFF ends with the
        // normal ending and Ok, even if units are left; XON moves on after 100 ms; about 4 s of
        // silence fails.
        sleepMs(u.pauseMs);
        for (int tries = 0;;) {
            if (stop.load())
                return cancelled();
            const int n = port.ReadData(reply, 4);
            const QByteArray answer(reply, n);
            if (answer.contains(kXoff))
                return finish(); // the instrument asks to end
            if (answer.contains(kXon)) {
                if (!sleepUnlessStopped(100, stop))
                    return cancelled();
                break;
            }
            sleepMs(10);
            if (++tries > kAnswerTries)
                return timedOut();
        }
    }
    // Type 1 does a single non-waiting read here. An XOFF found there is given 200 ms, and both
    // directions are cleared before the ending is sent.
    if (plan.xoffCheckAtEnd) {
        const int n = port.ReadData(reply, 4);
        if (QByteArray(reply, n).contains(kXoff)) {
            sleepMs(200);
            port.Purge();
        }
    }
    // A stop set after the last unit's wait still gives a cancel instead of the ending.
    if (stop.load())
        return cancelled();
    return finish();
}

} // namespace kestrel

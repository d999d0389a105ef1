/*
 * Talks to a level over a serial port and turns its files into table rows. QuillBrowse sends the
 * file-list command, reads the answer until the line goes quiet and takes the file count from it.
 * QuillDownload then requests each file in turn and converts it with QuillFileRows into CRLF-ended
 * records tagged Quill_DATA plus the file number. StoreQuillRows deletes the QuillMeas rows and
 * inserts those records in one transaction. The conversations end on the shared stop flag, on a
 * lost port or on an idle limit, and report how they ended in QuillOutcome.
 */
#include "level/QuillLink.h"

#include "base/Messages.h"
#include "base/TextCodec.h"
#include "comm/Conversations.h"
#include "db/ProjectDatabase.h"
#include "db/Schema.h"

#include <QList>
#include <QThread>
#include <climits>
#include <cstdlib>

#include "base/Timing.h"

namespace kestrel {

namespace {


/// The level went away during the conversation: the transfer ends at once, nothing kept.
QuillOutcome lost(ILevelPort& port, IMessageSink& sink, QuillOutcome r)
{
    // r is returned with status Lost and whatever else it already held, so callers clear its text
    // first.
    port.Purge();
    port.Close();
    sink.message(portLostMessage(), IMessageSink::Icon::Warning);
    r.status = QuillOutcome::Lost;
    return r;
}

} // namespace

QString quillPortMessage(int port)
{
    return QStringLiteral("COM%1 doesn't exist or be\nopened by another program!").arg(port);
}

int QuillFileCount(const QByteArray& answer)
{
    // Takes the count from the first answer line containing "Total": the bytes from index 12 up
    // to, but not including, the last byte are parsed as a decimal. Returns -1 when no line has
    // "Total", and 0 when the number part is absent or not a number.
    for (const QByteArray& raw : answer.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (!line.contains("Total"))
            continue;
        const QByteArray number = line.size() > 13 ? line.mid(12, line.size() - 13) : QByteArray();
        // Read as atoi does (leading blanks, digits up to the first other character),
        // with an out-of-range number held at the int limits instead of undefined.
        const long v = std::strtol(number.constData(), nullptr, 10);
        return int(qBound(long(INT_MIN), v, long(INT_MAX)));
    }
    return -1;
}

QByteArray QuillFileRows(const QByteArray& fileText, int fileNumber)
{
    // Skips the first three CR-ended lines of the trimmed text, searching from index 2, and
    // returns empty if fewer than three CRs are found.
    const QByteArray text = fileText.trimmed();
    // The three header lines: the third CR found from the third character on.
    int pos = 2;
    for (int i = 0; i < 3; ++i) {
        const int cr = text.indexOf('\r', pos);
        if (cr < 0)
            return QByteArray();
        pos = cr + 1;
    }
    QByteArray out;
    // Each record holds the tag with the file number, fields 1 to 5 of the line, and the rest of
    // the line from field 6 on, commas included; field 0 is dropped. For example, "a,b,c" in file
    // 3 gives "Quill_DATA3,b,c,,,,".
    const QByteArray attr = "Quill_DATA" + QByteArray::number(fileNumber);
    while (pos < text.size()) {
        // A line runs to the next CR; a stray LF inside one also ends it, so that a
        // record line never holds a line break.
        int cr = pos;
        while (cr < text.size() && text.at(cr) != '\r' && text.at(cr) != '\n')
            ++cr; // the last line has no CR after the trimming
        const QByteArray line = text.mid(pos, cr - pos).trimmed();
        pos = cr + 1;
        // Lines with fewer than two commas, empty ones included, are skipped.
        if (line.count(',') < 2)
            continue;
        QList<QByteArray> f = line.split(',');
        QList<QByteArray> six;
        for (int i = 1; i <= 5; ++i)
            six << (i < f.size() ? f.at(i).trimmed() : QByteArray());
        QByteArray rest;
        for (int i = 6; i < f.size(); ++i)
            rest += (i > 6 ? "," : "") + f.at(i);
        six << rest.trimmed();
        out += attr;
        for (const QByteArray& v : six)
            out += ',' + v;
        out += "\r\n";
    }
    return out;
}

QuillOutcome QuillBrowse(ILevelPort& port, int portNumber, const std::atomic<bool>& stop, IMessageSink& sink,
                         const QuillTiming& timing)
{
    QuillOutcome r;
    if (!port.Open(portNumber, 38400, 8, 0, 0)) {
        sink.message(quillPortMessage(portNumber), IMessageSink::Icon::Warning);
        r.status = QuillOutcome::PortFailed;
        return r;
    }
    // The answer counts as complete at the first empty read after any data, so the idle limit
    // applies only while nothing has arrived.
    port.SendData("LF\r", 3);
    sleepMs(timing.browseSettleMs);
    QByteArray answer;
    int idle = 0;
    char buf[151];
    for (;;) {
        // A stop purges the port and returns Stopped with no file count.
        if (stop.load()) {
            port.Purge();
            r.status = QuillOutcome::Stopped;
            return r;
        }
        const int n = port.ReadData(buf, 150);
        if (n > 0) {
            // Every byte is kept, however short the read.
            answer.append(buf, n);
            idle = 0;
            continue;
        }
        if (port.IsLost())
            return lost(port, sink, r);
        if (!answer.isEmpty())
            break; // the answer is complete
        if (++idle > timing.idleLimit) {
            port.Purge();
            port.Close();
            sink.message(QStringLiteral("通讯超时"), IMessageSink::Icon::Warning);
            r.status = QuillOutcome::TimedOut;
            return r;
        }
        sleepMs(timing.browsePollMs);
    }
    // A count of zero or less, including -1 for a missing Total line, means no files; a count
    // above kQuillMaxFiles means the list is taken as unreadable.
    const int count = QuillFileCount(answer);
    if (count <= 0) {
        sink.message(QStringLiteral("仪器中没有数据文件"), IMessageSink::Icon::Warning);
        r.status = QuillOutcome::NoFiles;
        return r;
    }
    if (count > kQuillMaxFiles) {
        sink.message(QStringLiteral("仪器的文件列表无法识别，请重新读取"), IMessageSink::Icon::Warning);
        r.status = QuillOutcome::BadList;
        return r;
    }
    // Only success carries a file count.
    r.fileCount = count;
    return r;
}

QuillOutcome QuillDownload(ILevelPort& port, int portNumber, int fileCount, int selection,
                           const std::atomic<bool>& stop, IMessageSink& sink, const QuillTiming& timing,
                           const std::function<void(int)>& progress)
{
    QuillOutcome r;
    if (!port.Open(portNumber, 38400, 8, 0, 0)) {
        sink.message(quillPortMessage(portNumber), IMessageSink::Icon::Warning);
        r.status = QuillOutcome::PortFailed;
        return r;
    }
    QList<int> files;
    // A selection of zero or less downloads every file from 1 to fileCount; otherwise only that
    // file number is requested.
    if (selection <= 0)
        for (int i = 1; i <= fileCount; ++i)
            files << i;
    else
        files << selection;
    int idle = 0; // reset only by received data, not between files
    char buf[257];
    for (int n : files) {
        if (progress)
            progress(n);
        // Each file is requested by its number, and its answer is read until the first empty read
        // after data, as in QuillBrowse.
        const QByteArray command = "LD " + QByteArray::number(n) + '\r';
        port.SendData(command.constData(), int(command.size()));
        sleepMs(timing.downloadSettleMs);
        QByteArray fileText;
        for (;;) {
            if (stop.load()) {
                port.Purge();
                r.status = QuillOutcome::Stopped;
                // Stop, loss and timeout all discard the text of files already read.
                r.text.clear();
                return r;
            }
            const int got = port.ReadData(buf, 256);
            if (got > 0) {
                fileText.append(buf, got);
                idle = 0;
            } else if (port.IsLost()) {
                r.text.clear();
                return lost(port, sink, r);
            } else if (!fileText.isEmpty()) {
                break; // this file is complete
            } else if (++idle > timing.idleLimit) {
                port.Purge();
                port.Close();
                sink.message(QStringLiteral("通讯超时"), IMessageSink::Icon::Warning);
                r.status = QuillOutcome::TimedOut;
                r.text.clear();
                return r;
            }
            sleepMs(timing.downloadPollMs);
        }
        // Each file's converted rows are appended; a file with no record lines adds nothing.
        r.text += QuillFileRows(fileText, n);
    }
    // Empty means that no file gave a record line.
    r.status = r.text.isEmpty() ? QuillOutcome::Empty : QuillOutcome::Ok;
    return r;
}

bool StoreQuillRows(ProjectDatabase& db, const QByteArray& text)
{
    // A failed start or a failed delete returns false without a commit.
    Transaction tr(db);
    if (!tr.active())
        return false;
    if (!db.ExecuteSql(QStringLiteral("delete from QuillMeas")))
        return false;
    const QStringList& columns = tableColumns(QStringLiteral("QuillMeas"));
    // The text is decoded with fromGbk and split into lines at CRLF.
    QStringList lines = fromGbk(text).split(QStringLiteral("\r\n"));
    // The CRLF after the last record leaves an empty last item, which is dropped.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    bool ok = true;
    int id = 0;
    for (const QString& line : lines) {
        // Ids count from 1 in the order of the lines.
        QVariantList values{++id};
        int pos = 0;
        // ATTR, then SN, NOTES, BPOS, BDIST and FPOS: each up to the next comma.
        for (int i = 0; i < 6; ++i) {
            // Once the last comma has been passed, pos lies beyond the line and the remaining
            // fields are empty.
            if (pos > line.size()) {
                values << QString();
                continue;
            }
            int c = line.indexOf(QLatin1Char(','), pos);
            if (c < 0)
                c = int(line.size());
            values << line.mid(pos, c - pos);
            pos = c + 1;
        }
        // FDIST: the rest of the line, trimmed on the right.
        QString rest = pos <= line.size() ? line.mid(pos) : QString();
        while (!rest.isEmpty() && rest.back().isSpace())
            rest.chop(1);
        values << rest;
        // Null strings become empty ones, so every text column gets a text value.
        for (QVariant& v : values)
            if (v.typeId() == QMetaType::QString && v.toString().isNull())
                v = QStringLiteral("");
        // Every line is inserted even after a failure; ok records whether all inserts succeeded,
        // and the commit still runs.
        ok = db.InsertRow(QStringLiteral("QuillMeas"), columns, values) && ok;
    }
    return tr.commit() && ok;
}

} // namespace kestrel

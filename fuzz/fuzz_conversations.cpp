// seeds: comm level
// The receiving side of every conversation on arbitrary bytes: the total-station
// downloads (K with and without the ACK exchange, M, N, USB) followed by the parse and
// store that a download does, the Wren receive followed by its conversion and store,
// and the Quill file list followed by the download of its files and their store.
//
// The input's last byte picks the conversation, the one before it how the line hands
// the rest over: reads of varying size, reads that bring nothing in between, and
// whether the line hangs up once everything was read.
#include "FuzzSupport.h"
#include "comm/Conversations.h"
#include "comm/DownloadTable.h"
#include "level/LevelPort.h"
#include "level/QuillLink.h"
#include "level/WrenLink.h"
#include "level/WrenStore.h"
#include "db/DataKind.h"

namespace {

using namespace kestrel;

/// A line that hands over a fixed stream in reads whose sizes the input chooses.
class ScriptedLine : public ILevelPort {
public:
    ScriptedLine(QByteArray stream, uint8_t pattern) : m_stream(std::move(stream)), m_pattern(pattern) {}

    bool Open(int, unsigned, int, int, int) override
    {
        m_open = true;
        return true;
    }
    bool IsOpen() const override { return m_open; }
    bool IsLost() const override { return (m_pattern & 0x80) && m_at >= m_stream.size(); }
    void Close() override { m_open = false; }
    int SendData(const char*, int count) override { return count; }
    int ReadData(char* buffer, int limit) override
    {
        if (limit <= 0 || m_at >= m_stream.size())
            return 0;
        ++m_reads;
        if ((m_pattern & 0x40) && (m_reads & 1) == 0)
            return 0; // every other read brings nothing
        const int base = m_pattern & 0x3f;
        int n = base == 0 ? limit : 1 + int((m_reads * unsigned(base)) % 64u);
        n = int(qMin<qsizetype>(qMin(n, limit), m_stream.size() - m_at));
        std::memcpy(buffer, m_stream.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    void Purge() override {}
    void DrainAndPurgeInput() override {}

private:
    QByteArray m_stream;
    uint8_t m_pattern;
    qsizetype m_at = 0;
    unsigned m_reads = 0;
    bool m_open = false;
};

// `which` picks a row of the download table (the USB download is the last).
void totalStation(ProjectDatabase& db, IMessageSink& sink, ScriptedLine& line, const QByteArray& stream, int which,
                  bool ack)
{
    const DownloadRow& row = fuzzsupport::download(which);
    ConversationParams p = conversationParams(row.conversation);
    p.idleLimit = 4;
    p.sleepMs = p.ackPauseMs = p.d0PauseMs = 0;
    const std::atomic<bool> stop {false};
    const TransferResult r = downloadAndStore(line, row, p, ack, &db, sink, stop).transfer;
    if (!r.ok())
        return;
    // The text is what came before an EOT, never empty and never holding one.
    if (r.text.isEmpty() || r.text.contains(kEot) || !stream.contains(r.text + kEot))
        __builtin_trap();
}

void wren(ProjectDatabase& db, IMessageSink& sink, ScriptedLine& line)
{
    line.Open(1, 9600, 8, 0, 0);
    std::atomic<bool> stop {false};
    const WrenOutcome r = WrenReceive(line, stop, sink, WrenTiming {0, 4, 0});
    if (r.text.contains('\r') || r.text.indexOf(kEot, 1) > 0)
        __builtin_trap();
    if (r.status == WrenOutcome::Done)
        ParseWrenReceived(db, r.text);
}

void quill(ProjectDatabase& db, IMessageSink& sink, ScriptedLine& line, uint8_t selection)
{
    const QuillTiming t {0, 0, 0, 0, 4};
    const std::atomic<bool> stop {false};
    const QuillOutcome list = QuillBrowse(line, 1, stop, sink, t);
    if (list.status != QuillOutcome::Ok)
        return;
    if (list.fileCount < 1 || list.fileCount > kQuillMaxFiles)
        __builtin_trap();
    const int file = selection % (list.fileCount + 1); // 0: all files
    const QuillOutcome r = QuillDownload(line, 1, list.fileCount, file, stop, sink, t);
    for (const QByteArray& row : r.text.split('\n'))
        if (!row.isEmpty() && !row.startsWith("Quill_DATA"))
            __builtin_trap();
    if (r.status == QuillOutcome::Ok)
        StoreQuillRows(db, r.text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    IMessageSink& sink = fuzzsupport::quietSink();
    ProjectDatabase& db = fuzzsupport::database(sink);
    const uint8_t mode = data[size - 1];
    const uint8_t pattern = data[size - 2];
    const QByteArray stream = fuzzsupport::bytes(data, size - 2);
    ScriptedLine line(stream, pattern);
    // The parse downloads, USB, Wren, Quill.
    const int downloads = fuzzsupport::downloadCount();
    const int which = (mode & 0x7f) % (downloads + 2);
    if (which < downloads)
        totalStation(db, sink, line, stream, which, mode & 0x80);
    else if (which == downloads)
        wren(db, sink, line);
    else
        quill(db, sink, line, mode);
    return 0;
}

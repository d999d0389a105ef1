/*
 * A single table of DownloadRow entries drives downloads. Each row ties an instrument index and
 * category to labels, a data kind, a conversation, a parser, the tables it fills and the list kind
 * shown afterwards. Every lookup, dialog list and parse or store step scans this table in order,
 * so the first matching row wins. downloadAndStore runs a transfer and, when it succeeded and a
 * database is given, streams the parsed rows into it.
 */
#include "comm/DownloadTable.h"

#include "base/TextCodec.h"
#include "comm/AlderParser.h"
#include "comm/BirchParser.h"
#include "comm/GtsParser.h"
#include "comm/SssParser.h"
#include "comm/SerialPort.h"
#include "db/DataKind.h"

namespace kestrel {

namespace {

// The parsers that read text take the instrument's GBK bytes decoded.
template <void (*Parse)(const QString&, ParsedRows&)>
void fromGbkText(const QByteArray& received, ParsedRows& out)
{
    // Lets a text parser sit in a row's byte-based parser slot. The GTS parsers are placed
    // directly because they read the bytes themselves.
    Parse(fromGbk(received), out);
}

QList<DownloadRow> makeTable()
{
    const QString k = QStringLiteral("Vega+(K版)");
    const QString m = QStringLiteral("Vega/Vega+/Lyra(M版)");
    const QString n = QStringLiteral("Lyra+/Lyra(N版)");
    const QStringList coor {QStringLiteral("CoorEdit")};
    using C = Conversation;
    // The USB row must stay last, because usbDownload returns last(). It has instrument -1, no
    // parser and list kind -1. The Birch row has an empty category label.
    return {
        {0, 0, k, QStringLiteral("GTS格式__测量数据"), KIND_VEGA_MEAS, C::K, ParseGtsMeas, {"DogwoodMeas", "CoorEdit"}, KIND_VEGA_MEAS},
        {0, 1, k, QStringLiteral("GTS格式__坐标数据"), KIND_VEGA_COORD, C::K, ParseGtsCoor, coor, KIND_VEGA_COORD},
        {0, 2, k, QStringLiteral("GTS格式__编码数据"), KIND_VEGA_CODE, C::K, ParseGtsCode, {"CodeEdit"}, KIND_VEGA_CODE},
        {0, 3, k, QStringLiteral("SSS格式__测量数据"), KIND_VEGA_MEAS, C::K, fromGbkText<ParseSssMeas>, {"DogwoodMeas", "CoorEdit"},
         KIND_VEGA_MEAS},
        {0, 4, k, QStringLiteral("SSS格式__坐标数据"), KIND_VEGA_COORD, C::K, fromGbkText<ParseSssCoor>, coor, KIND_VEGA_COORD},
        {1, 0, m, QString(), KIND_BIRCH_MEAS, C::M, fromGbkText<ParseBirchMeas>, {"BirchMeas", "CoorEdit"}, KIND_BIRCH_MEAS},
        {2, 0, n, QStringLiteral("测量数据"), KIND_ALDER_MEAS, C::N, fromGbkText<ParseAlderMeas>, {"AlderMeas", "CoorEdit"},
         KIND_ALDER_MEAS},
        {2, 1, n, QStringLiteral("坐标数据"), KIND_COORD, C::N, fromGbkText<ParseAlderCoor>, coor, KIND_COORD},
        {2, 2, n, QStringLiteral("道路放样"), KIND_ALDER_ROADSTAKE, C::N, fromGbkText<ParseAlderRoadStake>,
         {"AlderRoadStake", "CoorEdit"}, KIND_ALDER_ROADSTAKE},
        {2, 3, n, QStringLiteral("横断面测量"), KIND_ALDER_BREAKER, C::N, fromGbkText<ParseAlderBreakerSur>, {"AlderBreakerSur"},
         KIND_ALDER_BREAKER},
        {2, 4, n, QStringLiteral("平面定线元素"), KIND_ALDER_ALIGNMENT, C::N, fromGbkText<ParseAlderSurLine>, {"AlderSurLine"},
         KIND_ALDER_ALIGNMENT},
        {-1, 0, QStringLiteral("USB"), QString(), KIND_USB, C::Usb, nullptr, {}, -1},
    };
}

} // namespace

const QList<DownloadRow>& downloadTable()
{
    static const QList<DownloadRow> table = makeTable();
    return table;
}

const DownloadRow* findDownload(int instrument, int category)
{
    for (const DownloadRow& row : downloadTable())
        if (row.instrument == instrument && (row.category == category || row.categoryLabel.isEmpty()))
            return &row;
    return nullptr;
}

const DownloadRow* findDownloadOfKind(int kind, int category)
{
    // The category tells apart rows that share a kind: (KIND_VEGA_MEAS, 3) gives the SSS row, and
    // (KIND_VEGA_MEAS, 0) gives the GTS one.
    for (const DownloadRow& row : downloadTable())
        if (row.kind == kind && row.category == category)
            return &row;
    return nullptr;
}

const DownloadRow* findDownloadOfKind(int kind)
{
    // With no category the first row of the kind wins, so KIND_VEGA_MEAS gives the GTS row of
    // category 0.
    for (const DownloadRow& row : downloadTable())
        if (row.kind == kind)
            return &row;
    return nullptr;
}

const DownloadRow& usbDownload()
{
    return downloadTable().last();
}

QStringList downloadInstruments()
{
    QStringList out;
    for (const DownloadRow& row : downloadTable())
        if (row.instrument >= 0 && !out.contains(row.instrumentLabel))
            out << row.instrumentLabel;
    return out;
}

QStringList downloadCategories(int instrument)
{
    QStringList out;
    for (const DownloadRow& row : downloadTable())
        if (row.instrument == instrument && !row.categoryLabel.isEmpty())
            out << row.categoryLabel;
    return out;
}

int downloadKind(int instrument, int category)
{
    const DownloadRow* row = findDownload(instrument, category);
    return row ? row->kind : -1;
}

int listKindAfterDownload(int kind)
{
    // Only rows with a parser count, so KIND_USB gives -1.
    for (const DownloadRow& row : downloadTable())
        if (row.kind == kind && row.parses())
            return row.listKind;
    return -1;
}

bool parseDownload(int kind, int category, const QByteArray& received, ParsedRows* rows)
{
    const DownloadRow* row = findDownloadOfKind(kind, category);
    // Gives false without touching *rows when no row matches or the row has no parser.
    if (!row || !row->parses())
        return false;
    *rows = row->parse(received);
    return true;
}

QString noRecordsMessage()
{
    return QStringLiteral("未识别到任何记录，数据未保存");
}

bool storeDownload(ProjectDatabase& db, const DownloadRow& row, const QByteArray& received, IMessageSink& sink,
                   int* records)
{
    // Reset first so that every failure path reports 0.
    if (records)
        *records = 0;
    if (!row.parses())
        return false;
    // The rows go into the database while the parse runs: a large download is never held whole.
    int count = 0;
    const bool stored = storeWhileParsing(
        db, [&](ParsedRows& out) { row.parseInto(received, out); }, sink, EmptyParse::Discard, nullptr, &count);
    // The zero-count check comes before `stored`. A download with no recognised records always
    // shows the no-records warning and returns false, whatever storeWhileParsing returned.
    if (count == 0) {
        sink.message(noRecordsMessage(), IMessageSink::Icon::Warning);
        return false;
    }
    if (!stored)
        return false;
    // Filled only when the store succeeded.
    if (records)
        *records = count;
    return true;
}

bool storeDownload(ProjectDatabase& db, int kind, int category, const QByteArray& received, IMessageSink& sink)
{
    const DownloadRow* row = findDownloadOfKind(kind, category);
    // A kind and category that match no row give false without any message.
    return row && storeDownload(db, *row, received, sink);
}

namespace {

DownloadOutcome storeReceived(TransferResult r, const DownloadRow& row, ProjectDatabase* store, IMessageSink& sink)
{
    DownloadOutcome out;
    out.transfer = std::move(r);
    // A store is tried only for a successful transfer, a row with a parser and a given database.
    // Otherwise stored and records keep DownloadOutcome's defaults.
    if (out.transfer.ok() && store && row.parses())
        out.stored = storeDownload(*store, row, out.transfer.text, sink, &out.records);
    return out;
}

} // namespace

DownloadOutcome downloadAndStore(CSerialPort& port, const ComSettings& settings, const DownloadRow& row,
                                 ProjectDatabase* store, IMessageSink& sink, const std::atomic<bool>& stop,
                                 const ProgressFn& progress)
{
    // Opens, ends and closes the port with the stored settings, through runDownload.
    return storeReceived(runDownload(port, settings, row.conversation, stop, progress), row, store, sink);
}

DownloadOutcome downloadAndStore(IByteLine& line, const DownloadRow& row, const ConversationParams& params,
                                 bool ackProtocol, ProjectDatabase* store, IMessageSink& sink,
                                 const std::atomic<bool>& stop, const ProgressFn& progress)
{
    // Runs on a line that is already open, with the caller's pacing and protocol choice, and
    // leaves the line open.
    return storeReceived(converse(line, row.conversation, params, ackProtocol, stop, progress), row, store, sink);
}

} // namespace kestrel

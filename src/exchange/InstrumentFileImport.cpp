// Importers of the instruments' own record files: the file is read as one text and
// handed to the parser that a download of the same data uses, so an imported file
// gives the same tables as a download of its text.
#include "base/Messages.h"
#include "base/TextCodec.h"
#include "comm/AlderParser.h"
#include "comm/BirchParser.h"
#include "comm/GtsParser.h"
#include "comm/SssParser.h"
#include "comm/RecordStore.h"
#include "exchange/ImportRegistry.h"

#include <utility>

namespace kestrel {

// The file as the bytes an instrument would have sent: GBK, every line ended by CR LF.
// A GBK file keeps its bytes (block and field widths count them); a UTF-8 file is
// converted to GBK.
QByteArray gbkBytesWithCrLf(const QByteArray& bytes)
{
    // Plain ASCII is the same bytes in both encodings: such a file (a GTS job usually)
    // is not decoded and encoded again.
    if (!isAscii(bytes) && isValidUtf8(bytes))
        return toGbk(wholeTextWithCrLf(bytes));
    if (endsEveryLineWithCrLf(QByteArrayView(bytes)))
        return bytes;
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 16);
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        qsizetype stop = end;
        if (stop > start && bytes.at(stop - 1) == '\r')
            --stop;
        out.append(bytes.constData() + start, stop - start);
        out.append("\r\n", 2);
        start = end + 1;
    }
    return out;
}

namespace {

// Parses and stores at once (the rows go into the database as they are made); a file
// without any record empties the tables all the same.
ImportOutcome store(ProjectDatabase& db, const std::function<void(ParsedRows&)>& parse, int listKind, IMessageSink& sink)
{
    bool committed = false;
    storeWhileParsing(db, parse, sink, EmptyParse::Store, &committed);
    if (!committed)
        return ImportOutcome{};
    return listInTable(listKind);
}

ImportOutcome failureToAccess(IMessageSink& sink)
{
    sink.message(QStringLiteral("Failure to access!"), IMessageSink::Icon::Warning);
    return ImportOutcome{};
}

// An importer that reads the file as text for a parser of text.
ImportFn textImporter(void (*parse)(const QString&, ParsedRows&), int listKind)
{
    return [parse, listKind](ProjectDatabase& db, const ImportOptions&, QByteArray bytes, IMessageSink& sink) {
        // The file's bytes go once decoded: a large file is not held twice while it is parsed.
        const QString text = wholeTextWithCrLf(std::exchange(bytes, QByteArray()));
        if (text.isEmpty())
            return failureToAccess(sink);
        return store(db, [&](ParsedRows& out) { parse(text, out); }, listKind, sink);
    };
}

// An importer that hands the file's bytes to a GTS parser.
ImportFn bytesImporter(void (*parse)(const QByteArray&, ParsedRows&), int listKind)
{
    return [parse, listKind](ProjectDatabase& db, const ImportOptions&, QByteArray bytes, IMessageSink& sink) {
        const QByteArray received = gbkBytesWithCrLf(std::exchange(bytes, QByteArray()));
        if (received.isEmpty())
            return failureToAccess(sink);
        return store(db, [&](ParsedRows& out) { parse(received, out); }, listKind, sink);
    };
}

} // namespace

void registerInstrumentFileImporters(ImportRegistry& registry)
{
    // Vega+ (K edition): GTS and SSS formats (the SD-card formats 0 and 1 are plain text files).
    registry.add(2, 2, bytesImporter(ParseGtsMeas, KIND_VEGA_MEAS));
    registry.add(2, 3, bytesImporter(ParseGtsCoor, KIND_COORD));
    registry.add(2, 4, bytesImporter(ParseGtsCode, KIND_CODE));
    registry.add(2, 5, textImporter(ParseSssMeas, KIND_VEGA_MEAS));
    registry.add(2, 6, textImporter(ParseSssCoor, KIND_COORD));
    // Vega/Vega+/Lyra (M edition): the measurement file of Birch, Cedar and Elm instruments.
    registry.add(3, -1, textImporter(ParseBirchFile, KIND_BIRCH_MEAS));
    // Lyra+/Lyra (N edition); format 5, the traverse file, is a plain text file.
    registry.add(4, 0, textImporter(ParseAlderMeas, KIND_ALDER_MEAS));
    registry.add(4, 1, textImporter(ParseAlderCoor, KIND_COORD));
    registry.add(4, 2, textImporter(ParseAlderRoadStake, KIND_ALDER_ROADSTAKE));
    registry.add(4, 3, textImporter(ParseAlderBreakerSur, KIND_ALDER_BREAKER));
    registry.add(4, 4, textImporter(ParseAlderSurLine, KIND_ALDER_ALIGNMENT));
}

} // namespace kestrel

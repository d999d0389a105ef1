/*
 * Maps a data kind and download category to its record parser, then stores the rows through
 * storeParsedRows. Text is decoded from GBK for every parser except the three GTS ones, which take
 * the received bytes as they are.
 */
#include "comm/DispatchParse.h"
#include "base/TextCodec.h"
#include "comm/AlderParser.h"
#include "comm/BirchParser.h"
#include "comm/GtsSssParser.h"
#include "comm/RecordStore.h"
#include "db/DataKind.h"

namespace kestrel {

bool ParseDownload(int kind, int category, const QByteArray& received, ParsedRows* rows)
{
    switch (kind) {
    case KIND_BIRCH_MEAS:
        *rows = ParseBirchMeas(fromGbk(received));
        return true;
    case KIND_ALDER_MEAS:
    case KIND_COORD:
    case KIND_ALDER_ROADSTAKE:
    case KIND_ALDER_BREAKER:
    case KIND_ALDER_ALIGNMENT: {
        using Fn = ParsedRows (*)(const QString&);
        // For the Alder kinds the category indexes this array, not the kind. Category 2 runs
        // ParseAlderRoadStake whichever of the five kinds is passed. The range 0-4 is checked
        // before indexing.
        static const Fn parsers[] = {ParseAlderMeas, ParseAlderCoor, ParseAlderRoadStake, ParseAlderBreakerSur,
                                     ParseAlderSurLine};
        if (category < 0 || category > 4)
            return false;
        *rows = parsers[category](fromGbk(received));
        return true;
    }
    case KIND_VEGA_MEAS:
    case KIND_VEGA_COORD:
    case KIND_VEGA_CODE:
        switch (category) {
        // Categories 0-2 are GTS and get the raw bytes; 3-4 are SSS and get decoded text.
        case 0: *rows = ParseGtsMeas(received); return true;
        case 1: *rows = ParseGtsCoor(received); return true;
        case 2: *rows = ParseGtsCode(received); return true;
        case 3: *rows = ParseSssMeas(fromGbk(received)); return true;
        case 4: *rows = ParseSssCoor(fromGbk(received)); return true;
        default: return false;
        }
    default:
        return false;
    }
}

bool DispatchParse(ProjectDatabase& db, int kind, int category, const QByteArray& received, IMessageSink& sink)
{
    ParsedRows rows;
    // An unknown kind or category stores nothing and shows no message here.
    if (!ParseDownload(kind, category, received, &rows))
        return false;
    return storeParsedRows(db, rows, sink);
}

// Every kind that has a parser lists itself; any other kind gives -1.
int listKindAfterDownload(int kind)
{
    switch (kind) {
    case KIND_BIRCH_MEAS:
    case KIND_VEGA_MEAS:
    case KIND_ALDER_MEAS:
    case KIND_COORD:
    case KIND_VEGA_COORD:
    case KIND_ALDER_ROADSTAKE:
    case KIND_ALDER_BREAKER:
    case KIND_ALDER_ALIGNMENT:
    case KIND_VEGA_CODE:
        return kind;
    default:
        return -1;
    }
}

} // namespace kestrel

// seeds: comm
// The total-station record parsers on any bytes: the first byte picks the parser (and,
// with its high bit, whether the rows are also stored), the rest is the received text.
#include "FuzzSupport.h"
#include "base/TextCodec.h"
#include "comm/BirchParser.h"
#include "comm/DispatchParse.h"
#include "comm/RecordStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kestrel;
    using fuzzsupport::kParseDownloadCount;
    using fuzzsupport::kParseDownloads;
    if (size == 0)
        return 0;
    const int which = (data[0] & 0x7f) % (kParseDownloadCount + 1);
    const QByteArray received = fuzzsupport::bytes(data + 1, size - 1);
    ParsedRows rows;
    if (which == kParseDownloadCount)
        rows = ParseBirchFile(fromGbk(received));
    else if (!ParseDownload(kParseDownloads[which][0], kParseDownloads[which][1], received, &rows))
        __builtin_trap(); // every listed kind has a parser
    fuzzsupport::checkShape(rows);
    if (data[0] & 0x80)
        storeParsedRows(fuzzsupport::database(fuzzsupport::quietSink()), rows, fuzzsupport::quietSink());
    return 0;
}

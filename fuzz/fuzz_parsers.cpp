// seeds: comm
// The total-station record parsers on any bytes: the first byte picks the parser (and,
// with its high bit, whether the rows are also stored: a download through the store
// that writes while it parses, which must count the records the gathered parse holds),
// the rest is the received text.
#include "FuzzSupport.h"
#include "base/TextCodec.h"
#include "comm/BirchParser.h"
#include "comm/RecordStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kestrel;
    if (size == 0)
        return 0;
    // Every row of the download table that parses, and the Birch file import.
    const int parsing = fuzzsupport::downloadCount() - 1;
    const int which = (data[0] & 0x7f) % (parsing + 1);
    const QByteArray received = fuzzsupport::bytes(data + 1, size - 1);
    ParsedRows rows;
    if (which == parsing)
        rows = ParseBirchFile(fromGbk(received));
    else if (!fuzzsupport::download(which).parses())
        __builtin_trap(); // only the last row of the table is saved raw
    else
        rows = fuzzsupport::download(which).parse(received);
    fuzzsupport::checkShape(rows);
    if (data[0] & 0x80) {
        ProjectDatabase& db = fuzzsupport::database(fuzzsupport::quietSink());
        if (which == parsing) {
            storeParsedRows(db, rows, fuzzsupport::quietSink());
        } else {
            int records = 0;
            if (storeDownload(db, fuzzsupport::download(which), received, fuzzsupport::quietSink(), &records)
                && records != rows.recordCount())
                __builtin_trap();
        }
    }
    return 0;
}

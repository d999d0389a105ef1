// seeds: comm
// The total-station record parsers on any bytes: the first byte picks the parser (and,
// with its high bit, whether the rows are also stored), the rest is the received text.
#include "FuzzSupport.h"
#include "base/TextCodec.h"
#include "comm/BirchParser.h"
#include "comm/DispatchParse.h"
#include "comm/RecordStore.h"
#include "db/DataKind.h"

namespace {

class QuietSink : public kestrel::IMessageSink {
public:
    void message(const QString&, Icon) override {}
    bool question(const QString&) override { return true; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kestrel;
    if (size == 0)
        return 0;
    static const int kinds[][2] = {{KIND_ALDER_MEAS, 0}, {KIND_COORD, 1}, {KIND_ALDER_ROADSTAKE, 2}, {KIND_ALDER_BREAKER, 3},
                                   {KIND_ALDER_ALIGNMENT, 4}, {KIND_BIRCH_MEAS, 0}, {KIND_VEGA_MEAS, 0}, {KIND_VEGA_COORD, 1},
                                   {KIND_VEGA_CODE, 2}, {KIND_VEGA_MEAS, 3}, {KIND_VEGA_COORD, 4}};
    const int n = int(sizeof kinds / sizeof kinds[0]);
    const int which = (data[0] & 0x7f) % (n + 1);
    const QByteArray received = fuzzsupport::bytes(data + 1, size - 1);
    ParsedRows rows;
    if (which == n)
        rows = ParseBirchFile(fromGbk(received));
    else if (!ParseDownload(kinds[which][0], kinds[which][1], received, &rows))
        __builtin_trap(); // every listed kind has a parser
    // Every row has as many values as its table has columns.
    for (const TableRows& t : rows.tables)
        for (const QVariantList& r : t.rows)
            if (r.size() != t.columns.size())
                __builtin_trap();
    if (data[0] & 0x80) {
        // Kept to the end of the process: destroyed at exit, the database would close
        // after QtSql's own connection registry is gone.
        static QuietSink* sink = new QuietSink;
        static QTemporaryDir* dir = new QTemporaryDir;
        static ProjectDatabase* db = [] {
            auto* d = new ProjectDatabase(dir->filePath(QStringLiteral("fuzz.db")), sink);
            d->Connect();
            return d;
        }();
        storeParsedRows(*db, rows, *sink);
    }
    return 0;
}

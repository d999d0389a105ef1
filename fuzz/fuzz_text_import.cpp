// seeds: exchange
// The importers of coordinate, code, SD-card and traverse files on arbitrary bytes:
// each finishes, stores what it lists, and gives every row the list's columns.
#include "FuzzSupport.h"
#include "exchange/ImportRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kestrel;
    static RecordingSink sink;
    ProjectDatabase& db = fuzzsupport::database(sink);
    const QByteArray in = fuzzsupport::bytes(data, size);
    static const int cases[][3] = {{0, 0, 0}, {0, 5, 1}, {0, 7, 2}, {1, 0, 1}, {2, 0, 0}, {2, 1, 0}, {4, 5, 0}};
    for (const auto& c : cases) {
        const ImportFn* fn = ImportRegistry::instance().find(c[0], c[1]);
        if (!fn)
            __builtin_trap();
        ImportOptions o;
        o.type = c[0];
        o.format = c[1];
        o.separator = c[2];
        const ImportOutcome r = (*fn)(db, o, in, sink);
        if (!r.ok)
            __builtin_trap();
        for (const QStringList& row : r.list.rows)
            if (row.size() != r.list.columns.size())
                __builtin_trap();
        sink.clear();
    }
    return 0;
}

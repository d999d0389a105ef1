// seeds: comm
// The whole parse-download path: the first byte picks the data kind and category, the
// rest is the received text; the rows are stored in a real database file.
#include "FuzzSupport.h"
#include "comm/DispatchParse.h"
#include "db/DataKind.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const int kinds[] = {kestrel::KIND_VEGA_MEAS, kestrel::KIND_VEGA_COORD, kestrel::KIND_VEGA_CODE,
                                kestrel::KIND_BIRCH_MEAS, kestrel::KIND_ALDER_MEAS, kestrel::KIND_COORD,
                                kestrel::KIND_ALDER_ROADSTAKE, kestrel::KIND_ALDER_BREAKER, kestrel::KIND_ALDER_ALIGNMENT};
    const int kind = kinds[data[0] % 9];
    const int category = (data[0] / 9) % 6; // 5 is out of range on purpose
    kestrel::RecordingSink sink;
    kestrel::ProjectDatabase& db = fuzzsupport::database(sink);
    kestrel::DispatchParse(db, kind, category, fuzzsupport::bytes(data + 1, size - 1), sink);
    return 0;
}

// seeds: comm
// ParseGtsCoor on arbitrary received bytes: no crash, no hang, and every row it makes has the
// shape of its table.
#include "FuzzSupport.h"
#include "comm/GtsParser.h"
#include "comm/RecordStore.h"
#include "base/TextCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray in = fuzzsupport::bytes(data, size);
    const kestrel::ParsedRows rows = kestrel::ParseGtsCoor(in);
    fuzzsupport::checkShape(rows);
    return 0;
}

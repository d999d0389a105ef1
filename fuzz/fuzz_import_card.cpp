// seeds: exchange
// The SD-card file importers on arbitrary bytes: the last byte's low bit picks the
// measurement or the coordinate file, the rest is the file.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    fuzzsupport::importBytes(2, data[size - 1] & 1, 0, fuzzsupport::bytes(data, size - 1));
    return 0;
}

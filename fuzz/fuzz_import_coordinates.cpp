// seeds: exchange
// The coordinate-file importer on arbitrary bytes, in every layout and separator; the
// last byte picks them, the rest is the file.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t pick = data[size - 1];
    fuzzsupport::importBytes(0, pick % 8, (pick / 8) % 3, fuzzsupport::bytes(data, size - 1));
    return 0;
}

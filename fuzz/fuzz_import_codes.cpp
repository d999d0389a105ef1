// seeds: exchange
// The code-file importer on arbitrary bytes with each separator; the last byte picks
// it, the rest is the file.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    fuzzsupport::importBytes(1, 0, data[size - 1] % 3, fuzzsupport::bytes(data, size - 1));
    return 0;
}

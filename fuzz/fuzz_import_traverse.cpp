// seeds: exchange
// The traverse-file importer on arbitrary bytes.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::importBytes(4, 5, 0, fuzzsupport::bytes(data, size));
    return 0;
}

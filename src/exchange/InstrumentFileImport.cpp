// Importers of the instruments' own record files: the file is read as one text and
// handed to the parser that a download of the same data uses.
#include "exchange/ImportRegistry.h"

namespace kestrel {

void registerInstrumentFileImporters(ImportRegistry& registry)
{
    Q_UNUSED(registry);
}

} // namespace kestrel

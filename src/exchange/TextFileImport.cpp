// Importers of coordinate, code, SD-card and traverse text files.
#include "exchange/ImportRegistry.h"

namespace kestrel {

void registerTextFileImporters(ImportRegistry& registry)
{
    Q_UNUSED(registry);
}

} // namespace kestrel

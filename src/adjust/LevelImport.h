#pragma once
#include <QString>
#include <QStringList>

#include "adjust/AdjustGrid.h"
#include "db/ProjectDatabase.h"

namespace kestrel {

/// Entries of the import list of the leveling kinds: "Wren 线路:" + name for each
/// line stored in WrenADJ, then "Quill".
QStringList levelImportEntries(ProjectDatabase& db);

/// "导入": clears the grid and, for a leveling kind, fills it from the chosen
/// entry (a Wren/Sparrow line of WrenADJ or the Quill measurements), colouring the
/// filled cells. Returns false when the database could not be read (the database
/// shows its error); the rows appended until then stay.
bool importLeveling(ProjectDatabase& db, AdjustGrid& grid, const QString& entry);

} // namespace kestrel

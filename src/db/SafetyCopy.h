#pragma once
#include <QString>

namespace kestrel {

class ProjectDatabase;

/// The safety copy of a database: "<name>.last.db" beside it (Adjustment.last.db for
/// Adjustment.db). It holds the whole database as it was at the last exit, before the
/// working tables were emptied.
QString safetyCopyPath(const QString& dbPath);

/// Whether any working table holds a row.
bool hasWorkingRows(ProjectDatabase& db);

/// Copies the whole database with SQLite's online backup into the safety copy, through a
/// temporary file that then replaces the previous copy (one generation). When no working
/// table holds a row the previous copy is kept: an exit right after a start must not
/// replace yesterday's points with nothing. Returns "" on success (or nothing to keep),
/// else the reason; nothing is shown to the user.
QString saveSafetyCopy(ProjectDatabase& db);

/// Replaces the working tables with those of the safety copy, in one transaction; the
/// other tables stay as they are. `rows` gets the number of rows copied back. Returns ""
/// on success, else the reason (the database is then unchanged).
QString restoreWorkingTables(ProjectDatabase& db, int* rows = nullptr);

} // namespace kestrel

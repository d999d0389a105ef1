#pragma once
// Storing Wren/Sparrow record lines in WrenMeas (every record) and WrenADJ (start,
// elevation, benchmark and line-height-difference records).
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kestrel {

class ProjectDatabase;
class IMessageSink;

/// The values of one WrenMeas row, in table order from DATATYPE to LEVELGRADE
/// (26 texts; ID and ATTR are added by the store).
QStringList wrenMeasValues(const QString& recordLine);

/// Parses every record line (split at CR LF) into rows of WrenMeas and WrenADJ,
/// appended after the rows already there. Returns false when a row could not be
/// written (the database's error text was shown); the other rows are still written.
bool StoreWrenRecords(ProjectDatabase& db, const QByteArray& recordText);

/// What a successful parse download does with the converted text, in one transaction:
/// empties WrenMeas and WrenADJ, then stores the records when the text is longer than
/// 128 characters. On a failure nothing changes. Returns false when a failure was shown.
bool ReplaceWrenTables(ProjectDatabase& db, const QByteArray& recordText);

/// A parse download of text that was already received: cleans it as the receive does
/// (CRs removed, cut before EOT), converts it and replaces the tables.
bool ParseWrenReceived(ProjectDatabase& db, const QByteArray& received);

} // namespace kestrel

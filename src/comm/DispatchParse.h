#pragma once
#include <QByteArray>

namespace kestrel {

class ProjectDatabase;
class IMessageSink;
struct ParsedRows;

/// Hands the text that a parse download received to the parser of the data kind and
/// download category, and stores its rows: the category's tables are emptied and
/// refilled in one transaction, so a failed store leaves the old rows in place.
/// `received` is the text as the instrument sent it (GBK bytes), cut before EOT.
/// Returns false when a failure message was shown or no parser takes the kind.
bool DispatchParse(ProjectDatabase& db, int kind, int category, const QByteArray& received, IMessageSink& sink);

/// The parse step of DispatchParse alone: the rows that the parser of kind and
/// category makes of `received`. False when no parser takes that kind and category.
bool ParseDownload(int kind, int category, const QByteArray& received, ParsedRows* rows);

/// The list kind shown after a parse download of `kind` (its list is refilled from
/// the kind's table); -1 when no parser takes the kind.
int listKindAfterDownload(int kind);

} // namespace kestrel

#pragma once
#include <QByteArray>

namespace kestrel {

class ProjectDatabase;
class IMessageSink;

/// Hands the text that a parse download received to the parser of the data kind and
/// download category, and stores its rows: the category's tables are emptied and
/// refilled in one transaction, so a failed parse leaves the old rows in place.
/// `received` is the text as the instrument sent it (GBK bytes), cut before EOT.
/// Returns false when a failure message was shown or no parser takes the kind.
bool DispatchParse(ProjectDatabase& db, int kind, int category, const QByteArray& received, IMessageSink& sink);

/// The table that the list shows after a parse download of `kind` ("" when none).
int listKindAfterDownload(int kind);

} // namespace kestrel

#pragma once
#include <QString>

#include "comm/RecordStore.h"

namespace kestrel {

/// A job of the Vega/Vega+/Lyra (M edition) instruments as downloaded: one BirchMeas
/// row per record, then CoorEdit rebuilt from the rows that have north and east.
void ParseBirchMeas(const QString& text, ParsedRows& out);
ParsedRows ParseBirchMeas(const QString& text);

/// The same records as Birch, Cedar and Elm instruments write them to files: other
/// field orders, and angles in units of 1/7200 degree that are written as degrees.
void ParseBirchFile(const QString& text, ParsedRows& out);
ParsedRows ParseBirchFile(const QString& text);

} // namespace kestrel

#pragma once
#include <QString>

#include "comm/RecordStore.h"

namespace kestrel {

// Parsers of the SSS downloads of the Vega+ (K edition): keyword lines with
// comma-separated values.

/// SSS measurements: DogwoodMeas, then CoorEdit rebuilt from the rows with a point.
void ParseSssMeas(const QString& text, ParsedRows& out);
ParsedRows ParseSssMeas(const QString& text);
/// SSS coordinates (name,E,N,Z,code lines): CoorEdit.
void ParseSssCoor(const QString& text, ParsedRows& out);
ParsedRows ParseSssCoor(const QString& text);

} // namespace kestrel

#pragma once
#include <QByteArray>
#include <QString>

#include "comm/RecordStore.h"

namespace kestrel {

// Parsers of the Vega+ (K edition) downloads. GTS texts are fixed-width records with
// marker characters, sent in blocks; they are handled as bytes (block sizes and field
// widths count bytes) and their names and codes are read as GBK. SSS texts are
// keyword lines with comma-separated values.

/// GTS measurements: DogwoodMeas, then CoorEdit rebuilt from the rows with a point.
ParsedRows ParseGtsMeas(const QByteArray& received);
/// GTS coordinates: CoorEdit.
ParsedRows ParseGtsCoor(const QByteArray& received);
/// GTS point codes: CodeEdit.
ParsedRows ParseGtsCode(const QByteArray& received);
/// SSS measurements: DogwoodMeas, then CoorEdit rebuilt from the rows with a point.
ParsedRows ParseSssMeas(const QString& text);
/// SSS coordinates (name,E,N,Z,code lines): CoorEdit.
ParsedRows ParseSssCoor(const QString& text);

/// Removes the transfer framing: of every whole block of 136 bytes the 128 bytes after
/// its first are kept; a final shorter block is dropped.
QByteArray UnblockGts(const QByteArray& received);
/// GTS records of an unblocked text as comma lines ended by CR LF, one per record:
/// the kind name, the point name and the values in column order.
QString DecodeGtsMeas(const QByteArray& unblocked);
/// GTS coordinate records as "name,N,E,Z" lines.
QString DecodeGtsCoor(const QByteArray& unblocked);
/// GTS code records as "number,code" lines.
QString DecodeGtsCode(const QByteArray& unblocked);
/// A signed whole-number field divided by `divisor`, written as its sign and "%.4f".
QString FormatScaled(const QString& field, double divisor);

} // namespace kestrel

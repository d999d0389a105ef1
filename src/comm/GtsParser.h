#pragma once
#include <QByteArray>
#include <QString>

#include "comm/RecordStore.h"

namespace kestrel {

// Parsers of the GTS downloads of the Vega+ (K edition): fixed-width records with
// marker characters, sent in blocks. They are handled as bytes (block sizes and field
// widths count bytes) and their names and codes are read as GBK.

/// GTS measurements: DogwoodMeas, then CoorEdit rebuilt from the rows with a point.
void ParseGtsMeas(const QByteArray& received, ParsedRows& out);
ParsedRows ParseGtsMeas(const QByteArray& received);
/// GTS coordinates: CoorEdit.
void ParseGtsCoor(const QByteArray& received, ParsedRows& out);
ParsedRows ParseGtsCoor(const QByteArray& received);
/// GTS point codes: CodeEdit.
void ParseGtsCode(const QByteArray& received, ParsedRows& out);
ParsedRows ParseGtsCode(const QByteArray& received);

/// Removes the transfer framing. Blocks are found by their framing: STX, the records
/// (128 bytes), a 4-byte check, ETX, then CR LF, LF alone or no line end; the records
/// of every whole block are kept. A block without its ETX, or whose CR LF ends the text
/// after the CR, was not received whole and is dropped. A text without any STX is cut
/// every 136 bytes, keeping the 128 bytes after each block's first; a final shorter
/// block is dropped.
QByteArray UnblockGts(const QByteArray& received);
/// The records of a GTS text: UnblockGts of a transfer; a text without any STX (a job
/// saved as a file without framing) is the records already, less its line ends.
QByteArray GtsRecords(const QByteArray& received);
/// GTS records of an unblocked text as comma lines ended by CR LF, one per record:
/// the kind name, the point name and the values in column order. A record opens with
/// "_+", or, for a station, with "_'" as some instruments write it.
QString DecodeGtsMeas(const QByteArray& unblocked);
/// GTS coordinate records as "name,N,E,Z" lines.
QString DecodeGtsCoor(const QByteArray& unblocked);
/// GTS code records as "number,code" lines.
QString DecodeGtsCode(const QByteArray& unblocked);
/// A signed whole-number field divided by `divisor`, written as its sign and "%.4f".
QString FormatScaled(const QString& field, double divisor);

} // namespace kestrel

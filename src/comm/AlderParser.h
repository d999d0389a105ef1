#pragma once
#include <QString>

#include "comm/RecordStore.h"

namespace kestrel {

// Parsers of the comma-separated job texts of the Lyra+/Lyra (N edition) instruments.
// Each takes the whole text as received (lines ended by CR LF) and writes its rows into
// `out` (streamed into the database by storeWhileParsing()); the one-argument form
// returns them gathered.

/// Measurement records: AlderMeas, plus a CoorEdit row for records that carry a point.
void ParseAlderMeas(const QString& text, ParsedRows& out);
ParsedRows ParseAlderMeas(const QString& text);
/// Coordinate records ("C" lines): CoorEdit.
void ParseAlderCoor(const QString& text, ParsedRows& out);
ParsedRows ParseAlderCoor(const QString& text);
/// Road stake-out records: AlderRoadStake and a CoorEdit row with the same ID.
void ParseAlderRoadStake(const QString& text, ParsedRows& out);
ParsedRows ParseAlderRoadStake(const QString& text);
/// Cross-section records: AlderBreakerSur.
void ParseAlderBreakerSur(const QString& text, ParsedRows& out);
ParsedRows ParseAlderBreakerSur(const QString& text);
/// Horizontal alignment elements: AlderSurLine.
void ParseAlderSurLine(const QString& text, ParsedRows& out);
ParsedRows ParseAlderSurLine(const QString& text);

/// A number text without its leading zeros before the point: "0012.50" gives "12.50",
/// "000.5" and ".5" give "0.5"; a text without a point (or empty) is returned as it is.
QString TrimLeadingZeros(const QString& text);
/// TrimLeadingZeros of a text, appended to `rows` as a text cell.
void AddTrimmedNumber(TableRows& rows, QStringView text);
/// The program that recorded a measurement, by its number (leading digits of the field).
QString ProgramName(const QString& field);
/// The name of a measurement record type; some types look at their first data field.
QString RecordTypeName(const QString& type, const QString& data1);

} // namespace kestrel

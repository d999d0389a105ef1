#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kestrel {

/// Builders of what an upload sends, as bytes of the wire encoding (GBK unless
/// UTF-8 output was chosen). Fixed-width fields count bytes and never split a
/// double-byte character: a cut falls before it and a blank keeps the width.

/// A point of CoorEdit as the uploads read it (texts as stored).
struct UploadPoint {
    QString sn;
    QString n;
    QString e;
    QString z;
    QString code;
};

/// Type 1 (M edition): "SN,N,E,Z" with "%lf" and CR LF.
QByteArray birchCoordLine(const UploadPoint& p);
/// Type 2 (N edition) coordinates: "SN,N,E,Z,CODE," with "%.3f" and CR LF.
QByteArray alderCoordLine(const UploadPoint& p);
/// Type 2 alignment: "LINETYPE,STARTDIST,CIRCUS,NCOOR,ECOOR," and CR LF (texts as stored).
QByteArray alderAlignmentLine(const QStringList& fields);

/// A GTS coordinate as the coordinate lines print it: "+%lf", "-" and the magnitude
/// with six decimals, or "" for zero.
QString gtsCoordText(double v);
/// A coordinate field of a GTS record: sign, 6 integer digits, 3 fraction digits.
QByteArray gtsCoordField(const QString& text);
/// "_+" name(10) "_ x" N "_ y" E "_ z" Z.
QByteArray gtsCoordRecord(const UploadPoint& p);
/// "_:" number(3) text(14).
QByteArray gtsCodeRecord(const QString& sn, const QString& code);

/// Exclusive-or of the payload bytes taken as signed characters, "%03d".
QByteArray blockCheck(const QByteArray& payload);
/// The records joined, "_" appended, cut into 128-byte pieces (the last padded with
/// blanks); each piece framed as STX piece blockNumber check ETX CR LF.
QList<QByteArray> gtsDataFrames(const QByteArray& records);
/// STX "F00F000" ETX CR LF.
QByteArray openingFrame();
/// STX, the station payload "测点1     +00001.000000200020-1000003S", its check, ETX CR LF.
QByteArray stationFrame();
/// STX EOT ETX CR LF.
QByteArray closingFrame();
/// One SSS coordinate frame: STX "SN,N,E,Z,CODE" ("%lf") check ETX CR LF.
QByteArray sssCoordFrame(const UploadPoint& p);

/// The number a stored text stands for, read as the C library's atof does
/// (leading blanks, then the longest number prefix; 0 when there is none).
double textToNumber(const QString& text);

} // namespace kestrel

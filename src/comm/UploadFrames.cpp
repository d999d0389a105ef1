/*
 * Builds the bytes of each upload record: comma lines for types 1 and 2, fixed-width GTS records
 * cut into 128-byte frames with checks, and STX/ETX frames for the opening, station, closing and
 * SSS records. Text goes through encodeOutput. The fitting helpers measure widths in encoded bytes
 * and keep whole characters, so a multi-byte character is never split at a field's edge. Numbers
 * are read from the stored text with strtod before they are printed.
 */
#include "comm/UploadFrames.h"

#include "base/TextCodec.h"
#include "comm/ByteLine.h"

#include <cmath>
#include <cstdlib>

namespace kestrel {

namespace {

QByteArray encode(const QString& text)
{
    return encodeOutput(text);
}

// The wire bytes of each character of the text, in order.
QList<QByteArray> charBytes(const QString& text)
{
    QList<QByteArray> out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate is encoded together with the character after it, so each entry holds
        // the bytes of one whole character.
        qsizetype len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        out << encode(text.mid(i, len));
        i += len - 1;
    }
    return out;
}

// Exactly `width` bytes: the last characters that fit whole, then blanks.
QByteArray fitTail(const QString& text, int width)
{
    const QList<QByteArray> chars = charBytes(text);
    QByteArray kept;
    int used = 0;
    // The scan runs from the end. "ABC" at width 10 gives "ABC" and 7 blanks, and a 13-character
    // ASCII name keeps its last 10. A character wider than the room left stops the scan.
    for (qsizetype i = chars.size() - 1; i >= 0; --i) {
        if (used + chars.at(i).size() > width)
            break;
        kept.prepend(chars.at(i));
        used += int(chars.at(i).size());
    }
    return kept + QByteArray(width - used, ' ');
}

// Exactly `width` bytes: the first characters that fit whole, left-padded with `pad`.
QByteArray fitHeadLeftPad(const QString& text, int width, char pad)
{
    const QList<QByteArray> chars = charBytes(text);
    QByteArray kept;
    int used = 0;
    // "7" at width 3 with '0' gives "007"; "1234" gives "123".
    for (const QByteArray& c : chars) {
        if (used + c.size() > width)
            break;
        kept.append(c);
        used += int(c.size());
    }
    return QByteArray(width - used, pad) + kept;
}

// %lf prints six decimals, so 12.5 becomes "12.500000".
QString lf(double v) { return QString::asprintf("%lf", v); }

// The frame is STX, the payload, the optional three-character block check, ETX, then CR LF.
QByteArray frame(const QByteArray& payload, bool withCheck)
{
    QByteArray f;
    f.append(kStx).append(payload);
    if (withCheck)
        f.append(blockCheck(payload));
    f.append(kEtx).append("\r\n");
    return f;
}

} // namespace

// strtod skips leading blanks and stops at the first character that cannot continue a number; text
// with no number gives 0.
double textToNumber(const QString& text)
{
    const QByteArray b = text.toLatin1();
    return std::strtod(b.constData(), nullptr);
}

// Sends the name, N, E and Z with six decimals; the point's code is not sent.
QByteArray birchCoordLine(const UploadPoint& p)
{
    const QString line = p.sn + QLatin1Char(',') + lf(textToNumber(p.n)) + QLatin1Char(',') + lf(textToNumber(p.e))
                         + QLatin1Char(',') + lf(textToNumber(p.z)) + QStringLiteral("\r\n");
    return encode(line);
}

// Uses three decimals, and a comma follows the code too.
QByteArray alderCoordLine(const UploadPoint& p)
{
    auto f3 = [](const QString& t) { return QString::asprintf("%.3f", textToNumber(t)); };
    const QString line = p.sn + QLatin1Char(',') + f3(p.n) + QLatin1Char(',') + f3(p.e) + QLatin1Char(',') + f3(p.z)
                         + QLatin1Char(',') + p.code + QStringLiteral(",\r\n");
    return encode(line);
}

// Every field, the last one included, is followed by a comma.
QByteArray alderAlignmentLine(const QStringList& fields)
{
    QString line;
    for (const QString& f : fields)
        line += f + QLatin1Char(',');
    return encode(line + QStringLiteral("\r\n"));
}

// Zero gives empty text, which gtsCoordField turns into "+000000000".
QString gtsCoordText(double v)
{
    if (v > 0)
        return QString::asprintf("+%lf", v);
    if (v < 0)
        return QString::asprintf("-%lf", std::fabs(v));
    return QString();
}

// Always ten bytes: a sign, six integer digits and three decimals. "-12.345600" gives
// "-000012345". An integer part longer than six digits keeps its last six, so "+1234567.800000"
// gives "+234567800".
QByteArray gtsCoordField(const QString& text)
{
    QString t = text.trimmed();
    char sign = '+';
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        sign = t.at(0).toLatin1();
        t = t.mid(1);
    }
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    QString intPart = dot < 0 ? t : t.left(dot);
    QString frac = dot < 0 ? QString() : t.mid(dot + 1);
    if (intPart.size() > 6)
        intPart = intPart.right(6);
    intPart = intPart.rightJustified(6, QLatin1Char('0'));
    if (dot < 0)
        frac = QStringLiteral("000");
    frac = frac.left(3).leftJustified(3, QLatin1Char('0'));
    return QByteArray(1, sign) + intPart.toLatin1() + frac.toLatin1();
}

QByteArray gtsCoordRecord(const UploadPoint& p)
{
    // Always 51 bytes: "_+", the name fitted to 10, then N, E and Z after "_ x", "_ y" and "_ z".
    QByteArray r("_+");
    r += fitTail(p.sn, 10);
    r += "_ x" + gtsCoordField(gtsCoordText(textToNumber(p.n)));
    r += "_ y" + gtsCoordField(gtsCoordText(textToNumber(p.e)));
    r += "_ z" + gtsCoordField(gtsCoordText(textToNumber(p.z)));
    return r;
}

QByteArray gtsCodeRecord(const QString& sn, const QString& code)
{
    // Always 19 bytes: "_:", the number padded or cut to 3, then the code fitted to 14.
    return "_:" + fitHeadLeftPad(sn, 3, '0') + fitTail(code, 14);
}

QByteArray blockCheck(const QByteArray& payload)
{
    // XOR of every payload byte, kept as a signed char and printed with %03d; "AB" gives 0x41^0x42
    // = 3, that is "003".
    signed char x = 0;
    for (char c : payload)
        x = static_cast<signed char>(x ^ static_cast<signed char>(c));
    return QString::asprintf("%03d", int(x)).toLatin1();
}

QList<QByteArray> gtsDataFrames(const QByteArray& records)
{
    // A '_' closes the record text. Each 128-byte piece is padded with blanks and followed by a
    // block digit that runs 0 to 9 and repeats, then the piece's check. 300 bytes of records
    // become 301 bytes and three frames, the last holding 45 bytes and 83 blanks.
    const QByteArray text = records + '_';
    QList<QByteArray> frames;
    for (qsizetype at = 0, block = 0; at < text.size(); at += 128, ++block) {
        QByteArray piece = text.mid(at, 128);
        piece.append(QByteArray(128 - piece.size(), ' '));
        QByteArray f;
        f.append(kStx).append(piece).append(char('0' + block % 10)).append(blockCheck(piece)).append(kEtx).append("\r\n");
        frames << f;
    }
    return frames;
}

QByteArray openingFrame()
{
    return frame("F00F000", false);
}

QByteArray stationFrame()
{
    const QByteArray payload = toGbk(QStringLiteral("测点1     ")) + "+0000" + "1.000000" + "2000" + "20-10" + "0000" + "3" + "S";
    return frame(payload, true);
}

QByteArray closingFrame()
{
    return frame(QByteArray(1, kEot), false);
}

QByteArray sssCoordFrame(const UploadPoint& p)
{
    // Name, N, E and Z with six decimals, then the code, separated by commas and framed with a
    // check.
    const QString rec = p.sn + QLatin1Char(',') + lf(textToNumber(p.n)) + QLatin1Char(',') + lf(textToNumber(p.e))
                        + QLatin1Char(',') + lf(textToNumber(p.z)) + QLatin1Char(',') + p.code;
    return frame(encode(rec), true);
}

} // namespace kestrel

/*
 * Reads and writes geographic angles as decimal degrees, D.MMSS numbers or degree-minute-second
 * text. parseAngle trims the input and hands the text form whole to parseText. For the two numeric
 * forms it first strips one leading sign, then lets parseDmmss or plainNumber read the unsigned
 * rest. formatAngle writes decimal directly and builds the other two from split. Every reader
 * reports through fail.
 */
#include "geo/GeoAngle.h"

#include <cmath>

namespace kestrel::geo {

namespace {

/// Reads a plain unsigned decimal number (digits with at most one point).
bool plainNumber(QStringView t, double* out)
{
    // Only digits and points pass, so a sign, exponent or blank makes the text fail; the callers
    // strip signs first.
    if (t.isEmpty())
        return false;
    int points = 0;
    for (QChar c : t) {
        if (c == QLatin1Char('.'))
            ++points;
        else if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    // Rejects "1.2.3" and a lone ".", which has no digit.
    if (points > 1 || t == QLatin1String("."))
        return false;
    bool ok = false;
    *out = t.toString().toDouble(&ok);
    return ok && std::isfinite(*out);
}

// Returns false so a reader can report and leave in one return; the error pointer may be null.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

bool parseDmmss(QStringView t, double* deg, QString* error)
{
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    double d = 0;
    // When the point comes first, as in ".5426", the empty degree part is let through and read as
    // 0 degrees.
    if (!plainNumber(dot < 0 ? t : t.left(dot), &d) && !(dot == 0))
        return fail(error, QStringLiteral("“%1”不是D.MMSS角度").arg(t.toString()));
    if (dot < 0) {
        *deg = d;
        return true;
    }
    const QStringView frac = t.mid(dot + 1);
    for (QChar c : frac)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return fail(error, QStringLiteral("“%1”不是D.MMSS角度").arg(t.toString()));
    // Minutes are the first two digits, seconds the next two, the rest decimals of a second.
    const QString digits = frac.toString().leftJustified(4, QLatin1Char('0'));
    // Padding to four digits makes the digits positional: "39.5" reads as 39°50′ and "39.54" as
    // 39°54′.
    const int minutes = digits.left(2).toInt();
    // Seconds are rebuilt as text: "39.5426123" gives minutes "54" and "26.1230", that is 26.123
    // s. The appended 0 keeps the part after the point non-empty when there are only four digits.
    const double seconds = (digits.mid(2, 2) + QLatin1Char('.') + digits.mid(4) + QLatin1Char('0')).toDouble();
    if (minutes >= 60 || seconds >= 60)
        return fail(error, QStringLiteral("“%1”的分或秒不小于60").arg(t.toString()));
    *deg = d + minutes / 60.0 + seconds / 3600.0;
    return true;
}

bool parseText(QStringView t, double* deg, QString* error)
{
    const QString bad = QStringLiteral("“%1”不是度分秒角度").arg(t.toString());
    double sign = 1;
    if (!t.isEmpty()) {
        // A trailing hemisphere letter in either case sets the sign; only S and W make it
        // negative.
        const QChar last = t.back().toUpper();
        if (last == QLatin1Char('N') || last == QLatin1Char('E') || last == QLatin1Char('S') || last == QLatin1Char('W')) {
            if (last == QLatin1Char('S') || last == QLatin1Char('W'))
                sign = -1;
            t.chop(1);
            t = t.trimmed();
        }
    }
    // Split at the unit marks; each part is a plain number, the last may be empty.
    double parts[3] = {0, 0, 0};
    int count = 0;
    QString current;
    // close stores the pending text only as the next part in order. So "54′39°", a repeated mark
    // or an empty part such as "39°°" fails.
    auto close = [&](int index) {
        if (index != count || current.trimmed().isEmpty())
            return false;
        if (!plainNumber(QStringView(current).trimmed(), &parts[count]))
            return false;
        ++count;
        current.clear();
        return true;
    };
    for (QChar c : t) {
        const char16_t u = c.unicode();
        if (u == u'°' || u == u'度' || u == u'd' || u == u'D') {
            if (!close(0)) return fail(error, bad);
        } else if (u == u'\'' || u == u'′' || u == u'分' || u == u'm' || u == u'’') {
            if (!close(1)) return fail(error, bad);
        } else if (u == u'"' || u == u'″' || u == u'秒' || u == u's' || u == u'”') {
            if (!close(2)) return fail(error, bad);
        } else if (u == u':') {
            // A colon fills the next part; a colon after the seconds makes count exceed 2.
            if (!close(count) || count > 2) return fail(error, bad);
        } else {
            current += c;
        }
    }
    // Text after the last mark becomes the next part: "39°54" is 39°54′, and "39:54:26.1" fills
    // all three.
    if (!current.trimmed().isEmpty() && (count > 2 || !close(count)))
        return fail(error, bad);
    if (count == 0)
        return fail(error, bad);
    // The degree part has no upper bound; only minutes and seconds are limited.
    if ((count > 1 && parts[1] >= 60) || (count > 2 && parts[2] >= 60))
        return fail(error, QStringLiteral("“%1”的分或秒不小于60").arg(t.toString()));
    *deg = sign * (parts[0] + parts[1] / 60.0 + parts[2] / 3600.0);
    return true;
}

/// Degrees, minutes and seconds of |degrees| with the second rounded to 6 decimals.
void split(double degrees, long long* d, int* m, double* s)
{
    // Rounding the whole angle to millionths of a second before splitting carries 59.9999996″ into
    // the next minute, so 60.000000 is never printed.
    const long long micro = std::llround(std::fabs(degrees) * 3600.0 * 1e6);
    const long long perDegree = 3600LL * 1000000LL;
    *d = micro / perDegree;
    const long long rest = micro % perDegree;
    *m = int(rest / 60000000LL);
    *s = double(rest % 60000000LL) / 1e6;
}

} // namespace

bool parseAngle(const QString& text, AngleFormat format, double* degrees, QString* error)
{
    QStringView t = QStringView(text).trimmed();
    if (t.isEmpty())
        return fail(error, QStringLiteral("角度为空"));
    if (format == AngleFormat::Text)
        return parseText(t, degrees, error);
    double sign = 1;
    if (t.front() == QLatin1Char('-') || t.front() == QLatin1Char('+')) {
        sign = t.front() == QLatin1Char('-') ? -1 : 1;
        t = t.mid(1);
    }
    if (format == AngleFormat::Dmmss) {
        if (!parseDmmss(t, degrees, error))
            return false;
    } else if (!plainNumber(t, degrees)) {
        return fail(error, QStringLiteral("“%1”不是角度").arg(text.trimmed()));
    }
    *degrees *= sign;
    return true;
}

QString formatAngle(double degrees, AngleFormat format)
{
    if (!std::isfinite(degrees))
        return QString();
    if (format == AngleFormat::Decimal)
        return QString::asprintf("%.10f", degrees);
    long long d = 0;
    int m = 0;
    double s = 0;
    split(degrees, &d, &m, &s);
    // Testing the rounded parts avoids writing a minus sign before an angle that prints as zero.
    const bool negative = degrees < 0 && (d != 0 || m != 0 || s != 0);
    const QString sign = negative ? QStringLiteral("-") : QString();
    if (format == AngleFormat::Dmmss) {
        // Seconds as two digits and six decimals, written without their point.
        QString sec = QString::asprintf("%09.6f", s);
        sec.remove(QLatin1Char('.'));
        return sign + QString::number(d) + QLatin1Char('.') + QString::asprintf("%02d", m) + sec;
    }
    return sign + QString::number(d) + QStringLiteral("°") + QString::asprintf("%02d", m) + QStringLiteral("′")
        + QString::asprintf("%09.6f", s) + QStringLiteral("″");
}

} // namespace kestrel::geo

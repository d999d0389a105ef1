// Jobs for the memory cards of the Vega/Lyra total stations: a data file and an
// index file in the fixed-width layout of each instrument edition.
#include "exchange/SdCardExport.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "base/Messages.h"
#include "base/TextCodec.h"
#include "db/ProjectDatabase.h"
#include "exchange/TextExport.h"

namespace kestrel {

namespace {

/// Appends blanks until the text takes `width` bytes in the output encoding (the
/// width is a minimum: a longer text stays whole). A line feed inside counts as one.
QString padTo(const QString& text, int width)
{
    // The width counts bytes of the encoded text, not characters, so a character that takes two
    // bytes in the output encoding fills two columns; "AB" padded to 5 gets three blanks.
    const int have = int(encodeOutput(text).size());
    return have >= width ? text : text + QString(width - have, QLatin1Char(' '));
}

// Surrounding blanks are trimmed before parsing, and text that does not parse (an empty field too)
// becomes 0.0, so such a coordinate is written as 0.0000 rather than left out.
double numberOf(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

// Always four decimals: 12.3 gives "12.3000" and -5 gives "-5.0000".
QString printf4(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return QString::fromLatin1(buf);
}

/// The data and index text of a job, lines ending in LF.
struct JobText {
    QString data, index;
};

constexpr QLatin1Char kLf('\n');

/// Vega/Vega+/Lyra (M): numbered JOB files; coordinates with four decimals in records
/// of 254 bytes.
JobText mEditionJob(const QList<PointRecord>& points, int count, const QString& job, int jobIndex)
{
    JobText t;
    // The header repeats the point count and carries o.job, the 0-based index of the chosen JOB in
    // the list, before being padded to 126 bytes.
    t.data += padTo(QString::asprintf(" %s,%4d,%4d,%2d,%7.6f,%1d,%1d,%1d,%1d,%1d,%4f,%4.1f,", job.toUtf8().constData(),
                                      count, count, jobIndex, 1.0, 1, 1, 1, 1, 1, 23.0, 1023.0),
                    126)
              + kLf;
    // Each record is "A,", the name padded to 14 bytes (a longer name stays whole), then N, E and
    // Z re-parsed and printed with four decimals; a name "P1" with N "100" starts "A,P1
    // ,100.0000,".
    for (int i = 0; i < count; ++i) {
        const PointRecord& p = points.at(i);
        t.data += padTo(QStringLiteral("A,") + padTo(p.name, 14) + QLatin1Char(',') + printf4(numberOf(p.n))
                            + QLatin1Char(',') + printf4(numberOf(p.e)) + QLatin1Char(',') + printf4(numberOf(p.z))
                            + QLatin1Char(','),
                        254)
                  + kLf;
    }
    // The index header repeats count and job index; one "A " line per point follows, in the same
    // order as the data records.
    t.index += padTo(QString::asprintf(" %4d,%4d,%2d,", count, count, jobIndex), 18) + kLf;
    for (int i = 0; i < count; ++i)
        t.index += QStringLiteral("A ") + padTo(points.at(i).name, 14) + kLf;
    return t;
}

/// Lyra/Lyra+ (N): a named job whose header carries the date and time; coordinates as
/// the list holds them.
JobText nEditionJob(const QList<PointRecord>& points, int count, const SdCardOptions& o)
{
    JobText t;
    const QDateTime& now = o.now;
    // The same header opens both files; the year takes two columns, so a year remainder of 5
    // prints as " 5".
    const QString header = padTo(QLatin1Char(' ') + o.name.trimmed() + QStringLiteral(",------,------,------,")
                                     + QString::number(count) + QLatin1Char(',') + QString::number(count)
                                     + QString::asprintf(",%2d,", now.date().year() % 100)
                                     + now.toString(QStringLiteral("MM,dd,HH,mm,ss")),
                                 126)
                           + kLf;
    t.data += header;
    t.index += header;
    for (int i = 0; i < count; ++i) {
        const PointRecord& p = points.at(i);
        // A blank code is written as the same "------" placeholder the header uses; N, E and Z go
        // out as the stored text, not reformatted.
        const QString code = p.code.trimmed().isEmpty() ? QStringLiteral("------") : p.code;
        t.data += padTo(QStringLiteral("C,") + p.name + QLatin1Char(',') + p.n + QLatin1Char(',') + p.e
                            + QLatin1Char(',') + p.z + QLatin1Char(',') + code + QLatin1Char(','),
                        126)
                  + kLf;
        // Index names here are padded to 16 bytes, not the 14 of edition 0.
        t.index += QStringLiteral("C ") + padTo(p.name, 16) + kLf;
    }
    return t;
}

/// Vega+ (K): east before north, and a second line per point with unit and precision.
JobText kEditionJob(const QList<PointRecord>& points, int count, const SdCardOptions& o)
{
    static const char* unitCodes[] = {"0", "1", "4", "5", "6"};
    // A unit index outside 0..4 falls back to the first code, the one of the metre label; unit 2
    // writes "4".
    const QString unit = QLatin1String(unitCodes[o.unit >= 0 && o.unit < 5 ? o.unit : 0]);
    // Precision 1 (the second label) writes "0"; any other value writes "1".
    const QString precision = o.precision == 1 ? QStringLiteral("0") : QStringLiteral("1");
    JobText t;
    t.data += padTo(QLatin1Char(' ') + o.name.trimmed() + QLatin1Char(',') + QString::number(count)
                        + QStringLiteral(",       ,       ,MAVO OPT,m,d,1.000000,1.000000,     0,15450624,101300000,"),
                    126)
              + kLf;
    for (int i = 0; i < count; ++i) {
        const PointRecord& p = points.at(i);
        // The record holds an embedded LF, so each point takes two lines; padTo counts that LF as
        // one byte, and the padding of the whole record to 125 bytes lands at the end of the
        // second line.
        t.data += padTo(p.name + QLatin1Char(',') + p.e + QLatin1Char(',') + p.n + QLatin1Char(',') + p.z
                            + QLatin1Char(',') + p.code + QStringLiteral(",\n") + unit + QLatin1Char(',') + precision
                            + QStringLiteral(",1,0"),
                        125)
                  + kLf;
    }
    // The index header is the count alone; each name is padded to 10 bytes.
    t.index += padTo(QLatin1Char(' ') + QString::number(count), 18) + kLf;
    for (int i = 0; i < count; ++i)
        t.index += padTo(points.at(i).name, 10) + kLf;
    return t;
}

} // namespace

QStringList sdCardEditionLabels()
{
    // The order matches SdCardOptions::edition: index 0 is M, 1 is N, 2 is K.
    return {QStringLiteral("Vega/Vega+/Lyra(M版)"), QStringLiteral("Lyra/Lyra+(N版)"), QStringLiteral("Vega+(K版)")};
}

QStringList sdCardUnitLabels()
{
    return {QStringLiteral("米（m）"), QStringLiteral("国际英尺（FEET）"), QStringLiteral("美国英尺（USFEET）"),
            QStringLiteral("国际英尺英寸（INFTIN）"), QStringLiteral("美国英尺英寸（USFTIN）")};
}

QStringList sdCardPrecisionLabels() { return {QStringLiteral("1mm（0.005ft）"), QStringLiteral("0.2mm（0.001ft）")}; }

QStringList sdCardJobLabels()
{
    QStringList out;
    // List index 0 is "JOB1", so o.job maps to JOB(o.job + 1).
    for (int i = 1; i <= 20; ++i)
        out << QStringLiteral("JOB%1").arg(i);
    return out;
}

QString sdCardJobName(const SdCardOptions& o)
{
    if (o.edition == 0)
        return sdCardJobLabels().value(o.job, QStringLiteral("JOB1"));
    // Eight bytes as the card's file names count them: a double-byte character that
    // would not fit whole is left out rather than split.
    const QString typed = o.name.trimmed();
    QString name;
    int bytes = 0;
    // Characters are taken in order and the loop stops at the first one that does not fit, even if
    // a later one would: "ABCDEFG测" gives 7 bytes plus 2, which exceeds 8, so the name is
    // "ABCDEFG".
    for (qsizetype i = 0; i < typed.size(); ++i) {
        // A surrogate pair is measured and kept as one unit, and i then skips its low half.
        const qsizetype len = typed.at(i).isHighSurrogate() && i + 1 < typed.size() ? 2 : 1;
        const int b = gbkLength(typed.mid(i, len));
        if (bytes + b > 8)
            break;
        bytes += b;
        name += typed.mid(i, len);
        i += len - 1;
    }
    return name;
}

SdCardFiles buildSdCardFiles(const QList<PointRecord>& points, const SdCardOptions& o)
{
    SdCardFiles f;
    const QString job = sdCardJobName(o);
    // Only the first 3000 points are written; capped tells the caller that more were passed, which
    // exportSdCard can detect because it reads one extra row.
    const int count = int(std::min<qsizetype>(points.size(), kSdCardMaxRecords));
    f.capped = points.size() > kSdCardMaxRecords;
    // Edition 2 puts the job as .TXT in the CORD and CINDEX folders directly under the base
    // folder; the others put .DAT and .INX into the chosen subfolder.
    if (o.edition == 2) {
        const QDir base(o.folder);
        f.dataPath = base.filePath(QStringLiteral("CORD/") + job + QStringLiteral(".TXT"));
        f.indexPath = base.filePath(QStringLiteral("CINDEX/") + job + QStringLiteral(".TXT"));
    } else {
        const QDir dir(QDir(o.folder).filePath(o.subfolder));
        f.dataPath = dir.filePath(job + QStringLiteral(".DAT"));
        f.indexPath = dir.filePath(job + QStringLiteral(".INX"));
    }
    // Any edition other than 0 or 1 is built as edition 2.
    const JobText text = o.edition == 0   ? mEditionJob(points, count, job, o.job)
                         : o.edition == 1 ? nEditionJob(points, count, o)
                                          : kEditionJob(points, count, o);
    int lostData = 0, lostIndex = 0;
    f.data = encodeOutput(withCrLf(text.data), &lostData);
    f.index = encodeOutput(withCrLf(text.index), &lostIndex);
    // Characters lost in both files are summed into one count.
    f.unencodable = lostData + lostIndex;
    return f;
}

bool exportSdCard(ProjectDatabase& db, const SdCardOptions& o, IMessageSink& sink)
{
    const QString noFolder = QStringLiteral("Can not create a folder path!");
    // A blank base folder stops the export before anything is created.
    if (o.folder.trimmed().isEmpty()) {
        sink.message(noFolder, IMessageSink::Icon::Warning);
        return false;
    }
    QDir base(o.folder);
    // These are the folders that buildSdCardFiles' paths point into; an existing folder is kept,
    // and a failure to create any of them stops the export.
    const QStringList dirs = o.edition == 2 ? QStringList{base.filePath(QStringLiteral("CORD")), base.filePath(QStringLiteral("CINDEX"))}
                                            : QStringList{base.filePath(o.subfolder)};
    for (const QString& d : dirs) {
        if (!QFileInfo(d).isDir() && !QDir().mkpath(d)) {
            sink.message(noFolder, IMessageSink::Icon::Warning);
            return false;
        }
    }
    // A job holds at most kSdCardMaxRecords points: one more tells that the table had more.
    const SdCardFiles files = buildSdCardFiles(readPoints(db, QStringLiteral("CoorEdit"), kSdCardMaxRecords + 1), o);
    // The note on unencodable characters comes before either file is written.
    if (files.unencodable > 0)
        sink.message(unencodableNote(files.unencodable), IMessageSink::Icon::Information);
    // The data file goes first; if it fails, the index is not written and no capped message
    // appears.
    if (!writeBytesFile(files.dataPath, files.data, sink))
        return false;
    // The message is Chinese for edition 2 and English otherwise; when capped it is shown after
    // each of the two files, so twice.
    const QString full = o.edition == 2 ? QStringLiteral("内存空间已满，最多存储3000条记录!")
                                        : QStringLiteral("Memory Full,Max Records is 3000!");
    if (files.capped)
        sink.message(full);
    if (!writeBytesFile(files.indexPath, files.index, sink))
        return false;
    if (files.capped)
        sink.message(full);
    sink.message(QStringLiteral("Success!"));
    return true;
}

} // namespace kestrel

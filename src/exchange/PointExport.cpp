// DXF, CASS and Corvid files of the project's coordinate points.
#include "exchange/PointExport.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include <QHash>

#include "base/Messages.h"
#include "db/DataKind.h"
#include "base/TextCodec.h"
#include "db/ProjectDatabase.h"
#include "exchange/TextExport.h"

namespace kestrel {

namespace {

/// A coordinate text that reads as a finite number, else "0" (a DXF reader needs a
/// number in the coordinate groups).
QString coordinateGroup(const QString& text, double* value)
{
    const QString t = text.trimmed();
    // Plain decimal texts are read without going through a locale; others by Qt.
    char buf[64];
    bool ok = false;
    double v = 0.0;
    if (t.size() > 0 && t.size() < qsizetype(sizeof buf)) {
        qsizetype n = 0;
        bool ascii = true;
        for (QChar c : t) {
            if (c.unicode() >= 0x80) { ascii = false; break; }
            buf[n++] = char(c.unicode());
        }
        if (ascii) {
            const char* first = buf[0] == '+' ? buf + 1 : buf;
            const auto r = std::from_chars(first, buf + n, v);
            ok = r.ec == std::errc() && r.ptr == buf + n;
        }
    }
    if (!ok)
        v = t.toDouble(&ok);
    if (ok && std::isfinite(v)) {
        *value = v;
        return t;
    }
    *value = 0.0;
    return QStringLiteral("0");
}

/// A DXF value is one line: line breaks inside a text would shift every later group.
QString oneLine(QString text)
{
    if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return text;
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

/// Appends "%.3f" of the value.
void appendFixed3(QByteArray& out, double v)
{
    // Correctly rounded like printf's "%.3f", without its format parsing.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
    out.append(buf, r.ptr - buf);
}

/// Writes the point file in the output encoding with CR LF line ends, field by field,
/// so that 100 000 points take a single pass.
class Writer {
public:
    QByteArray out;
    int lost = 0;
    void text(const QString& s)
    {
        const qsizetype old = out.size();
        out.resize(old + s.size());
        char* d = out.data() + old;
        bool ascii = true;
        for (qsizetype i = 0; i < s.size(); ++i) {
            const char16_t u = s.at(i).unicode();
            if (u >= 0x80) { ascii = false; break; }
            d[i] = char(u);
        }
        if (ascii)
            return;
        out.truncate(old);
        int n = 0;
        out += encodeOutput(s, &n);
        lost += n;
    }
    void raw(const char* s) { out += s; }
};

void appendDxfPoint(Writer& w, const PointRecord& p)
{
    double e = 0, n = 0, z = 0;
    const QString E = coordinateGroup(p.e, &e);
    const QString N = coordinateGroup(p.n, &n);
    const QString Z = coordinateGroup(p.z, &z);
    for (const char* radius : {"0.07", "1"}) {
        w.raw("CIRCLE\r\n8\r\nMAVO\r\n10\r\n");
        w.text(E);
        w.raw("\r\n20\r\n");
        w.text(N);
        w.raw("\r\n30\r\n");
        w.text(Z);
        w.raw("\r\n40\r\n");
        w.raw(radius);
        w.raw("\r\n0\r\n");
    }
    w.raw("TEXT\r\n8\r\nMAVO_NO\r\n10\r\n");
    appendFixed3(w.out, e + 1);
    w.raw("\r\n20\r\n");
    appendFixed3(w.out, n - 1);
    w.raw("\r\n30\r\n");
    w.text(Z);
    w.raw("\r\n40\r\n1\r\n1\r\n ");
    w.text(oneLine(p.name));
    w.raw("\r\n50\r\n0\r\n0\r\n");
    w.raw("TEXT\r\n8\r\nMAVO_H\r\n10\r\n");
    appendFixed3(w.out, e + 1);
    w.raw("\r\n20\r\n");
    appendFixed3(w.out, n + 1);
    w.raw("\r\n30\r\n");
    w.text(Z);
    w.raw("\r\n40\r\n1\r\n1\r\n ");
    w.text(oneLine(p.z));
    w.raw("\r\n50\r\n45\r\n0\r\n");
}

/// Appends the shortest text that reads back as the value (512345.123 stays so).
void appendNumber(QByteArray& out, double v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr - buf);
}

/// The HEADER section: without it readers take the text in their own code page and a
/// GBK "导1" comes out as "µ¼1". GBK text is an R12 drawing (AC1009) in code page
/// ANSI_936; UTF-8 text needs a version whose text is UTF-8 (AC1021, R2007), where the
/// code page names the drawing's language for readers that convert it back.
void appendDxfHeader(Writer& w)
{
    w.raw("0\r\nSECTION\r\n2\r\nHEADER\r\n9\r\n$ACADVER\r\n1\r\n");
    w.raw(outputEncoding() == Encoding::Utf8 ? "AC1021" : "AC1009");
    w.raw("\r\n9\r\n$DWGCODEPAGE\r\n3\r\nANSI_936\r\n0\r\nENDSEC\r\n");
}

/// A segment of the plot as a LINE on its own layer; each end takes the height of the
/// first point of its name (0 when there is none), as the circles stand at theirs.
void appendDxfLine(Writer& w, const PlotSegment& s, const QHash<QString, QString>& heights)
{
    double unused = 0;
    w.raw("LINE\r\n8\r\nMAVO_LINE\r\n10\r\n");
    appendNumber(w.out, s.e1);
    w.raw("\r\n20\r\n");
    appendNumber(w.out, s.n1);
    w.raw("\r\n30\r\n");
    w.text(coordinateGroup(heights.value(s.from), &unused));
    w.raw("\r\n11\r\n");
    appendNumber(w.out, s.e2);
    w.raw("\r\n21\r\n");
    appendNumber(w.out, s.n2);
    w.raw("\r\n31\r\n");
    w.text(coordinateGroup(heights.value(s.to), &unused));
    w.raw("\r\n0\r\n");
}

} // namespace

bool pointExportAccepts(int kind)
{
    switch (kind) {
    case KIND_COORD: case KIND_VEGA_COORD: case KIND_VEGA_MEAS: case KIND_CARD_MEAS: case KIND_CARD_COORD:
    case KIND_BIRCH_MEAS: case KIND_JUNIPER_COORD: case KIND_ALDER_MEAS: case KIND_ALDER_ROADSTAKE: case KIND_USB:
        return true;
    default:
        return false;
    }
}

QString pointSourceTable(int kind)
{
    return kind == KIND_JUNIPER_COORD ? QStringLiteral("JuniperCoor") : QStringLiteral("CoorEdit");
}

QList<PointRecord> readPoints(ProjectDatabase& db, const QString& table)
{
    QList<PointRecord> points;
    const QList<QStringList> rows = db.SelectTexts(QStringLiteral("select * from ") + table,
                                                   {"ID", "SN", "NCOOR", "ECOOR", "ZCOOR", "CODE"}, {}, false);
    points.reserve(rows.size());
    for (const QStringList& r : rows)
        points << PointRecord{r.at(0), r.at(1), r.at(2), r.at(3), r.at(4), r.at(5)};
    return points;
}

QByteArray pointFileBytes(PointFormat format, const QList<PointRecord>& points, int* unencodable,
                          const QList<PlotSegment>& lines)
{
    Writer w;
    switch (format) {
    case PointFormat::Cass:
        w.out.reserve(points.size() * 48);
        for (const PointRecord& p : points) {
            w.text(p.name + QLatin1Char(',') + p.code.trimmed() + QLatin1Char(',') + p.e + QLatin1Char(',') + p.n
                   + QLatin1Char(',') + p.z);
            w.raw("\r\n");
        }
        break;
    case PointFormat::Corvid:
        w.out.reserve(points.size() * 56);
        for (const PointRecord& p : points) {
            w.text(p.id + QLatin1Char(',') + p.name + QLatin1Char(',') + p.code.trimmed() + QLatin1Char(',') + p.e
                   + QLatin1Char(',') + p.n + QLatin1Char(',') + p.z);
            w.raw("\r\n");
        }
        break;
    case PointFormat::Dxf:
        w.out.reserve(160 + points.size() * 360 + lines.size() * 120);
        appendDxfHeader(w);
        w.raw("0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\n");
        for (const PointRecord& p : points)
            appendDxfPoint(w, p);
        if (!lines.isEmpty()) {
            QHash<QString, QString> heights;
            for (const PointRecord& p : points)
                if (!heights.contains(p.name))
                    heights.insert(p.name, p.z);
            for (const PlotSegment& s : lines)
                appendDxfLine(w, s, heights);
        }
        w.raw("ENDSEC\r\n0\r\nEOF");
        break;
    }
    if (unencodable)
        *unencodable = w.lost;
    return w.out;
}

QString pointFormatCaption(PointFormat format)
{
    switch (format) {
    case PointFormat::Dxf: return QStringLiteral("保存为DXF文件格式");
    case PointFormat::Cass: return QStringLiteral("保存为CASS文件格式");
    default: return QStringLiteral("保存为Corvid文件格式");
    }
}

QString pointFormatFilter(PointFormat format)
{
    switch (format) {
    case PointFormat::Dxf: return QStringLiteral("DXF Format(*.dxf) (*.dxf)");
    case PointFormat::Cass: return QStringLiteral("CASS Format(*.dat) (*.dat)");
    default: return QStringLiteral("Corvid Format(*.dat) (*.dat)");
    }
}

QString pointFormatSuffix(PointFormat format) { return format == PointFormat::Dxf ? QStringLiteral("dxf") : QStringLiteral("dat"); }

bool exportPoints(ProjectDatabase& db, int kind, PointFormat format, const QString& path, IMessageSink& sink,
                  const QList<PlotSegment>& lines)
{
    if (!pointExportAccepts(kind)) {
        sink.message(QStringLiteral("列表数据不含坐标信息,未能输出!"), IMessageSink::Icon::Warning);
        return false;
    }
    const QString table = pointSourceTable(kind);
    const QList<PointRecord> points = readPoints(db, table);
    int lost = 0;
    const QByteArray bytes = pointFileBytes(format, points, &lost,
                                            table == QLatin1String("CoorEdit") ? lines : QList<PlotSegment>());
    if (lost > 0)
        sink.message(unencodableNote(lost), IMessageSink::Icon::Information);
    if (!writeBytesFile(path, bytes, sink))
        return false;
    sink.message(QStringLiteral("数据导出成功！"));
    return true;
}

} // namespace kestrel

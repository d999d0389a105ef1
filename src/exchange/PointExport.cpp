// DXF, CASS and Corvid files of the project's coordinate points.
#include "exchange/PointExport.h"

#include <algorithm>
#include <optional>
#include <string>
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

// A point is written from QString cells (any text), or straight from the database's
// bytes when all its cells are plain ASCII (the usual case: no decoding, no encoder).
// Both go through the same entity writers below; the helpers that differ by cell type
// come in pairs.

QString trimmedText(const QString& s) { return s.trimmed(); }
QByteArrayView trimmedText(QByteArrayView s) { return s.trimmed(); }

/// Reads a plain decimal text ("+" allowed in front) without going through a locale.
bool plainNumber(const char* first, const char* last, double* v)
{
    if (first < last && *first == '+')
        ++first;
    const auto r = std::from_chars(first, last, *v);
    return first < last && r.ec == std::errc() && r.ptr == last;
}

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
        if (ascii)
            ok = plainNumber(buf, buf + n, &v);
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

QByteArrayView coordinateGroup(QByteArrayView text, double* value)
{
    const QByteArrayView t = text.trimmed();
    double v = 0.0;
    bool ok = plainNumber(t.data(), t.data() + t.size(), &v);
    if (!ok)
        v = QString::fromLatin1(t).toDouble(&ok);
    if (ok && std::isfinite(v)) {
        *value = v;
        return t;
    }
    *value = 0.0;
    return "0";
}

/// Appends "%.3f" of the value.
void appendFixed3(std::string& out, double v)
{
    // Correctly rounded like printf's "%.3f", without its format parsing.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
    out.append(buf, r.ptr - buf);
}

/// Writes the point file in the output encoding with CR LF line ends, field by field,
/// into one buffer, so that 100 000 points take a single pass; when given a file, the
/// buffer goes to it whenever it holds some tens of kilobytes.
class Writer {
public:
    std::string out; // appends of a few bytes cost least here
    QByteArrayView bytes() const { return QByteArrayView(out.data(), qsizetype(out.size())); }
    int lost = 0;
    AtomicFile* file = nullptr;
    void flushSome()
    {
        if (file && out.size() >= 64 * 1024) {
            file->write(bytes());
            out.clear();
        }
    }
    void finish()
    {
        if (file)
            file->write(bytes());
    }
    void text(const QString& s)
    {
        const size_t old = out.size();
        out.resize(old + size_t(s.size()));
        char* d = out.data() + old;
        bool ascii = true;
        for (qsizetype i = 0; i < s.size(); ++i) {
            const char16_t u = s.at(i).unicode();
            if (u >= 0x80) { ascii = false; break; }
            d[i] = char(u);
        }
        if (ascii)
            return;
        out.resize(old);
        int n = 0;
        const QByteArray encoded = encodeOutput(s, &n);
        out.append(encoded.constData(), size_t(encoded.size()));
        lost += n;
    }
    /// Plain ASCII: the same bytes in every output encoding.
    void text(QByteArrayView ascii) { out.append(ascii.data(), size_t(ascii.size())); }
    /// A DXF value is one line: line breaks inside a text would shift every later
    /// group, so they are written as blanks (CR and LF bytes occur in no multi-byte
    /// character of either output encoding).
    template <class Text>
    void textOnOneLine(const Text& s)
    {
        const size_t old = out.size();
        text(s);
        std::replace_if(out.begin() + qsizetype(old), out.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    }
    void raw(const char* s) { out += s; }
};

/// One point's cells, as PointRecord, of either cell type.
template <class Text>
struct PointCells {
    Text id, name, n, e, z, code;
};

template <class Text>
void appendDxfPoint(Writer& w, const PointCells<Text>& p)
{
    double e = 0, n = 0, z = 0;
    const auto E = coordinateGroup(p.e, &e);
    const auto N = coordinateGroup(p.n, &n);
    const auto Z = coordinateGroup(p.z, &z);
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
    w.textOnOneLine(p.name);
    w.raw("\r\n50\r\n0\r\n0\r\n");
    w.raw("TEXT\r\n8\r\nMAVO_H\r\n10\r\n");
    appendFixed3(w.out, e + 1);
    w.raw("\r\n20\r\n");
    appendFixed3(w.out, n + 1);
    w.raw("\r\n30\r\n");
    w.text(Z);
    w.raw("\r\n40\r\n1\r\n1\r\n ");
    w.textOnOneLine(p.z);
    w.raw("\r\n50\r\n45\r\n0\r\n");
}

/// Appends the shortest text that reads back as the value (512345.123 stays so).
void appendNumber(std::string& out, double v)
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

template <class Text>
void appendPoint(Writer& w, PointFormat format, const PointCells<Text>& p)
{
    switch (format) {
    case PointFormat::Cass:
        w.text(p.name);
        w.raw(",");
        w.text(trimmedText(p.code));
        w.raw(",");
        w.text(p.e);
        w.raw(",");
        w.text(p.n);
        w.raw(",");
        w.text(p.z);
        w.raw("\r\n");
        break;
    case PointFormat::Corvid:
        w.text(p.id);
        w.raw(",");
        appendPoint(w, PointFormat::Cass, p);
        break;
    case PointFormat::Dxf:
        appendDxfPoint(w, p);
        break;
    }
}

/// The first bytes of the file, before any point.
void beginPointFile(Writer& w, PointFormat format)
{
    if (format == PointFormat::Dxf) {
        appendDxfHeader(w);
        w.raw("0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\n");
    }
}

/// Keeps the height text of the first point of each name, for the lines' ends.
void noteHeight(QHash<QString, QString>& heights, const QString& name, const QString& z)
{
    if (!heights.contains(name))
        heights.insert(name, z);
}

/// The last bytes of the file, after every point: in a DXF the lines, with the
/// heights of the points' names.
void endPointFile(Writer& w, PointFormat format, const QList<PlotSegment>& lines, const QHash<QString, QString>& heights)
{
    if (format != PointFormat::Dxf)
        return;
    for (const PlotSegment& s : lines)
        appendDxfLine(w, s, heights);
    w.raw("ENDSEC\r\n0\r\nEOF");
}

const QStringList& pointFields()
{
    static const QStringList fields{"ID", "SN", "NCOOR", "ECOOR", "ZCOOR", "CODE"};
    return fields;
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

QList<PointRecord> readPoints(ProjectDatabase& db, const QString& table, qsizetype limit)
{
    QList<PointRecord> points;
    QString sql = QStringLiteral("select * from ") + table;
    if (limit >= 0)
        sql += QStringLiteral(" limit ") + QString::number(limit);
    const QList<QStringList> rows = db.SelectTexts(sql, pointFields(), {}, false);
    points.reserve(rows.size());
    for (const QStringList& r : rows)
        points << PointRecord{r.at(0), r.at(1), r.at(2), r.at(3), r.at(4), r.at(5)};
    return points;
}

QByteArray pointFileBytes(PointFormat format, const QList<PointRecord>& points, int* unencodable,
                          const QList<PlotSegment>& lines)
{
    Writer w;
    w.out.reserve(size_t(160 + points.size() * (format == PointFormat::Dxf ? 360 : 56) + lines.size() * 120));
    beginPointFile(w, format);
    QHash<QString, QString> heights;
    for (const PointRecord& p : points) {
        appendPoint(w, format, PointCells<QString>{p.id, p.name, p.n, p.e, p.z, p.code});
        if (!lines.isEmpty())
            noteHeight(heights, p.name, p.z);
    }
    endPointFile(w, format, lines, heights);
    if (unencodable)
        *unencodable = w.lost;
    return w.bytes().toByteArray();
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
    // The rows go from the statement through the buffer into the file; a row with
    // any text that is not plain ASCII is decoded and written as text.
    std::optional<AtomicFile> file;
    if (!path.isEmpty())
        file.emplace(path);
    Writer w;
    w.file = file ? &*file : nullptr;
    w.out.reserve(80 * 1024);
    beginPointFile(w, format);
    // `lines` join points of CoorEdit (the plot's table) only.
    const QString table = pointSourceTable(kind);
    const QList<PlotSegment> drawn = table == QLatin1String("CoorEdit") ? lines : QList<PlotSegment>();
    QHash<QString, QString> heights;
    auto text = [](QByteArrayView c) { return c.isNull() ? QString() : QString::fromUtf8(c); };
    db.ForEachTextRow(QStringLiteral("select * from ") + table, pointFields(),
                      [&](std::span<const QByteArrayView> c) {
                          if (std::all_of(c.begin(), c.end(), isAscii))
                              appendPoint(w, format, PointCells<QByteArrayView>{c[0], c[1], c[2], c[3], c[4], c[5]});
                          else
                              appendPoint(w, format, PointCells<QString>{text(c[0]), text(c[1]), text(c[2]), text(c[3]),
                                                                         text(c[4]), text(c[5])});
                          if (!drawn.isEmpty())
                              noteHeight(heights, text(c[1]), text(c[4]));
                          w.flushSome();
                      }, {}, false);
    endPointFile(w, format, drawn, heights);
    w.finish();
    if (w.lost > 0)
        sink.message(unencodableNote(w.lost), IMessageSink::Icon::Information);
    if (!file || !file->commit().isEmpty()) {
        sink.message(QStringLiteral("Open file failed!"), IMessageSink::Icon::Warning);
        return false;
    }
    sink.message(QStringLiteral("数据导出成功！"));
    return true;
}

} // namespace kestrel

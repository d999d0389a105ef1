// The text exports of the list: general export with its layouts, the fixed-layout
// export and the measurement exports. Each reads the texts of the list and returns
// the file's text; writeTextFile puts it on disk.
#include "exchange/TextExport.h"

#include <QFileInfo>
#include <cmath>
#include <cstdio>

#include "base/Messages.h"
#include "base/TextCodec.h"
#include "db/ProjectDatabase.h"

namespace kestrel {

namespace {

// List positions of the coordinate list.
enum { pSeq = 0, pName = 2, pN = 3, pE = 4, pZ = 5, pCode = 6 };

const QList<ExportLayout>& coordLayouts()
{
    static const QList<ExportLayout> layouts = {
        {QStringLiteral("(1) PT#,N,E,Z,PCODE"), {pName, pN, pE, pZ, pCode}},
        {QStringLiteral("(2) PT#,E,N,Z,PCODE"), {pName, pE, pN, pZ, pCode}},
        {QStringLiteral("(3) PT#,PCODE,N,E,Z"), {pName, pCode, pN, pE, pZ}},
        {QStringLiteral("(4) PT#,PCODE,E,N,Z"), {pName, pCode, pE, pN, pZ}},
        {QStringLiteral("(5) SN,PT#,PCODE,N,E,Z"), {pSeq, pName, pCode, pN, pE, pZ}},
        {QStringLiteral("(6) SN,PT#,PCODE,E,N,Z"), {pSeq, pName, pCode, pE, pN, pZ}},
        {QStringLiteral("(7) SN,PT#,N,E,Z,PCODE"), {pSeq, pName, pN, pE, pZ, pCode}},
        {QStringLiteral("(8) SN,PT#,E,N,Z,PCODE"), {pSeq, pName, pE, pN, pZ, pCode}},
    };
    return layouts;
}

QString cell(const QStringList& row, int pos) { return pos >= 0 && pos < row.size() ? row.at(pos) : QString(); }

QString joined(const QStringList& row, const QList<int>& positions, const QString& sep)
{
    QString line;
    for (int i = 0; i < positions.size(); ++i) {
        if (i)
            line += sep;
        line += cell(row, positions.at(i));
    }
    return line;
}

// Positions of the horizontal-curve list: STUNNO 2, ECOOR 3, NCOOR 4, LENGTH2 5,
// A1 6, A2 7, PA 8, DIST2 9, RA 10, ARCLENGTH 11.
QString curveElementLine(const QStringList& row, const QString& sep)
{
    QString type = cell(row, 1);
    qsizetype k = 0;
    while (k < type.size() && type.at(k).isSpace())
        ++k;
    type.remove(0, k);
    const QString prefix = QStringLiteral("Manual_JuniperHonriCurve_");
    if (type.startsWith(prefix))
        type.remove(0, prefix.size());
    while (!type.isEmpty() && type.back().isSpace())
        type.chop(1);
    QList<int> fields;
    if (type == QLatin1String("START")) fields = {2, 3, 4};
    else if (type == QLatin1String("STRAIGHT")) fields = {8, 9};
    else if (type == QLatin1String("SPIRAL")) fields = {10, 5};
    else if (type == QLatin1String("ARC")) fields = {10, 11};
    else if (type == QLatin1String("PT")) fields = {3, 4, 10, 6, 7};
    // An element word none of these: the word alone.
    QString line = type;
    for (int p : fields)
        line += sep + cell(row, p);
    return line;
}

QList<int> fixedPositions(int kind)
{
    switch (kind) {
    case KIND_COORD: return {2, 3, 4, 5, 6};
    case KIND_CODE: return {2, 3};
    case KIND_QUILL: return {2, 3, 4, 5, 6, 7};
    case KIND_WREN_DATA: return {2, 3, 4};
    case KIND_ALDER_ALIGNMENT: return {2, 3, 4, 5, 6};
    case KIND_JUNIPER_COORD: return {2, 3, 4, 5, 6, 7, 8, 9};
    case KIND_JUNIPER_XSECT: return {2, 3, 4, 5};
    case KIND_JUNIPER_VCURVE: return {2, 3, 4};
    default: return {};
    }
}

double numberOf(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

} // namespace

QStringList separatorLabels() { return {QStringLiteral("(1) ','"), QStringLiteral("(2) '空格'"), QStringLiteral("(3) 'Tab'")}; }

QString separatorText(int index)
{
    switch (index) {
    case 1: return QStringLiteral(" ");
    case 2: return QStringLiteral("\t");
    default: return QStringLiteral(",");
    }
}

QList<ExportLayout> exportLayouts(int kind)
{
    if (kind == KIND_COORD)
        return coordLayouts();
    return {ExportLayout{QStringLiteral("(0) 当前列表数据"), {}}};
}

QStringList coordinateLayoutLabels()
{
    QStringList out;
    for (const ExportLayout& l : coordLayouts())
        out << l.label;
    return out;
}

ListData generalExportList(ProjectDatabase& db, int kind, ListData shown)
{
    if (kind == KIND_COORD || kind == KIND_JUNIPER_COORD || kind == KIND_JUNIPER_HCURVE) {
        shown = ListData(); // let go before the table's rows are read
        return loadList(db, kind == KIND_JUNIPER_HCURVE ? KIND_JUNIPER_HCURVE : KIND_COORD);
    }
    shown.kind = kind;
    return shown;
}

QString separatorForPath(const QString& path, int separator)
{
    return QFileInfo(path).suffix() == QLatin1String("csv") ? QStringLiteral(",") : separatorText(separator);
}

QString generalExportText(const ListData& list, int layout, const QString& sep)
{
    QString out;
    if (list.kind == KIND_COORD) {
        const QList<ExportLayout>& layouts = coordLayouts();
        const QList<int>& pos = layouts.at(layout >= 0 && layout < layouts.size() ? layout : 0).positions;
        for (qsizetype r = 0; r < list.rows.size(); ++r)
            out += joined(list.rows.row(r), pos, sep) + QLatin1Char('\n');
    } else if (list.kind == KIND_JUNIPER_HCURVE) {
        for (qsizetype r = 0; r < list.rows.size(); ++r)
            out += curveElementLine(list.rows.row(r), sep) + QLatin1Char('\n');
    } else {
        const int columns = int(list.columns.size());
        for (qsizetype r = 0; r < list.rows.size(); ++r) {
            QString line;
            for (int p = 2; p < columns; ++p) {
                if (p > 2)
                    line += sep;
                line += list.rows.cell(r, p);
            }
            out += line + QLatin1Char('\n');
        }
    }
    return out;
}

bool fixedLayoutWrites(int kind) { return kind == KIND_JUNIPER_HCURVE || !fixedPositions(kind).isEmpty(); }

QString fixedExportText(const ListData& list)
{
    QString out;
    const QString comma = QStringLiteral(",");
    if (list.kind == KIND_JUNIPER_HCURVE) {
        for (qsizetype r = 0; r < list.rows.size(); ++r)
            out += curveElementLine(list.rows.row(r), comma) + QLatin1Char('\n');
        return out;
    }
    const QList<int> pos = fixedPositions(list.kind);
    if (pos.isEmpty())
        return out;
    for (qsizetype r = 0; r < list.rows.size(); ++r)
        out += joined(list.rows.row(r), pos, comma) + QLatin1Char('\n');
    return out;
}

const QList<MeasExport>& measExports()
{
    static const QList<MeasExport> table = {
        {32784, KIND_VEGA_MEAS, "angle", "导出角度数据", {2, 3, 4, 7, 19, 20}},
        {32787, KIND_VEGA_MEAS, "hd", "导出平距数据", {2, 4, 7, 9, 10, 19, 20}},
        {32786, KIND_VEGA_MEAS, "sd", "导出斜距数据", {2, 4, 3, 9, 10, 19, 20}},
        {32789, KIND_BIRCH_MEAS, "angle", "导出角度数据", {2, 6, 12, 11, 7}},
        {32785, KIND_BIRCH_MEAS, "hd", "导出平距数据", {2, 11, 9, -1, 7}},
        {32788, KIND_BIRCH_MEAS, "sd", "导出斜距数据", {2, 11, 12, 13, 7}},
    };
    return table;
}

const MeasExport* findMeasExport(int kind, const QString& what)
{
    for (const MeasExport& e : measExports())
        if (e.kind == kind && what == QLatin1String(e.what))
            return &e;
    return nullptr;
}

const MeasExport* findMeasExport(int commandId)
{
    for (const MeasExport& e : measExports())
        if (e.commandId == commandId)
            return &e;
    return nullptr;
}

QString measExportText(const ListData& list, const MeasExport& e)
{
    QString out;
    for (qsizetype r = 0; r < list.rows.size(); ++r) {
        const QStringList row = list.rows.row(r);
        QString line;
        for (int i = 0; i < e.positions.size(); ++i) {
            if (i)
                line += QLatin1Char(',');
            const int p = e.positions.at(i);
            if (p >= 0) {
                line += cell(row, p);
            } else {
                // Horizontal distance from the slope distance (13) and the value of
                // position 9: sqrt(S*S - D*D), printed as "%.4f".
                const double s = numberOf(cell(row, 13));
                const double d = numberOf(cell(row, 9));
                char buf[64];
                std::snprintf(buf, sizeof buf, "%.4f", std::sqrt(s * s - d * d));
                line += QString::fromLatin1(buf);
            }
        }
        out += line + QLatin1Char('\n');
    }
    return out;
}

QString unencodableNote(int count) { return QStringLiteral("%1 个字符无法用GBK编码，已写为“?”。").arg(count); }

QByteArray encodeForFile(const QString& text, IMessageSink& sink)
{
    int lost = 0;
    QByteArray bytes = encodeOutput(text, &lost);
    if (lost > 0)
        sink.message(unencodableNote(lost), IMessageSink::Icon::Information);
    return bytes;
}

bool writeBytesFile(const QString& path, const QByteArray& bytes, IMessageSink& sink)
{
    if (path.isEmpty() || !writeFileAtomically(path, bytes).isEmpty()) {
        sink.message(QStringLiteral("Open file failed!"), IMessageSink::Icon::Warning);
        return false;
    }
    return true;
}

bool writeTextFile(const QString& path, QString text, IMessageSink& sink)
{
    // Texts built here end their lines with LF alone; a CR inside a field is kept as it is.
    // (By value: a text handed over is changed in place, not copied.)
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return writeBytesFile(path, encodeForFile(text, sink), sink);
}

} // namespace kestrel

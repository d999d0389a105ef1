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
    // The position of an entry in this list is the layout index that generalExportLine takes;
    // positions refer to the list columns named above, and column 1 is never used.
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

// A position outside the row gives an empty text, so a short row still keeps all its separators.
QString cell(const QStringList& row, int pos) { return pos >= 0 && pos < row.size() ? row.at(pos) : QString(); }

// The separator goes before every field but the first: positions {2, 3} with "," give "P1,100.0".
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
    // Leading blanks are removed before the prefix test and trailing ones after it; "
    // Manual_JuniperHonriCurve_ARC " becomes "ARC" and is written as "ARC,<RA>,<ARCLENGTH>".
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
    // Only the coordinate list has layouts; other kinds get one entry whose empty positions
    // generalExportLine never reads.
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

int generalExportKind(int kind)
{
    // The Juniper coordinate list is exported through the coordinate list and its layouts.
    return kind == KIND_JUNIPER_COORD ? KIND_COORD : kind;
}

ListData generalExportList(ProjectDatabase& db, int kind, const ListData& shown)
{
    // These kinds are reloaded whole from the database; any other kind exports the rows already
    // shown, relabelled with the requested kind.
    if (kind == KIND_COORD || kind == KIND_JUNIPER_COORD || kind == KIND_JUNIPER_HCURVE)
        return loadList(db, generalExportKind(kind));
    ListData l = shown;
    l.kind = kind;
    return l;
}

QString separatorForPath(const QString& path, int separator)
{
    // A "csv" suffix forces a comma whatever separator was chosen; the comparison is
    // case-sensitive.
    return QFileInfo(path).suffix() == QLatin1String("csv") ? QStringLiteral(",") : separatorText(separator);
}

ExportLineFn generalExportLine(int kind, int columnCount, int layout, const QString& sep)
{
    if (kind == KIND_COORD) {
        const QList<ExportLayout>& layouts = coordLayouts();
        // A layout index out of range uses the first layout; the positions are copied into the
        // function so that it outlives the table lookup.
        const QList<int> pos = layouts.at(layout >= 0 && layout < layouts.size() ? layout : 0).positions;
        return [pos, sep](const QStringList& row) { return joined(row, pos, sep); };
    }
    if (kind == KIND_JUNIPER_HCURVE)
        return [sep](const QStringList& row) { return curveElementLine(row, sep); };
    // Other kinds write every column from 2 up to columnCount - 1, so columns 0 and 1 are dropped:
    // with 5 columns the line is cells 2, 3 and 4.
    return [columnCount, sep](const QStringList& row) {
        QString line;
        for (int p = 2; p < columnCount; ++p) {
            if (p > 2)
                line += sep;
            line += cell(row, p);
        }
        return line;
    };
}

QString exportText(const ListData& list, const ExportLineFn& line)
{
    QString out;
    // With no line function the text is empty; otherwise every row, the last included, ends in LF.
    if (!line)
        return out;
    for (qsizetype r = 0; r < list.rows.size(); ++r)
        out += line(list.rows.row(r)) + QLatin1Char('\n');
    return out;
}

QString generalExportText(const ListData& list, int layout, const QString& sep)
{
    return exportText(list, generalExportLine(list.kind, int(list.columns.size()), layout, sep));
}

// A kind writes in the fixed layout exactly when fixedExportLine returns a function for it.
bool fixedLayoutWrites(int kind) { return bool(fixedExportLine(kind)); }

ExportLineFn fixedExportLine(int kind)
{
    // Fixed-layout exports always separate fields with commas.
    const QString comma = QStringLiteral(",");
    if (kind == KIND_JUNIPER_HCURVE)
        return [comma](const QStringList& row) { return curveElementLine(row, comma); };
    const QList<int> pos = fixedPositions(kind);
    if (pos.isEmpty())
        return {};
    return [pos, comma](const QStringList& row) { return joined(row, pos, comma); };
}

QString fixedExportText(const ListData& list) { return exportText(list, fixedExportLine(list.kind)); }

const QList<MeasExport>& measExports()
{
    // Each entry holds the command id, the list kind, the measurement word, the menu text and the
    // positions, where -1 marks a value that is computed.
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
    // The first entry matching both kind and word is returned, or null when none does.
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

ExportLineFn measExportLine(const MeasExport& e)
{
    // The positions are captured by value, so the function does not depend on the table entry.
    return [positions = e.positions](const QStringList& row) {
        QString line;
        for (int i = 0; i < positions.size(); ++i) {
            if (i)
                line += QLatin1Char(',');
            const int p = positions.at(i);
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
        return line;
    };
}

QString measExportText(const ListData& list, const MeasExport& e) { return exportText(list, measExportLine(e)); }

QString unencodableNote(int count) { return QStringLiteral("%1 个字符无法用GBK编码，已写为“?”。").arg(count); }

bool writeBytesFile(const QString& path, const QByteArray& bytes, IMessageSink& sink)
{
    // An empty path and a non-empty error text from writeFileAtomically both end in the same
    // warning and false.
    if (path.isEmpty() || !writeFileAtomically(path, bytes).isEmpty()) {
        sink.message(QStringLiteral("Open file failed!"), IMessageSink::Icon::Warning);
        return false;
    }
    return true;
}

ExportFile::ExportFile(const QString& path) : m_file(path), m_pathGiven(!path.isEmpty())
{
    // The reserve leaves room for the line that pushes the text past kPiece before it is flushed.
    m_text.reserve(kPiece + 4096);
}

ExportFile::~ExportFile() = default;

void ExportFile::addText(QStringView text)
{
    // Every LF, one inside a field too, is written as CR LF. The text is encoded and
    // written in pieces that end at a line end, so never inside a character.
    for (qsizetype lf; (lf = text.indexOf(QLatin1Char('\n'))) >= 0; text = text.mid(lf + 1)) {
        m_text += text.left(lf);
        m_text += QLatin1String("\r\n");
        if (m_text.size() >= kPiece)
            flush();
    }
    m_text += text;
}

void ExportFile::addLine(QStringView line)
{
    addText(line);
    addText(u"\n");
}

void ExportFile::flush()
{
    int lost = 0;
    // Each flush adds its count of characters written as "?" to m_lost, and resize(0) empties the
    // text while keeping its capacity.
    m_file.write(encodeOutput(m_text, &lost));
    m_lost += lost;
    m_text.resize(0);
}

bool ExportFile::finish(IMessageSink& sink)
{
    // The text left after the last line end is written here; the unencodable note is shown before
    // the commit, so it appears even when the commit fails.
    flush();
    if (m_lost > 0)
        sink.message(unencodableNote(m_lost), IMessageSink::Icon::Information);
    // A file built with an empty path always fails here, whatever was added to it.
    if (!m_pathGiven || !m_file.commit().isEmpty()) {
        sink.message(QStringLiteral("Open file failed!"), IMessageSink::Icon::Warning);
        return false;
    }
    return true;
}

bool writeListExport(ProjectDatabase& db, int kind, const QString& path, const ExportLineFn& line, IMessageSink& sink)
{
    ExportFile file(path);
    // Without a line function or a connection no rows are added, but finish still runs and commits
    // an empty text.
    if (line && db.IsConnected())
        forEachListRow(db, kind, [&](const QStringList& row) { file.addLine(line(row)); });
    return file.finish(sink);
}

bool writeTextFile(const QString& path, const QString& text, IMessageSink& sink)
{
    ExportFile file(path);
    // The whole text goes through addText, so each of its LFs is written as CR LF.
    file.addText(text);
    return file.finish(sink);
}

} // namespace kestrel

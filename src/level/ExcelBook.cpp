/*
 * Keeps a workbook in memory and writes it as .xlsx with libxlsxwriter. Each sheet holds cells
 * (value, shown text, style), merged ranges, column widths and row heights. Open starts an empty
 * book and AddSheet appends sheets, while every cell call works on the last sheet and creates
 * "Sheet1" when there is none. SelectRange sets the range that the relative item calls, GetCell
 * and the style setters share. SaveAs turns cells into shared formats and merged areas, builds the
 * file in a temporary file beside the target and renames it over the target, or copies the bytes
 * when the target is not a plain file. Rows and columns are 1-based until written.
 */
#include "level/ExcelBook.h"

#include "base/Messages.h"
#include "base/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kestrel {

namespace {

/// "A1" → (1, 1); false when it is not a cell name.
bool parseCellName(const QString& name, int* row, int* col)
{
    // Allows up to three letters and seven digits, with surrounding spaces trimmed first.
    static const QRegularExpression re(QStringLiteral("^([A-Za-z]{1,3})([0-9]{1,7})$"));
    const auto m = re.match(name.trimmed());
    if (!m.hasMatch())
        return false;
    // Letters count in bijective base 26: "AB" gives 1·26 + 2 = 28.
    int c = 0;
    for (QChar ch : m.captured(1).toUpper())
        c = c * 26 + (ch.unicode() - 'A' + 1);
    *col = c;
    *row = m.captured(2).toInt();
    // Row 0 ("A0") is rejected.
    return *row >= 1 && *col >= 1;
}

// The ranges listed here count as two columns in displayWidth, and any other code point counts as
// one.
bool isWide(uint cp)
{
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7A3)
           || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60)
           || (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

// XL_GENERAL and unknown codes map to no horizontal alignment.
uint8_t lxwHAlign(int code)
{
    switch (code) {
    case XL_CENTER: return LXW_ALIGN_CENTER;
    case XL_LEFT: return LXW_ALIGN_LEFT;
    case XL_RIGHT: return LXW_ALIGN_RIGHT;
    default: return LXW_ALIGN_NONE;
    }
}

// Any code other than top or center gives bottom alignment.
uint8_t lxwVAlign(int code)
{
    switch (code) {
    case XL_TOP: return LXW_ALIGN_VERTICAL_TOP;
    case XL_CENTER: return LXW_ALIGN_VERTICAL_CENTER;
    default: return LXW_ALIGN_VERTICAL_BOTTOM;
    }
}

/// Creates an empty hidden file beside the target to build the book in; returns the
/// error text, or "" with *tmpPath set.
QString reserveTemporaryFile(const QString& dir, const QString& fileName, QString* tmpPath)
{
    // The leading dot hides the file, and QTemporaryFile replaces the XXXXXX with characters that
    // make the name unique.
    QTemporaryFile probe(dir + QStringLiteral("/.") + fileName + QStringLiteral(".XXXXXX"));
    // The file must outlive probe so that workbook_new can write to that path.
    probe.setAutoRemove(false);
    if (!probe.open())
        return probe.errorString();
    *tmpPath = probe.fileName();
    return QString();
}

/// The workbook's cell formats, one per distinct style.
class FormatCache {
public:
    explicit FormatCache(lxw_workbook* wb) : m_wb(wb) {}

    // Styles with equal keys share one format; the formats belong to the workbook and are not
    // freed here.
    lxw_format* of(const CExcelBook::Style& st)
    {
        const QString k = st.key();
        if (lxw_format* f = m_formats.value(k))
            return f;
        lxw_format* f = workbook_add_format(m_wb);
        // The general alignment sets no horizontal alignment, but a vertical one is always set.
        if (st.hAlign != XL_GENERAL)
            format_set_align(f, lxwHAlign(st.hAlign));
        format_set_align(f, lxwVAlign(st.vAlign));
        if (!st.numberFormat.isEmpty())
            format_set_num_format(f, st.numberFormat.toUtf8().constData());
        if (!st.fontName.isEmpty())
            format_set_font_name(f, st.fontName.toUtf8().constData());
        format_set_font_size(f, st.fontSize);
        if (st.bold)
            format_set_bold(f);
        if (st.italic)
            format_set_italic(f);
        if (st.wrap)
            format_set_text_wrap(f);
        if (st.left)
            format_set_left(f, LXW_BORDER_THIN);
        if (st.top)
            format_set_top(f, LXW_BORDER_THIN);
        if (st.bottom)
            format_set_bottom(f, LXW_BORDER_THIN);
        if (st.right)
            format_set_right(f, LXW_BORDER_THIN);
        m_formats.insert(k, f);
        return f;
    }

private:
    lxw_workbook* m_wb;
    QHash<QString, lxw_format*> m_formats;
};

/// Writes the merged areas of a sheet; returns the cells they cover.
QHash<QPair<int, int>, bool> writeMerges(lxw_worksheet* ws, FormatCache& formats, const CExcelBook::Sheet& s)
{
    // Returns every covered cell, so that writeSheet skips them.
    QHash<QPair<int, int>, bool> merged;
    for (const CExcelBook::Range& m : s.merges) {
        // The merged area takes the style of its top-left cell and the borders of
        // its outer cells.
        CExcelBook::Style st = s.cells.value(qMakePair(m.r1, m.c1)).style;
        for (int r = m.r1; r <= m.r2; ++r)
            for (int c = m.c1; c <= m.c2; ++c) {
                const CExcelBook::Style& o = s.cells.value(qMakePair(r, c)).style;
                // Each border is taken from the cells on that edge of the area: left from the
                // first column, right from the last column, top from the first row, bottom from
                // the last row.
                st.left = st.left || (c == m.c1 && o.left);
                st.right = st.right || (c == m.c2 && o.right);
                st.top = st.top || (r == m.r1 && o.top);
                st.bottom = st.bottom || (r == m.r2 && o.bottom);
                merged.insert(qMakePair(r, c), true);
            }
        const QVariant v = s.cells.value(qMakePair(m.r1, m.c1)).value;
        lxw_format* f = formats.of(st);
        // The merge call writes only a string, so a number gets an empty merge first and then the
        // number written to the top-left cell with the same format.
        const bool number = v.isValid() && v.typeId() == QMetaType::Double;
        worksheet_merge_range(ws, lxw_row_t(m.r1 - 1), lxw_col_t(m.c1 - 1), lxw_row_t(m.r2 - 1),
                              lxw_col_t(m.c2 - 1), number ? "" : v.toString().toUtf8().constData(), f);
        if (number)
            worksheet_write_number(ws, lxw_row_t(m.r1 - 1), lxw_col_t(m.c1 - 1), v.toDouble(), f);
    }
    return merged;
}

/// One sheet: column widths, row heights, merged areas, then every other cell.
bool writeSheet(lxw_workbook* wb, FormatCache& formats, const CExcelBook::Sheet& s)
{
    // A null result ends the save, and writeWorkbook then reports "invalid sheet name".
    lxw_worksheet* ws = workbook_add_worksheet(wb, s.name.toUtf8().constData());
    if (!ws)
        return false;
    // Widths and heights are stored 1-based and written 0-based.
    for (auto it = s.colWidths.constBegin(); it != s.colWidths.constEnd(); ++it)
        worksheet_set_column(ws, lxw_col_t(it.key() - 1), lxw_col_t(it.key() - 1), it.value(), nullptr);
    for (auto it = s.rowHeights.constBegin(); it != s.rowHeights.constEnd(); ++it)
        worksheet_set_row(ws, lxw_row_t(it.key() - 1), it.value(), nullptr);
    const QHash<QPair<int, int>, bool> merged = writeMerges(ws, formats, s);
    for (auto it = s.cells.constBegin(); it != s.cells.constEnd(); ++it) {
        // Merged cells were already written by writeMerges.
        if (merged.contains(it.key()))
            continue;
        const lxw_row_t r = lxw_row_t(it.key().first - 1);
        const lxw_col_t c = lxw_col_t(it.key().second - 1);
        lxw_format* f = formats.of(it->style);
        // Cells with no text are written as styled blanks, so borders set on empty cells still
        // appear.
        if (it->value.isValid() && it->value.typeId() == QMetaType::Double)
            worksheet_write_number(ws, r, c, it->value.toDouble(), f);
        else if (it->value.isValid() && !it->value.toString().isEmpty())
            worksheet_write_string(ws, r, c, it->value.toString().toUtf8().constData(), f);
        else
            worksheet_write_blank(ws, r, c, f);
    }
    return true;
}

/// Builds the .xlsx file at `tmpPath`; on failure removes it and returns the error text.
QString writeWorkbook(const QList<CExcelBook::Sheet>& sheets, const QString& tmpPath)
{
    const QByteArray tmpName = QFile::encodeName(tmpPath);
    lxw_workbook* wb = workbook_new(tmpName.constData());
    if (!wb) {
        QFile::remove(tmpPath);
        return QStringLiteral("cannot create %1").arg(tmpPath);
    }
    FormatCache formats(wb);
    bool ok = true;
    for (const CExcelBook::Sheet& s : sheets) {
        if (!writeSheet(wb, formats, s)) {
            ok = false;
            break;
        }
    }
    // The workbook is closed even after a sheet fails, because that also frees wb; the temporary
    // file is removed on any failure.
    const lxw_error err = workbook_close(wb);
    if (!ok || err != LXW_NO_ERROR) {
        QFile::remove(tmpPath);
        return ok ? QString::fromUtf8(lxw_strerror(err)) : QStringLiteral("invalid sheet name");
    }
    return QString();
}

/// Writes the built book's bytes to a target that is not a plain file; the built file
/// goes. Returns the error text, "" on success.
QString copyOnto(const QString& tmpPath, const QString& path)
{
    QFile built(tmpPath);
    // An unreadable or empty built file counts as a failure; the built file is removed in both
    // cases.
    const QByteArray bytes = built.open(QIODevice::ReadOnly) ? built.readAll() : QByteArray();
    built.close();
    QFile::remove(tmpPath);
    return bytes.isEmpty() ? QStringLiteral("cannot read %1").arg(tmpPath) : writeFileAtomically(path, bytes);
}

/// Puts the built book in place of the target. Returns the error text, "" on success.
QString renameOnto(const QString& tmpPath, const QString& path)
{
    // The temporary file was created readable only by its owner; these permissions let group and
    // others read the result.
    QFile::setPermissions(tmpPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // rename() replaces the target in one step: either the old file or the new one.
    if (std::rename(QFile::encodeName(tmpPath).constData(), QFile::encodeName(path).constData()) != 0) {
        // The reason is read from errno before QFile::remove can change it.
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(tmpPath);
        return why;
    }
    return QString();
}

} // namespace

// Joins every style field into the key used by FormatCache; the four border flags fill %9 to %12
// with no separators between them.
QString CExcelBook::Style::key() const
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9%10%11%12")
        .arg(hAlign).arg(vAlign).arg(numberFormat, fontName).arg(fontSize).arg(bold).arg(italic).arg(wrap)
        .arg(left).arg(top).arg(bottom).arg(right);
}

CExcelBook::CExcelBook(IMessageSink* sink) : m_sink(sink) {}
CExcelBook::~CExcelBook() = default;

// A null sink set at construction falls back to defaultSink.
IMessageSink& CExcelBook::sink() const { return m_sink ? *m_sink : defaultSink(); }

// Open discards every sheet and the selection.
bool CExcelBook::Open()
{
    m_sheets.clear();
    m_range = Range();
    m_open = true;
    return true;
}

void CExcelBook::Close()
{
    m_sheets.clear();
    m_open = false;
}

// Follows the Excel sheet name rules: 1 to 31 characters, none of []:*?/\, and no apostrophe at
// the start or end.
bool CExcelBook::validSheetName(const QString& name)
{
    if (name.isEmpty() || name.size() > 31)
        return false;
    for (QChar c : name)
        if (QStringLiteral("[]:*?/\\").contains(c))
            return false;
    return !name.startsWith(QLatin1Char('\'')) && !name.endsWith(QLatin1Char('\''));
}

bool CExcelBook::AddSheet(const QString& name)
{
    if (!m_open || !validSheetName(name))
        return false;
    // Names that differ only in case count as duplicates.
    for (const Sheet& s : m_sheets)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return false;
    Sheet s;
    s.name = name;
    m_sheets << s;
    // A new sheet starts with the default selection.
    m_range = Range();
    return true;
}

QString CExcelBook::SheetName(int index) const
{
    return index >= 0 && index < m_sheets.size() ? m_sheets.at(index).name : QString();
}

bool CExcelBook::SelectRange(const QString& from, const QString& to)
{
    int r1, c1, r2, c2;
    if (!parseCellName(from, &r1, &c1) || !parseCellName(to, &r2, &c2))
        return false;
    SelectRange(r1, c1, r2, c2);
    return true;
}

// The corners may come in any order and are stored as top-left and bottom-right.
void CExcelBook::SelectRange(int row1, int col1, int row2, int col2)
{
    m_range.r1 = qMin(row1, row2);
    m_range.r2 = qMax(row1, row2);
    m_range.c1 = qMin(col1, col2);
    m_range.c2 = qMax(col1, col2);
}

// Uses the last sheet, creating "Sheet1" first when there is none; an absent cell is created
// empty.
CExcelBook::Cell& CExcelBook::cellAt(int row, int col)
{
    if (m_sheets.isEmpty())
        AddSheet(QStringLiteral("Sheet1"));
    return m_sheets.last().cells[qMakePair(row, col)];
}

// Every cell of the selection is visited and so created, which is why styled empty cells appear as
// blanks when saved.
template <class F> void CExcelBook::forRange(F f)
{
    for (int r = m_range.r1; r <= m_range.r2; ++r)
        for (int c = m_range.c1; c <= m_range.c2; ++c)
            f(cellAt(r, c), r, c);
}

// Uses absolute coordinates, limited to kMaxRows × kMaxCols, and warns through the sink when they
// are out of range.
bool CExcelBook::SetCell(int row, int col, const QString& text)
{
    if (row < 1 || col < 1 || row > kMaxRows || col > kMaxCols) {
        sink().message(QStringLiteral("由于(%1,%2)已经超过了(%3,%4)的范围,所以在(%5,%6)设置失败!")
                           .arg(row).arg(col).arg(kMaxRows).arg(kMaxCols).arg(row).arg(col),
                       IMessageSink::Icon::Warning);
        return false;
    }
    Cell& c = cellAt(row, col);
    c.value = text;
    c.shown = text;
    return true;
}

// Row and column are relative to the selection: with B2:D4 selected, GetCell(2, 3) reads the cell
// at row 3, column 4. Positions outside the selection warn and return "".
QString CExcelBook::GetCell(int row, int col) const
{
    const int rows = m_range.r2 - m_range.r1 + 1, cols = m_range.c2 - m_range.c1 + 1;
    if (row < 1 || col < 1 || row > rows || col > cols) {
        sink().message(QStringLiteral("由于(%1,%2)已经超过了(%3,%4)的范围,所以返回空值").arg(row).arg(col).arg(rows).arg(cols),
                       IMessageSink::Icon::Warning);
        return QString();
    }
    if (m_sheets.isEmpty())
        return QString();
    const auto it = m_sheets.last().cells.constFind(qMakePair(m_range.r1 + row - 1, m_range.c1 + col - 1));
    return it == m_sheets.last().cells.constEnd() ? QString() : it->shown;
}

// Relative to the selection like GetCell, but out-of-range cells are ignored without a warning.
void CExcelBook::SetItem(int row, int col, const QString& text)
{
    const int r = m_range.r1 + row - 1, c = m_range.c1 + col - 1;
    if (r < 1 || c < 1 || r > kMaxRows || c > kMaxCols)
        return;
    Cell& cell = cellAt(r, c);
    cell.value = text;
    cell.shown = text;
}

void CExcelBook::SetItemNumber(int row, int col, double value, const QString& numberFormat)
{
    const int r = m_range.r1 + row - 1, c = m_range.c1 + col - 1;
    if (r < 1 || c < 1 || r > kMaxRows || c > kMaxCols)
        return;
    Cell& cell = cellAt(r, c);
    cell.value = value;
    const int dot = numberFormat.indexOf(QLatin1Char('.'));
    // Every character after the first dot counts as a decimal: "0.000" gives 3, so 12.3456 shows
    // as "12.346", and "0" gives 0.
    const int decimals = dot < 0 ? 0 : int(numberFormat.size()) - dot - 1;
    cell.shown = QString::number(value, 'f', decimals);
    cell.style.numberFormat = numberFormat;
}

// Removes every merge that overlaps the selection, then adds the selection as a new merge when on
// is true and it spans more than one cell; Merge(false) therefore unmerges.
void CExcelBook::Merge(bool on)
{
    if (m_sheets.isEmpty())
        return;
    QList<Range>& merges = m_sheets.last().merges;
    for (int i = int(merges.size()) - 1; i >= 0; --i) {
        const Range& m = merges.at(i);
        const bool overlap = !(m.r2 < m_range.r1 || m.r1 > m_range.r2 || m.c2 < m_range.c1 || m.c1 > m_range.c2);
        if (overlap)
            merges.removeAt(i);
    }
    if (on && (m_range.r1 != m_range.r2 || m_range.c1 != m_range.c2))
        merges << m_range;
}

void CExcelBook::SetAlignment(int h, int v)
{
    forRange([&](Cell& c, int, int) {
        c.style.hAlign = h;
        c.style.vAlign = v;
    });
}

void CExcelBook::SetNumberFormat(const QString& format)
{
    // The Chinese name of the general format is the general format.
    const QString f = format == QStringLiteral("G/通用格式") ? QString() : format;
    forRange([&](Cell& c, int, int) {
        // Number cells keep the format set by SetItemNumber.
        if (!c.value.isValid() || c.value.typeId() != QMetaType::Double)
            c.style.numberFormat = f;
    });
}

void CExcelBook::SetFont(const QString& name, double size, bool bold, bool italic)
{
    forRange([&](Cell& c, int, int) {
        c.style.fontName = name;
        c.style.fontSize = size;
        c.style.bold = bold;
        c.style.italic = italic;
    });
}

void CExcelBook::SetWrap(bool on)
{
    forRange([&](Cell& c, int, int) { c.style.wrap = on; });
}

// Outer edges mark only the cells on that side. The inside choices mark both sides of each inner
// boundary: across three columns, the first gets right, the middle gets left and right, and the
// last gets left.
void CExcelBook::SetBorder(int edge)
{
    const Range g = m_range;
    forRange([&](Cell& c, int r, int col) {
        switch (edge) {
        case XL_EDGE_LEFT: if (col == g.c1) c.style.left = true; break;
        case XL_EDGE_TOP: if (r == g.r1) c.style.top = true; break;
        case XL_EDGE_BOTTOM: if (r == g.r2) c.style.bottom = true; break;
        case XL_EDGE_RIGHT: if (col == g.c2) c.style.right = true; break;
        case XL_INSIDE_VERTICAL:
            if (col > g.c1) c.style.left = true;
            if (col < g.c2) c.style.right = true;
            break;
        case XL_INSIDE_HORIZONTAL:
            if (r > g.r1) c.style.top = true;
            if (r < g.r2) c.style.bottom = true;
            break;
        default: break;
        }
    });
}

// Returns the width of the longest line, with wide characters counting two: "测量A" gives 5.
int CExcelBook::displayWidth(const QString& text)
{
    int best = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        int w = 0;
        for (uint cp : line.toUcs4())
            w += isWide(cp) ? 2 : 1;
        best = qMax(best, w);
    }
    return best;
}

void CExcelBook::AutoFitColumns()
{
    if (m_sheets.isEmpty())
        return;
    Sheet& s = m_sheets.last();
    auto inMerge = [&](int r, int c) {
        for (const Range& m : s.merges)
            if (r >= m.r1 && r <= m.r2 && c >= m.c1 && c <= m.c2)
                return true;
        return false;
    };
    QMap<int, int> widest;
    for (auto it = s.cells.constBegin(); it != s.cells.constEnd(); ++it) {
        const int r = it.key().first, c = it.key().second;
        // Cells inside merges and cells with no text do not affect the widths.
        if (it->shown.isEmpty() || inMerge(r, c))
            continue;
        // Larger fonts take proportionally more room.
        const int w = int(displayWidth(it->shown) * qMax(1.0, it->style.fontSize / 11.0) + 0.999);
        widest[c] = qMax(widest.value(c), w);
    }
    for (auto it = widest.constBegin(); it != widest.constEnd(); ++it)
        s.colWidths[it.key()] = qMax(6.0, it.value() + 2.0);
}

void CExcelBook::AutoFitRows()
{
    if (m_sheets.isEmpty())
        return;
    Sheet& s = m_sheets.last();
    // Only merges spanning several rows are skipped, so cells in single-row merges still set their
    // row's height.
    auto inMerge = [&](int r, int c) {
        for (const Range& m : s.merges)
            if (r >= m.r1 && r <= m.r2 && c >= m.c1 && c <= m.c2 && (m.r1 != m.r2))
                return true;
        return false;
    };
    QMap<int, double> tallest;
    for (auto it = s.cells.constBegin(); it != s.cells.constEnd(); ++it) {
        const int r = it.key().first, c = it.key().second;
        if (it->shown.isEmpty() || inMerge(r, c))
            continue;
        const int lines = int(it->shown.count(QLatin1Char('\n'))) + 1;
        // Each line takes 1.4 times the font size, but never less than 15.
        const double lineHeight = qMax(15.0, it->style.fontSize * 1.4);
        tallest[r] = qMax(tallest.value(r), lines * lineHeight);
    }
    for (auto it = tallest.constBegin(); it != tallest.constEnd(); ++it)
        if (it.value() > 15.0)
            s.rowHeights[it.key()] = it.value();
}

bool CExcelBook::SaveAs(const QString& path, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QFileInfo target(path);
    // A device or pipe cannot be replaced by renaming (and as root renaming would put a
    // plain file in its place): the book is then built in the temporary folder and its
    // bytes written to the target.
    const bool notAFile = target.exists() && !target.isFile();
    const QString dir = notAFile ? QDir::tempPath() : target.absolutePath();
    if (!QFileInfo(dir).isDir())
        return fail(QStringLiteral("文件夹不存在: %1").arg(dir));
    QString tmpPath;
    // Each step runs only if the step before it returned no error text.
    QString why = reserveTemporaryFile(dir, target.fileName(), &tmpPath);
    if (why.isEmpty())
        why = writeWorkbook(m_sheets, tmpPath);
    if (why.isEmpty())
        why = notAFile ? copyOnto(tmpPath, path) : renameOnto(tmpPath, path);
    return why.isEmpty() || fail(why);
}

} // namespace kestrel

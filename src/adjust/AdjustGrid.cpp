/*
 * Holds the per-kind tables (kind labels, grade lists, column headers and widths, and which cells
 * are user inputs) and the AdjustGrid cell store with its CSV load and save. AdjustGrid keeps two
 * parallel row lists, m_cells for texts and m_green for highlights, each row as wide as the kind's
 * header list. Every bounds check relies on that shape. The input pattern depends on the row
 * count, so applyInputPattern is rerun over all rows after rows are appended or loaded. setKind
 * discards all rows, so it must come before any rows are added.
 */
#include "adjust/AdjustGrid.h"

#include <QFile>

#include "adjust/AngleCalc.h"
#include "base/Csv.h"
#include "base/TextCodec.h"

namespace kestrel {

QStringList adjustKindLabels()
{
    // The order must match the AdjustKind values, because adjustKindLabel looks a label up by the
    // kind's index.
    return {QStringLiteral("闭合导线(含外支点)"), QStringLiteral("闭合导线"), QStringLiteral("支导线"),
            QStringLiteral("两个连接角的附合导线"), QStringLiteral("一个连接角的附合导线"), QStringLiteral("闭合水准"),
            QStringLiteral("附合水准"), QStringLiteral("支水准")};
}

QString adjustKindLabel(int kind)
{
    const QStringList l = adjustKindLabels();
    return kind >= 0 && kind < l.size() ? l.at(kind) : QString();
}

QStringList adjustGradeLabels(int kind)
{
    // Leveling kinds 5 to 7 get four grades and the other kinds get five; AdjustOptions::grade
    // indexes into whichever list is returned.
    if (isLevelingKind(kind))
        return {QStringLiteral("二等"), QStringLiteral("三等"), QStringLiteral("四等"), QStringLiteral("五等")};
    return {QStringLiteral("三等"), QStringLiteral("四等"), QStringLiteral("一级"), QStringLiteral("二级"), QStringLiteral("三级")};
}

QStringList adjustColumns(int kind)
{
    // isInputCell tests cells by column position, so a change to a column order here must be
    // matched there.
    switch (kind) {
    case ADJ_CLOSED_OUTER:
    case ADJ_CLOSED:
    case ADJ_TWO_ANGLE:
        return {QStringLiteral("序号"), QStringLiteral("测站"), QStringLiteral("观测角度"), QStringLiteral("改正数"),
                QStringLiteral("改正角度"), QStringLiteral("方位角α"), QStringLiteral("边长d(m)"), QStringLiteral("ΔX(m)"),
                QStringLiteral("ΔY(m)"), QStringLiteral("改正后ΔX(m)"), QStringLiteral("改正后ΔY(m)"),
                QStringLiteral("X坐标(m)"), QStringLiteral("Y坐标(m)")};
    case ADJ_SPUR:
        return {QStringLiteral("序号"), QStringLiteral("测站"), QStringLiteral("观测角度"), QStringLiteral("方位角α"),
                QStringLiteral("边长d(m)"), QStringLiteral("ΔX(m)"), QStringLiteral("ΔY(m)"), QStringLiteral("X坐标(m)"),
                QStringLiteral("Y坐标(m)")};
    case ADJ_ONE_ANGLE:
        return {QStringLiteral("序号"), QStringLiteral("测站"), QStringLiteral("观测角度"), QStringLiteral("方位角α"),
                QStringLiteral("边长d(m)"), QStringLiteral("ΔX(m)"), QStringLiteral("ΔY(m)"), QStringLiteral("改正后ΔX(m)"),
                QStringLiteral("改正后ΔY(m)"), QStringLiteral("X坐标(m)"), QStringLiteral("Y坐标(m)")};
    case ADJ_LEVEL_CLOSED:
    case ADJ_LEVEL_ANNEXED:
        return {QStringLiteral("序号"), QStringLiteral("点号"), QStringLiteral("距离(m)"), QStringLiteral("测站数"),
                QStringLiteral("实测高差(m)"), QStringLiteral("改正数(mm)"), QStringLiteral("改正高差(m)"),
                QStringLiteral("高程(m)")};
    case ADJ_LEVEL_SPUR:
        return {QStringLiteral("序号"), QStringLiteral("点名"), QStringLiteral("距离(m)"), QStringLiteral("测站数"),
                QStringLiteral("实测高差h(m)"), QStringLiteral("高程H(m)")};
    default:
        return {};
    }
}

QList<int> adjustColumnWidths(int kind)
{
    // Each list has as many entries as adjustColumns gives for the same kind: 13, 9, 11, 8 and 6.
    switch (kind) {
    case ADJ_CLOSED_OUTER:
    case ADJ_CLOSED:
    case ADJ_TWO_ANGLE:
        return {50, 100, 70, 50, 70, 70, 80, 80, 80, 90, 90, 110, 110};
    case ADJ_SPUR:
        return {50, 100, 80, 80, 100, 100, 100, 140, 140};
    case ADJ_ONE_ANGLE:
        return {50, 100, 70, 70, 80, 80, 80, 90, 90, 110, 110};
    case ADJ_LEVEL_CLOSED:
    case ADJ_LEVEL_ANNEXED:
        return {50, 100, 100, 50, 100, 80, 100, 140};
    case ADJ_LEVEL_SPUR:
        return {50, 100, 100, 50, 100, 140};
    default:
        return {};
    }
}

bool isInputCell(int kind, int n, int r, int c)
{
    if (r < 0 || r >= n)
        return false;
    // The name column is an input for every valid kind; column 0 falls through to false in every
    // case below.
    if (c == 1)
        return kind >= 0 && kind < ADJ_KIND_COUNT;
    const bool last = r == n - 1;
    // With n below 3 no row is inner, so the cells that depend on it are never inputs.
    const bool inner = r >= 1 && r <= n - 2;   // rows 1 to n-2
    switch (kind) {
    case ADJ_CLOSED_OUTER:
        // Example with n = 5: angles in rows 1 to 4, lengths in rows 1 to 3, coordinates in rows
        // 0, 1 and 4.
        if (c == 2) return r >= 1;
        if (c == 6) return inner;
        if (c == 11 || c == 12) return r == 0 || r == 1 || last;
        return false;
    case ADJ_CLOSED:
        if (c == 2) return r >= 1;
        // Example with n = 6: lengths in rows 0 to 3, coordinates in rows 0, 4 and 5.
        if (c == 6) return r <= n - 3;
        if (c == 11 || c == 12) return r == 0 || r == n - 2 || last;
        return false;
    case ADJ_SPUR:
        if (c == 2 || c == 4) return inner;
        if (c == 7 || c == 8) return r == 0 || r == 1;
        return false;
    case ADJ_TWO_ANGLE:
        if (c == 2) return inner;
        if (c == 6) return r >= 1 && r <= n - 3;
        if (c == 11 || c == 12) return r == 0 || r == 1 || r == n - 2 || last;
        return false;
    case ADJ_ONE_ANGLE:
        if (c == 2 || c == 4) return inner;
        if (c == 9 || c == 10) return r == 0 || r == 1 || last;
        return false;
    case ADJ_LEVEL_CLOSED:
    case ADJ_LEVEL_ANNEXED:
        // Distance, station count and measured difference are filled in for every row but the
        // last; known elevations go in the first and last rows.
        if (c >= 2 && c <= 4) return r <= n - 2;
        if (c == 7) return r == 0 || last;
        return false;
    case ADJ_LEVEL_SPUR:
        if (c >= 2 && c <= 4) return r <= n - 2;
        // A spur line has only its starting elevation known.
        if (c == 5) return r == 0;
        return false;
    default:
        return false;
    }
}

void AdjustGrid::setKind(int kind)
{
    m_kind = kind;
    m_headers = adjustColumns(kind);
    // Rows are dropped because their width no longer matches the new header list.
    m_cells.clear();
    m_green.clear();
}

QString AdjustGrid::text(int row, int column) const
{
    // The column bound comes from the headers, which holds because every stored row has exactly
    // columnCount entries.
    if (row < 0 || row >= m_cells.size() || column < 0 || column >= m_headers.size())
        return QString();
    return m_cells.at(row).at(column);
}

void AdjustGrid::setText(int row, int column, const QString& text)
{
    if (row < 0 || row >= m_cells.size() || column < 0 || column >= m_headers.size())
        return;
    m_cells[row][column] = text;
}

double AdjustGrid::value(int row, int column) const
{
    return cellNumber(text(row, column));
}

bool AdjustGrid::highlighted(int row, int column) const
{
    if (row < 0 || row >= m_green.size() || column < 0 || column >= m_headers.size())
        return false;
    return m_green.at(row).at(column);
}

void AdjustGrid::setHighlighted(int row, int column, bool on)
{
    if (row < 0 || row >= m_green.size() || column < 0 || column >= m_headers.size())
        return;
    m_green[row][column] = on;
}

void AdjustGrid::applyInputPattern()
{
    const int n = rowCount();
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < columnCount(); ++c)
            m_green[r][c] = isInputCell(m_kind, n, r, c);
}

void AdjustGrid::appendPlainRow()
{
    QStringList row;
    for (int c = 0; c < columnCount(); ++c)
        row << QString();
    // A kind out of range has no columns, so there is no sequence cell to fill.
    if (!row.isEmpty())
        row[0] = QString::number(rowCount() + 1);
    m_cells << row;
    m_green << QVector<bool>(columnCount(), false);
}

void AdjustGrid::appendRow()
{
    appendPlainRow();
    // Any highlights set by hand are overwritten; appendPlainRow leaves them as they are.
    applyInputPattern();
}

void AdjustGrid::deleteRow(int row)
{
    if (row < 0 || row >= m_cells.size())
        return;
    m_cells.removeAt(row);
    m_green.removeAt(row);
    // Each row from the deleted index on gets its new 1-based position. Highlights are not
    // recomputed here.
    for (int r = row; r < m_cells.size(); ++r)
        if (columnCount() > 0)
            m_cells[r][0] = QString::number(r + 1);
}

void AdjustGrid::clearRows()
{
    m_cells.clear();
    m_green.clear();
}

QString AdjustGrid::toCsv() const
{
    QString out = csvLine(m_headers);
    for (const QStringList& row : m_cells)
        out += csvLine(row);
    return out;
}

QString AdjustGrid::loadCsv(const QString& text)
{
    QList<QStringList> rows = parseCsv(text);
    if (rows.isEmpty())
        return QStringLiteral("文件为空");
    const QStringList header = rows.takeFirst();
    // Only the number of header fields is compared, not their texts.
    if (header.size() != m_headers.size())
        return QStringLiteral("文件有%1列，当前平差类型需要%2列").arg(header.size()).arg(m_headers.size());
    // Every row is checked before anything is cleared, so a bad file leaves the grid unchanged. A
    // line that parses to a single empty field counts as blank and is allowed.
    for (const QStringList& row : rows)
        if (row.size() != m_headers.size() && !(row.size() == 1 && row.first().isEmpty()))
            return QStringLiteral("文件的行与表头列数不一致");
    m_cells.clear();
    m_green.clear();
    for (const QStringList& row : rows) {
        if (row.size() != m_headers.size())
            continue; // a blank line
        m_cells << row;
        m_green << QVector<bool>(columnCount(), false);
    }
    // Saved files carry no highlights, so loaded rows get the kind's input pattern.
    applyInputPattern();
    return QString();
}

bool firstNonNumberCell(const AdjustGrid& grid, int* row, int* column)
{
    const int n = grid.rowCount();
    for (int r = 0; r < n; ++r)
        for (int c = 2; c < grid.columnCount(); ++c) {
            if (!isInputCell(grid.kind(), n, r, c))
                continue;
            const QString t = grid.text(r, c);
            // Blank or whitespace-only cells are accepted; only text that fails isNumberText is
            // reported.
            if (t.trimmed().isEmpty() || isNumberText(t))
                continue;
            *row = r;
            *column = c;
            return true;
        }
    return false;
}

bool saveGridCsv(const AdjustGrid& grid, const QString& path, IMessageSink& sink)
{
    int unencodable = 0;
    // unencodable counts the characters the output encoding could not represent.
    const QByteArray bytes = encodeOutput(grid.toCsv(), &unencodable);
    // A non-empty return is treated as failure. The user sees only a generic message, not the
    // returned text.
    if (!writeFileAtomically(path, bytes).isEmpty()) {
        sink.message(QStringLiteral("Open file failed!"), IMessageSink::Icon::Warning);
        return false;
    }
    // The encoding warning comes before the completion message, and the file is still reported as
    // saved.
    if (unencodable > 0)
        sink.message(QStringLiteral("有%1个字符无法用GBK编码，已写为\"?\"").arg(unencodable), IMessageSink::Icon::Warning);
    sink.message(QStringLiteral("列表导出完成！"));
    return true;
}

bool loadGridCsv(AdjustGrid& grid, const QString& path, IMessageSink& sink)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        sink.message(QStringLiteral("打开文件失败：%1").arg(path), IMessageSink::Icon::Warning);
        return false;
    }
    // The raw bytes are decoded first; any rejection reason from loadCsv is shown as a warning.
    const QString reason = grid.loadCsv(decodeFileText(f.readAll()));
    if (!reason.isEmpty()) {
        sink.message(reason, IMessageSink::Icon::Warning);
        return false;
    }
    return true;
}

} // namespace kestrel

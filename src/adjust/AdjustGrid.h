#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include "base/Messages.h"

namespace kestrel {

/// The eight adjustment kinds, by their index in the kind list.
enum AdjustKind {
    ADJ_CLOSED_OUTER = 0,   ///< 闭合导线(含外支点)
    ADJ_CLOSED = 1,         ///< 闭合导线
    ADJ_SPUR = 2,           ///< 支导线
    ADJ_TWO_ANGLE = 3,      ///< 两个连接角的附合导线
    ADJ_ONE_ANGLE = 4,      ///< 一个连接角的附合导线
    ADJ_LEVEL_CLOSED = 5,   ///< 闭合水准
    ADJ_LEVEL_ANNEXED = 6,  ///< 附合水准
    ADJ_LEVEL_SPUR = 7,     ///< 支水准
    ADJ_KIND_COUNT = 8
};

/// Label of a kind as the kind list shows it; empty for an index out of range.
QString adjustKindLabel(int kind);
QStringList adjustKindLabels();
inline bool isLevelingKind(int kind) { return kind >= ADJ_LEVEL_CLOSED && kind <= ADJ_LEVEL_SPUR; }
/// The grade list of the kind's family (traverse or leveling).
QStringList adjustGradeLabels(int kind);
/// Column headers and widths (pixels) of a kind; empty for an index out of range.
QStringList adjustColumns(int kind);
QList<int> adjustColumnWidths(int kind);
/// Whether a cell is one the user fills in, for a grid of `rows` rows.
bool isInputCell(int kind, int rows, int row, int column);

/// One adjustment held as cell texts, the way the form's grid holds it. Every
/// computation reads and writes these texts. Each cell also carries its
/// highlight (light green input cell or white).
class AdjustGrid {
public:
    AdjustGrid() = default;
    explicit AdjustGrid(int kind) { setKind(kind); }

    /// Sets the kind: its columns, no rows.
    void setKind(int kind);
    int kind() const { return m_kind; }
    QStringList headers() const { return m_headers; }
    int columnCount() const { return int(m_headers.size()); }
    int rowCount() const { return int(m_cells.size()); }

    /// The text of a cell; "" outside the grid.
    QString text(int row, int column) const;
    /// Sets a cell's text; ignored outside the grid.
    void setText(int row, int column, const QString& text);
    /// The cell's text read as a number (C rules: not a number is 0).
    double value(int row, int column) const;

    bool highlighted(int row, int column) const;
    /// Sets a cell's highlight; ignored for a row or column out of range.
    void setHighlighted(int row, int column, bool on);
    /// Highlights exactly the kind's input cells for the current row count.
    void applyInputPattern();

    /// Appends a row: sequence number in column 0, the input pattern reapplied.
    void appendRow();
    /// Appends a row with only its sequence number, keeping every highlight.
    void appendPlainRow();
    /// Deletes a row and renumbers the sequence column of the rows after it.
    void deleteRow(int row);
    void clearRows();

    /// The grid as the CSV file "数据另存" writes: header line, then one line per
    /// row; a cell holding a comma, quote or line break is quoted (quotes doubled).
    QString toCsv() const;
    /// Loads rows from such a CSV text (the header line is checked against the
    /// kind's column count). Returns an empty text on success, else the reason;
    /// the grid is left unchanged on failure.
    QString loadCsv(const QString& text);

private:
    int m_kind = 0;
    QStringList m_headers;
    QList<QStringList> m_cells;
    QList<QVector<bool>> m_green;
};

/// The first input cell, row by row and left to right, whose text is not a number
/// (the name column aside). Empty cells pass: they keep their meaning (0 or unused).
/// False when there is none.
bool firstNonNumberCell(const AdjustGrid& grid, int* row, int* column);

/// Saves the grid to a CSV file in the chosen output encoding. Shows
/// "Open file failed!" when the file cannot be written, else "列表导出完成！".
bool saveGridCsv(const AdjustGrid& grid, const QString& path, IMessageSink& sink);
/// Opens a saved CSV file into the grid (the kind's columns must match).
bool loadGridCsv(AdjustGrid& grid, const QString& path, IMessageSink& sink);

} // namespace kestrel

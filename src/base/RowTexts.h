#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <span>

namespace kestrel {

/// Rows of texts (the main list's rows), kept compact: the texts of all cells in one
/// UTF-8 buffer, found through the end offset of each cell and of each row. A cell
/// becomes a QString only when asked for, so 100 000 rows cost their bytes and a few
/// offsets instead of an allocated string per cell. Rows may have any number of cells;
/// a null cell (a NULL of the database) stays apart from an empty one. The texts of one
/// RowTexts may take up to 2 GiB.
class RowTexts {
public:
    RowTexts() = default;
    RowTexts(std::initializer_list<QStringList> rows);
    explicit RowTexts(const QList<QStringList>& rows);

    qsizetype size() const { return m_rowEnd.size(); }
    bool isEmpty() const { return m_rowEnd.isEmpty(); }
    /// Number of cells of row `r`.
    qsizetype cellCount(qsizetype r) const { return rowEnd(r) - rowStart(r); }
    /// The cell's text; a null QString for a null cell and for a column past the row's cells.
    QString cell(qsizetype r, qsizetype column) const;
    /// The cell's UTF-8 bytes (a null view where cell() is null), valid until the rows change.
    QByteArrayView cellUtf8(qsizetype r, qsizetype column) const;
    QStringList row(qsizetype r) const;
    QList<QStringList> toList() const;

    void append(const QStringList& row);
    /// Appends a row of UTF-8 cells; a null view is a null cell.
    void append(std::span<const QByteArrayView> cells);
    void append(const RowTexts& rows);
    RowTexts& operator<<(const QStringList& row)
    {
        append(row);
        return *this;
    }
    void clear();
    /// Gives back the room kept for further rows.
    void squeeze();

    /// Same rows, same cells, same texts (the layout is the same for the same rows).
    bool operator==(const RowTexts& other) const = default;

private:
    // Ends are 31-bit offsets; the top bit of a cell's end marks a null cell.
    static constexpr quint32 kNullCell = 0x80000000u;
    static constexpr quint32 kOffsetMask = 0x7fffffffu;

    qsizetype rowStart(qsizetype r) const { return r > 0 ? m_rowEnd.at(r - 1) : 0; }
    qsizetype rowEnd(qsizetype r) const { return m_rowEnd.at(r); }
    qsizetype textEnd(qsizetype cell) const { return cell >= 0 ? m_cellEnd.at(cell) & kOffsetMask : 0; }
    void makeRoom(qsizetype bytes) const;
    void appendCell(QByteArrayView utf8, bool null);
    void endRow();

    QByteArray m_text;        // every cell's bytes, one after the other
    QList<quint32> m_cellEnd; // per cell: where its bytes end in m_text (| kNullCell for a null cell)
    QList<quint32> m_rowEnd;  // per row: where its cells end in m_cellEnd
};

} // namespace kestrel

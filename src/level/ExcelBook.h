#pragma once
// A workbook built in memory with the operations of the level field book, written as
// an .xlsx file by libxlsxwriter. Cells and their styles are kept until SaveAs, so a
// style can be applied to a range after its values were set, as with a spreadsheet.
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

namespace kestrel {

class IMessageSink;

/// Excel's alignment codes, used as the style values.
enum ExcelAlign : int {
    XL_CENTER = -4108, XL_LEFT = -4131, XL_RIGHT = -4152, XL_TOP = -4160, XL_BOTTOM = -4107, XL_GENERAL = 1
};
/// Border edges of a range.
enum ExcelEdge : int {
    XL_EDGE_LEFT = 7, XL_EDGE_TOP = 8, XL_EDGE_BOTTOM = 9, XL_EDGE_RIGHT = 10, XL_INSIDE_VERTICAL = 11,
    XL_INSIDE_HORIZONTAL = 12
};

class CExcelBook {
public:
    explicit CExcelBook(IMessageSink* sink = nullptr);
    ~CExcelBook();

    /// Largest row and column of a sheet.
    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxCols = 16384;

    /// Starts a new, empty workbook.
    bool Open();
    /// Adds a worksheet named `name`; its used area becomes the current range.
    /// False when the name is not a valid or unused sheet name.
    bool AddSheet(const QString& name);
    int SheetCount() const { return int(m_sheets.size()); }
    QString SheetName(int index) const;

    /// Current range between two cell names such as "A1" and "J1".
    bool SelectRange(const QString& from, const QString& to);
    /// Current range by 1-based corners.
    void SelectRange(int row1, int col1, int row2, int col2);
    /// Absolute cell of the sheet (1-based); outside the sheet shows the range message
    /// and returns false.
    bool SetCell(int row, int col, const QString& text);
    /// Text of a cell relative to the current range; outside it shows the message and
    /// returns an empty text.
    QString GetCell(int row, int col) const;
    /// Value of the cell at (row, col) counted from the top-left cell of the current
    /// range (1-based). Text is written as text.
    void SetItem(int row, int col, const QString& text);
    /// A number shown with the given number format ("0.000" ...).
    void SetItemNumber(int row, int col, double value, const QString& numberFormat);

    void Merge(bool on = true);
    void SetAlignment(int horizontal, int vertical);
    void SetNumberFormat(const QString& format);
    void SetFont(const QString& name, double size, bool bold = false, bool italic = false);
    void SetWrap(bool on);
    void SetBorder(int edge);
    void AutoFitColumns();
    void AutoFitRows();

    /// Writes the workbook to `path` (through a temporary file beside it, so a failed
    /// save leaves an existing file as it was). False with *error set on failure.
    bool SaveAs(const QString& path, QString* error = nullptr);
    void Close();

    /// Display width of a text, a CJK (wide) character counting two.
    static int displayWidth(const QString& text);
    /// Whether a sheet name is one a workbook accepts (1 to 31 characters, none of []:*?/\).
    static bool validSheetName(const QString& name);

    struct Style {
        int hAlign = XL_GENERAL;
        int vAlign = XL_BOTTOM;
        QString numberFormat;
        QString fontName;
        double fontSize = 11;
        bool bold = false;
        bool italic = false;
        bool wrap = false;
        bool left = false, top = false, bottom = false, right = false;
        QString key() const;
    };
    struct Cell {
        QVariant value; ///< QString or double; invalid when only styled
        QString shown;  ///< the text as displayed (for column widths)
        Style style;
    };
    struct Range {
        int r1 = 1, c1 = 1, r2 = 1, c2 = 1;
    };
    struct Sheet {
        QString name;
        QMap<QPair<int, int>, Cell> cells;
        QList<Range> merges;
        QMap<int, double> colWidths;
        QMap<int, double> rowHeights;
    };
    const QList<Sheet>& sheets() const { return m_sheets; }

private:
    Cell& cellAt(int row, int col);
    template <class F> void forRange(F f);
    IMessageSink& sink() const;

    IMessageSink* m_sink;
    QList<Sheet> m_sheets;
    Range m_range;
    bool m_open = false;
};

} // namespace kestrel

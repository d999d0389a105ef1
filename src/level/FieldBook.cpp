/*
 * Turns the rows of a levelling list into an .xlsx field book, one worksheet per line run.
 * ExportFieldBook walks the list, and at each run-start row whose ROADTYPE is a four-reading or
 * two-reading method it hands the run to CFieldBookWriter. The writer names and adds the sheet,
 * then feeds each following row to a RunSheet until the next run start. RunSheet keeps the
 * sightings of the current station and the running totals, writes a three-row block per completed
 * station, and at finish writes the segment totals, the optional result row and the signature row.
 * SheetCells is the thin layer that sends every value and style through a selection on CExcelBook.
 */
#include "level/FieldBook.h"

#include "base/Messages.h"

#include <cmath>

namespace kestrel {

namespace {

const char* const kTitle = "电子水准测量记录手簿";
const char* const kFont = "宋体";
constexpr double kTitleSize = 16;
constexpr double kBodySize = 10;
const char* const kProgress = "Wren/Sparrow电子水准仪测量记录手簿格式生成中，请耐心等待…………";

// Rounds half away from zero at the given decimals: round(1.23456, 3) scales to 1234.56, rounds to
// 1235 and gives 1.235.
double round(double v, int decimals)
{
    const double f = std::pow(10.0, decimals);
    return std::round(v * f) / f;
}

// Number format for a count of decimals: 3 gives "0.000", and 0 or less gives "0".
QString fmt(int decimals) { return decimals <= 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(decimals, '0'); }

// Methods with two readings on each staff per station; each a-prefixed name is handled the same as
// its plain one.
bool isFourMethod(const QString& m)
{
    static const QStringList four{"BFFB", "BFBF", "BBFF", "FBBF", "aBFFB", "aBFBF", "aBBFF", "aFBBF"};
    return four.contains(m);
}

// Methods with a single reading on each staff per station.
bool isTwoMethod(const QString& m) { return m == QLatin1String("BF") || m == QLatin1String("aBF"); }

/// One sight of a station: distance and staff reading as the list shows them.
struct Sight {
    // Texts as they come from the list, kept unparsed so the cells can show their own decimals.
    // present marks a slot filled by addSight, so a slot left empty by the reset writes nothing.
    QString point, dist, reading;
    bool present = false;
    // A text that does not parse gives 0 from d() and r(), so a missing reading counts as zero in
    // the sums.
    double d() const { return dist.toDouble(); }
    double r() const { return reading.toDouble(); }
};

/// Cells of the current sheet, written with the field book's font and styles.
class SheetCells {
public:
    // Every method selects a range on book before writing, so each call leaves that range as the
    // book's current selection.
    explicit SheetCells(CExcelBook& b) : book(b), font(QString::fromUtf8(kFont)) {}

    /// Body style of a block: centred at the top, general format, thin borders all round.
    void style(int r1, int c1, int r2, int c2, bool wrap)
    {
        book.SelectRange(r1, c1, r2, c2);
        book.SetAlignment(XL_CENTER, XL_TOP);
        book.SetNumberFormat(QStringLiteral("G/通用格式"));
        book.SetFont(font, kBodySize);
        book.SetWrap(wrap);
        // The edges run from XL_EDGE_LEFT through XL_INSIDE_HORIZONTAL, so a block gets its outer
        // frame and the lines between all of its cells.
        for (int edge = XL_EDGE_LEFT; edge <= XL_INSIDE_HORIZONTAL; ++edge)
            book.SetBorder(edge);
    }
    void merge(int r1, int c1, int r2, int c2)
    {
        book.SelectRange(r1, c1, r2, c2);
        book.Merge(true);
    }
    void put(int r, int c, const QString& t)
    {
        // SetItem counts from the top-left of the current range, so selecting the single cell
        // first makes (1, 1) the absolute cell (r, c).
        book.SelectRange(r, c, r, c);
        book.SetItem(1, 1, t);
    }
    void putNumber(int r, int c, double v, int decimals)
    {
        book.SelectRange(r, c, r, c);
        book.SetItemNumber(1, 1, v, fmt(decimals));
    }
    /// A value from the list: a number keeps the decimals of its text; anything else
    /// (a point name) stays text.
    void putValue(int r, int c, const QString& t)
    {
        bool ok = false;
        const double v = t.toDouble(&ok);
        // A text like "0123" stays text and so keeps its leading zero, while "0.5" and "0" still
        // count as numbers.
        const bool leadingZero = t.size() > 1 && t.at(0) == QLatin1Char('0') && t.at(1) != QLatin1Char('.');
        if (!ok || t.isEmpty() || leadingZero) {
            put(r, c, t);
            return;
        }
        // The decimals follow the text: "1.250" gives 3 and shows as 1.250, and "12" gives 0.
        const int dot = t.indexOf(QLatin1Char('.'));
        putNumber(r, c, v, dot < 0 ? 0 : int(t.size()) - dot - 1);
    }

    CExcelBook& book;
    const QString font;
};

/// One sheet of the book: the header, a block of three rows per station as its
/// readings arrive, then the segment totals, the run's result and the signature row.
class RunSheet {
public:
    // Four-reading sheets use ten columns and two-reading sheets eight; m_lastCol bounds every
    // styled block and merge.
    RunSheet(CExcelBook& book, bool four) : m_cells(book), m_four(four), m_lastCol(four ? 10 : 8) {}

    void writeHeader();
    /// A backsight or foresight reading; the station is written once it has all of them.
    void addSight(bool isBack, const Sight& s);
    /// An elevation record: its distance goes to the station just completed.
    void addElevation(const QString& distance);
    /// A forward-and-return result record.
    void addResult(const QString& value, const QString& grade);
    /// Writes an unfinished station, the totals and the signature row; fits the sheet.
    void finish(const QString& lineAdj);

private:
    void writeFourHeader();
    void writeTwoHeader();
    void writeStation(bool complete);
    void writeFourDifferences(int rb, int rf, int rd);
    void writeTwoDifferences(int rd);
    int writeSegmentBlock(const QString& lineAdj);
    int writeResultRow(int row);
    void writeSignature(int row);

    SheetCells m_cells;
    const bool m_four;
    const int m_lastCol;
    // Rows 1 to 5 hold the title and the column headings, so station blocks start at row 6 and
    // advance by three.
    int m_sheetRow = 6; // first row of the next station block
    int m_station = 0;
    // Sightings added since the last station was written; reaching four, or two, writes the
    // station.
    int m_readings = 0;
    // Slot 0 holds the first sight of each side; in four-reading mode slot 1 holds the second.
    Sight m_back[2], m_fore[2];
    int m_nBack = 0, m_nFore = 0;
    int m_pendingDistanceRow = 0; // difference row waiting for its station distance
    // Running totals of the run: the cumulative sight difference, the height difference, the
    // elevation distances, and the back and fore distances. They start at zero with each new
    // RunSheet.
    double m_cumSightDiff = 0, m_accHeight = 0, m_accDistance = 0, m_accBack = 0, m_accFore = 0;
    QString m_startPoint, m_endPoint;
    QString m_resultValue, m_resultGrade;
    bool m_haveResult = false;
};

// Row 1 is the merged bold title across all columns. Rows 2 to 5 get the wrapped body style before
// the method's headings are written into them.
void RunSheet::writeHeader()
{
    CExcelBook& b = m_cells.book;
    b.SelectRange(1, 1, 1, m_lastCol);
    b.SetAlignment(XL_CENTER, XL_TOP);
    b.SetNumberFormat(QStringLiteral("G/通用格式"));
    b.SetFont(m_cells.font, kTitleSize, true);
    b.Merge(true);
    m_cells.put(1, 1, QString::fromUtf8(kTitle));
    m_cells.style(2, 1, 5, m_lastCol, true);
    if (m_four)
        writeFourHeader();
    else
        writeTwoHeader();
}

void RunSheet::writeFourHeader()
{
    SheetCells& t = m_cells;
    // Column A and columns 7 to 10 span all four header rows, while columns 3-4 and 5-6 are merged
    // on row 2 under one heading each.
    t.merge(2, 1, 5, 1);
    for (int c = 7; c <= 10; ++c)
        t.merge(2, c, 5, c);
    t.merge(2, 3, 2, 4);
    t.merge(2, 5, 2, 6);
    // Empty strings mark the second cell of a merged pair; they are skipped so the merged heading
    // is not overwritten.
    const QStringList row2{"测站", "视准点", "视距读数", "", "标尺读数", "", "读数差\n(mm)", "高差(m)", "距离(m)", "备注"};
    const QStringList row3{"", "后视", "后距1", "后距2", "后尺读数1", "后尺读数2"};
    const QStringList row4{"", "前视", "前距1", "前距2", "前尺读数1", "前尺读数2"};
    const QStringList row5{"", "", "视距差(m)", "累积差(m)", "高差(m)", "高差(m)"};
    for (int c = 0; c < row2.size(); ++c)
        if (!row2.at(c).isEmpty())
            t.put(2, c + 1, row2.at(c));
    // Column A is already merged, so the sub-heading rows start at index 1, which is column B.
    for (int c = 1; c < 6; ++c) {
        if (!row3.at(c).isEmpty()) t.put(3, c + 1, row3.at(c));
        if (!row4.at(c).isEmpty()) t.put(4, c + 1, row4.at(c));
        if (!row5.at(c).isEmpty()) t.put(5, c + 1, row5.at(c));
    }
}

void RunSheet::writeTwoHeader()
{
    SheetCells& t = m_cells;
    // Column A and columns 5 to 8 span rows 2 to 5; columns B to D carry a sub-heading on each of
    // rows 3 to 5.
    t.merge(2, 1, 5, 1);
    for (int c = 5; c <= 8; ++c)
        t.merge(2, c, 5, c);
    const QStringList row2{"测站", "视准点", "视距读数", "标尺读数", "读数差\n(mm)", "高差(m)", "距离(m)", "备注"};
    for (int c = 0; c < row2.size(); ++c)
        t.put(2, c + 1, row2.at(c));
    t.put(3, 2, QStringLiteral("后视"));
    t.put(4, 2, QStringLiteral("前视"));
    t.put(3, 3, QStringLiteral("后距"));
    t.put(4, 3, QStringLiteral("前距"));
    t.put(5, 3, QStringLiteral("视距差(m)"));
    t.put(3, 4, QStringLiteral("后尺读数"));
    t.put(4, 4, QStringLiteral("前尺读数"));
    t.put(5, 4, QStringLiteral("高差(m)"));
}

void RunSheet::addSight(bool isBack, const Sight& s)
{
    int& n = isBack ? m_nBack : m_nFore;
    Sight* side = isBack ? m_back : m_fore;
    // In two-reading mode every sight of a side goes to slot 0. In four-reading mode the first
    // goes to slot 0 and any later one overwrites slot 1.
    side[qMin(n, m_four ? 1 : 0)] = s;
    ++n;
    // A new sight means that a following elevation record no longer belongs to the station just
    // completed.
    m_pendingDistanceRow = 0;
    // The station is written on the fourth, or second, sight of both sides counted together, not
    // per side.
    if (++m_readings == (m_four ? 4 : 2))
        writeStation(true);
}

void RunSheet::addElevation(const QString& distance)
{
    // Only the first elevation after a completed station is used; any later one finds no pending
    // row and is dropped.
    if (!m_pendingDistanceRow)
        return;
    // The distance goes to the difference row, in column 9 for four readings or 7 for two, and
    // adds to the distance total.
    m_cells.putValue(m_pendingDistanceRow, m_four ? 9 : 7, distance);
    m_accDistance += distance.toDouble();
    m_pendingDistanceRow = 0;
}

void RunSheet::addResult(const QString& value, const QString& grade)
{
    // A record with both texts empty leaves any earlier result in place; a later record replaces
    // an earlier one.
    if (value.isEmpty() && grade.isEmpty())
        return;
    m_resultValue = value;
    m_resultGrade = grade;
    m_haveResult = true;
}

void RunSheet::writeStation(bool complete)
{
    SheetCells& t = m_cells;
    ++m_station;
    // Block rows are the back sight, the fore sight, then the differences. For example, the first
    // station uses rows 6, 7 and 8.
    const int rb = m_sheetRow, rf = m_sheetRow + 1, rd = m_sheetRow + 2;
    t.style(rb, 1, rd, m_lastCol, false);
    t.putNumber(rb, 1, m_station, 0);
    t.put(rb, 2, m_back[0].point);
    t.put(rf, 2, m_fore[0].point);
    // The run's start point is the first station's back point, and its end point is the last
    // non-empty fore point.
    if (m_startPoint.isEmpty())
        m_startPoint = m_back[0].point;
    if (!m_fore[0].point.isEmpty())
        m_endPoint = m_fore[0].point;
    // Distances go to column 3, and 4 for the second reading; readings go to column 5 and 6, or to
    // 4 with two readings.
    const int distCol = 3, readCol = m_four ? 5 : 4;
    for (int k = 0; k < (m_four ? 2 : 1); ++k) {
        if (m_back[k].present) {
            t.putValue(rb, distCol + k, m_back[k].dist);
            t.putValue(rb, readCol + k, m_back[k].reading);
        }
        if (m_fore[k].present) {
            t.putValue(rf, distCol + k, m_fore[k].dist);
            t.putValue(rf, readCol + k, m_fore[k].reading);
        }
    }
    // An unfinished station written by finish gets its readings only: no differences, no totals
    // and no pending distance row.
    if (complete) {
        // Computed from the values as the cells show them.
        const double sightDiff = round(m_fore[0].d() - m_back[0].d(), 3);
        m_cumSightDiff = round(m_cumSightDiff + sightDiff, 3);
        t.putNumber(rd, 3, sightDiff, 3);
        if (m_four)
            writeFourDifferences(rb, rf, rd);
        else
            writeTwoDifferences(rd);
        m_pendingDistanceRow = rd;
    }
    // Resetting the slots and counters here lets the next sight start a fresh station.
    m_sheetRow += 3;
    m_readings = m_nBack = m_nFore = 0;
    m_back[0] = m_back[1] = m_fore[0] = m_fore[1] = Sight();
}

void RunSheet::writeFourDifferences(int rb, int rf, int rd)
{
    SheetCells& t = m_cells;
    const Sight* back = m_back;
    const Sight* fore = m_fore;
    // The cumulative sight difference goes to column 4 of the difference row.
    t.putNumber(rd, 4, m_cumSightDiff, 3);
    // e and f are the height differences from the first and second readings, rounded to five
    // decimals; their mean h is the station's height difference.
    const double e = round(back[0].r() - fore[0].r(), 5);
    const double f = round(back[1].r() - fore[1].r(), 5);
    t.putNumber(rd, 5, e, 5);
    t.putNumber(rd, 6, f, 5);
    const double h = round((e + f) * 0.5, 5);
    t.putNumber(rd, 8, h, 5);
    m_accHeight += h;
    // Column 7 holds reading differences in millimetres: back readings 1.23456 and 1.23441 give
    // 0.15 on the back row. The difference row holds e - f in millimetres.
    t.putNumber(rb, 7, round((back[0].r() - back[1].r()) * 1000, 2), 2);
    t.putNumber(rf, 7, round((fore[0].r() - fore[1].r()) * 1000, 2), 2);
    t.putNumber(rd, 7, round((e - f) * 1000, 2), 2);
    // Each side adds the mean of its two distances to its total.
    m_accBack += (back[0].d() + back[1].d()) / 2;
    m_accFore += (fore[0].d() + fore[1].d()) / 2;
}

void RunSheet::writeTwoDifferences(int rd)
{
    // With one reading per sight, the height difference is written twice, in column 4 and in the
    // height column 6, but counts once in the total.
    const double h = round(m_back[0].r() - m_fore[0].r(), 5);
    m_cells.putNumber(rd, 4, h, 5);
    m_cells.putNumber(rd, 6, h, 5);
    m_accHeight += h;
    m_accBack += m_back[0].d();
    m_accFore += m_fore[0].d();
}

void RunSheet::finish(const QString& lineAdj)
{
    if (m_readings > 0)
        writeStation(false); // an unfinished station keeps its readings
    // The segment block comes first, then the result row if a result was recorded, so next is
    // always the first free row.
    int next = writeSegmentBlock(lineAdj);
    if (m_haveResult)
        next = writeResultRow(next);
    // Signature row, after one empty row.
    const int sig = next + 1;
    writeSignature(sig);
    CExcelBook& b = m_cells.book;
    // Autofit covers everything from the title to the signature row.
    b.SelectRange(1, 1, sig, m_lastCol);
    b.AutoFitColumns();
    b.AutoFitRows();
}

/// The segment block below the stations; returns the row after it.
int RunSheet::writeSegmentBlock(const QString& lineAdj)
{
    SheetCells& t = m_cells;
    // The block takes four rows, starting at the row the next station would have used.
    const int s = m_sheetRow;
    t.style(s, 1, s + 3, m_lastCol, true);
    t.merge(s, 1, s + 3, 1);
    t.put(s, 1, QStringLiteral("测段\n计算"));
    const QStringList labels{"测段起点", "测段终点", "累计后距", "累计前距"};
    for (int i = 0; i < 4; ++i)
        t.put(s + i, 2, labels.at(i));
    t.merge(s, 3, s, 4);
    t.merge(s + 1, 3, s + 1, 4);
    t.put(s, 3, m_startPoint);
    t.put(s + 1, 3, m_endPoint);
    // Distances are summed in metres and shown in km: 1523.4 m of back distance shows as 1.5234.
    t.putNumber(s + 2, 3, m_accBack / 1000.0, 4);
    t.put(s + 2, 4, QStringLiteral("km"));
    t.putNumber(s + 3, 3, m_accFore / 1000.0, 4);
    t.put(s + 3, 4, QStringLiteral("km"));
    t.put(s, 5, QStringLiteral("线路平差"));
    t.put(s, 6, lineAdj);
    t.put(s + 1, 5, QStringLiteral("累计视距差"));
    // The cumulative sight difference, already rounded to millimetres, is shown here with five
    // decimals.
    t.putNumber(s + 1, 6, m_cumSightDiff, 5);
    t.put(s + 1, 7, QStringLiteral("m"));
    t.put(s + 2, 5, QStringLiteral("累计高差"));
    t.putNumber(s + 2, 6, m_accHeight, 5);
    t.put(s + 2, 7, QStringLiteral("m"));
    t.put(s + 3, 5, QStringLiteral("累计距离"));
    t.putNumber(s + 3, 6, m_accDistance * 0.001, 5);
    t.put(s + 3, 7, QStringLiteral("km"));
    // Columns 8 to the last column form one empty merged cell across the block.
    t.merge(s, 8, s + 3, m_lastCol);
    return s + 4;
}

/// The forward-and-return result at `row`; returns the row after it.
int RunSheet::writeResultRow(int row)
{
    SheetCells& t = m_cells;
    t.style(row, 1, row, m_lastCol, true);
    t.put(row, 1, QStringLiteral("往返\n测量\n结果"));
    t.put(row, 2, QStringLiteral("闭合差"));
    // The closure value keeps its own decimals through putValue; the grade is written as text.
    t.putValue(row, 3, m_resultValue);
    t.put(row, 4, QStringLiteral("m"));
    t.put(row, 5, QStringLiteral("水准等级"));
    t.put(row, 6, m_resultGrade);
    return row + 1;
}

void RunSheet::writeSignature(int sig)
{
    CExcelBook& b = m_cells.book;
    // The signature row gets alignment and font but no borders; its labels sit at columns that fit
    // the sheet's layout.
    b.SelectRange(sig, 1, sig, m_lastCol);
    b.SetAlignment(XL_LEFT, XL_TOP);
    b.SetFont(m_cells.font, kBodySize);
    m_cells.put(sig, 1, QStringLiteral("测量责任人:"));
    m_cells.put(sig, m_four ? 5 : 4, QStringLiteral("复核:"));
    m_cells.put(sig, m_four ? 8 : 6, QStringLiteral("日期:"));
}

} // namespace

CFieldBookWriter::CFieldBookWriter(const ListData& list, CExcelBook& book) : m_list(list), m_book(book) {}

bool CFieldBookWriter::isRunStart(const QString& t)
{
    return t == QStringLiteral("线路开始") || t == QStringLiteral("往测开始") || t == QStringLiteral("返测开始");
}

// Finds the column whose field name matches and returns that cell trimmed. A row out of range, a
// missing field or a row shorter than that column gives an empty text.
QString CFieldBookWriter::text(int row, const char* field) const
{
    if (row < 0 || row >= m_list.rows.size())
        return QString();
    const qsizetype cells = m_list.rows.cellCount(row);
    for (int i = 0; i < m_list.columns.size() && i < cells; ++i)
        if (m_list.columns.at(i).field == QLatin1String(field))
            return m_list.rows.cell(row, i).trimmed();
    return QString();
}

QString CFieldBookWriter::sheetNameFor(const QString& roadName, const QString& dataType)
{
    // Besides naming, this adds the sheet to the book through AddSheet, which is why writeBook
    // calls it before writing anything.
    QString base = roadName;
    if (dataType == QStringLiteral("往测开始"))
        base += QStringLiteral("_往测");
    else if (dataType == QStringLiteral("返测开始"))
        base += QStringLiteral("_返测");
    // Characters a sheet name cannot hold become '_'.
    for (QChar& c : base)
        if (QStringLiteral("[]:*?/\\").contains(c))
            c = QLatin1Char('_');
    // A leading apostrophe is replaced as well.
    if (base.startsWith(QLatin1Char('\'')))
        base[0] = QLatin1Char('_');
    // The number always comes last and the base is cut to leave room for it, so the name stays
    // within 31 characters. For example, road "L1" with a forward start tries "L1_往测2", then
    // "L1_往测3".
    for (int n = 2; n < 1000000; ++n) {
        const QString num = QString::number(n);
        const QString candidate = base.left(31 - int(num.size())) + num;
        // m_usedNames is a comma-ended list of the names this writer has given out.
        if (m_usedNames.contains(candidate))
            continue;
        if (!m_book.AddSheet(candidate))
            continue; // taken in another letter case
        m_usedNames += candidate + QLatin1Char(',');
        return candidate;
    }
    // Empty when no number up to 999999 gave an accepted name.
    return QString();
}

int CFieldBookWriter::WriteFourReadingBook(int firstRow) { return writeBook(firstRow, true); }
int CFieldBookWriter::WriteTwoReadingBook(int firstRow) { return writeBook(firstRow, false); }

int CFieldBookWriter::writeBook(int firstRow, bool four)
{
    sheetNameFor(text(firstRow, "ROADNAME"), text(firstRow, "DATATYPE"));
    RunSheet sheet(m_book, four);
    sheet.writeHeader();
    // Reads the rows after the start row until the next run start. Sight, elevation and result
    // rows go to the sheet, and any other row type is skipped.
    int row = firstRow + 1;
    const int rowCount = int(m_list.rows.size());
    for (; row < rowCount; ++row) {
        const QString type = text(row, "DATATYPE");
        if (isRunStart(type))
            break;
        if (type == QStringLiteral("后视点") || type == QStringLiteral("前视点"))
            sheet.addSight(type == QStringLiteral("后视点"), Sight{text(row, "PT"), text(row, "SHD"), text(row, "SH"), true});
        else if (type == QStringLiteral("高程"))
            sheet.addElevation(text(row, "AVERHD"));
        else if (type == QStringLiteral("往返测结果"))
            sheet.addResult(text(row, "BACKABS"), text(row, "LEVELGRADE"));
    }
    // The line adjustment text is taken from the run's start row.
    sheet.finish(text(firstRow, "LINEADJYPE"));
    // Returns the next run start or the row count, always past firstRow.
    return row;
}

bool ExportFieldBook(const ListData& list, const QString& path, IMessageSink& sink, const StatusFn& status)
{
    // Only lists of the measurement kind are exported; any other list is refused before a workbook
    // is made.
    if (list.kind != KIND_WREN_MEAS) {
        sink.message(QStringLiteral("手簿格式数据仅能导出Wren/Sparrow数据，请确认列表！"), IMessageSink::Icon::Warning);
        return false;
    }
    CExcelBook book(&sink);
    if (!book.Open()) {
        sink.message(QStringLiteral("EXCEL初始化时出错!"), IMessageSink::Icon::Error);
        return false;
    }
    const QString progress = QString::fromUtf8(kProgress);
    if (status)
        status(progress);
    CFieldBookWriter writer(list, book);
    const int n = int(list.rows.size());
    int row = 0;
    // Each pass either writes a whole run or steps one row; a run start with an unknown method is
    // stepped over like any other row.
    while (row < n) {
        const QString type = writer.text(row, "DATATYPE");
        const QString method = writer.text(row, "ROADTYPE");
        int next = row + 1;
        if (CFieldBookWriter::isRunStart(type)) {
            if (isFourMethod(method))
                next = writer.WriteFourReadingBook(row);
            else if (isTwoMethod(method))
                next = writer.WriteTwoReadingBook(row);
        }
        // qMax keeps the loop moving forward even if a writer returned a row at or before the
        // current one.
        row = qMax(next, row + 1);
        if (status)
            status(progress + QStringLiteral("   计数：") + QString::number(n - row));
    }
    // No matching run means no sheet was added. A workbook needs one, so a note sheet is written
    // instead.
    if (book.SheetCount() == 0) {
        // A workbook needs a sheet; this one says why there is nothing else.
        book.AddSheet(QStringLiteral("说明"));
        book.SelectRange(1, 1, 1, 1);
        book.SetFont(QString::fromUtf8(kFont), kBodySize);
        book.SetItem(1, 1, QStringLiteral("列表中没有以BF、aBF、BFFB、BFBF、BBFF、FBBF或其a变体观测的线路"
                                          "（线路开始、往测开始、返测开始），本手簿没有测站数据。"));
    }
    QString error;
    if (!book.SaveAs(path, &error)) {
        // The message carries the path and the error text from SaveAs.
        sink.message(QStringLiteral("写入失败!\n%1: %2").arg(path, error), IMessageSink::Icon::Error);
        if (status)
            status(QStringLiteral("备注："));
        return false;
    }
    book.Close();
    sink.message(QStringLiteral("写入成功!"));
    if (status)
        status(QStringLiteral("备注："));
    return true;
}

} // namespace kestrel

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

double round(double v, int decimals)
{
    const double f = std::pow(10.0, decimals);
    return std::round(v * f) / f;
}

QString fmt(int decimals) { return decimals <= 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(decimals, '0'); }

bool isFourMethod(const QString& m)
{
    static const QStringList four{"BFFB", "BFBF", "BBFF", "FBBF", "aBFFB", "aBFBF", "aBBFF", "aFBBF"};
    return four.contains(m);
}

bool isTwoMethod(const QString& m) { return m == QLatin1String("BF") || m == QLatin1String("aBF"); }

/// One sight of a station: distance and staff reading as the list shows them.
struct Sight {
    QString point, dist, reading;
    bool present = false;
    double d() const { return dist.toDouble(); }
    double r() const { return reading.toDouble(); }
};

} // namespace

CFieldBookWriter::CFieldBookWriter(const ListData& list, CExcelBook& book) : m_list(list), m_book(book) {}

bool CFieldBookWriter::isRunStart(const QString& t)
{
    return t == QStringLiteral("线路开始") || t == QStringLiteral("往测开始") || t == QStringLiteral("返测开始");
}

QString CFieldBookWriter::text(int row, const char* field) const
{
    if (row < 0 || row >= m_list.rows.size())
        return QString();
    const QStringList& cells = m_list.rows.at(row);
    for (int i = 0; i < m_list.columns.size() && i < cells.size(); ++i)
        if (m_list.columns.at(i).field == QLatin1String(field))
            return cells.at(i).trimmed();
    return QString();
}

QString CFieldBookWriter::sheetNameFor(const QString& roadName, const QString& dataType)
{
    QString base = roadName;
    if (dataType == QStringLiteral("往测开始"))
        base += QStringLiteral("_往测");
    else if (dataType == QStringLiteral("返测开始"))
        base += QStringLiteral("_返测");
    // Characters a sheet name cannot hold become '_'.
    for (QChar& c : base)
        if (QStringLiteral("[]:*?/\\").contains(c))
            c = QLatin1Char('_');
    if (base.startsWith(QLatin1Char('\'')))
        base[0] = QLatin1Char('_');
    for (int n = 2; n < 1000000; ++n) {
        const QString num = QString::number(n);
        const QString candidate = base.left(31 - int(num.size())) + num;
        if (m_usedNames.contains(candidate))
            continue;
        if (!m_book.AddSheet(candidate))
            continue; // taken in another letter case
        m_usedNames += candidate + QLatin1Char(',');
        return candidate;
    }
    return QString();
}

int CFieldBookWriter::WriteFourReadingBook(int firstRow) { return writeBook(firstRow, true); }
int CFieldBookWriter::WriteTwoReadingBook(int firstRow) { return writeBook(firstRow, false); }

int CFieldBookWriter::writeBook(int firstRow, bool four)
{
    CExcelBook& b = m_book;
    const int lastCol = four ? 10 : 8;
    sheetNameFor(text(firstRow, "ROADNAME"), text(firstRow, "DATATYPE"));
    const QString lineAdj = text(firstRow, "LINEADJYPE");
    const QString font = QString::fromUtf8(kFont);

    auto style = [&](int r1, int c1, int r2, int c2, bool wrap) {
        b.SelectRange(r1, c1, r2, c2);
        b.SetAlignment(XL_CENTER, XL_TOP);
        b.SetNumberFormat(QStringLiteral("G/通用格式"));
        b.SetFont(font, kBodySize);
        b.SetWrap(wrap);
        for (int edge = XL_EDGE_LEFT; edge <= XL_INSIDE_HORIZONTAL; ++edge)
            b.SetBorder(edge);
    };
    auto merge = [&](int r1, int c1, int r2, int c2) {
        b.SelectRange(r1, c1, r2, c2);
        b.Merge(true);
    };
    auto put = [&](int r, int c, const QString& t) {
        b.SelectRange(r, c, r, c);
        b.SetItem(1, 1, t);
    };
    auto putNumber = [&](int r, int c, double v, int decimals) {
        b.SelectRange(r, c, r, c);
        b.SetItemNumber(1, 1, v, fmt(decimals));
    };
    // A value from the list: a number keeps the decimals of its text; anything else
    // (a point name) stays text.
    auto putValue = [&](int r, int c, const QString& t) {
        bool ok = false;
        const double v = t.toDouble(&ok);
        const bool leadingZero = t.size() > 1 && t.at(0) == QLatin1Char('0') && t.at(1) != QLatin1Char('.');
        if (!ok || t.isEmpty() || leadingZero) {
            put(r, c, t);
            return;
        }
        const int dot = t.indexOf(QLatin1Char('.'));
        putNumber(r, c, v, dot < 0 ? 0 : int(t.size()) - dot - 1);
    };

    // Title and header block.
    b.SelectRange(1, 1, 1, lastCol);
    b.SetAlignment(XL_CENTER, XL_TOP);
    b.SetNumberFormat(QStringLiteral("G/通用格式"));
    b.SetFont(font, kTitleSize, true);
    b.Merge(true);
    put(1, 1, QString::fromUtf8(kTitle));
    style(2, 1, 5, lastCol, true);
    if (four) {
        merge(2, 1, 5, 1);
        for (int c = 7; c <= 10; ++c)
            merge(2, c, 5, c);
        merge(2, 3, 2, 4);
        merge(2, 5, 2, 6);
        const QStringList row2{"测站", "视准点", "视距读数", "", "标尺读数", "", "读数差\n(mm)", "高差(m)", "距离(m)", "备注"};
        const QStringList row3{"", "后视", "后距1", "后距2", "后尺读数1", "后尺读数2"};
        const QStringList row4{"", "前视", "前距1", "前距2", "前尺读数1", "前尺读数2"};
        const QStringList row5{"", "", "视距差(m)", "累积差(m)", "高差(m)", "高差(m)"};
        for (int c = 0; c < row2.size(); ++c)
            if (!row2.at(c).isEmpty())
                put(2, c + 1, row2.at(c));
        for (int c = 1; c < 6; ++c) {
            if (!row3.at(c).isEmpty()) put(3, c + 1, row3.at(c));
            if (!row4.at(c).isEmpty()) put(4, c + 1, row4.at(c));
            if (!row5.at(c).isEmpty()) put(5, c + 1, row5.at(c));
        }
    } else {
        merge(2, 1, 5, 1);
        for (int c = 5; c <= 8; ++c)
            merge(2, c, 5, c);
        const QStringList row2{"测站", "视准点", "视距读数", "标尺读数", "读数差\n(mm)", "高差(m)", "距离(m)", "备注"};
        for (int c = 0; c < row2.size(); ++c)
            put(2, c + 1, row2.at(c));
        put(3, 2, QStringLiteral("后视"));
        put(4, 2, QStringLiteral("前视"));
        put(3, 3, QStringLiteral("后距"));
        put(4, 3, QStringLiteral("前距"));
        put(5, 3, QStringLiteral("视距差(m)"));
        put(3, 4, QStringLiteral("后尺读数"));
        put(4, 4, QStringLiteral("前尺读数"));
        put(5, 4, QStringLiteral("高差(m)"));
    }

    // Stations.
    const int perStation = four ? 4 : 2;
    int sheetRow = 6;          // first row of the next station block
    int station = 0;
    int readings = 0;
    Sight back[2], fore[2];
    int nBack = 0, nFore = 0;
    int pendingDistanceRow = 0; // difference row waiting for its station distance
    double cumSightDiff = 0, accHeight = 0, accDistance = 0, accBack = 0, accFore = 0;
    QString startPoint, endPoint;
    QString resultValue, resultGrade;
    bool haveResult = false;

    auto writeStation = [&](bool complete) {
        ++station;
        const int rb = sheetRow, rf = sheetRow + 1, rd = sheetRow + 2;
        style(rb, 1, rd, lastCol, false);
        putNumber(rb, 1, station, 0);
        put(rb, 2, back[0].point);
        put(rf, 2, fore[0].point);
        if (startPoint.isEmpty())
            startPoint = back[0].point;
        if (!fore[0].point.isEmpty())
            endPoint = fore[0].point;
        const int distCol = 3, readCol = four ? 5 : 4;
        for (int k = 0; k < (four ? 2 : 1); ++k) {
            if (back[k].present) {
                putValue(rb, distCol + k, back[k].dist);
                putValue(rb, readCol + k, back[k].reading);
            }
            if (fore[k].present) {
                putValue(rf, distCol + k, fore[k].dist);
                putValue(rf, readCol + k, fore[k].reading);
            }
        }
        if (complete) {
            // Computed from the values as the cells show them.
            const double sightDiff = round(fore[0].d() - back[0].d(), 3);
            cumSightDiff = round(cumSightDiff + sightDiff, 3);
            putNumber(rd, 3, sightDiff, 3);
            if (four) {
                putNumber(rd, 4, cumSightDiff, 3);
                const double e = round(back[0].r() - fore[0].r(), 5);
                const double f = round(back[1].r() - fore[1].r(), 5);
                putNumber(rd, 5, e, 5);
                putNumber(rd, 6, f, 5);
                const double h = round((e + f) * 0.5, 5);
                putNumber(rd, 8, h, 5);
                accHeight += h;
                putNumber(rb, 7, round((back[0].r() - back[1].r()) * 1000, 2), 2);
                putNumber(rf, 7, round((fore[0].r() - fore[1].r()) * 1000, 2), 2);
                putNumber(rd, 7, round((e - f) * 1000, 2), 2);
                accBack += (back[0].d() + back[1].d()) / 2;
                accFore += (fore[0].d() + fore[1].d()) / 2;
            } else {
                const double h = round(back[0].r() - fore[0].r(), 5);
                putNumber(rd, 4, h, 5);
                putNumber(rd, 6, h, 5);
                accHeight += h;
                accBack += back[0].d();
                accFore += fore[0].d();
            }
            pendingDistanceRow = rd;
        }
        sheetRow += 3;
        readings = nBack = nFore = 0;
        back[0] = back[1] = fore[0] = fore[1] = Sight();
    };

    int row = firstRow + 1;
    const int rowCount = int(m_list.rows.size());
    for (; row < rowCount; ++row) {
        const QString type = text(row, "DATATYPE");
        if (isRunStart(type))
            break;
        if (type == QStringLiteral("后视点") || type == QStringLiteral("前视点")) {
            const bool isBack = type == QStringLiteral("后视点");
            Sight s{text(row, "PT"), text(row, "SHD"), text(row, "SH"), true};
            int& n = isBack ? nBack : nFore;
            Sight* side = isBack ? back : fore;
            side[qMin(n, four ? 1 : 0)] = s;
            ++n;
            pendingDistanceRow = 0;
            if (++readings == perStation)
                writeStation(true);
        } else if (type == QStringLiteral("高程")) {
            if (pendingDistanceRow) {
                const QString d = text(row, "AVERHD");
                putValue(pendingDistanceRow, four ? 9 : 7, d);
                accDistance += d.toDouble();
                pendingDistanceRow = 0;
            }
        } else if (type == QStringLiteral("往返测结果")) {
            const QString v = text(row, "BACKABS"), g = text(row, "LEVELGRADE");
            if (!v.isEmpty() || !g.isEmpty()) {
                resultValue = v;
                resultGrade = g;
                haveResult = true;
            }
        }
    }
    if (readings > 0)
        writeStation(false); // an unfinished station keeps its readings

    // Segment block.
    const int s = sheetRow;
    style(s, 1, s + 3, lastCol, true);
    merge(s, 1, s + 3, 1);
    put(s, 1, QStringLiteral("测段\n计算"));
    const QStringList labels{"测段起点", "测段终点", "累计后距", "累计前距"};
    for (int i = 0; i < 4; ++i)
        put(s + i, 2, labels.at(i));
    merge(s, 3, s, 4);
    merge(s + 1, 3, s + 1, 4);
    put(s, 3, startPoint);
    put(s + 1, 3, endPoint);
    putNumber(s + 2, 3, accBack / 1000.0, 4);
    put(s + 2, 4, QStringLiteral("km"));
    putNumber(s + 3, 3, accFore / 1000.0, 4);
    put(s + 3, 4, QStringLiteral("km"));
    put(s, 5, QStringLiteral("线路平差"));
    put(s, 6, lineAdj);
    put(s + 1, 5, QStringLiteral("累计视距差"));
    putNumber(s + 1, 6, cumSightDiff, 5);
    put(s + 1, 7, QStringLiteral("m"));
    put(s + 2, 5, QStringLiteral("累计高差"));
    putNumber(s + 2, 6, accHeight, 5);
    put(s + 2, 7, QStringLiteral("m"));
    put(s + 3, 5, QStringLiteral("累计距离"));
    putNumber(s + 3, 6, accDistance * 0.001, 5);
    put(s + 3, 7, QStringLiteral("km"));
    merge(s, 8, s + 3, lastCol);
    int next = s + 4;

    if (haveResult) {
        style(next, 1, next, lastCol, true);
        put(next, 1, QStringLiteral("往返\n测量\n结果"));
        put(next, 2, QStringLiteral("闭合差"));
        putValue(next, 3, resultValue);
        put(next, 4, QStringLiteral("m"));
        put(next, 5, QStringLiteral("水准等级"));
        put(next, 6, resultGrade);
        ++next;
    }

    // Signature row, after one empty row.
    const int sig = next + 1;
    b.SelectRange(sig, 1, sig, lastCol);
    b.SetAlignment(XL_LEFT, XL_TOP);
    b.SetFont(font, kBodySize);
    put(sig, 1, QStringLiteral("测量责任人:"));
    put(sig, four ? 5 : 4, QStringLiteral("复核:"));
    put(sig, four ? 8 : 6, QStringLiteral("日期:"));

    b.SelectRange(1, 1, sig, lastCol);
    b.AutoFitColumns();
    b.AutoFitRows();
    return row;
}

bool ExportFieldBook(const ListData& list, const QString& path, IMessageSink& sink, const StatusFn& status)
{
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
        row = qMax(next, row + 1);
        if (status)
            status(progress + QStringLiteral("   计数：") + QString::number(n - row));
    }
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

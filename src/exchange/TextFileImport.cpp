// Importers of coordinate, code, SD-card and traverse text files.
#include "exchange/TextFileImport.h"

#include "base/Messages.h"
#include "base/TextCodec.h"
#include "db/BulkInsert.h"
#include "db/ProjectDatabase.h"
#include "db/Schema.h"

namespace kestrel {

namespace {

/// The file's lines without their line ends (CR LF or LF); a last line without a
/// line end counts, an empty text after the last line end does not.
QStringList fileLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = n;
        qsizetype stop = end;
        if (stop > start && text.at(stop - 1) == QLatin1Char('\r'))
            --stop;
        lines << text.mid(start, stop - start);
        start = end + 1;
    }
    return lines;
}

/// Splits at `sep` into exactly `count` fields: the text before each separator; the
/// rest of the line once no separator is left; empty fields after that.
QStringList splitFields(const QString& line, QChar sep, int count)
{
    QStringList out;
    out.reserve(count);
    qsizetype pos = 0;
    bool rest = false;
    for (int i = 0; i < count; ++i) {
        if (rest) {
            out << QString();
            continue;
        }
        const qsizetype next = line.indexOf(sep, pos);
        if (next < 0) {
            out << line.mid(pos);
            rest = true;
        } else {
            out << line.mid(pos, next - pos);
            pos = next + 1;
        }
    }
    return out;
}

// The fields of one line of a coordinate file in one of the eight layouts: name and code
// trimmed, an empty coordinate read as "0"; number counts the lines that hold text.
struct CoordinateFields {
    int number;
    QStringView name, n, e, z, code;
};

// Hands each line of a file that holds more than blanks to `f` as a view over the
// text, without its line end (CR LF or LF); `f` returns false to stop.
template <typename F>
void forEachTextLine(QStringView all, F&& f)
{
    for (qsizetype start = 0; start < all.size();) {
        qsizetype end = all.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = all.size();
        QStringView line = all.mid(start, end - start);
        start = end + 1;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        if (!f(line))
            return;
    }
}

// Walks the lines of a coordinate file as views over the text and hands each line's
// fields to `f`, which returns false to stop. Blank lines are skipped; a line with
// fewer fields than its layout leaves the missing ones empty.
template <typename F>
void forEachCoordinateLine(const QString& text, int format, int separator, F&& f)
{
    const QChar sep = separatorChar(separator);
    // Where name, N, E, Z and code sit in each layout's fields.
    struct Pos { int count, name, n, e, z, code; };
    static const Pos layouts[8] = {
        {5, 0, 1, 2, 3, 4}, {5, 0, 2, 1, 3, 4}, {5, 0, 2, 3, 4, 1}, {5, 0, 3, 2, 4, 1},
        {6, 1, 3, 4, 5, 2}, {6, 1, 4, 3, 5, 2}, {6, 1, 2, 3, 4, 5}, {6, 1, 3, 2, 4, 5},
    };
    const Pos& p = layouts[(format >= 0 && format < 8) ? format : 0];
    auto coord = [](QStringView s) {
        const QStringView t = s.trimmed();
        return t.isEmpty() ? QStringView(u"0") : t;
    };
    QStringView fields[6];
    int number = 0;
    forEachTextLine(text, [&](QStringView line) {
        qsizetype pos = 0;
        bool rest = false;
        for (int i = 0; i < p.count; ++i) {
            if (rest) {
                fields[i] = QStringView();
                continue;
            }
            const qsizetype next = line.indexOf(sep, pos);
            if (next < 0) {
                fields[i] = line.mid(pos);
                rest = true;
            } else {
                fields[i] = line.mid(pos, next - pos);
                pos = next + 1;
            }
        }
        return f(CoordinateFields{++number, fields[p.name].trimmed(), coord(fields[p.n]), coord(fields[p.e]),
                                  coord(fields[p.z]), fields[p.code].trimmed()});
    });
}

/// Stores the rows in `table` after emptying it, in one transaction; on a failure the
/// table keeps what it held before and the database's text has been shown.
bool replaceTable(ProjectDatabase& db, const QString& table, const QStringList& columns,
                  const QList<QStringList>& rows, const QList<int>& positions, bool trim = true)
{
    Transaction t(db);
    if (!db.ExecuteSql(QStringLiteral("delete from ") + table))
        return false;
    if (!insertRows(db, table, columns, rows, positions, trim))
        return false;
    return t.commit();
}

ImportOutcome importCoordinates(ProjectDatabase& db, const ImportOptions& o, const QByteArray& bytes, IMessageSink&)
{
    const QString attr = QStringLiteral("Import_Data");
    // Each line goes from the text to the insert as views: no row is kept, the list
    // is the table's rows.
    Transaction t(db);
    if (!db.ExecuteSql(QStringLiteral("delete from CoorEdit")))
        return {};
    // CoorEdit: ID, ATTR, SN, NCOOR, ECOOR, ZCOOR, CODE.
    PreparedInsert insert(db, QStringLiteral("CoorEdit"), tableColumns(QStringLiteral("CoorEdit")));
    auto failed = [&db, &insert]() {
        db.sink().message(insert.error(), IMessageSink::Icon::Error);
        return ImportOutcome{};
    };
    if (!insert.isValid())
        return failed();
    bool ok = true;
    forEachCoordinateLine(decodeFileText(bytes), o.format, o.separator, [&](const CoordinateFields& f) {
        insert.bind(0, QString::number(f.number));
        insert.bind(1, attr);
        insert.bind(2, f.name);
        insert.bind(3, f.n);
        insert.bind(4, f.e);
        insert.bind(5, f.z);
        insert.bind(6, f.code);
        ok = insert.exec();
        return ok;
    });
    if (!ok)
        return failed();
    if (!t.commit())
        return {};
    return listInTable(KIND_COORD);
}

ImportOutcome importCodes(ProjectDatabase& db, const ImportOptions& o, const QByteArray& bytes, IMessageSink&)
{
    const QChar sep = separatorChar(o.separator);
    const QString attr = QStringLiteral("Import_Code Data");
    // As the coordinate import: each line goes from the text to the insert, no row is
    // kept and the list is the table's rows.
    Transaction t(db);
    if (!db.ExecuteSql(QStringLiteral("delete from CodeEdit")))
        return {};
    // CodeEdit: ID, ATTR, then the text before the first separator and the text after
    // it up to the next one (or the line's end), both trimmed.
    PreparedInsert insert(db, QStringLiteral("CodeEdit"), tableColumns(QStringLiteral("CodeEdit")));
    int number = 0;
    forEachTextLine(decodeFileText(bytes), [&](QStringView line) {
        const qsizetype first = line.indexOf(sep);
        const qsizetype second = first < 0 ? -1 : line.indexOf(sep, first + 1);
        const QStringView code = first < 0 ? line : line.left(first);
        const QStringView text = first < 0 ? QStringView() : line.mid(first + 1, second < 0 ? -1 : second - first - 1);
        insert.bind(0, QString::number(++number));
        insert.bind(1, attr);
        insert.bind(2, code.trimmed());
        insert.bind(3, text.trimmed());
        return insert.exec();
    });
    if (!insert.error().isEmpty()) {
        db.sink().message(insert.error(), IMessageSink::Icon::Error);
        return {};
    }
    if (!t.commit())
        return {};
    return listInTable(KIND_CODE);
}

QString fineReadingLabel(const QString& code)
{
    if (code == QLatin1String("0"))
        return QStringLiteral("1mm（0.005ft）");
    if (code == QLatin1String("1"))
        return QStringLiteral("0.2mm（0.001ft）");
    return code;
}

QString unitLabel(const QString& code)
{
    static const char* labels[] = {"米（m）", "国际英尺（FEET）", "美国英尺（USFEET）", "国际英尺英寸（INFTIN）",
                                   "美国英尺英寸（USFTIN）"};
    bool ok = false;
    const int i = code.toInt(&ok);
    if (ok && code.size() == 1 && i >= 0 && i < 5)
        return QString::fromUtf8(labels[i]);
    return code;
}

ImportOutcome importCardCoordinates(ProjectDatabase& db, const ImportOptions&, const QByteArray& bytes, IMessageSink&)
{
    ImportOutcome out;
    out.list.kind = KIND_CARD_COORD;
    out.list.columns = listColumns(KIND_CARD_COORD);
    const QStringList lines = fileLines(decodeFileText(bytes));
    const QString attr = QStringLiteral("Import_CoorData");
    QList<QStringList> rows;
    int number = 0;
    // Line 0 is the job header; then two lines per point.
    for (qsizetype i = 1; i < lines.size(); i += 2) {
        const QString first = lines.at(i);
        if (first.trimmed().isEmpty())
            break;
        const QStringList f = splitFields(first, QLatin1Char(','), 5);
        const QStringList g = splitFields(i + 1 < lines.size() ? lines.at(i + 1) : QString(), QLatin1Char(','), 4);
        // The five fields stay as written (the job export writes them so), so that an
        // exported job reads back the same; the settings line is read trimmed.
        rows << QStringList{QString::number(++number), attr, f.at(0), f.at(2), f.at(1), f.at(3), f.at(4),
                            unitLabel(g.at(0).trimmed()), fineReadingLabel(g.at(1).trimmed()), g.at(2).trimmed(),
                            g.at(3).trimmed()};
    }
    out.ok = replaceTable(db, QStringLiteral("CoorEdit"), tableColumns(QStringLiteral("CoorEdit")), rows,
                          {0, 1, 2, 3, 4, 5, 6}, false);
    out.list.rows = RowTexts(rows);
    return out;
}

// Positions of the SD-card measurement list (kind KIND_CARD_MEAS).
enum CardCol {
    cName = 2, cN, cE, cZ, cCode, cVA, cHA, cComp, cAngleUnit, cSD, cHD, cDZ, cDistUnit, cCompSwitch, cSignal,
    cAtmos, cPrismConst, cPrismHeight, cInstHeight, cFine, cHaMode, cRangeRecord, cNezRecord, cCardCount
};

/// Fields after the first word (up to the first blank), separated by ",".
QStringList afterWord(const QString& line, QString* word)
{
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    *word = blank < 0 ? line : line.left(blank);
    if (blank < 0)
        return {};
    return line.mid(blank + 1).split(QLatin1Char(','));
}

/// Fields of line 3 (separated by "," from the line's start); a "," that ends the
/// line does not open a further field.
QStringList lineThreeFields(const QString& line)
{
    QString t = line.trimmed();
    if (t.endsWith(QLatin1Char(',')))
        t.chop(1);
    return t.isEmpty() ? QStringList() : t.split(QLatin1Char(','));
}

/// The records of an SD-card measurement file: its non-blank lines after the two
/// header lines, without their leading blanks.
QStringList cardBodyLines(const QStringList& lines)
{
    QStringList body;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QString l = lines.at(i);
        qsizetype k = 0;
        while (k < l.size() && l.at(k).isSpace())
            ++k;
        if (k < l.size())
            body << l.mid(k);
    }
    return body;
}

/// One row of the SD-card measurement list, filled from a record's fields.
struct CardRow {
    QStringList cells = QStringList(cCardCount);

    /// Field `idx` of `f` into column `col`; a field the record does not have leaves it empty.
    void put(int col, const QStringList& f, int idx, bool trim = false)
    {
        if (idx < f.size())
            cells[col] = trim ? f.at(idx).trimmed() : f.at(idx);
    }
    /// The fields of `f` in order into `cols`.
    void putEach(const QList<int>& cols, const QStringList& f)
    {
        int k = 0;
        for (int col : cols)
            put(col, f, k++);
    }
};

/// A station record (STN): name, instrument height and code; N, E, Z; distance unit
/// and fine reading. Returns the record's label.
QString cardStation(CardRow& row, const QStringList& f1, const QString& l2, const QString& l3)
{
    row.put(cName, f1, 0, true);
    row.put(cInstHeight, f1, 1);
    row.put(cCode, f1, 2);
    // Line 2 holds N, E, Z from its start; a leading word such as "XYZ" is dropped.
    QString l2f = l2;
    const qsizetype blank = l2.indexOf(QLatin1Char(' '));
    const qsizetype comma = l2.indexOf(QLatin1Char(','));
    if (blank > 0 && (comma < 0 || blank < comma) && l2.at(0).isLetter())
        l2f = l2.mid(blank + 1);
    const QStringList f2 = l2f.split(QLatin1Char(','));
    row.put(cN, f2, 0, true);
    row.put(cE, f2, 1);
    row.put(cZ, f2, 2, true);
    row.putEach({cDistUnit, cFine}, lineThreeFields(l3));
    return QStringLiteral("测站");
}

/// The observation of a sight (line 2 `obs` with fields `f2`, line 3 fields `f3`); sets
/// `label` from `who` and the observation. False for an observation type this program
/// does not know.
bool cardObservation(CardRow& row, const QString& who, const QString& obs, const QStringList& f2,
                     const QStringList& f3, QString* label)
{
    if (obs == QLatin1String("HV")) {
        *label = who + QStringLiteral("角度");
        row.put(cHA, f2, 0, true);
        row.put(cVA, f2, 1);
        row.putEach({cComp, cAngleUnit, cFine, cHaMode}, f3);
    } else if (obs == QLatin1String("SD") || obs == QLatin1String("HD")) {
        const bool slope = obs == QLatin1String("SD");
        *label = who + (slope ? QStringLiteral("斜距") : QStringLiteral("平距"));
        row.put(cHA, f2, 0, true);
        row.put(cVA, f2, 1);
        row.put(slope ? cSD : cHD, f2, 2);
        row.putEach({slope ? int(cHD) : int(cDZ), cCompSwitch, cSignal, cAtmos, cPrismConst, cDistUnit, cAngleUnit,
                     cFine, cRangeRecord, cHaMode},
                    f3);
    } else if (obs == QLatin1String("XYZ")) {
        row.put(cN, f2, 0, true);
        row.put(cE, f2, 1);
        row.put(cZ, f2, 2);
        // With observations line 3 holds 13 fields, the standard form 7 (a
        // backsight's code not counted): ten or more is the form with observations.
        const bool withObs = f3.size() >= 10;
        *label = who + (withObs ? QStringLiteral("附观测值坐标") : QStringLiteral("标准坐标"));
        row.putEach(withObs ? QList<int>{cSD, cHA, cVA, cCompSwitch, cSignal, cAtmos, cPrismConst, cDistUnit,
                                         cAngleUnit, cFine, cRangeRecord, cNezRecord, cHaMode}
                            : QList<int>{cHA, cDistUnit, cAngleUnit, cFine, cRangeRecord, cNezRecord, cHaMode},
                    f3);
    } else {
        return false;
    }
    return true;
}

/// A backsight (BS) or side/foresight (SS) record: name, prism height and code, then
/// its observation. False for an observation type this program does not know.
bool cardSight(CardRow& row, bool back, const QStringList& f1, const QString& l2, const QString& l3, QString* label)
{
    QString obs;
    const QStringList f2 = afterWord(l2, &obs);
    QStringList f3 = lineThreeFields(l3);
    row.put(cName, f1, 0, true);
    row.put(cPrismHeight, f1, 1);
    if (!back || obs == QLatin1String("XYZ"))
        row.put(cCode, f1, 2);
    // A backsight's line 3 starts with its code.
    if (back) {
        if (!f3.isEmpty() && row.cells.at(cCode).isEmpty())
            row.cells[cCode] = f3.first();
        if (!f3.isEmpty())
            f3.removeFirst();
    }
    const QString who = back ? QStringLiteral("后视") : QStringLiteral("前视/侧视");
    return cardObservation(row, who, obs, f2, f3, label);
}

/// One three-line record into `row` and its `label`; false for a record this program
/// does not know.
bool cardRecord(CardRow& row, const QString& l1, const QString& l2, const QString& l3, QString* label)
{
    QString type;
    const QStringList f1 = afterWord(l1, &type);
    if (type == QLatin1String("STN")) {
        *label = cardStation(row, f1, l2, l3);
        return true;
    }
    if (type == QLatin1String("BS") || type == QLatin1String("SS"))
        return cardSight(row, type == QLatin1String("BS"), f1, l2, l3, label);
    return false;
}

ImportOutcome importCardMeasurements(ProjectDatabase& db, const ImportOptions&, const QByteArray& bytes, IMessageSink&)
{
    ImportOutcome out;
    out.list.kind = KIND_CARD_MEAS;
    out.list.columns = listColumns(KIND_CARD_MEAS);
    const QStringList body = cardBodyLines(fileLines(decodeFileText(bytes)));
    QList<QStringList> rows;
    int number = 0;
    for (qsizetype i = 0; i < body.size(); i += 3) {
        const QString l2 = i + 1 < body.size() ? body.at(i + 1) : QString();
        const QString l3 = i + 2 < body.size() ? body.at(i + 2) : QString();
        CardRow row;
        QString label;
        if (!cardRecord(row, body.at(i), l2, l3, &label))
            continue;
        row.cells[cFine] = fineReadingLabel(row.cells.at(cFine).trimmed());
        row.cells[0] = QString::number(++number);
        row.cells[1] = QStringLiteral("Vega_Meas_") + label;
        rows << row.cells;
    }
    out.ok = replaceTable(db, QStringLiteral("CoorEdit"), tableColumns(QStringLiteral("CoorEdit")), rows,
                          {0, 1, cName, cN, cE, cZ, cCode});
    out.list.rows = RowTexts(rows);
    return out;
}

QString codeText(const QStringList& table, const QString& code)
{
    bool ok = false;
    const int i = code.trimmed().toInt(&ok);
    return ok && i >= 0 && i < table.size() ? table.at(i) : code;
}

// Positions of the traverse list.
enum TraverseCol {
    tId = 2, tStation, tN, tE, tZ, tIH, tOrient, tBsAngle, tBsPoint, tPH, tMode, tSets, tPoint, tHA, tVA, tSD, tHD,
    tVD, tCount
};

/// Field `i` of a record; empty past the record's end.
QString fieldAt(const QStringList& f, int i)
{
    return i < f.size() ? f.at(i) : QString();
}

/// A list row (number not yet set) from the fields of a station (S), backsight (B) or
/// measured point (M) record; empty for any other record type.
QStringList traverseRow(const QString& type, const QStringList& f)
{
    static const QStringList orientation = {"无定向", "后视点定向", "角度定向"};
    static const QStringList measureModes = {"bf-b", "bf-f", "bbff,bffb-b0", "bbff,bffb-f0", "bbff,bffb-b1",
                                             "bbff,bffb-f1", "碎步点"};
    auto fill = [&f](const QString& ident, const QList<int>& cols) {
        QStringList row(tCount);
        row[1] = QStringLiteral("Lyra_Traverse");
        row[tId] = ident;
        for (int i = 0; i < cols.size(); ++i)
            row[cols.at(i)] = fieldAt(f, i);
        return row;
    };
    if (type == QLatin1String("S"))
        return fill(QStringLiteral("测站"), {tStation, tN, tE, tZ, tIH});
    if (type == QLatin1String("B")) {
        QStringList row = fill(QStringLiteral("后视点"), {tOrient, tBsPoint, tN, tE, tZ, tBsAngle, tPH});
        row[tOrient] = codeText(orientation, row.at(tOrient));
        return row;
    }
    if (type == QLatin1String("M")) {
        QStringList row = fill(QStringLiteral("测量点"), {tMode, tSets, tPoint, tPH, tHA, tVA, tSD, tHD, tVD});
        row[tMode] = codeText(measureModes, row.at(tMode));
        bool ok = false;
        const int sets = row.at(tSets).toInt(&ok);
        if (ok)
            row[tSets] = QString::asprintf("%d", sets);
        return row;
    }
    return {};
}

/// The remark text of a closure (C) or result (R) record; empty for any other record type.
QString traverseNotes(const QString& type, const QStringList& f)
{
    static const QStringList closureModes = {"闭合模式：输入闭合测站和闭合点", "闭合模式：只输入闭合点",
                                             "闭合模式：只输入闭合测站", "闭合模式：不输入闭合信息"};
    static const QStringList heightModes = {"高程分配模式：无", "高程分配模式：按距离", "高程分配模式：平均"};
    const QString gap(8, QLatin1Char(' '));
    const QString crlf = QStringLiteral("\r\n");
    auto at = [&f](int i) { return fieldAt(f, i); };
    QString notes;
    if (type == QLatin1String("C")) {
        notes += codeText(closureModes, at(0)) + crlf;
        const QString count = at(1);
        notes += count == QLatin1String("2") ? QStringLiteral("闭合点：两个点")
               : count == QLatin1String("1") ? QStringLiteral("闭合点：一个点")
                                              : QStringLiteral("闭合点：") + count;
        notes += crlf;
        for (int p = 2; p < f.size(); p += 5) {
            notes += QStringLiteral("点名：") + at(p) + gap + QStringLiteral("N：") + at(p + 1) + gap
                   + QStringLiteral("E：") + at(p + 2) + gap + QStringLiteral("Z：") + at(p + 3) + gap
                   + QStringLiteral("棱镜高：") + at(p + 4) + crlf;
        }
    } else if (type == QLatin1String("R")) {
        notes += QStringLiteral("测站数：") + at(0) + gap + QStringLiteral("起始测站：") + at(1) + gap
               + QStringLiteral("终止测站：") + at(2) + crlf;
        notes += QStringLiteral("N闭合差：") + at(3) + gap + QStringLiteral("E闭合差：") + at(4) + gap
               + QStringLiteral("Z闭合差：") + at(5) + crlf;
        notes += QStringLiteral("总长度：") + at(6) + gap + QStringLiteral("一维闭合差：") + at(7) + gap
               + QStringLiteral("二维闭合差：") + at(8) + crlf;
        notes += QStringLiteral("平面精度：") + at(9) + gap + QStringLiteral("精度评定：") + at(10) + crlf;
        notes += codeText(heightModes, at(11)) + crlf;
    }
    return notes;
}

ImportOutcome importTraverse(ProjectDatabase&, const ImportOptions&, const QByteArray& bytes, IMessageSink&)
{
    ImportOutcome out;
    out.ok = true;
    out.list = parseTraverseFile(decodeFileText(bytes), &out.remark);
    return out;
}

} // namespace

QChar separatorChar(int index)
{
    switch (index) {
    case 1: return QLatin1Char(' ');
    case 2: return QLatin1Char('\t');
    default: return QLatin1Char(',');
    }
}

ListData parseCoordinateList(const QString& text, int format, int separator)
{
    ListData list;
    list.kind = KIND_COORD;
    list.columns = listColumns(KIND_COORD);
    const QString attr = QStringLiteral("Import_Data");
    forEachCoordinateLine(text, format, separator, [&](const CoordinateFields& f) {
        list.rows << QStringList{QString::number(f.number), attr, f.name.toString(), f.n.toString(),
                                 f.e.toString(), f.z.toString(), f.code.toString()};
        return true;
    });
    return list;
}

bool insertRows(ProjectDatabase& db, const QString& table, const QStringList& columns, const QList<QStringList>& rows,
                const QList<int>& positions, bool trim)
{
    return bulkInsert(db, table, columns, rows.size(), [&](qsizetype r, int c) {
        const QStringList& row = rows.at(r);
        const int p = positions.at(c);
        const QStringView v = p < row.size() ? QStringView(row.at(p)) : QStringView();
        return trim ? v.trimmed() : v;
    });
}

ListData parseTraverseFile(const QString& text, QString* remark)
{
    ListData list;
    list.kind = KIND_TRAVERSE_IMPORT;
    list.columns = listColumns(KIND_TRAVERSE_IMPORT);
    QString notes;
    int number = 0;
    for (const QString& raw : fileLines(text)) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        QStringList f = line.split(QLatin1Char(','));
        for (QString& s : f)
            s = s.trimmed();
        const QString type = f.takeFirst();
        QStringList row = traverseRow(type, f);
        if (!row.isEmpty()) {
            row[0] = QString::number(++number);
            list.rows << row;
        } else {
            notes += traverseNotes(type, f);
        }
    }
    if (remark)
        *remark = notes;
    return list;
}

void registerTextFileImporters(ImportRegistry& registry)
{
    registry.add(0, -1, importCoordinates);
    registry.add(1, -1, importCodes);
    registry.add(2, 0, importCardMeasurements);
    registry.add(2, 1, importCardCoordinates);
    registry.add(4, 5, importTraverse);
}

} // namespace kestrel

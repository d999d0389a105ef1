/*
 * Keeps one static table of list kinds and answers lookups on it: each kind's command-line name,
 * database table, attribute-column width and own columns. The readers then turn a kind's table
 * into rows through ProjectDatabase::ForEachTextRow. fillRows gathers them into RowTexts,
 * forEachListRow hands out one reused QStringList per row, and writeListCsv streams CSV text in
 * chunks. Every kind's columns begin with the ID and ATTR fields ahead of its own, so the field
 * list, the header list and the delivered cells line up index for index.
 */
#include "db/DataKind.h"
#include "base/Csv.h"
#include "db/ProjectDatabase.h"

namespace kestrel {

namespace {

// One kind's entry; its texts are static C strings, turned into QString only when listColumns
// builds the columns.
struct KindDef {
    int kind;
    const char* name;
    const char* table;
    // Width of the "列表属性" column that listColumns puts before the kind's own columns.
    int attrWidth;
    // header, width, field, left-aligned
    struct Col { const char* header; int width; const char* field; bool left; };
    QList<Col> cols;
};

const QList<KindDef>& kindDefs()
{
    // Built once, on the first call, by the lambda; the static's initialization runs only once
    // even with several threads.
    static const QList<KindDef> defs = [] {
        using C = KindDef::Col;
        QList<C> alderMeas{{"类型标记", 120, "MARK", false}};
        // Static so that the QByteArrays whose constData() the DATA1 to DATA20 columns point at
        // outlive the lambda; the pointers are stored in the columns as they are.
        static QList<QByteArray> dataNames;
        for (int i = 1; i <= 20; ++i)
            dataNames << QByteArray("DATA") + QByteArray::number(i);
        // Each DATAn is both header and field, width 80, so this kind has 21 columns of its own:
        // MARK, then DATA1 to DATA20.
        for (const QByteArray& n : dataNames)
            alderMeas.append(C{n.constData(), 80, n.constData(), false});
        const QList<C> coord{{"点名", 50, "SN", false}, {"北坐标(N)", 130, "NCOOR", false}, {"东坐标(E)", 130, "ECOOR", false},
                             {"高程(Z)", 100, "ZCOOR", false}, {"代码", 80, "CODE", false}};
        // Each of the 21 kinds from KIND_COORD to KIND_BIRCH_MEAS has one entry here;
        // KIND_LIST_COUNT and the upload selectors have none, so isListKind is false for them and
        // their lookups come back empty.
        return QList<KindDef>{
            {KIND_COORD, "coord", "CoorEdit", 170, coord},
            {KIND_CODE, "code", "CodeEdit", 170, {{"编号", 80, "SN", false}, {"编码", 150, "CODE", false}}},
            {KIND_VEGA_COORD, "vega-coord", "CoorEdit", 170, coord},
            {KIND_VEGA_CODE, "vega-code", "CodeEdit", 170, {{"点名", 80, "SN", false}, {"代码", 150, "CODE", false}}},
            {KIND_VEGA_MEAS, "vega-meas", "DogwoodMeas", 200,
             {{"点名", 50, "SN", false}, {"垂直角", 130, "VA", false}, {"水平角", 130, "HA", false}, {"补偿角X", 130, "SAX", false},
              {"补偿角Y", 130, "SAY", false}, {"角度单位", 80, "AU", false}, {"斜距", 80, "SD", false}, {"平距", 80, "HD", false},
              {"高差", 80, "HS", false}, {"距离单位", 80, "DU", false}, {"北坐标(N)", 130, "NCOOR", false},
              {"东坐标(E)", 130, "ECOOR", false}, {"高程(Z)", 100, "ZCOOR", false}, {"补偿开关", 80, "SS", false},
              {"回光信号", 80, "BS", false}, {"大气改正", 80, "GR", false}, {"棱镜常数", 80, "PC", false}, {"代码", 50, "CODE", false},
              {"棱镜高", 80, "PH", false}, {"仪器高", 50, "IH", false}}},
            {KIND_CARD_MEAS, "card-meas", "", 200,
             {{"点名", 50, "", false}, {"北坐标(N)", 130, "", false}, {"东坐标(E)", 130, "", false}, {"高程(Z)", 100, "", false},
              {"代码", 50, "", false}, {"垂直角", 130, "", false}, {"水平角", 130, "", false}, {"补偿角", 130, "", false},
              {"角度单位", 80, "", false}, {"斜距", 80, "", false}, {"平距", 80, "", false}, {"高差", 80, "", false},
              {"距离单位", 80, "", false}, {"补偿开关", 80, "", false}, {"回光信号", 80, "", false}, {"大气改正", 80, "", false},
              {"棱镜常数", 80, "", false}, {"棱镜高", 80, "", false}, {"仪器高", 100, "", false}, {"精读数", 100, "", false},
              {"水平角模式", 100, "", false}, {"测距记录", 100, "", false}, {"NEZ记录", 100, "", false}}},
            {KIND_CARD_COORD, "card-coord", "", 200,
             {{"点名", 50, "", false}, {"北坐标(N)", 130, "", false}, {"东坐标(E)", 130, "", false}, {"高程(Z)", 100, "", false},
              {"编码", 80, "", false}, {"单位", 80, "", false}, {"精读数", 120, "", false}, {"记录模式", 90, "", false},
              {"测距模式", 90, "", false}}},
            {KIND_QUILL, "quill", "QuillMeas", 170,
             {{"点名", 80, "SN", false}, {"注释", 80, "NOTES", false}, {"后视读数", 80, "BPOS", false}, {"后视距离", 80, "BDIST", false},
              {"前视读数", 80, "FPOS", false}, {"前视距离", 80, "FDIST", false}}},
            {KIND_WREN_MEAS, "wren-meas", "WrenMeas", 130,
             {{"数据类型", 120, "DATATYPE", true}, {"线路名", 80, "ROADNAME", true}, {"点名", 80, "PT", false}, {"代码", 80, "CODE", false},
              {"线路模式", 80, "ROADTYPE", false}, {"线平差类型", 80, "LINEADJYPE", false}, {"视高", 80, "SH", false},
              {"视距", 80, "SHD", false}, {"测量次数", 80, "MEASTIME", false}, {"附加信息类型", 80, "ADDTYPE", false},
              {"附加信息", 80, "ADDCONTENT", false}, {"平均距离", 80, "AVERHD", false}, {"高程", 80, "ZH", false},
              {"高差", 80, "HS", false}, {"测站数", 80, "STANUM", false}, {"后视距离之和", 100, "DB", false},
              {"前视距离之和", 100, "DF", false}, {"线路高差", 80, "LHS", false}, {"线路结束类型", 100, "ENDTYPE", false},
              {"闭合差分", 80, "DZ", false}, {"注解", 80, "NOTE", false}, {"限差", 80, "LIMABS", false},
              {"平原限差", 80, "PLAZALIMABS", false}, {"山区限差", 80, "HILLLIMABS", false}, {"往返测闭合差", 80, "BACKABS", false},
              {"水准等级自定义", 80, "LEVELGRADE", false}}},
            {KIND_WREN_DATA, "wren-data", "WrenData", 170,
             {{"点号", 80, "SN", false}, {"代码", 80, "CODE", false}, {"高程", 80, "ZCOOR", false}}},
            {KIND_ALDER_MEAS, "alder-meas", "AlderMeas", 100, alderMeas},
            {KIND_ALDER_ROADSTAKE, "alder-roadstake", "AlderRoadStake", 170,
             {{"里程", 80, "DIST", false}, {"桩间距", 80, "LABGRAP", false}, {"桩点坐标X", 80, "LABX", false},
              {"桩点坐标Y", 80, "LABY", false}, {"桩点坐标Z", 80, "LABZ", false}, {"备注", 80, "MEMO", false}}},
            {KIND_ALDER_BREAKER, "alder-breaker", "AlderBreakerSur", 170,
             {{"里程", 80, "DIST", false}, {"宽度", 80, "WIDTH", false}, {"高差", 80, "HIGH", false}}},
            {KIND_ALDER_ALIGNMENT, "alder-alignment", "AlderSurLine", 170,
             {{"定线类型", 80, "LINETYPE", false}, {"起始里程", 80, "STARTDIST", false}, {"半径", 100, "CIRCUS", false},
              {"N坐标", 100, "NCOOR", false}, {"E坐标", 100, "ECOOR", false}}},
            {KIND_TRAVERSE_IMPORT, "traverse-import", "", 90,
             {{"标识符", 70, "", false}, {"测站名", 70, "", false}, {"N坐标", 90, "", false}, {"E坐标", 90, "", false},
              {"Z坐标", 90, "", false}, {"仪器高", 50, "", true}, {"定向模式", 80, "", false}, {"后视角度", 80, "", false},
              {"后视点名", 80, "", false}, {"棱镜高", 80, "", false}, {"测量模式", 100, "", false}, {"测回数", 60, "", true},
              {"测量点", 60, "", true}, {"水平角", 80, "", false}, {"垂直角", 80, "", false}, {"斜距", 80, "", false},
              {"平距", 80, "", false}, {"垂距", 80, "", false}}},
            {KIND_JUNIPER_COORD, "juniper-coord", "JuniperCoor", 150,
             {{"点名", 50, "SN", false}, {"北坐标(N)", 100, "NCOOR", false}, {"东坐标(E)", 100, "ECOOR", false},
              {"高程(Z)", 100, "ZCOOR", false}, {"编码", 80, "CODE", false}, {"串号", 80, "STRNO", false},
              {"起始参考点号", 100, "STARTPOINT", false}, {"终止参考点号", 100, "ENDPOINT", false}}},
            {KIND_JUNIPER_XSECT, "juniper-xsect", "JuniperCrossSection", 190,
             {{"桩号", 100, "ZH", false}, {"偏差", 100, "PX", false}, {"高程", 100, "HEIGHT", false}, {"编码", 100, "CODE", false}}},
            {KIND_JUNIPER_HCURVE, "juniper-hcurve", "JuniperHonriCurve", 200,
             {{"桩号", 90, "STUNNO", false}, {"东坐标(E)", 100, "ECOOR", false}, {"北坐标(N)", 100, "NCOOR", false},
              {"长度", 80, "LENGTH2", false}, {"A1", 80, "A1", false}, {"A2", 80, "A2", false}, {"方位角", 80, "PA", false},
              {"距离", 80, "DIST2", false}, {"半径", 100, "RA", false}, {"弧长", 80, "ARCLENGTH", false}}},
            {KIND_JUNIPER_VCURVE, "juniper-vcurve", "JuniperVerCurve", 190,
             {{"桩号", 100, "STUNNO", false}, {"高程", 100, "HEIGHT", false}, {"长度", 100, "LENGTH", false}}},
            {KIND_USB, "usb", "", 170,
             {{"状态", 50, "", false}, {"类型", 80, "", false}, {"点名", 50, "", false}, {"距离", 80, "", false},
              {"水平角", 80, "", false}, {"天顶距", 80, "", false}, {"北坐标(N)", 130, "", false}, {"东坐标(E)", 130, "", false},
              {"高程(Z)", 100, "", false}, {"仪器高", 100, "", false}, {"目标高", 100, "", false}, {"代码", 50, "", false},
              {"校验", 50, "", false}}},
            {KIND_BIRCH_MEAS, "birch-meas", "BirchMeas", 190,
             {{"点名", 80, "SN", false}, {"北坐标(N)", 130, "NCOOR", false}, {"东坐标(E)", 130, "ECOOR", false},
              {"高程(Z)", 100, "ZCOOR", false}, {"代码", 80, "CODE", false}, {"镜高", 80, "PH", false}, {"方位角", 80, "PA", false},
              {"平距差", 80, "HD", false}, {"仪器高", 80, "IH", false}, {"水平角", 80, "HA", false}, {"垂直角", 80, "VA", false},
              {"斜距", 80, "SD", false}, {"注释", 170, "NOTES", false}}},
        };
    }();
    return defs;
}

// Linear search; the pointer it returns points into the static list and stays valid for the life
// of the program.
const KindDef* def(int kind)
{
    for (const KindDef& d : kindDefs())
        if (d.kind == kind)
            return &d;
    return nullptr;
}

} // namespace

QStringList ListData::headers() const
{
    QStringList h;
    for (const ListColumn& c : columns)
        h << c.header;
    return h;
}

bool isListKind(int kind) { return def(kind) != nullptr; }

QList<ListColumn> listColumns(int kind)
{
    const KindDef* d = def(kind);
    if (!d)
        return {};
    QList<ListColumn> out;
    // With these two leading columns a kind with n columns of its own yields n + 2; the code kind,
    // with two, yields four.
    out << ListColumn{QStringLiteral("序号"), 50, Qt::AlignHCenter, QStringLiteral("ID")};
    out << ListColumn{QStringLiteral("列表属性"), d->attrWidth, Qt::AlignLeft, QStringLiteral("ATTR")};
    for (const auto& c : d->cols)
        out << ListColumn{QString::fromUtf8(c.header), c.width, c.left ? Qt::AlignLeft : Qt::AlignHCenter,
                          QString::fromLatin1(c.field)};
    return out;
}

QString listTable(int kind)
{
    const KindDef* d = def(kind);
    return d ? QString::fromLatin1(d->table) : QString();
}

QString listQuery(int kind)
{
    const QString table = listTable(kind);
    // A kind without a table gets an empty query, and every reader below treats that as no rows
    // and no error.
    if (table.isEmpty())
        return {};
    // The only query with an ORDER BY; the others have none and return rows in whatever order
    // SQLite yields them.
    if (table == QLatin1String("AlderSurLine"))
        return QStringLiteral("select * from AlderSurLine order by STARTDIST ASC");
    return QStringLiteral("select * from ") + table;
}

QString kindName(int kind)
{
    const KindDef* d = def(kind);
    return d ? QString::fromLatin1(d->name) : QString();
}

// An exact, case-sensitive match against the command-line names; -1 is no kind's value.
int kindFromName(const QString& name)
{
    for (const KindDef& d : kindDefs())
        if (name == QLatin1String(d.name))
            return d.kind;
    return -1;
}

namespace {

// csvLine quotes each header where it needs it; the headers are trimmed first.
QString csvHeaderLine(const QList<ListColumn>& columns)
{
    QStringList headers;
    for (const ListColumn& c : columns)
        headers << c.header.trimmed();
    return csvLine(headers);
}

// Index-aligned with listColumns(kind), so cell k of each delivered row belongs to column k.
QStringList listFields(int kind)
{
    QStringList fields;
    for (const ListColumn& c : listColumns(kind))
        fields << c.field;
    return fields;
}

} // namespace

RowTexts fillRows(ProjectDatabase& db, int kind)
{
    RowTexts rows;
    const QString sql = listQuery(kind);
    if (!sql.isEmpty())
        db.ForEachTextRow(sql, listFields(kind), [&rows](std::span<const QByteArrayView> cells) { rows.append(cells); });
    // The rows grew one at a time, so the spare capacity is released.
    rows.squeeze();
    return rows;
}

ListData loadList(ProjectDatabase& db, int kind)
{
    ListData l;
    l.kind = kind;
    l.columns = listColumns(kind);
    l.rows = fillRows(db, kind);
    return l;
}

bool forEachListRow(ProjectDatabase& db, int kind, const std::function<void(const QStringList& row)>& onRow)
{
    const QString sql = listQuery(kind);
    if (sql.isEmpty())
        return true;
    // onRow must copy what it keeps: the same list is overwritten by the next row.
    QStringList row; // the one row handed out, refilled for each
    return db.ForEachTextRow(sql, listFields(kind), [&](std::span<const QByteArrayView> cells) {
        row.resize(qsizetype(cells.size()));
        for (qsizetype i = 0; i < row.size(); ++i)
            row[i] = cells[i].isNull() ? QString() : QString::fromUtf8(cells[i]);
        onRow(row);
    });
}

bool writeListCsv(ProjectDatabase& db, int kind, const std::function<void(QByteArrayView)>& write)
{
    // The reserve leaves about 4 KiB above the 64 KiB flush point, so the row that crosses the
    // limit seldom makes the buffer grow.
    constexpr qsizetype kChunk = 64 * 1024;
    QByteArray buffer = csvHeaderLine(listColumns(kind)).toUtf8();
    buffer.reserve(kChunk + 4096);
    const QString sql = listQuery(kind);
    bool ok = true;
    if (!sql.isEmpty()) {
        ok = db.ForEachTextRow(sql, listFields(kind), [&](std::span<const QByteArrayView> cells) {
            appendCsvLine(buffer, cells);
            // If the buffer holds 65 000 bytes and a 700-byte line brings it to 65 700, which is
            // at least 65 536, those bytes are written and the buffer starts over.
            if (buffer.size() >= kChunk) {
                write(buffer);
                buffer.resize(0);
            }
        });
    }
    // The remainder is always written, so a kind with no rows or no query still writes its header
    // line; after a database error the rows read so far have been written too.
    write(buffer);
    return ok;
}

QString listToCsv(const ListData& list)
{
    // The cells' UTF-8 bytes go to the CSV encoder as they are (as in writeListCsv).
    QByteArray out = csvHeaderLine(list.columns).toUtf8();
    // One list of views, resized to each row's cell count.
    QList<QByteArrayView> cells;
    for (qsizetype r = 0; r < list.rows.size(); ++r) {
        cells.resize(list.rows.cellCount(r));
        for (qsizetype c = 0; c < cells.size(); ++c)
            cells[c] = list.rows.cellUtf8(r, c);
        appendCsvLine(out, cells);
    }
    // The whole text is built as UTF-8 and decoded only once, at the end.
    return QString::fromUtf8(out);
}

} // namespace kestrel

/*
 * Holds the fixed list of hand-editable tables and the field lists of the horizontal-curve
 * elements, and performs the add, update, delete and renumber writes on those tables. Each write
 * function first looks up its table by kind through editorTable(). Checks that only read the typed
 * values run before any transaction is opened, so a refusal touches nothing. Database steps run
 * inside a Transaction whose destructor rolls back on every early return. Counts go through a
 * recordset of their own, so no read stays open beside the insert or update that follows.
 */
#include "db/RecordEdits.h"

#include <QtMath>

#include "base/Messages.h"
#include "db/DataKind.h"
#include "db/ProjectDatabase.h"

namespace kestrel {

namespace {

// The column is ASCII and is read as Latin-1; the label holds full-width text and must be read as
// UTF-8.
EditorField f(const char* column, const char* label, bool fixed3 = false)
{
    return EditorField{QString::fromLatin1(column), QString::fromUtf8(label), fixed3};
}

const QList<EditorTable>& editorTables()
{
    // Built once on first use, so the pointers editorTable() returns stay valid for the life of
    // the program; `id` is the shared leading field of the ID-keyed tables.
    static const QList<EditorTable> tables = [] {
        const EditorField id = f("ID", "序号：");
        QList<EditorTable> t;
        t.append({KIND_COORD, "CoorEdit", EditKey::Name, 184, "坐标编辑", "增加坐标", "坐标编辑",
                  {f("SN", "点名："), f("NCOOR", "北坐标（N）：", true), f("ECOOR", "东坐标（E）：", true),
                   f("ZCOOR", "高程（Z）：", true), f("CODE", "编码：")}});
        t.append({KIND_CODE, "CodeEdit", EditKey::Name, 185, "编码编辑", "增加编码", "编码编辑",
                  {f("SN", "编号："), f("CODE", "编码：")}});
        t.append({KIND_QUILL, "QuillMeas", EditKey::Name, 243, "Quill数据编辑", "增加记录", "数据编辑",
                  {f("SN", "点名："), f("BPOS", "后视读数："), f("BDIST", "后视距离："), f("FPOS", "前视读数："),
                   f("FDIST", "前视距离："), f("NOTES", "注释：")}});
        t.append({KIND_WREN_DATA, "WrenData", EditKey::Name, 218, "数据编辑", "增加记录", "数据编辑",
                  {f("SN", "点号："), f("CODE", "代码："), f("ZCOOR", "坐标：")}});
        t.append({KIND_JUNIPER_COORD, "JuniperCoor", EditKey::Name, 227, "坐标编辑", "", "",
                  {f("SN", "点名："), f("NCOOR", "北坐标（N）："), f("ECOOR", "东坐标（E）："), f("ZCOOR", "高程（Z）："),
                   f("CODE", "编码："), f("STRNO", "串号："), f("STARTPOINT", "起始点参考号："), f("ENDPOINT", "终止点参考号：")}});
        t.append({KIND_ALDER_ALIGNMENT, "AlderSurLine", EditKey::Id, 226, "道路测量-平面定线", "", "",
                  {id, f("LINETYPE", "定线类型："), f("STARTDIST", "起始里程："), f("CIRCUS", "半径："),
                   f("NCOOR", "北坐标（N）："), f("ECOOR", "东坐标（E）：")}});
        t.append({KIND_JUNIPER_XSECT, "JuniperCrossSection", EditKey::Id, 228, "Juniper横断面数据编辑", "", "",
                  {id, f("ZH", "桩号："), f("PX", "偏差："), f("HEIGHT", "高程："), f("CODE", "编码：")}});
        t.append({KIND_JUNIPER_VCURVE, "JuniperVerCurve", EditKey::Id, 232, "竖曲线数据编辑", "", "",
                  {id, f("STUNNO", "桩号："), f("HEIGHT", "高程："), f("LENGTH", "长度：")},
                  "Manual_JuniperVerticalCurve_Data"});
        t.append({KIND_JUNIPER_HCURVE, "JuniperHonriCurve", EditKey::Id, 229, "Juniper平曲线数据编辑", "", "",
                  {id}, "Manual_JuniperHonriCurve_START"});
        return t;
    }();
    return tables;
}

// `kind` is the ATTR suffix after curveAttrPrefix(); `button` and `heading` are the add and edit
// dialog texts.
struct CurveKind {
    const char* kind;
    const char* button;
    const char* heading;
    QList<EditorField> fields;
};

const QList<CurveKind>& curveKinds()
{
    static const QList<CurveKind> kinds = {
        {"START", "起始点", "(起始点)", {f("STUNNO", "桩号："), f("ECOOR", "E："), f("NCOOR", "N：")}},
        {"PT", "点", "(点)", {f("ECOOR", "E："), f("NCOOR", "N："), f("RA", "半径："), f("A1", "A1"), f("A2", "A2")}},
        {"STRAIGHT", "直线", "(直线)", {f("PA", "方位角："), f("DIST2", "距离：")}},
        {"ARC", "弧", "(弧)", {f("RA", "半径："), f("ARCLENGTH", "弧长：")}},
        {"SPIRAL", "缓和曲线", "(螺旋线)", {f("RA", "半径："), f("LENGTH2", "长度：")}},
    };
    return kinds;
}

const CurveKind* curveKind(const QString& kind)
{
    // An exact, case-sensitive match; the pointer refers into the static list.
    for (const CurveKind& k : curveKinds())
        if (kind == QLatin1String(k.kind))
            return &k;
    return nullptr;
}

QString labelWithoutColon(const QString& label)
{
    QString t = label;
    // Drops a whole trailing run of full-width or ASCII colons, e.g. "北坐标（N）：" becomes "北坐标（N）"
    // for the warning text.
    while (t.endsWith(QChar(0xFF1A)) || t.endsWith(QLatin1Char(':')))
        t.chop(1);
    return t;
}

/// Index of the column in the fields, -1 when absent.
int fieldIndex(const QList<EditorField>& fields, const QString& column)
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).column == column)
            return i;
    return -1;
}

/// Columns and values to write: every field but the key, numbers formatted. False with
/// the message shown when a number field does not hold a number.
bool collectValues(IMessageSink& sink, const QList<EditorField>& fields, const QStringList& values, const QString& keyColumn,
                   QStringList* columns, QVariantList* out)
{
    // `values` is read by the same index as `fields`, so a short list yields "" for the missing
    // fields; the key column is skipped, so it is never written.
    for (int i = 0; i < fields.size(); ++i) {
        const EditorField& fd = fields.at(i);
        if (fd.column == keyColumn)
            continue;
        QString v = values.value(i);
        // Only fixed3 fields are parsed; for example " 12.5" is stored as "12.500". The others are
        // stored as typed.
        if (fd.fixed3 && !formatCoordinate(v, &v)) {
            sink.message(QStringLiteral("%1必须是数字，请重新输入！").arg(labelWithoutColon(fd.label)), IMessageSink::Icon::Warning);
            return false;
        }
        *columns << fd.column;
        *out << v;
    }
    return true;
}

int countRows(ProjectDatabase& db, const QString& sql, const QVariantList& params, bool* ok)
{
    // A recordset of its own, closed on return, so that no read stays open.
    const auto rs = db.OpenRecordSet(sql, params);
    *ok = rs->IsOpen() && !rs->Eof();
    // `ok` is false both when the query failed and when it returned no row, and the count is then
    // 0.
    return *ok ? rs->GetCollect(0).toInt() : 0;
}

// Rows are matched on the name without surrounding blanks: the list shows names trimmed,
// and a fixed-width import may have stored them padded.
const char* kNameMatch = "trim(SN)=trim(?)";

} // namespace

const EditorTable* editorTable(int kind)
{
    for (const EditorTable& t : editorTables())
        if (t.kind == kind)
            return &t;
    return nullptr;
}

QStringList curveElementKinds()
{
    QStringList out;
    for (const CurveKind& k : curveKinds())
        out << QString::fromLatin1(k.kind);
    return out;
}

QList<EditorField> curveElementFields(const QString& elementKind)
{
    const CurveKind* k = curveKind(elementKind);
    return k ? k->fields : QList<EditorField>();
}

QString curveElementButton(const QString& elementKind)
{
    const CurveKind* k = curveKind(elementKind);
    return k ? QString::fromUtf8(k->button) : QString();
}

QString curveElementHeading(const QString& elementKind)
{
    const CurveKind* k = curveKind(elementKind);
    return k ? QString::fromUtf8(k->heading) : QString();
}

QString curveAttrPrefix() { return QStringLiteral("Manual_JuniperHonriCurve_"); }

// Strips ASCII spaces only, then the prefix: "  Manual_JuniperHonriCurve_ARC " gives "ARC". An
// ATTR without the prefix comes back just trimmed.
QString curveElementOfAttr(const QString& attr)
{
    QString t = attr;
    int lead = 0;
    while (lead < t.size() && t.at(lead) == QLatin1Char(' '))
        ++lead;
    t = t.mid(lead);
    if (t.startsWith(curveAttrPrefix()))
        t = t.mid(curveAttrPrefix().size());
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    return t;
}

QStringList editorValuesFromListRow(int kind, const QStringList& row, const QList<EditorField>& fields)
{
    const QList<ListColumn> cols = listColumns(kind);
    QStringList out;
    for (const EditorField& fd : fields) {
        int index = -1;
        // The first list column whose field matches wins; a field with no list column, or a row
        // shorter than the index, reads as "".
        for (int c = 0; c < cols.size(); ++c)
            if (cols.at(c).field == fd.column) { index = c; break; }
        out << (index >= 0 ? row.value(index) : QString());
    }
    return out;
}

QString deleteKeyOfListRow(int kind, const QStringList& row)
{
    const EditorTable* t = editorTable(kind);
    if (!t)
        return QString();
    // Returns "" for a kind with no editor or a row too short to hold that column.
    return row.value(t->key == EditKey::Id ? 0 : 2);
}

QString deleteQuestion(const QString& key) { return QStringLiteral("确定要删除点名为<%1>的记录吗？").arg(key); }
QString deleteAllQuestion() { return QStringLiteral("确定要删除所有的记录吗？"); }

bool formatCoordinate(const QString& text, QString* out)
{
    bool ok = false;
    // Rejects text that does not parse as well as inf and nan, so "1e3" gives "1000.000" while
    // "abc" leaves `out` unchanged.
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !qIsFinite(v))
        return false;
    *out = QString::asprintf("%.3f", v);
    return true;
}

SaveResult addRecord(ProjectDatabase& db, IMessageSink& sink, int kind, const QList<EditorField>& fieldsIn,
                     const QStringList& values, const QString& attrIn)
{
    const EditorTable* t = editorTable(kind);
    if (!t)
        return SaveResult::Refused;
    const QList<EditorField>& fields = fieldsIn.isEmpty() ? t->fields : fieldsIn;
    QString name;
    if (t->key == EditKey::Name) {
        // With no SN field, fieldIndex returns -1, value(-1) is "", and the save is refused as an
        // empty name.
        name = values.value(fieldIndex(fields, QStringLiteral("SN")));
        if (name.trimmed().isEmpty()) {
            sink.message(QStringLiteral("点名不能为空!"), IMessageSink::Icon::Warning);
            return SaveResult::Refused;
        }
    }
    // Only the field columns are collected after ID and ATTR; their two values are prepended at
    // the end in reverse order so the row lines up with `columns`.
    QStringList columns{QStringLiteral("ID"), QStringLiteral("ATTR")};
    QVariantList row;
    if (!collectValues(sink, fields, values, QStringLiteral("ID"), &columns, &row))
        return SaveResult::Refused;

    Transaction tx(db);
    if (!tx.active())
        return SaveResult::Failed;
    bool ok = false;
    if (t->key == EditKey::Name) {
        // Both sides are trimmed, so a stored "  P1" counts as the same name as a typed "P1 ".
        const int same = countRows(db, QStringLiteral("select count(SN) from %1 where %2").arg(t->table, QLatin1String(kNameMatch)),
                                   {name}, &ok);
        if (!ok)
            return SaveResult::Failed;
        if (same != 0) {
            sink.message(QStringLiteral("存在相同的点名，请重新命名！"), IMessageSink::Icon::Warning);
            return SaveResult::Refused;
        }
    }
    // Counted inside the same transaction as the insert; a table of 5 rows gives the new row ID 6.
    const int count = countRows(db, QStringLiteral("select count(*) from %1").arg(t->table), {}, &ok);
    if (!ok)
        return SaveResult::Failed;
    // A caller-given ATTR (a curve element's prefix plus kind) overrides the table's manual ATTR.
    row.prepend(attrIn.isEmpty() ? t->manualAttr : attrIn);
    row.prepend(count + 1);
    if (!db.InsertRow(t->table, columns, row) || !tx.commit())
        return SaveResult::Failed;
    return SaveResult::Saved;
}

SaveResult updateRecord(ProjectDatabase& db, IMessageSink& sink, int kind, const QList<EditorField>& fieldsIn,
                        const QStringList& values)
{
    const EditorTable* t = editorTable(kind);
    if (!t)
        return SaveResult::Refused;
    const QList<EditorField>& fields = fieldsIn.isEmpty() ? t->fields : fieldsIn;
    const bool byName = t->key == EditKey::Name;
    const QString keyColumn = byName ? QStringLiteral("SN") : QStringLiteral("ID");
    // The key is trimmed and is bound for the WHERE clause; it is never written, since
    // collectValues skips it.
    const QString key = values.value(fieldIndex(fields, keyColumn)).trimmed();
    if (byName && key.isEmpty()) {
        sink.message(QStringLiteral("点名不能为空!"), IMessageSink::Icon::Warning);
        return SaveResult::Refused;
    }
    QStringList columns;
    QVariantList params;
    if (!collectValues(sink, fields, values, keyColumn, &columns, &params))
        return SaveResult::Refused;

    const QString where = byName ? QString::fromLatin1(kNameMatch) : QStringLiteral("ID=?");
    Transaction tx(db);
    if (!tx.active())
        return SaveResult::Failed;
    bool ok = false;
    // Under the trimmed name match this counts every row with the same name, and the update below
    // changes all of them.
    const int matching = countRows(db, QStringLiteral("select count(*) from %1 where %2").arg(t->table, where), {key}, &ok);
    if (!ok)
        return SaveResult::Failed;
    if (matching == 0) {
        sink.message(byName ? QStringLiteral("没有找到点名为<%1>的记录！").arg(key)
                            : QStringLiteral("没有找到序号为<%1>的记录！").arg(key),
                     IMessageSink::Icon::Warning);
        return SaveResult::Refused;
    }
    // When the key is the only field there is nothing to set, yet the empty transaction still
    // commits and reports Saved.
    if (!columns.isEmpty()) {
        QStringList sets;
        for (const QString& c : columns)
            sets << c + QStringLiteral("=?");
        // The key goes last because the WHERE placeholder follows all the SET placeholders.
        params << key;
        if (!db.ExecuteSql(QStringLiteral("update %1 set %2 where %3").arg(t->table, sets.join(QLatin1Char(',')), where), params))
            return SaveResult::Failed;
    }
    return tx.commit() ? SaveResult::Saved : SaveResult::Failed;
}

bool renumberIds(ProjectDatabase& db, const QString& table)
{
    // Renumbered by the storage order of the rows, so duplicate names or IDs get a
    // number each.
    return db.ExecuteSql(QStringLiteral("update %1 set ID=r.n from (select rowid as rid, row_number() over (order by rowid) as n "
                                        "from %1) as r where %1.rowid=r.rid")
                             .arg(table));
}

bool deleteRecord(ProjectDatabase& db, int kind, const QString& key)
{
    const EditorTable* t = editorTable(kind);
    if (!t)
        return false;
    Transaction tx(db);
    if (!tx.active())
        return false;
    const QString where = t->key == EditKey::Name ? QString::fromLatin1(kNameMatch) : QStringLiteral("ID=?");
    // Deletes every row that matches the key; if the renumbering below then fails, the Transaction
    // rolls the delete back too.
    if (!db.ExecuteSql(QStringLiteral("delete from %1 where %2").arg(t->table, where), {key}))
        return false;
    if (!renumberIds(db, t->table))
        return false;
    return tx.commit();
}

bool deleteAllRecords(ProjectDatabase& db, int kind)
{
    const EditorTable* t = editorTable(kind);
    if (!t)
        return false;
    // No transaction and no renumbering: an emptied table has no IDs left to close up.
    return db.ExecuteSql(QStringLiteral("delete from %1").arg(t->table));
}

bool completeVerticalCurve(ProjectDatabase& db, IMessageSink& sink)
{
    bool ok = false;
    // Counted first so that an empty table shows its message instead of an update that changes
    // nothing.
    const int count = countRows(db, QStringLiteral("select count(*) from JuniperVerCurve"), {}, &ok);
    if (!ok)
        return false;
    if (count == 0) {
        sink.message(QStringLiteral("目前没有竖曲线数据，请添加后操作"), IMessageSink::Icon::Warning);
        return false;
    }
    // The first and the last row are picked by rowid; with a single row both subqueries give the
    // same rowid and only that row is set.
    return db.ExecuteSql(QStringLiteral("update JuniperVerCurve set LENGTH=? where rowid in "
                                        "((select min(rowid) from JuniperVerCurve), (select max(rowid) from JuniperVerCurve))"),
                         {QStringLiteral("0.000")});
}

} // namespace kestrel

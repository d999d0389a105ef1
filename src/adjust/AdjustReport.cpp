/*
 * Turns a computed adjustment grid into a printed report in three stages. writeReportTables copies
 * the grid into the kind's row table, taking each field from the column and row range listed in
 * rowFields, and stores the names, grade and result fields as the single AdjustCommonFields row,
 * all in one transaction. renderReportTemplate reads both tables back into a mustache data tree,
 * adding _dms keys for angle fields, and renders the template that loadReportTemplate found on
 * disk or among the built-in resources. writeDocumentPdf then lays the HTML out on A4 pages. Each
 * stage expects the one before it to have run on the same database.
 */
#include "adjust/AdjustReport.h"

#include "base/Clock.h"
#include "base/InstallPaths.h"
#include "base/TextCodec.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>
#include <kainjow/mustache.hpp>

// The templates are built into the core library; a static library needs its
// resources registered by hand.
static void initReportResources()
{
    // The static local runs the lambda on the first call only, so repeated template loads register
    // the resources a single time; the call sits at global scope because Q_INIT_RESOURCE cannot be
    // used inside a namespace.
    static const bool done = [] { Q_INIT_RESOURCE(adjust_reports); return true; }();
    (void)done;
}

namespace kestrel {

namespace {

// A field of the row table, the grid column it is copied from, and the rows that carry it: row r
// takes the field when fromRow <= r <= n - 1 - toBack, so toBack 0 reaches the last row and toBack
// 1 stops one row short of it.
struct FieldCell {
    const char* field;
    int column;
    int fromRow;   // first row (0-based)
    int toBack;    // last row = n - 1 - toBack; -1 for "all rows"
};

// Which grid cells go into which field of the row table, and in which rows.
QList<FieldCell> rowFields(int kind)
{
    // Each entry names a table column and its grid column. Example, a closed traverse with n = 5
    // rows: ObsAngle {2, 1, 0} fills rows 1 to 4, Azimuth {5, 0, 1} rows 0 to 3, and the
    // increments with incFrom 0 and incBack 2 rows 0 to 2.
    switch (kind) {
    case ADJ_CLOSED_OUTER:
    case ADJ_CLOSED: {
        // The two closed kinds share their columns and differ only in the rows that carry the
        // coordinate increments: rows 0 to n - 3 for the plain closed kind, rows 1 to n - 2 for
        // the outer one.
        const int incFrom = kind == ADJ_CLOSED ? 0 : 1;
        const int incBack = kind == ADJ_CLOSED ? 2 : 1;
        return {{"ID", 0, 0, 0}, {"Station", 1, 0, 0}, {"ObsAngle", 2, 1, 0}, {"Correction", 3, 1, 0},
                {"CorrectdeAngle", 4, 1, 0}, {"Azimuth", 5, 0, 1}, {"SideLength", 6, 0, 1},
                {"XCoordIncrement", 7, incFrom, incBack}, {"YCoordIncrement", 8, incFrom, incBack},
                {"AdjustedXIncrement", 9, incFrom, incBack}, {"AdjustedYIncrement", 10, incFrom, incBack},
                {"XCoord", 11, 0, 0}, {"YCoord", 12, 0, 0}};
    }
    // The spur traverse leaves its first and last rows without observed angle, side length or
    // increments (fromRow 1, toBack 1), and it has no correction or adjusted columns, so its grid
    // columns are numbered more tightly.
    case ADJ_SPUR:
        return {{"ID", 0, 0, 0}, {"Station", 1, 0, 0}, {"ObsAngle", 2, 1, 1}, {"Azimuth", 3, 0, 1},
                {"SideLength", 4, 1, 1}, {"XCoordIncrement", 5, 1, 1}, {"YCoordIncrement", 6, 1, 1},
                {"XCoord", 7, 0, 0}, {"YCoord", 8, 0, 0}};
    // Two-angle connection: angles and corrections on the inner rows only, increments on rows 1 to
    // n - 3.
    case ADJ_TWO_ANGLE:
        return {{"ID", 0, 0, 0}, {"Station", 1, 0, 0}, {"ObsAngle", 2, 1, 1}, {"Correction", 3, 1, 1},
                {"CorrectdeAngle", 4, 1, 1}, {"Azimuth", 5, 0, 1}, {"SideLength", 6, 0, 1},
                {"XCoordIncrement", 7, 1, 2}, {"YCoordIncrement", 8, 1, 2},
                {"AdjustedXIncrement", 9, 1, 2}, {"AdjustedYIncrement", 10, 1, 2},
                {"XCoord", 11, 0, 0}, {"YCoord", 12, 0, 0}};
    case ADJ_ONE_ANGLE:
        return {{"ID", 0, 0, 0}, {"Station", 1, 0, 0}, {"ObsAngle", 2, 1, 1}, {"Azimuth", 3, 0, 1},
                {"SideLength", 4, 1, 1}, {"XCoordIncrement", 5, 1, 1}, {"YCoordIncrement", 6, 1, 1},
                {"AdjustedXIncrement", 7, 1, 1}, {"AdjustedYIncrement", 8, 1, 1},
                {"XCoord", 9, 0, 0}, {"YCoord", 10, 0, 0}};
    // Both leveling kinds with a closure share one layout: segment values skip the last row, while
    // point names and heights appear on every row.
    case ADJ_LEVEL_CLOSED:
    case ADJ_LEVEL_ANNEXED:
        return {{"ID", 0, 0, 0}, {"Point", 1, 0, 0}, {"Distance", 2, 0, 1}, {"Stations", 3, 0, 1},
                {"ObsLvlError", 4, 0, 1}, {"Adjust", 5, 0, 1}, {"AdjustedLvlError", 6, 0, 1}, {"Level", 7, 0, 0}};
    case ADJ_LEVEL_SPUR:
        return {{"ID", 0, 0, 0}, {"Point", 1, 0, 0}, {"Distance", 2, 0, 1}, {"Stations", 3, 0, 1},
                {"ObsLvlError", 4, 0, 1}, {"Level", 5, 0, 0}};
    default:
        return {};
    }
}

// Text columns are NOT NULL: an empty cell is stored as '' (a null QString would bind NULL).
QVariant textValue(const QString& s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }

// Mustache works on std::string, so every name and value passes through this UTF-8 copy; the
// explicit length keeps any embedded NUL character.
std::string utf8(const QString& s) { const QByteArray b = s.toUtf8(); return std::string(b.constData(), size_t(b.size())); }

// 123.0405 -> 123°04′05″ for the printed table; other texts unchanged.
QString dmsDisplay(const QString& text)
{
    // The pattern needs exactly four digits after the point: "123.0405" and "-5.3000" convert,
    // while "123.04", "123.04050" or "abc" come back unchanged and untrimmed.
    static const QRegularExpression re(QStringLiteral("^(-?\\d+)\\.(\\d\\d)(\\d\\d)$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return text;
    return m.captured(1) + QStringLiteral("°") + m.captured(2) + QStringLiteral("′") + m.captured(3) + QStringLiteral("″");
}

// Sets the plain key and, for the five angle fields, a second key with the suffix _dms holding the
// degree-sign form, so a template can print either Azimuth or Azimuth_dms.
void setField(kainjow::mustache::data& d, const QString& name, const QString& value)
{
    d.set(utf8(name), utf8(value));
    static const QStringList angles{QStringLiteral("ObsAngle"), QStringLiteral("CorrectdeAngle"), QStringLiteral("Azimuth"),
                                    QStringLiteral("SumAngle"), QStringLiteral("SumAdjAngle")};
    if (angles.contains(name))
        d.set(utf8(name + QStringLiteral("_dms")), utf8(dmsDisplay(value)));
}

// The date in a report's signature line, "2008年3月5日".
QString reportDate(const QDate& day)
{
    // Month and day are written without zero padding.
    return QStringLiteral("%1年%2月%3日").arg(day.year()).arg(day.month()).arg(day.day());
}

} // namespace

// Indexed by kind: the first two kinds share the ClosedTraverse table, while reportTemplateName
// gives them separate templates. A kind out of range gives a null QString, which callers test with
// isEmpty().
QString reportTable(int kind)
{
    static const char* t[] = {"ClosedTraverse", "ClosedTraverse", "OpenTraverse", "TwoAngleConnectingTraverse",
                              "OneAngleConnectingTraverse", "ClosedLeveling", "AnnexedLeveling", "SpurLeveling"};
    return kind >= 0 && kind < ADJ_KIND_COUNT ? QString::fromLatin1(t[kind]) : QString();
}

QString reportTemplateName(int kind)
{
    static const char* t[] = {"ClosedTraverseOuter.dnr", "ClosedTraverse.dnr", "OpenTraverse.dnr", "TwoAngleConnTraverse.dnr",
                              "OneAngleConnTraverse.dnr", "ClosedLeveling.dnr", "AnnexedLeveling.dnr", "SpurLeveling.dnr"};
    return kind >= 0 && kind < ADJ_KIND_COUNT ? QString::fromLatin1(t[kind]) : QString();
}

namespace {

/// One row of `table` per grid row, each with the fields the kind reports for that row.
bool insertGridRows(ProjectDatabase& db, const QString& table, const AdjustGrid& grid)
{
    const int kind = grid.kind();
    const int n = grid.rowCount();
    const QList<FieldCell> map = rowFields(kind);
    // Each grid row becomes one insert that names only the fields whose row range covers it, so
    // the column list differs from row to row. The first failing insert stops the loop and returns
    // false, and a grid without rows inserts nothing and succeeds.
    for (int r = 0; r < n; ++r) {
        QStringList cols;
        QVariantList vals;
        for (const FieldCell& f : map) {
            const int last = n - 1 - f.toBack;
            if (r < f.fromRow || r > last)
                continue;
            cols << QString::fromLatin1(f.field);
            vals << textValue(grid.text(r, f.column));
        }
        if (!db.InsertRow(table, cols, vals))
            return false;
    }
    return true;
}

/// The columns and values of the one AdjustCommonFields row: the names, the grade
/// and the results the kind reports.
void commonFieldsRow(int kind, const AdjustFields& fields, const ReportNames& names, QStringList& cols,
                     QVariantList& vals)
{
    // The row always has ID 1 and a Grade; the three names are added only when non-empty, and the
    // kind decides which result fields follow.
    cols = {QStringLiteral("ID")};
    vals = {1};
    auto add = [&](const char* name, const QString& value) { cols << QString::fromLatin1(name); vals << textValue(value); };
    if (!names.project.isEmpty()) add("ProjectName", names.project);
    if (!names.calculator.isEmpty()) add("CalcName", names.calculator);
    if (!names.checker.isEmpty()) add("CheckName", names.checker);
    add("Grade", names.grade);
    switch (kind) {
    case ADJ_CLOSED_OUTER:
    case ADJ_CLOSED:
        add("f", fields.f); add("fr", fields.fr); add("fx", fields.fx); add("fy", fields.fy);
        // The closed traverses store the L field as SumLength, while the spur, two-angle and
        // closed or annexed leveling kinds store routeLength under that name.
        add("K", fields.K); add("fb", fields.fb); add("SumLength", fields.L);
        add("SumAngle", fields.sumAngle); add("SumAdjAngle", fields.sumAdjAngle);
        break;
    case ADJ_SPUR:
    case ADJ_LEVEL_SPUR:
        add("SumLength", fields.routeLength);
        break;
    case ADJ_TWO_ANGLE:
        add("f", fields.f); add("fr", fields.fr); add("fx", fields.fx); add("fy", fields.fy);
        add("K", fields.K); add("fb", fields.fb); add("SumLength", fields.routeLength);
        break;
    case ADJ_ONE_ANGLE:
        add("f", fields.f); add("fx", fields.fx); add("fy", fields.fy); add("K", fields.K);
        break;
    case ADJ_LEVEL_CLOSED:
    case ADJ_LEVEL_ANNEXED:
        add("fr", fields.fr); add("fh", fields.fh); add("SumLength", fields.routeLength);
        break;
    default:
        break;
    }
}

} // namespace

bool writeReportTables(ProjectDatabase& db, const AdjustGrid& grid, const AdjustFields& fields, const ReportNames& names)
{
    const int kind = grid.kind();
    const QString table = reportTable(kind);
    if (table.isEmpty())
        return false;
    // The transaction spans both deletions and all inserts; every early return below skips
    // commit(), so nothing written here is committed unless every step succeeded.
    Transaction tx(db);
    if (!tx.active())
        return false;
    // Both tables are emptied first so that a shorter grid leaves no rows of an older report; only
    // the current kind's row table is cleared, and the tables of the other kinds keep their rows.
    if (!db.ExecuteSql(QStringLiteral("delete from %1").arg(table)) || !db.ExecuteSql(QStringLiteral("delete from AdjustCommonFields")))
        return false;
    if (!insertGridRows(db, table, grid))
        return false;
    QStringList cols;
    QVariantList vals;
    commonFieldsRow(kind, fields, names, cols, vals);
    if (!db.InsertRow(QStringLiteral("AdjustCommonFields"), cols, vals))
        return false;
    return tx.commit();
}

QString loadReportTemplate(int kind)
{
    const QString name = reportTemplateName(kind);
    if (name.isEmpty())
        return QString();
    initReportResources();
    // A template beside the programs or in the installed data folder overrides the built-in one.
    QStringList candidates;
    // findResource gives an empty path when no file is found on disk. The resource path is always
    // the last candidate, so a disk file that fails to open falls back to the built-in template.
    const QString onDisk = findResource(QStringLiteral("DNRReport/") + name);
    if (!onDisk.isEmpty())
        candidates << onDisk;
    candidates << QStringLiteral(":/DNRReport/") + name;
    for (const QString& path : candidates) {
        QFile f(path);
        // A file read as empty text is returned as is, and renderReportHtml then reports it as a
        // missing template.
        if (f.open(QIODevice::ReadOnly))
            return QString::fromUtf8(f.readAll());
    }
    return QString();
}

QString renderReportTemplate(ProjectDatabase& db, int kind, const QString& templateText, QString* error)
{
    using namespace kainjow::mustache;
    const QString table = reportTable(kind);
    if (table.isEmpty()) {
        // error may be null; every failure path checks it before writing.
        if (error) *error = QStringLiteral("ERROR");
        return QString();
    }
    // The data tree has Kind and Date at the top, every column of the AdjustCommonFields row as a
    // top-level key, and the row table as the list rows.
    data root;
    root.set("Kind", utf8(adjustKindLabel(kind)));
    root.set("Date", utf8(reportDate(programNow().date())));
    auto common = db.OpenRecordSet(QStringLiteral("select * from AdjustCommonFields"));
    if (!common || !common->IsOpen()) {
        if (error) *error = db.LastError();
        return QString();
    }
    // Only the first common row is read; an empty table leaves those keys unset, and the template
    // renders them as empty.
    if (!common->Eof())
        for (const QString& c : common->ColumnNames())
            setField(root, c, common->GetCollect(c));
    list rows;
    // Ordering by rowid prints the rows in the order writeReportTables inserted them, which is the
    // grid order.
    auto rs = db.OpenRecordSet(QStringLiteral("select * from %1 order by rowid").arg(table));
    if (!rs || !rs->IsOpen()) {
        if (error) *error = db.LastError();
        return QString();
    }
    for (; !rs->Eof(); rs->MoveNext()) {
        data row;
        for (const QString& c : rs->ColumnNames())
            setField(row, c, rs->GetCollect(c));
        rows.push_back(row);
    }
    root.set("rows", rows);
    mustache tmpl(utf8(templateText));
    if (!tmpl.is_valid()) {
        if (error) *error = QString::fromStdString(tmpl.error_message());
        return QString();
    }
    const std::string out = tmpl.render(root);
    // is_valid is checked again after rendering because rendering can also leave an error on the
    // template.
    if (!tmpl.is_valid()) {
        if (error) *error = QString::fromStdString(tmpl.error_message());
        return QString();
    }
    return QString::fromUtf8(out.data(), qsizetype(out.size()));
}

QString renderReportHtml(ProjectDatabase& db, int kind, QString* error)
{
    const QString text = loadReportTemplate(kind);
    if (text.isEmpty()) {
        // A template that cannot be found and one that is empty both end with this message, which
        // names the template file.
        if (error) *error = QStringLiteral("找不到报表模板 DNRReport/%1").arg(reportTemplateName(kind));
        return QString();
    }
    return renderReportTemplate(db, kind, text, error);
}

QString writeReportPdf(const QString& html, const QString& path)
{
    QTextDocument doc;
    doc.setHtml(html);
    // The report is always laid out in landscape.
    return writeDocumentPdf(doc, path, QStringLiteral("平差报告"), true);
}

QString writeDocumentPdf(QTextDocument& doc, const QString& path, const QString& title, bool landscape)
{
    // QPdfWriter lays text out with fonts, which needs a QGuiApplication; under a plain
    // QCoreApplication the reason is returned and no file is touched.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QStringLiteral("PDF output needs the graphical application");
    // The PDF is built in memory first, so the target file is written only once the whole document
    // exists.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    { // the writer finishes the document when it goes
        QPdfWriter writer(&pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        writer.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Kestrel"));
        // print paginates the document with the writer's page size, orientation and 12 mm margins.
        doc.print(&writer);
    }
    // A non-empty reason from writeFileAtomically means failure; it is returned with the path
    // added.
    const QString why = writeFileAtomically(path, pdf.data());
    if (!why.isEmpty())
        return QStringLiteral("无法写入文件 %1：%2").arg(path, why);
    return QString();
}

} // namespace kestrel

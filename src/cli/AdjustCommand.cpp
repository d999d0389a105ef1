// kestrel-cli adjust: the adjustment form without a window. Loads a saved grid or
// imports level data, runs "计算", saves the grid and generates the report.
#include <QFileInfo>

#include "adjust/AdjustCalc.h"
#include "adjust/AdjustGrid.h"
#include "adjust/AdjustReport.h"
#include "adjust/LevelImport.h"
#include "base/TextCodec.h"
#include "cli/CliCommand.h"

using namespace kestrel;
using namespace kestrel::cli;

namespace {

// What the command line asks of one run.
struct AdjustRequest {
    int kind = 0, angleMode = 0, grade = 0, mode = 0;
    QStringList gradeList;
    QStringList positional;
    QString report, reportSuffix;
};

/// Reads and checks the arguments into `r`; false with the usage text in `error`.
bool readAdjustRequest(CliArgs& a, AdjustRequest& r, QString* error)
{
    auto fail = [error](const QString& text) {
        *error = text;
        return false;
    };
    if (!a.parse({QStringLiteral("--kind"), QStringLiteral("--angle-mode"), QStringLiteral("--grade"), QStringLiteral("--mode"),
                  QStringLiteral("--import"), QStringLiteral("--out"), QStringLiteral("--report")}))
        return fail(a.error());
    if (!a.has(QStringLiteral("--kind")))
        return fail(QStringLiteral("adjust needs --kind"));
    if (!a.intValue(QStringLiteral("--kind"), &r.kind) || !a.intValue(QStringLiteral("--angle-mode"), &r.angleMode)
        || !a.intValue(QStringLiteral("--grade"), &r.grade) || !a.intValue(QStringLiteral("--mode"), &r.mode))
        return fail(a.error());
    if (r.kind < 0 || r.kind >= ADJ_KIND_COUNT)
        return fail(QStringLiteral("--kind must be 0 to 7"));
    r.gradeList = adjustGradeLabels(r.kind);
    if (r.angleMode < 0 || r.angleMode > 1 || r.mode < 0 || r.mode > 1 || r.grade < 0 || r.grade >= r.gradeList.size())
        return fail(QStringLiteral("--angle-mode, --grade or --mode out of range"));
    r.positional = a.positional();
    if (r.positional.size() > 1 || (r.positional.size() == 1 && a.has(QStringLiteral("--import"))))
        return fail(QStringLiteral("adjust takes one IN.csv or --import, not both"));
    r.report = a.value(QStringLiteral("--report"));
    r.reportSuffix = QFileInfo(r.report).suffix().toLower();
    if (!r.report.isEmpty() && r.reportSuffix != QLatin1String("pdf") && r.reportSuffix != QLatin1String("html")
        && r.reportSuffix != QLatin1String("htm"))
        return fail(QStringLiteral("--report needs a .pdf or .html file"));
    if (a.has(QStringLiteral("--import")) && !isLevelingKind(r.kind))
        return fail(QStringLiteral("--import works with the leveling kinds 5 to 7"));
    return true;
}

/// Fills the grid from --import or the saved grid IN.csv (or leaves it empty); false
/// when that fails.
bool loadAdjustGrid(CliContext& ctx, const AdjustRequest& r, AdjustGrid& grid, IMessageSink& shown)
{
    if (ctx.args.has(QStringLiteral("--import"))) {
        ProjectDatabase& db = ctx.db();
        return db.IsConnected() && importLeveling(db, grid, ctx.args.value(QStringLiteral("--import")));
    }
    if (r.positional.size() == 1)
        return loadGridCsv(grid, r.positional.first(), shown);
    return true;
}

/// Runs "计算"; true when the calculation stopped. A warning that lets it finish
/// ("方位角不闭合!") is shown but is no failure.
bool calculateGrid(const AdjustRequest& r, AdjustGrid& grid, AdjustFields& fields, IMessageSink& shown)
{
    AdjustOptions options;
    options.angleMode = r.angleMode;
    options.grade = r.grade;
    options.distMode = r.mode;
    RecordingSink calculation;
    const bool stopped = calculateAdjustment(grid, options, fields, calculation) == AdjustOutcome::Stopped;
    for (const QString& m : calculation.messages)
        shown.message(m);
    return stopped;
}

/// Writes the report tables and the --report file; false when the tables could not
/// be written (a file that cannot be written is shown as an error).
bool writeAdjustReport(CliContext& ctx, const AdjustRequest& r, const AdjustGrid& grid, const AdjustFields& fields,
                       IMessageSink& shown)
{
    ProjectDatabase& db = ctx.db();
    ReportNames names;
    names.grade = r.gradeList.value(r.grade);
    if (!db.IsConnected() || !writeReportTables(db, grid, fields, names))
        return false;
    QString error;
    const QString html = renderReportHtml(db, r.kind, &error);
    if (!html.isEmpty()) {
        if (r.reportSuffix == QLatin1String("pdf"))
            error = writeReportPdf(html, r.report);
        else
            error = writeFileAtomically(r.report, html.toUtf8());
    }
    if (error.isEmpty())
        shown.message(QStringLiteral("成功生成报表，请切换到平差报告标签！"));
    else
        shown.message(error, IMessageSink::Icon::Error);
    return true;
}

/// The result fields and then every message shown, one "name=value" a line.
QString adjustResultText(const AdjustFields& fields, const RecordingSink& shown)
{
    QString out;
    const QList<QPair<const char*, QString>> lines{{"fb", fields.fb}, {"fx", fields.fx}, {"fy", fields.fy}, {"f", fields.f},
        {"K", fields.K}, {"L", fields.L}, {"fr", fields.fr}, {"fh", fields.fh}, {"SumAngle", fields.sumAngle},
        {"SumAdjAngle", fields.sumAdjAngle}};
    for (const auto& l : lines)
        out += QString::fromLatin1(l.first) + QLatin1Char('=') + l.second + QLatin1Char('\n');
    for (const QString& m : shown.messages)
        out += QStringLiteral("message=") + m + QLatin1Char('\n');
    return out;
}

} // namespace

static int runAdjust(CliContext& ctx)
{
    AdjustRequest r;
    QString usage;
    if (!readAdjustRequest(ctx.args, r, &usage))
        return ctx.usage(usage);

    // Everything the form would show, in order; printed on stdout at the end.
    RecordingSink shown;
    AdjustGrid grid(r.kind);
    AdjustFields fields;
    bool failed = !loadAdjustGrid(ctx, r, grid, shown);
    const bool stopped = !failed && calculateGrid(r, grid, fields, shown);
    if (!failed && ctx.args.has(QStringLiteral("--out")))
        saveGridCsv(grid, ctx.args.value(QStringLiteral("--out")), shown);
    if (!failed && !r.report.isEmpty())
        failed = !writeAdjustReport(ctx, r, grid, fields, shown);

    ctx.out(adjustResultText(fields, shown));
    if (failed || stopped || shown.hasError() || ctx.status() != ExitOk)
        return ExitFailed;
    return ExitOk;
}

static CliRegistrar reg("adjust",
                        "--kind K [--angle-mode A] [--grade G] [--mode D] [--import SOURCE] [IN.csv] [--out OUT.csv] "
                        "[--report OUT.pdf|OUT.html]",
                        runAdjust);

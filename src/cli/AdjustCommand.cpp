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

static int runAdjust(CliContext& ctx)
{
    CliArgs& a = ctx.args;
    if (!a.parse({QStringLiteral("--kind"), QStringLiteral("--angle-mode"), QStringLiteral("--grade"), QStringLiteral("--mode"),
                  QStringLiteral("--import"), QStringLiteral("--out"), QStringLiteral("--report")}))
        return ctx.usage(a.error());
    if (!a.has(QStringLiteral("--kind")))
        return ctx.usage(QStringLiteral("adjust needs --kind"));
    int kind = 0, angleMode = 0, grade = 0, mode = 0;
    if (!a.intValue(QStringLiteral("--kind"), &kind) || !a.intValue(QStringLiteral("--angle-mode"), &angleMode)
        || !a.intValue(QStringLiteral("--grade"), &grade) || !a.intValue(QStringLiteral("--mode"), &mode))
        return ctx.usage(a.error());
    if (kind < 0 || kind >= ADJ_KIND_COUNT)
        return ctx.usage(QStringLiteral("--kind must be 0 to 7"));
    const QStringList gradeList = adjustGradeLabels(kind);
    if (angleMode < 0 || angleMode > 1 || mode < 0 || mode > 1 || grade < 0 || grade >= gradeList.size())
        return ctx.usage(QStringLiteral("--angle-mode, --grade or --mode out of range"));
    const QStringList pos = a.positional();
    if (pos.size() > 1 || (pos.size() == 1 && a.has(QStringLiteral("--import"))))
        return ctx.usage(QStringLiteral("adjust takes one IN.csv or --import, not both"));
    const QString report = a.value(QStringLiteral("--report"));
    const QString reportSuffix = QFileInfo(report).suffix().toLower();
    if (!report.isEmpty() && reportSuffix != QLatin1String("pdf") && reportSuffix != QLatin1String("html")
        && reportSuffix != QLatin1String("htm"))
        return ctx.usage(QStringLiteral("--report needs a .pdf or .html file"));

    // Everything the form would show, in order; printed on stdout at the end.
    RecordingSink shown;
    AdjustGrid grid(kind);
    bool failed = false;
    if (a.has(QStringLiteral("--import"))) {
        if (!isLevelingKind(kind))
            return ctx.usage(QStringLiteral("--import works with the leveling kinds 5 to 7"));
        ProjectDatabase& db = ctx.db();
        if (!db.IsConnected() || !importLeveling(db, grid, a.value(QStringLiteral("--import"))))
            failed = true;
    } else if (pos.size() == 1) {
        if (!loadGridCsv(grid, pos.first(), shown))
            failed = true;
    }

    AdjustFields fields;
    AdjustOptions options;
    options.angleMode = angleMode;
    options.grade = grade;
    options.distMode = mode;
    bool stopped = false;
    if (!failed) {
        // A warning of the calculation that lets it finish ("方位角不闭合!") is shown but
        // is no failure: only a stopped calculation is.
        RecordingSink calculation;
        stopped = calculateAdjustment(grid, options, fields, calculation) == AdjustOutcome::Stopped;
        for (const QString& m : calculation.messages)
            shown.message(m);
    }

    if (!failed && a.has(QStringLiteral("--out")))
        saveGridCsv(grid, a.value(QStringLiteral("--out")), shown);

    if (!failed && !report.isEmpty()) {
        ProjectDatabase& db = ctx.db();
        ReportNames names;
        names.grade = gradeList.value(grade);
        QString error;
        if (db.IsConnected() && writeReportTables(db, grid, fields, names)) {
            const QString html = renderReportHtml(db, kind, &error);
            if (!html.isEmpty()) {
                if (reportSuffix == QLatin1String("pdf"))
                    error = writeReportPdf(html, report);
                else
                    error = writeFileAtomically(report, html.toUtf8());
            }
            if (error.isEmpty())
                shown.message(QStringLiteral("成功生成报表，请切换到平差报告标签！"));
            else
                shown.message(error, IMessageSink::Icon::Error);
        } else {
            failed = true;
        }
    }

    QString out;
    const QList<QPair<const char*, QString>> lines{{"fb", fields.fb}, {"fx", fields.fx}, {"fy", fields.fy}, {"f", fields.f},
        {"K", fields.K}, {"L", fields.L}, {"fr", fields.fr}, {"fh", fields.fh}, {"SumAngle", fields.sumAngle},
        {"SumAdjAngle", fields.sumAdjAngle}};
    for (const auto& l : lines)
        out += QString::fromLatin1(l.first) + QLatin1Char('=') + l.second + QLatin1Char('\n');
    for (const QString& m : shown.messages)
        out += QStringLiteral("message=") + m + QLatin1Char('\n');
    ctx.out(out);
    if (failed || stopped || shown.hasError() || ctx.status() != ExitOk)
        return ExitFailed;
    return ExitOk;
}

static CliRegistrar reg("adjust",
                        "--kind K [--angle-mode A] [--grade G] [--mode D] [--import SOURCE] [IN.csv] [--out OUT.csv] "
                        "[--report OUT.pdf|OUT.html]",
                        runAdjust);

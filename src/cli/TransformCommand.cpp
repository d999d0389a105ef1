// kestrel-cli transform and transform-params: coordinate transformation between the
// systems of docs/transform.md, and the least-squares estimate of a parameter set.
#include "cli/CliCommand.h"

#include <QFile>

#include "base/TextCodec.h"
#include "exchange/TextExport.h"
#include "geo/BatchTransform.h"
#include "geo/ParamEstimation.h"
#include "geo/Transformer.h"

using namespace kestrel;
using namespace kestrel::cli;
using namespace kestrel::geo;

namespace {

// Reads and decodes the whole file; when it cannot be opened the error is already shown, so
// callers simply exit 1.
bool readText(const QString& path, QString* text, CliContext& ctx)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ctx.sink.message(QStringLiteral("Open file failed!"), IMessageSink::Icon::Error);
        return false;
    }
    *text = decodeFileText(f.readAll());
    return true;
}

/// Reads --from and --to; on a bad name reports it as a usage error.
bool systems(CliContext& ctx, CoordSystem* from, CoordSystem* to, int* exitCode)
{
    QString error;
    // Both systems are required in every mode, including --point.
    if (!ctx.args.has("--from") || !ctx.args.has("--to")) {
        *exitCode = ctx.usage(QStringLiteral("--from and --to are needed"));
        return false;
    }
    // When --from cannot be parsed, --to is never parsed, so error describes only the first bad
    // name.
    if (!parseSystem(ctx.args.value("--from"), from, &error) || !parseSystem(ctx.args.value("--to"), to, &error)) {
        *exitCode = ctx.usage(error);
        return false;
    }
    return true;
}

int runTransform(CliContext& ctx)
{
    // --table is the only plain flag; the other options take values.
    if (!ctx.args.parse({"--from", "--to", "--params", "--layout", "--sep", "--point"}, {"--table"}))
        return ctx.usage(ctx.args.error());
    // code receives the exit status chosen by systems() when it fails.
    int layout = 0, sep = 0, code = 0;
    if (!ctx.args.intValue("--layout", &layout) || !ctx.args.intValue("--sep", &sep))
        return ctx.usage(ctx.args.error());
    // Range checks happen before the systems are read, so a bad --layout is reported first.
    if (layout < 0 || layout > 7 || sep < 0 || sep > 2)
        return ctx.usage(QStringLiteral("--layout is 0-7, --sep 0-2"));
    CoordSystem from, to;
    if (!systems(ctx, &from, &to, &code))
        return code;
    // Without --params, setup gets default-constructed TransformParams.
    TransformParams params;
    if (ctx.args.has("--params")) {
        QString text, error;
        if (!readText(ctx.args.value("--params"), &text, ctx))
            return ExitFailed;
        if (!parseParams(text, &params, &error)) {
            ctx.sink.message(error, IMessageSink::Icon::Error);
            return ExitFailed;
        }
    }
    const QStringList pos = ctx.args.positional();
    const bool point = ctx.args.has("--point"), table = ctx.args.has("--table");
    // The three modes exclude each other: --point takes no files and no --table, --table takes
    // zero or one OUT, and otherwise exactly IN and OUT are needed.
    if (point && (table || !pos.isEmpty()))
        return ctx.usage(QStringLiteral("--point takes no files"));
    if (table && pos.size() > 1)
        return ctx.usage(QStringLiteral("--table takes at most one OUT"));
    if (!point && !table && pos.size() != 2)
        return ctx.usage(QStringLiteral("transform needs IN and OUT, --table or --point"));
    Transformer t;
    QString error;
    if (!t.setup(from, to, params, &error)) {
        ctx.sink.message(error, IMessageSink::Icon::Error);
        return ExitFailed;
    }
    if (point) {
        // "500000,4000000" gives two fields and "1,2,3" three; a missing third field reaches
        // readPoint as an empty string.
        const QStringList f = ctx.args.value("--point").split(QLatin1Char(','));
        if (f.size() < 2 || f.size() > 3)
            return ctx.usage(QStringLiteral("--point needs \"a,b\" or \"a,b,c\""));
        Point3 in, out;
        // The fields are read as coordinates of the source system; either step fills error on
        // failure, and the same message path reports both.
        if (!readPoint(from, f.at(0), f.at(1), f.size() > 2 ? f.at(2) : QString(), &in, &error)
            || !t.transform(in, &out, &error)) {
            ctx.sink.message(error, IMessageSink::Icon::Error);
            return ExitFailed;
        }
        ctx.out(writePoint(to, out).join(QLatin1Char(',')) + QLatin1Char('\n'));
        return ExitOk;
    }
    // With --table and no OUT, pos.value(0) yields an empty string rather than failing.
    const bool ok = table ? transformCoordinateTable(t, ctx.db(), pos.value(0), layout, sep, ctx.sink)
                          : transformCoordinateFile(t, pos.at(0), pos.at(1), layout, sep, ctx.sink);
    return ok ? ctx.status() : ExitFailed;
}

int runTransformParams(CliContext& ctx)
{
    if (!ctx.args.parse({"--model", "--from", "--to", "--convention", "--exclude", "--save"}))
        return ctx.usage(ctx.args.error());
    // --model is compared as text, so an absent option gives an empty string and a usage error.
    const QString m = ctx.args.value("--model");
    if (m != QLatin1String("7") && m != QLatin1String("4"))
        return ctx.usage(QStringLiteral("--model is 7 or 4"));
    // Without --convention, coordinate_frame is used.
    const QString conv = ctx.args.value("--convention", QStringLiteral("coordinate_frame"));
    if (conv != QLatin1String("coordinate_frame") && conv != QLatin1String("position_vector"))
        return ctx.usage(QStringLiteral("--convention is coordinate_frame or position_vector"));
    int code = 0;
    CoordSystem from, to;
    if (!systems(ctx, &from, &to, &code))
        return code;
    const QStringList pos = ctx.args.positional();
    if (pos.size() != 1)
        return ctx.usage(QStringLiteral("transform-params needs one COMMON file"));
    QString text;
    if (!readText(pos.first(), &text, ctx))
        return ExitFailed;
    QStringList errors;
    // Errors from every line are collected and reported together in one message; any error stops
    // the estimate.
    QList<CommonPoint> points = parseCommonPoints(text, from, to, &errors);
    if (!errors.isEmpty()) {
        ctx.sink.message(QStringLiteral("公共点文件有误：\n") + errors.join(QLatin1Char('\n')), IMessageSink::Icon::Error);
        return ExitFailed;
    }
    // A comma list with empty items skipped, so "A,,B" names A and B; every point carrying a
    // listed name is marked unused, and a name that matches no point is a usage error.
    const QStringList excluded = ctx.args.value("--exclude").split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& name : excluded) {
        bool found = false;
        for (CommonPoint& p : points)
            if (p.name == name) {
                p.use = false;
                found = true;
            }
        if (!found)
            return ctx.usage(QStringLiteral("--exclude: no common point %1").arg(name));
    }
    // The model and convention strings were validated above, so each maps to exactly one enum
    // value.
    const Estimate e = estimateParams(m == QLatin1String("7") ? TransformParams::Model::Seven : TransformParams::Model::Four,
                                      from, to, points,
                                      conv == QLatin1String("position_vector") ? TransformParams::Convention::PositionVector
                                                                               : TransformParams::Convention::CoordinateFrame);
    if (!e.ok) {
        ctx.sink.message(e.error, IMessageSink::Icon::Error);
        return ExitFailed;
    }
    // The report is printed before saving, so a failed --save still leaves the report on stdout
    // but exits 1.
    ctx.out(e.reportText());
    if (ctx.args.has("--save") && !writeTextFile(ctx.args.value("--save"), e.params.toText(), ctx.sink))
        return ExitFailed;
    return ctx.status();
}

} // namespace

// ---- coordinate transformation commands ----
static CliRegistrar regTransform("transform",
                                 "--from SYS --to SYS [--params FILE] [--layout L] [--sep S] (IN OUT | --table [OUT] | --point A,B[,C])",
                                 runTransform);
static CliRegistrar regTransformParams("transform-params",
                                       "--model 7|4 --from SYS --to SYS [--convention C] [--exclude NAMES] [--save FILE] COMMON.csv",
                                       runTransformParams);
// ---- end coordinate transformation commands ----

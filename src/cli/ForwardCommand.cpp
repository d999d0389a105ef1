// kestrel-cli forward [--kind K | --file FILE --format F] [--angles U] [--oriented] [--no-store]:
// the batch forward computation of the side shots of a downloaded measurement table
// (or of an instrument file), written into CoorEdit. Prints the points as CSV; stations
// without orientation and shots left out are reported on stderr (exit 1).
#include <QFile>

#include "cli/CliCommand.h"
#include "cogo/BatchForward.h"

using namespace kestrel;
using namespace kestrel::cli;

static int runForward(CliContext& ctx)
{
    if (!ctx.args.parse({"--kind", "--file", "--format", "--angles"}, {"--oriented", "--no-store"}))
        return ctx.usage(ctx.args.error());
    if (!ctx.args.positional().isEmpty())
        return ctx.usage(QStringLiteral("forward takes no positional arguments"));
    cogo::ForwardOptions options;
    options.circleOriented = ctx.args.has("--oriented");
    if (ctx.args.has("--angles") && !cogo::angleUnitByName(ctx.args.value("--angles"), &options.plainAngles))
        return ctx.usage(QStringLiteral("--angles is one of dms, deg, gon, rad, mil"));
    ProjectDatabase& db = ctx.db();
    if (!db.IsConnected())
        return ExitFailed;
    cogo::ForwardResult result;
    if (ctx.args.has("--file")) {
        if (ctx.args.has("--kind"))
            return ctx.usage(QStringLiteral("--file and --kind exclude each other"));
        QFile f(ctx.args.value("--file"));
        if (!f.open(QIODevice::ReadOnly)) {
            ctx.sink.message(QStringLiteral("Open file failed!"), IMessageSink::Icon::Error);
            return ExitFailed;
        }
        if (!cogo::forwardFromFile(ctx.args.value("--format"), f.readAll(), cogo::knownPointsFromDatabase(db), options, &result))
            return ctx.usage(QStringLiteral("--format is one of gts, sss, birch, birch-file, alder"));
    } else {
        cogo::MeasTable table = cogo::MeasTable::Dogwood;
        if (ctx.args.has("--kind") && !cogo::measTableByKind(ctx.args.value("--kind"), &table))
            return ctx.usage(QStringLiteral("--kind is one of vega-meas, birch-meas, alder-meas"));
        result = cogo::forwardFromDatabase(db, table, options);
    }
    if (!ctx.args.has("--no-store") && !result.points.isEmpty())
        cogo::storeForwardPoints(db, result.points, ctx.sink);
    for (const QString& m : cogo::forwardMessages(result))
        ctx.sink.message(m, IMessageSink::Icon::Warning);
    ctx.out(cogo::forwardCsv(result));
    return ctx.status();
}

static CliRegistrar reg("forward", "[--kind vega-meas|birch-meas|alder-meas | --file FILE --format gts|sss|birch|birch-file|alder] [--angles dms|deg|gon] [--oriented] [--no-store]", runForward);

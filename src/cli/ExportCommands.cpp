// kestrel-cli export, export-fixed, export-meas, dxf, cass, corvid and sdcard: the
// file exports of the list, run on the list of a kind read from its table (the list
// that KIND shows in a new process; kinds that only an import fills have no rows).
#include "cli/CliCommand.h"
#include "db/DataKind.h"
#include "exchange/PointExport.h"
#include "exchange/SdCardExport.h"
#include "exchange/TextExport.h"

using namespace kestrel;
using namespace kestrel::cli;

namespace {

/// The kind of --kind (default coord); -1 after a usage error.
int kindOption(CliContext& ctx)
{
    // With no --kind the coord kind is used; kindFromName's result is returned unchanged, and
    // callers treat a negative one as a usage error.
    const QString name = ctx.args.value(QStringLiteral("--kind"), QStringLiteral("coord"));
    return kindFromName(name);
}

// Returns an empty string unless there is exactly one positional argument, which every caller
// reports as a usage error.
QString oneOutput(CliContext& ctx, const char*)
{
    const QStringList pos = ctx.args.positional();
    return pos.size() == 1 ? pos.first() : QString();
}

int runExport(CliContext& ctx)
{
    if (!ctx.args.parse({"--layout", "--sep", "--kind"}))
        return ctx.usage(ctx.args.error());
    int layout = 0, sep = 0;
    // An absent --layout or --sep leaves 0, the first layout and separator.
    if (!ctx.args.intValue("--layout", &layout) || !ctx.args.intValue("--sep", &sep))
        return ctx.usage(ctx.args.error());
    const int kind = kindOption(ctx);
    if (kind < 0)
        return ctx.usage(QStringLiteral("unknown kind %1").arg(ctx.args.value("--kind")));
    const QString out = oneOutput(ctx, "export");
    if (out.isEmpty())
        return ctx.usage(QStringLiteral("export needs one OUT"));
    // The layout range comes from the kind's own export layouts, with KIND_JUNIPER_COORD using
    // those of KIND_COORD; with three layouts, --layout 3 is refused, and --sep accepts only 0, 1
    // and 2.
    if (layout < 0 || layout >= exportLayouts(kind == KIND_JUNIPER_COORD ? KIND_COORD : kind).size()
        || sep < 0 || sep > 2)
        return ctx.usage(QStringLiteral("--layout or --sep out of range"));
    // generalExportKind picks the kind whose rows are written; the line builder is made for that
    // kind's column count, the chosen layout and a separator derived from the output path and
    // --sep.
    const int rowsOf = generalExportKind(kind);
    writeListExport(ctx.db(), rowsOf, out,
                    generalExportLine(rowsOf, int(listColumns(rowsOf).size()), layout, separatorForPath(out, sep)), ctx.sink);
    return ctx.status();
}

int runExportFixed(CliContext& ctx)
{
    if (!ctx.args.parse({"--kind"}))
        return ctx.usage(ctx.args.error());
    const int kind = kindOption(ctx);
    if (kind < 0)
        return ctx.usage(QStringLiteral("unknown kind %1").arg(ctx.args.value("--kind")));
    const QString out = oneOutput(ctx, "export-fixed");
    if (out.isEmpty())
        return ctx.usage(QStringLiteral("export-fixed needs one OUT"));
    // The success message appears only when the write succeeded and fixedLayoutWrites accepts the
    // kind; in every case the exit status comes from the sink's failure count.
    if (writeListExport(ctx.db(), kind, out, fixedExportLine(kind), ctx.sink) && fixedLayoutWrites(kind))
        ctx.sink.message(QStringLiteral("数据导出成功!"));
    return ctx.status();
}

int runExportMeas(CliContext& ctx)
{
    if (!ctx.args.parse({"--kind", "--what"}))
        return ctx.usage(ctx.args.error());
    const int kind = kindOption(ctx);
    // The kind is not checked separately here: a negative kind or an unknown --what both end as a
    // null result from findMeasExport and one usage message.
    const MeasExport* e = findMeasExport(kind, ctx.args.value("--what"));
    if (!e)
        return ctx.usage(QStringLiteral("export-meas needs --kind vega-meas|birch-meas and --what angle|hd|sd"));
    const QString out = oneOutput(ctx, "export-meas");
    if (out.isEmpty())
        return ctx.usage(QStringLiteral("export-meas needs one OUT"));
    if (writeListExport(ctx.db(), kind, out, measExportLine(*e), ctx.sink))
        ctx.sink.message(QStringLiteral("数据导出成功!"));
    return ctx.status();
}

// Shared by dxf, cass and corvid, which differ only in the point format and the command name used
// in the usage text.
int runPoints(CliContext& ctx, PointFormat format, const char* name)
{
    if (!ctx.args.parse({"--kind"}))
        return ctx.usage(ctx.args.error());
    const int kind = kindOption(ctx);
    if (kind < 0)
        return ctx.usage(QStringLiteral("unknown kind %1").arg(ctx.args.value("--kind")));
    const QString out = oneOutput(ctx, name);
    if (out.isEmpty())
        return ctx.usage(QStringLiteral("%1 needs one OUT").arg(QLatin1String(name)));
    // The exit status depends only on the failure messages that exportPoints sends to the sink.
    exportPoints(ctx.db(), kind, format, out, ctx.sink);
    return ctx.status();
}

int runSdCard(CliContext& ctx)
{
    if (!ctx.args.parse({"--edition", "--folder", "--job", "--name", "--subfolder", "--unit", "--precision"}))
        return ctx.usage(ctx.args.error());
    SdCardOptions o;
    // Options that are absent keep the values SdCardOptions starts with; all four are
    // range-checked below.
    if (!ctx.args.intValue("--edition", &o.edition) || !ctx.args.intValue("--job", &o.job)
        || !ctx.args.intValue("--unit", &o.unit) || !ctx.args.intValue("--precision", &o.precision))
        return ctx.usage(ctx.args.error());
    if (!ctx.args.positional().isEmpty())
        return ctx.usage(QStringLiteral("sdcard takes no arguments"));
    // Accepted ranges: edition 0–2, job 0–19, unit 0–4, precision 0–1; any one outside its range
    // gives the same usage error.
    if (o.edition < 0 || o.edition > 2 || o.job < 0 || o.job > 19 || o.unit < 0 || o.unit > 4 || o.precision < 0
        || o.precision > 1)
        return ctx.usage(QStringLiteral("an index is out of range"));
    if (!ctx.args.has("--folder"))
        return ctx.usage(QStringLiteral("sdcard needs --folder DIR"));
    // Edition 0 runs without --name; editions 1 and 2 refuse to run without it.
    if (o.edition != 0 && !ctx.args.has("--name"))
        return ctx.usage(QStringLiteral("editions 1 and 2 need --name NAME"));
    o.folder = ctx.args.value("--folder");
    o.subfolder = ctx.args.value("--subfolder");
    o.name = ctx.args.value("--name");
    // The time stamp is read once here, so the whole export uses a single value.
    o.now = programNow();
    exportSdCard(ctx.db(), o, ctx.sink);
    return ctx.status();
}

} // namespace

static CliRegistrar regExport("export", "--layout L --sep S [--kind KIND] OUT", runExport);
static CliRegistrar regFixed("export-fixed", "--kind KIND OUT", runExportFixed);
static CliRegistrar regMeas("export-meas", "--kind vega-meas|birch-meas --what angle|hd|sd OUT", runExportMeas);
// Each lambda binds a format and a command name, so one runPoints handler serves three
// registrations.
static CliRegistrar regDxf("dxf", "[--kind KIND] OUT", [](CliContext& c) { return runPoints(c, PointFormat::Dxf, "dxf"); });
static CliRegistrar regCass("cass", "[--kind KIND] OUT", [](CliContext& c) { return runPoints(c, PointFormat::Cass, "cass"); });
static CliRegistrar regCorvid("corvid", "[--kind KIND] OUT",
                              [](CliContext& c) { return runPoints(c, PointFormat::Corvid, "corvid"); });
static CliRegistrar regSd("sdcard", "--edition E --folder DIR (--job J | --name NAME) [--subfolder NAME] [--unit U] [--precision P]",
                          runSdCard);

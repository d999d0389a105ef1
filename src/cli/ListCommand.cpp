// kestrel-cli list KIND: the main list of KIND as CSV, exactly as the list export writes it.
#include "cli/CliCommand.h"
#include "db/DataKind.h"

using namespace kestrel;
using namespace kestrel::cli;

static int runList(CliContext& ctx)
{
    if (!ctx.args.parse({}))
        return ctx.usage(ctx.args.error());
    const QStringList pos = ctx.args.positional();
    if (pos.size() != 1)
        return ctx.usage(QStringLiteral("list needs one KIND"));
    const int kind = kindFromName(pos.first());
    if (kind < 0)
        return ctx.usage(QStringLiteral("unknown kind %1").arg(pos.first()));
    ctx.printList(kind);
    return ctx.status();
}

static CliRegistrar reg("list", "KIND", runList);

// kestrel-cli fieldbook OUT.xlsx: the field-book export of the Wren/Sparrow list.
#include "cli/CliCommand.h"
#include "db/DataKind.h"
#include "level/FieldBook.h"

using namespace kestrel;
using namespace kestrel::cli;

static int runFieldbook(CliContext& ctx)
{
    // Empty option lists make any option a usage error, so the command accepts only one positional
    // argument.
    if (!ctx.args.parse({}))
        return ctx.usage(ctx.args.error());
    const QStringList pos = ctx.args.positional();
    if (pos.size() != 1)
        return ctx.usage(QStringLiteral("fieldbook needs one OUT.xlsx"));
    ProjectDatabase& db = ctx.db();
    if (!db.IsConnected())
        return ExitFailed;
    // The whole KIND_WREN_MEAS list is loaded and passed to ExportFieldBook; if that returns false
    // the exit is 1 whatever the sink recorded.
    const ListData list = loadList(db, KIND_WREN_MEAS);
    return ExportFieldBook(list, pos.first(), ctx.sink) ? ctx.status() : ExitFailed;
}

static CliRegistrar reg("fieldbook", "OUT.xlsx", runFieldbook);

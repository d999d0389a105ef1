// kestrel-cli restore-last: the working tables of the safety copy that the window program
// left at its last exit (Adjustment.last.db beside the database) copied back.
#include "cli/CliCommand.h"
#include "db/SafetyCopy.h"

using namespace kestrel;
using namespace kestrel::cli;

static int runRestoreLast(CliContext& ctx)
{
    if (!ctx.args.parse({}))
        return ctx.usage(ctx.args.error());
    if (!ctx.args.positional().isEmpty())
        return ctx.usage(QStringLiteral("restore-last takes no arguments"));
    int rows = 0;
    const QString why = restoreWorkingTables(ctx.db(), &rows);
    if (!why.isEmpty()) {
        ctx.sink.message(why, IMessageSink::Icon::Error);
        return ExitFailed;
    }
    ctx.sink.message(QStringLiteral("已恢复上次的工作数据：%1 行").arg(rows));
    return ctx.status();
}

static CliRegistrar reg("restore-last", "", runRestoreLast);

// kestrel-cli import --type T [--format F] [--sep S] FILE: the import command; prints
// the list it leaves shown; a traverse file's remark text goes to stderr.
#include "cli/CliCommand.h"
#include "exchange/ImportRegistry.h"

#include <cstdio>

using namespace kestrel;
using namespace kestrel::cli;

static int runImportCommand(CliContext& ctx)
{
    if (!ctx.args.parse({"--type", "--format", "--sep"}))
        return ctx.usage(ctx.args.error());
    ImportOptions o;
    if (!ctx.args.intValue("--type", &o.type) || !ctx.args.intValue("--format", &o.format)
        || !ctx.args.intValue("--sep", &o.separator))
        return ctx.usage(ctx.args.error());
    const QStringList pos = ctx.args.positional();
    if (pos.size() != 1)
        return ctx.usage(QStringLiteral("import needs one FILE"));
    o.path = pos.first();
    const ImportOutcome r = runImport(ctx.db(), o, ctx.sink, ListRows::LeaveInTable);
    if (r.ok && r.listInTable)
        ctx.printList(r.list.kind);
    else if (r.ok)
        ctx.out(listToCsv(r.list));
    if (!r.remark.isEmpty()) {
        const QByteArray b = r.remark.toUtf8();
        std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
        if (!r.remark.endsWith(QLatin1Char('\n')))
            std::fputc('\n', stderr);
    }
    return r.ok ? ctx.status() : ExitFailed;
}

static CliRegistrar reg("import", "--type T [--format F] [--sep S] FILE", runImportCommand);

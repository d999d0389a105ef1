// kestrel-cli wren-convert FILE: a Wren/Sparrow parse download whose received text is
// the content of FILE; prints the list shown afterwards (wren-meas).
#include "cli/CliCommand.h"
#include "db/DataKind.h"
#include "level/WrenStore.h"

#include <QFile>

using namespace kestrel;
using namespace kestrel::cli;

static int runWrenConvert(CliContext& ctx)
{
    if (!ctx.args.parse({}))
        return ctx.usage(ctx.args.error());
    const QStringList pos = ctx.args.positional();
    if (pos.size() != 1)
        return ctx.usage(QStringLiteral("wren-convert needs one FILE"));
    QFile f(pos.first());
    if (!f.open(QIODevice::ReadOnly)) {
        ctx.sink.message(QStringLiteral("Open file failed!\n%1: %2").arg(pos.first(), f.errorString()),
                         IMessageSink::Icon::Error);
        return ExitFailed;
    }
    const QByteArray received = f.readAll();
    ProjectDatabase& db = ctx.db();
    if (!db.IsConnected())
        return ExitFailed;
    ParseWrenReceived(db, received);
    ctx.printList(KIND_WREN_MEAS);
    return ctx.status();
}

static CliRegistrar reg("wren-convert", "FILE", runWrenConvert);

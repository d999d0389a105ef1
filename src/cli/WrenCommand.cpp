// kestrel-cli wren --port N (--download | --raw OUT | --upload): the Wren/Sparrow
// dialog's parse download (prints the list shown afterwards), raw download into OUT,
// and upload of WrenData.
#include "cli/CliCommand.h"
#include "db/DataKind.h"
#include "level/SerialLevelPort.h"
#include "level/WrenLink.h"
#include "level/WrenRecord.h"
#include "level/WrenStore.h"

#include <atomic>
#include <cstdio>
#include <unistd.h>

using namespace kestrel;
using namespace kestrel::cli;

static int runWren(CliContext& ctx)
{
    if (!ctx.args.parse({"--port", "--raw"}, {"--download", "--upload"}))
        return ctx.usage(ctx.args.error());
    int port = 0;
    if (!ctx.args.intValue("--port", &port))
        return ctx.usage(ctx.args.error());
    // Counts the chosen modes; anything but exactly one of --download, --raw and --upload, such as
    // none or both --raw and --upload, is a usage error.
    const int modes = int(ctx.args.has("--download")) + int(ctx.args.has("--raw")) + int(ctx.args.has("--upload"));
    // Port numbers start at 1, so 0 or a negative --port is refused, as is a missing --port or any
    // positional argument.
    if (!ctx.args.has("--port") || port < 1 || modes != 1 || !ctx.args.positional().isEmpty())
        return ctx.usage(QStringLiteral("wren needs --port N and one of --download, --raw OUT, --upload"));

    ProjectDatabase& db = ctx.db();
    if (!db.IsConnected())
        return ExitFailed;
    SerialLevelPort serial;
    // A port that fails to open ends the command with wrenPortMessage as a warning, before
    // anything is sent or received.
    if (!WrenOpenPort(serial, port)) {
        ctx.sink.message(wrenPortMessage(port), IMessageSink::Icon::Warning);
        return ExitFailed;
    }
    std::atomic<bool>& stop = CliContext::stopOnSignal();
    if (ctx.args.has("--upload")) {
        const TerminalProgress terminal;
        const WrenOutcome r = WrenUpload(serial, WrenUploadLines(db), stop, ctx.sink,
                                         [&terminal](int p) { terminal.show("%3d%%", p); });
        terminal.finish();
        // The port is closed before the outcome is turned into an exit code; any status but Done
        // fails without a further message.
        serial.Close();
        return r.status == WrenOutcome::Done ? ctx.status() : ExitFailed;
    }
    // Both --download and --raw receive the same text; they differ only in what happens to it
    // afterwards.
    const WrenOutcome r = WrenReceive(serial, stop, ctx.sink);
    serial.Close();
    if (r.status != WrenOutcome::Done)
        return ExitFailed;
    if (ctx.args.has("--raw")) {
        // SaveWrenRaw returns a non-empty value on failure, which is reported as a file-open
        // error.
        if (!SaveWrenRaw(ctx.args.value("--raw"), r.text).isEmpty()) {
            ctx.sink.message(QStringLiteral("Open file failed!"), IMessageSink::Icon::Error);
            return ExitFailed;
        }
        return ctx.status();
    }
    // Replaces the Wren tables with the converted text, then prints the resulting measurement
    // list.
    ReplaceWrenTables(db, ConvertWrenText(r.text));
    ctx.printList(KIND_WREN_MEAS);
    return ctx.status();
}

static CliRegistrar reg("wren", "--port N (--download | --raw OUT | --upload)", runWren);

// kestrel-cli upload --type T [--category C]: the upload dialog without a window.
// Sends the table of the type and category over the port of COMConfig.
#include "cli/CliCommand.h"
#include "comm/ComConfig.h"
#include "comm/SerialPort.h"
#include "comm/Upload.h"

using namespace kestrel;
using namespace kestrel::cli;


// Runs the upload command: it checks that only --type and --category are given, with no positional
// arguments and a known type and category, then loads the port settings and upload plan from the
// project database. It sends the plan over a CSerialPort through runUpload, showing a sent/total
// counter only when the terminal supports it. A stop by signal exits as a failure without a
// message, any other failure is reported as a warning, and success prints the transfer message and
// returns ctx.status().
static int runUploadCommand(CliContext& ctx)
{
    if (!ctx.args.parse({"--type", "--category"}))
        return ctx.usage(ctx.args.error());
    if (!ctx.args.positional().isEmpty())
        return ctx.usage(QStringLiteral("upload takes no arguments"));
    if (!ctx.args.has(QStringLiteral("--type")))
        return ctx.usage(QStringLiteral("upload needs --type T"));
    int type = 0, category = 0;
    if (!ctx.args.intValue(QStringLiteral("--type"), &type) || !ctx.args.intValue(QStringLiteral("--category"), &category))
        return ctx.usage(ctx.args.error());
    // A negative uploadKind marks an unknown type, and the category must be an index into that
    // type's category list: with three categories, only 0, 1 and 2 pass.
    if (uploadKind(type) < 0 || category < 0 || category >= uploadCategories(type).size())
        return ctx.usage(QStringLiteral("no such type or category"));

    ProjectDatabase& db = ctx.db();
    if (!db.IsConnected())
        return ExitFailed;
    const ComSettings settings = loadComSettings(db);
    UploadPlan plan;
    if (!loadUploadPlan(db, type, category, settings.protocol, &plan))
        return ExitFailed;

    const TerminalProgress terminal;
    // Stays empty when the terminal shows no progress, so runUpload gets no callback; the lambda
    // captures terminal by reference, which lives until the function returns.
    UploadProgressFn progress;
    if (terminal.on())
        progress = [&terminal](int sent, int total) { terminal.show("%d/%d", sent, total); };
    CSerialPort port;
    const TransferResult r = runUpload(port, settings, plan, CliContext::stopOnSignal(), progress);
    // Closes the progress line before any message is printed, so the message does not land on the
    // counter's line.
    terminal.finish();
    if (r.status == TransferResult::Stopped)
        return ExitFailed;
    if (!r.ok()) {
        ctx.sink.message(r.message, IMessageSink::Icon::Warning);
        return ExitFailed;
    }
    ctx.sink.message(r.message);
    return ctx.status();
}

static CliRegistrar reg("upload", "--type T [--category C]", runUploadCommand);

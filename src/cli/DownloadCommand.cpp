// kestrel-cli download --instrument I [--category C] [--raw OUT] | download --usb --raw OUT:
// the download dialog without a window. Prints the list shown afterwards as CSV.
#include "cli/CliCommand.h"
#include "comm/ComConfig.h"
#include "comm/DownloadTable.h"
#include "comm/SerialPort.h"
#include "db/DataKind.h"

using namespace kestrel;
using namespace kestrel::cli;


static int runDownloadCommand(CliContext& ctx)
{
    if (!ctx.args.parse({"--instrument", "--category", "--raw"}, {"--usb"}))
        return ctx.usage(ctx.args.error());
    if (!ctx.args.positional().isEmpty())
        return ctx.usage(QStringLiteral("download takes no arguments"));
    const bool usb = ctx.args.has(QStringLiteral("--usb"));
    const bool raw = ctx.args.has(QStringLiteral("--raw"));
    const QString rawPath = ctx.args.value(QStringLiteral("--raw"));
    int instrument = 0, category = 0;
    if (!ctx.args.intValue(QStringLiteral("--instrument"), &instrument) || !ctx.args.intValue(QStringLiteral("--category"), &category))
        return ctx.usage(ctx.args.error());
    const DownloadRow* row = nullptr;
    if (usb) {
        if (!raw)
            return ctx.usage(QStringLiteral("download --usb needs --raw OUT"));
        if (ctx.args.has(QStringLiteral("--instrument")) || ctx.args.has(QStringLiteral("--category")))
            return ctx.usage(QStringLiteral("download --usb takes no --instrument or --category"));
        row = &usbDownload();
    } else {
        if (!ctx.args.has(QStringLiteral("--instrument")))
            return ctx.usage(QStringLiteral("download needs --instrument I or --usb"));
        row = findDownload(instrument, category); // the M edition takes any category
        if (!row || row->instrument < 0)
            return ctx.usage(QStringLiteral("no such instrument or category"));
    }
    if (raw && rawPath.isEmpty())
        return ctx.usage(QStringLiteral("--raw needs a file name"));

    ProjectDatabase& db = ctx.db();
    if (!db.IsConnected())
        return ExitFailed;
    const ComSettings settings = loadComSettings(db);

    const TerminalProgress terminal;
    ProgressFn progress;
    if (terminal.on())
        progress = [&terminal](qint64 n) { terminal.show("%lld bytes", static_cast<long long>(n)); };
    CSerialPort port;
    const DownloadOutcome d = downloadAndStore(port, settings, *row, raw ? nullptr : &db, ctx.sink,
                                               CliContext::stopOnSignal(), progress);
    terminal.finish();
    const TransferResult& r = d.transfer;
    if (r.status == TransferResult::Stopped)
        return ExitFailed;
    if (!r.ok()) {
        ctx.sink.message(r.message, IMessageSink::Icon::Warning);
        return ExitFailed;
    }
    int shown = row->kind;
    if (raw) {
        if (!saveRawDownload(rawPath, r.text, ctx.sink))
            return ExitFailed;
    } else {
        if (!d.stored)
            return ExitFailed;
        shown = row->listKind;
    }
    if (isListKind(shown))
        ctx.printList(shown);
    return ctx.status();
}

static CliRegistrar reg("download", "--instrument I [--category C] [--raw OUT] | --usb --raw OUT", runDownloadCommand);

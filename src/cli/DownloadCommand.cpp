// kestrel-cli download --instrument I [--category C] [--raw OUT] | download --usb --raw OUT:
// the download dialog without a window. Prints the list shown afterwards as CSV.
#include "cli/CliCommand.h"
#include "comm/ComConfig.h"
#include "comm/DownloadTable.h"
#include "comm/SerialPort.h"
#include "db/DataKind.h"

using namespace kestrel;
using namespace kestrel::cli;


/// The download the arguments ask for; null with the usage text in `error` when they
/// do not name one.
static const DownloadRow* chosenDownload(CliArgs& a, QString* error)
{
    // Stores the usage text and returns null, so each rejection below is a single return
    // statement.
    auto fail = [error](const QString& text) -> const DownloadRow* {
        *error = text;
        return nullptr;
    };
    // Only --usb is a plain flag; --instrument, --category and --raw all take a value.
    if (!a.parse({"--instrument", "--category", "--raw"}, {"--usb"}))
        return fail(a.error());
    if (!a.positional().isEmpty())
        return fail(QStringLiteral("download takes no arguments"));
    const bool raw = a.has(QStringLiteral("--raw"));
    int instrument = 0, category = 0;
    // An absent --instrument or --category leaves 0; only a present value that is not a number
    // fails here.
    if (!a.intValue(QStringLiteral("--instrument"), &instrument) || !a.intValue(QStringLiteral("--category"), &category))
        return fail(a.error());
    const DownloadRow* row = nullptr;
    // A USB download can only be saved raw, and it refuses --instrument and --category because
    // usbDownload() alone supplies the row.
    if (a.has(QStringLiteral("--usb"))) {
        if (!raw)
            return fail(QStringLiteral("download --usb needs --raw OUT"));
        if (a.has(QStringLiteral("--instrument")) || a.has(QStringLiteral("--category")))
            return fail(QStringLiteral("download --usb takes no --instrument or --category"));
        row = &usbDownload();
    } else {
        if (!a.has(QStringLiteral("--instrument")))
            return fail(QStringLiteral("download needs --instrument I or --usb"));
        row = findDownload(instrument, category); // the M edition takes any category
        // A row whose instrument is negative is refused the same way as no row at all.
        if (!row || row->instrument < 0)
            return fail(QStringLiteral("no such instrument or category"));
    }
    // Checked after either path has chosen a row, so both the serial and the USB forms refuse
    // --raw with an empty file name.
    if (raw && a.value(QStringLiteral("--raw")).isEmpty())
        return fail(QStringLiteral("--raw needs a file name"));
    return row;
}

static int runDownloadCommand(CliContext& ctx)
{
    QString usage;
    // chosenDownload has already parsed ctx.args, so the has and value calls below read parsed
    // results.
    const DownloadRow* row = chosenDownload(ctx.args, &usage);
    if (!row)
        return ctx.usage(usage);
    const bool raw = ctx.args.has(QStringLiteral("--raw"));
    const QString rawPath = ctx.args.value(QStringLiteral("--raw"));

    ProjectDatabase& db = ctx.db();
    if (!db.IsConnected())
        return ExitFailed;
    const ComSettings settings = loadComSettings(db);

    // The progress callback is set only while stderr is a terminal; otherwise progress stays empty
    // and nothing is printed.
    const TerminalProgress terminal;
    ProgressFn progress;
    if (terminal.on())
        progress = [&terminal](qint64 n) { terminal.show("%lld bytes", static_cast<long long>(n)); };
    CSerialPort port;
    // In raw mode downloadAndStore is given a null database pointer and the text is saved to
    // rawPath below; the signal stop flag lets Ctrl+C or SIGTERM end the transfer.
    const DownloadOutcome d = downloadAndStore(port, settings, *row, raw ? nullptr : &db, ctx.sink,
                                               CliContext::stopOnSignal(), progress);
    // The progress line is ended before any warning is written to stderr.
    terminal.finish();
    const TransferResult& r = d.transfer;
    // A transfer stopped by a signal exits 1 without a warning of its own.
    if (r.status == TransferResult::Stopped)
        return ExitFailed;
    if (!r.ok()) {
        ctx.sink.message(r.message, IMessageSink::Icon::Warning);
        return ExitFailed;
    }
    // The list printed is row->kind after a raw save and row->listKind after storing, and only
    // when isListKind accepts that kind.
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

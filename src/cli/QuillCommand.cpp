// kestrel-cli quill --port N (--list | --file K | --all): the Quill dialog. --list browses
// and prints the file count; --file K and --all browse, then download file K or files
// 1..N into QuillMeas and print the list shown afterwards.
#include "cli/CliCommand.h"
#include "db/DataKind.h"
#include "level/QuillLink.h"
#include "level/SerialLevelPort.h"

#include <atomic>
#include <cstdio>
#include <unistd.h>

using namespace kestrel;
using namespace kestrel::cli;

static int runQuill(CliContext& ctx)
{
    // --port and --file take values; --list and --all are plain flags.
    if (!ctx.args.parse({"--port", "--file"}, {"--list", "--all"}))
        return ctx.usage(ctx.args.error());
    int port = 0, file = 0;
    // --file is read here even in the other modes; an absent one leaves 0.
    if (!ctx.args.intValue("--port", &port) || !ctx.args.intValue("--file", &file))
        return ctx.usage(ctx.args.error());
    // Counts the chosen modes so that exactly one can be required: "--list --all" counts 2 and is
    // a usage error.
    const int modes = int(ctx.args.has("--list")) + int(ctx.args.has("--file")) + int(ctx.args.has("--all"));
    if (!ctx.args.has("--port") || port < 1 || modes != 1 || !ctx.args.positional().isEmpty())
        return ctx.usage(QStringLiteral("quill needs --port N and one of --list, --file K, --all"));
    if (ctx.args.has("--file") && file < 1)
        return ctx.usage(QStringLiteral("--file takes a file number from 1"));

    SerialLevelPort serial;
    std::atomic<bool>& stop = CliContext::stopOnSignal();
    // Browsing always comes first, because it yields the file count that --list prints and that
    // --file is checked against.
    const QuillOutcome browse = QuillBrowse(serial, port, stop, ctx.sink);
    if (browse.status != QuillOutcome::Ok)
        return ExitFailed;
    if (ctx.args.has("--list")) {
        ctx.out(QString::number(browse.fileCount) + QLatin1Char('\n'));
        return ctx.status();
    }
    // A file number beyond the browsed count is refused; the message gives the requested number
    // and the total.
    if (file > browse.fileCount) {
        ctx.sink.message(QStringLiteral("仪器中没有文件 %1（共 %2 个文件）").arg(file).arg(browse.fileCount),
                         IMessageSink::Icon::Error);
        return ExitFailed;
    }
    // Per-file progress lines ("file 2/5") go to stderr only when it is a terminal.
    const bool tty = isatty(fileno(stderr));
    // --all passes file number 0, which selects all files; otherwise the single requested number
    // is passed.
    const QuillOutcome r = QuillDownload(serial, port, browse.fileCount, ctx.args.has("--all") ? 0 : file, stop, ctx.sink,
                                         QuillTiming(), [tty, &browse](int n) {
                                             if (tty)
                                                 std::fprintf(stderr, "file %d/%d\n", n, browse.fileCount);
                                         });
    // The database is connected only after the transfer has ended.
    ProjectDatabase& db = ctx.db();
    if (!db.IsConnected())
        return ExitFailed;
    // Only a download that finished Ok stores rows and prints the stored list; any other status
    // prints just the CSV header of an empty Quill list.
    if (r.status == QuillOutcome::Ok) {
        StoreQuillRows(db, r.text);
        ctx.printList(KIND_QUILL);
    } else {
        // The list was emptied when the download began.
        ctx.out(listToCsv(ListData{KIND_QUILL, listColumns(KIND_QUILL), {}}));
    }
    // Only a timeout forces exit 1; other outcomes rely on the sink's failure count.
    return r.status == QuillOutcome::TimedOut ? ExitFailed : ctx.status();
}

static CliRegistrar reg("quill", "--port N (--list | --file K | --all)", runQuill);

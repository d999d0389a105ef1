// kestrel-cli comconfig [--port N] [--baud I] [--protocol P] [--databits D] [--stopbits S] [--parity Q]:
// without options prints the settings a transfer would use; with options saves them
// (omitted ones take the dialog's defaults).
#include "cli/CliCommand.h"
#include "comm/ComConfig.h"

using namespace kestrel;
using namespace kestrel::cli;

static int runComConfig(CliContext& ctx)
{
    // Each row ties an option to one int field of ComSettings through a pointer-to-member, with
    // the inclusive range it accepts, so a single loop validates and stores all six options.
    struct Opt {
        const char* name;
        int ComSettings::*field;
        int low;
        int high;
    };
    // --port accepts 1 to 6; the other options are indices starting at 0, e.g. --baud 0 to 7 and
    // --protocol 0 or 1.
    static const Opt opts[] = {
        {"--port", &ComSettings::comPort, 1, 6},       {"--baud", &ComSettings::baudRate, 0, 7},
        {"--protocol", &ComSettings::protocol, 0, 1},  {"--databits", &ComSettings::dataBit, 0, 1},
        {"--stopbits", &ComSettings::stopBit, 0, 2},   {"--parity", &ComSettings::parityBit, 0, 2},
    };
    QStringList names;
    for (const Opt& o : opts)
        names << QString::fromLatin1(o.name);
    if (!ctx.args.parse(names))
        return ctx.usage(ctx.args.error());
    if (!ctx.args.positional().isEmpty())
        return ctx.usage(QStringLiteral("comconfig takes no arguments"));

    bool any = false;
    // Options that are not given keep the default-constructed values of ComSettings, and those
    // defaults are saved together with the given ones.
    ComSettings s;
    for (const Opt& o : opts) {
        const QString name = QString::fromLatin1(o.name);
        if (!ctx.args.has(name))
            continue;
        any = true;
        int v = 0;
        // intValue fails only on a value that is not a number; "--baud 9" passes it and is then
        // refused by the range check as "--baud must be 0 to 7".
        if (!ctx.args.intValue(name, &v))
            return ctx.usage(ctx.args.error());
        if (v < o.low || v > o.high)
            return ctx.usage(QStringLiteral("%1 must be %2 to %3").arg(name).arg(o.low).arg(o.high));
        s.*o.field = v;
    }
    ProjectDatabase& db = ctx.db();
    // Exits 1 with no message of its own when the database cannot be connected.
    if (!db.IsConnected())
        return ExitFailed;
    // any decides the mode: at least one option means save, none means print the stored settings.
    if (any)
        return saveComSettings(db, s) ? ctx.status() : ExitFailed;

    // Print mode replaces s with the stored settings and writes one Key=value line per field.
    s = loadComSettings(db);
    ctx.out(QStringLiteral("ComPort=%1\nBaudRate=%2\nProtocol=%3\nDataBit=%4\nStopBit=%5\nParityBit=%6\n")
                .arg(s.comPort)
                .arg(s.baudRate)
                .arg(s.protocol)
                .arg(s.dataBit)
                .arg(s.stopBit)
                .arg(s.parityBit));
    return ctx.status();
}

static CliRegistrar reg("comconfig", "[--port N] [--baud I] [--protocol P] [--databits D] [--stopbits S] [--parity Q]",
                        runComConfig);

// kestrel-cli: every job of the program without a window, on the same core.
#include <QCoreApplication>
#include <QGuiApplication>
#include <memory>
#include <cstdio>
#include <string>

#include "base/InstallPaths.h"
#include "base/TextCodec.h"
#include "cli/CliCommand.h"

using namespace kestrel;
using namespace kestrel::cli;

// Lists each registered command as its name followed by its synopsis; trimmed() drops the trailing
// space when a synopsis is empty.
static void printUsage(FILE* to)
{
    QString text = QStringLiteral("usage: kestrel-cli [--db PATH] [--encoding gbk|utf8] COMMAND [OPTIONS] [ARGS]\n"
                                  "       kestrel-cli --help | --version\n\ncommands:\n");
    const auto& cmds = registeredCommands();
    for (auto it = cmds.begin(); it != cmds.end(); ++it)
        text += QStringLiteral("  ") + (it.key() + QLatin1Char(' ') + it.value().synopsis).trimmed() + QLatin1Char('\n');
    // The text is written as UTF-8 bytes straight to the stream.
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), to);
}

// A report written as PDF lays out text with fonts, which needs the GUI
// application object; it runs on the offscreen platform, no window is shown.
static bool needsGuiApplication(int argc, char** argv)
{
    // Accepts the two-argument form "--report x.pdf"; the loop stops one short of the end so
    // argv[i + 1] always exists. The suffix test ignores case, so ".PDF" also matches.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--report" && QString::fromLocal8Bit(argv[i + 1]).endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
            return true;
    // Accepts the one-argument form "--report=x.pdf". Both scans look at every argument, including
    // those after the command.
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--report=", 0) == 0 && QString::fromLocal8Bit(argv[i]).endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
            return true;
    return false;
}

// Builds the application object, reads global options up to the first argument that does not start
// with "--", takes that argument as the command name, and passes the rest to the command's handler
// through a CliContext.
int main(int argc, char** argv)
{
    std::unique_ptr<QCoreApplication> appHolder;
    if (needsGuiApplication(argc, argv)) {
        // The platform variable must be set before QGuiApplication is constructed, or that object
        // would look for a real display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        appHolder = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        appHolder = std::make_unique<QCoreApplication>(argc, argv);
    }
    // The application object must exist before arguments() is read, and appHolder keeps it alive
    // until main returns.
    QCoreApplication& app = *appHolder;
    QStringList args = app.arguments().mid(1);
    QString dbPath;
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString opt = args.takeFirst();
        // --help and --version end the program at once, even when they come after other global
        // options.
        if (opt == QLatin1String("--help")) { printUsage(stdout); return ExitOk; }
        if (opt == QLatin1String("--version")) {
            std::printf("kestrel-cli %s\n", qPrintable(programVersion()));
            return ExitOk;
        }
        QString name = opt, val;
        const qsizetype eq = opt.indexOf(QLatin1Char('='));
        // "--db=PATH" splits at the first '='; eq can never be 0 because every option here starts
        // with "--".
        if (eq > 0) { name = opt.left(eq); val = opt.mid(eq + 1); }
        else if (opt == QLatin1String("--db") || opt == QLatin1String("--encoding")) {
            if (args.isEmpty()) { std::fprintf(stderr, "kestrel-cli: missing value for %s\n", qPrintable(opt)); return ExitUsage; }
            val = args.takeFirst();
        }
        if (name == QLatin1String("--db")) {
            dbPath = val;
        } else if (name == QLatin1String("--encoding")) {
            Encoding e;
            // An unknown encoding name is a usage error; a valid one changes the output encoding
            // before any command runs.
            if (!parseEncodingName(val, &e)) { std::fprintf(stderr, "kestrel-cli: unknown encoding %s\n", qPrintable(val)); return ExitUsage; }
            setOutputEncoding(e);
        } else {
            std::fprintf(stderr, "kestrel-cli: unknown option %s\n", qPrintable(opt));
            return ExitUsage;
        }
    }
    // A command is required; with only global options given, the usage goes to stderr with a usage
    // exit code.
    if (args.isEmpty()) { printUsage(stderr); return ExitUsage; }
    const QString command = args.takeFirst();
    const auto& cmds = registeredCommands();
    auto it = cmds.find(command);
    if (it == cmds.end()) {
        std::fprintf(stderr, "kestrel-cli: unknown command %s\n", qPrintable(command));
        printUsage(stderr);
        return ExitUsage;
    }
    // The remaining arguments, after the command name, are the command's own options and
    // arguments.
    CliContext ctx(dbPath, args);
    return it.value().handler(ctx);
}

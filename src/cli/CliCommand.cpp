/*
 * Provides the command-line tool's shared plumbing: a registry of commands filled by CliRegistrar
 * objects, option parsing into values, flags and positionals, and a progress line on stderr. It
 * also provides a CliContext that opens the project database on first use, writes UTF-8 to stdout
 * and turns SIGINT or SIGTERM into a stop flag. Handlers call parse before reading values, and
 * usage errors go to stderr with ExitUsage.
 */
#include "cli/CliCommand.h"
#include "db/DataKind.h"
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <unistd.h>

namespace kestrel::cli {

namespace {
QMap<QString, CliEntry>& registry()
{
    // A function-local static exists before its first use, so registrars in other files' static
    // initializers can insert whatever their order.
    static QMap<QString, CliEntry> r;
    return r;
}
}

CliRegistrar::CliRegistrar(const char* name, const char* synopsis, CliHandler handler)
{
    // A second command with the same name replaces the first.
    registry().insert(QString::fromUtf8(name), CliEntry{QString::fromUtf8(synopsis), std::move(handler)});
}

const QMap<QString, CliEntry>& registeredCommands() { return registry(); }

// Progress shows only when stderr is a terminal, so redirected logs get no carriage returns.
TerminalProgress::TerminalProgress() : m_on(::isatty(STDERR_FILENO)) {}

void TerminalProgress::show(const char* format, ...) const
{
    if (!m_on)
        return;
    // Returning to the line start lets each call overwrite the previous progress text.
    std::fputc('\r', stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

void TerminalProgress::finish() const
{
    if (m_on)
        std::fputc('\n', stderr);
}

bool CliArgs::parse(const QStringList& valueOptions, const QStringList& flagOptions)
{
    for (qsizetype i = 0; i < m_raw.size(); ++i) {
        const QString a = m_raw.at(i);
        if (a.startsWith(QLatin1String("--")) && a.size() > 2) {
            QString name = a, val;
            bool inlineValue = false;
            const qsizetype eq = a.indexOf(QLatin1Char('='));
            // "--kind=5" gives name "--kind" and value "5"; a flag written with "=" falls through
            // to "unknown option".
            if (eq > 0) { name = a.left(eq); val = a.mid(eq + 1); inlineValue = true; }
            if (valueOptions.contains(name)) {
                if (!inlineValue) {
                    if (i + 1 >= m_raw.size()) { m_error = QStringLiteral("missing value for %1").arg(name); return false; }
                    val = m_raw.at(++i);
                }
                m_values.insert(name, val);
            } else if (flagOptions.contains(name) && !inlineValue) {
                m_flags << name;
            } else {
                m_error = QStringLiteral("unknown option %1").arg(a);
                return false;
            }
        } else {
            m_positional << a;
        }
    }
    return true;
}

bool CliArgs::intValue(const QString& option, int* out, int fallback)
{
    // An absent option yields the fallback and succeeds; a present one that is not a number, like
    // "5x", fails.
    if (!m_values.contains(option)) { *out = fallback; return true; }
    bool ok = false;
    const int v = m_values.value(option).toInt(&ok);
    if (!ok) { m_error = QStringLiteral("%1 needs a number").arg(option); return false; }
    *out = v;
    return true;
}

ProjectDatabase& CliContext::db()
{
    // The database is created and connected once, on first use; callers check IsConnected
    // themselves.
    if (!m_db) {
        m_db = std::make_unique<ProjectDatabase>(m_dbPath, &sink);
        m_db->Connect();
    }
    return *m_db;
}

void CliContext::out(const QString& text)
{
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
    std::fflush(stdout);
}

void CliContext::printList(int kind)
{
    auto write = [](QByteArrayView bytes) { std::fwrite(bytes.data(), 1, size_t(bytes.size()), stdout); };
    ProjectDatabase& database = db();
    // Without a connection, only the header line of the list's columns is written.
    if (database.IsConnected())
        writeListCsv(database, kind, write);
    else
        write(listToCsv(ListData{kind, listColumns(kind), {}}).toUtf8());
    std::fflush(stdout);
}

namespace {
std::atomic<bool> g_stop{false};
// The handler only stores to an atomic flag; long loops poll it to stop.
void onStopSignal(int) { g_stop.store(true); }
}

std::atomic<bool>& CliContext::stopOnSignal()
{
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    return g_stop;
}

int CliContext::usage(const QString& text)
{
    const QByteArray b = (QStringLiteral("kestrel-cli: ") + text + QLatin1Char('\n')).toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
    return ExitUsage;
}

} // namespace kestrel::cli

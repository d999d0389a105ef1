#pragma once
#include <QMap>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

#include "base/Messages.h"
#include "db/ProjectDatabase.h"

namespace kestrel::cli {

/// Exit statuses of kestrel-cli.
enum Exit { ExitOk = 0, ExitFailed = 1, ExitUsage = 2 };

/// The options and arguments of one command. A command states which options take a
/// value and which are plain flags; anything else is a usage error.
class CliArgs {
public:
    CliArgs(const QStringList& raw) : m_raw(raw) {}
    /// Parses against the accepted options; false (and error() set) on a usage error.
    bool parse(const QStringList& valueOptions, const QStringList& flagOptions = {});
    QString value(const QString& option, const QString& fallback = QString()) const { return m_values.value(option, fallback); }
    bool has(const QString& option) const { return m_values.contains(option) || m_flags.contains(option); }
    /// Integer option; false with error() set when present but not a number.
    bool intValue(const QString& option, int* out, int fallback = 0);
    QStringList positional() const { return m_positional; }
    QString error() const { return m_error; }

private:
    QStringList m_raw;
    QMap<QString, QString> m_values;
    QStringList m_flags;
    QStringList m_positional;
    QString m_error;
};

/// Everything a command needs: its arguments, the database, the message sink.
class CliContext {
public:
    CliContext(const QString& dbPath, const QStringList& args) : args(args), m_dbPath(dbPath) {}
    CliArgs args;
    StderrSink sink;
    /// The project database, connected on first use.
    ProjectDatabase& db();
    /// Prints text on stdout as UTF-8 without changing it.
    void out(const QString& text);
    /// Prints the list of `kind` as CSV, exactly listToCsv(loadList(db(), kind)), with
    /// each row going from the database to stdout (a list of 100 000 rows is never held
    /// whole); only the header line when the database is not connected.
    void printList(int kind);
    /// Reports a usage error and returns ExitUsage.
    int usage(const QString& text);
    /// The stop flag of a conversation: set by Ctrl+C (SIGINT) or SIGTERM, so that an
    /// interrupted transfer ends cleanly (port cleared and closed, tables untouched).
    static std::atomic<bool>& stopOnSignal();
    /// ExitFailed when any failure or error message was shown, else ExitOk.
    int status() const { return sink.failures > 0 ? ExitFailed : ExitOk; }

private:
    QString m_dbPath;
    std::unique_ptr<ProjectDatabase> m_db;
};

/// A transfer's progress on stderr while stderr is a terminal: each step rewrites one
/// line; finish() ends it. Nothing is printed to a pipe or a file.
class TerminalProgress {
public:
    TerminalProgress();
    bool on() const { return m_on; }
    /// Rewrites the progress line with `text`.
    void show(const char* format, ...) const;
    /// Ends the line once something was shown.
    void finish() const;

private:
    bool m_on;
};

using CliHandler = std::function<int(CliContext&)>;

/// Registers a command at start-up: `static CliRegistrar reg("list", "KIND", run);`
struct CliRegistrar {
    CliRegistrar(const char* name, const char* synopsis, CliHandler handler);
};

struct CliEntry {
    QString synopsis;
    CliHandler handler;
};
const QMap<QString, CliEntry>& registeredCommands();

} // namespace kestrel::cli

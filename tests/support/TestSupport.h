#pragma once
// Small helpers shared by the test programs: fixture paths, temporary databases and
// running kestrel-cli as a user would.
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

inline QString dataPath(const QString& rel) { return QStringLiteral(TEST_DATA_DIR "/") + rel; }

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

/// Lines of a fixture file, without comment lines (starting with '#') and blank lines.
inline QStringList fixtureLines(const QString& rel)
{
    QStringList out;
    for (const QString& l : QString::fromUtf8(readFile(dataPath(rel))).split(QLatin1Char('\n'))) {
        const QString t = l.trimmed();
        if (!t.isEmpty() && !t.startsWith(QLatin1Char('#')))
            out << t;
    }
    return out;
}

struct CliResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

/// Runs kestrel-cli with the arguments and optional stdin; waits up to `timeoutMs`.
inline CliResult runCli(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                        int timeoutMs = 60000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KESTREL_BIN_DIR "/kestrel-cli"), args);
    CliResult r;
    if (!p.waitForStarted(10000))
        return r;
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

/// Runs a statement with the sqlite3 shell (an independent reader of our files).
inline QByteArray sqliteShell(const QString& dbPath, const QString& sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {dbPath, sql});
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

} // namespace testsupport

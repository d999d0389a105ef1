/*
 * Supplies the program version and the folders where the program's files are looked up. The first
 * folder is the running program's own folder. The second is the installed data folder, found by
 * joining KESTREL_DATA_FROM_BIN to the program's folder, and it is used only when that folder
 * exists. Every lookup needs a QCoreApplication instance; without one the results are empty.
 */
#include "base/InstallPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef KESTREL_VERSION
#error "KESTREL_VERSION is set by the build"
#endif
#ifndef KESTREL_DATA_FROM_BIN
#error "KESTREL_DATA_FROM_BIN is set by the build"
#endif

namespace kestrel {

QString programVersion() { return QStringLiteral(KESTREL_VERSION); }

static QString installedDataDir()
{
    if (!QCoreApplication::instance())
        return QString();
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QStringLiteral(KESTREL_DATA_FROM_BIN));
}

bool runsInstalled()
{
    const QString data = installedDataDir();
    return !data.isEmpty() && QFileInfo(data).isDir();
}

QStringList resourceDirs()
{
    if (!QCoreApplication::instance())
        return {};
    QStringList dirs{QCoreApplication::applicationDirPath()};
    if (runsInstalled())
        dirs << installedDataDir();
    return dirs;
}

QString findResource(const QString& relative)
{
    for (const QString& dir : resourceDirs()) {
        const QString path = dir + QLatin1Char('/') + relative;
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

QString databaseArgument(const QStringList& arguments)
{
    QString path;
    // Starts at 1 to skip the program name, and a later --db wins, so {"prog", "--db", "a.db",
    // "--db=b.db"} gives "b.db"; a trailing "--db" with no value is ignored.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--db") && i + 1 < arguments.size())
            path = arguments.at(++i);
        else if (arguments.at(i).startsWith(QLatin1String("--db=")))
            path = arguments.at(i).mid(5);
    }
    return path;
}

} // namespace kestrel

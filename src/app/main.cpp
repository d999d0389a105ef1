// Kestrel: the surveyor's office program.
#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QScreen>
#include <QStandardPaths>

#include "app/KestrelApp.h"
#include "app/MainFrame.h"
#include "app/Splash.h"
#include "base/InstallPaths.h"
#include "base/TextCodec.h"

#include <cstdio>

using namespace kestrel;

namespace {

/// The lock that keeps a second copy from running, named after the program's GUID.
QString instanceLockPath()
{
    QString dir = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (dir.isEmpty() || !QDir(dir).exists())
        dir = QDir::tempPath();
    return QDir(dir).filePath(QStringLiteral("{1C6780D1-4078-41fa-8F5F-8FCC82BD15DD}.lock"));
}

} // namespace

int main(int argc, char** argv)
{
    // Answered before any window system is needed, so that they work without a display.
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--version") {
            std::printf("kestrel %s\n", qPrintable(programVersion()));
            return 0;
        }
        if (arg == "--help") {
            std::printf("usage: kestrel [--db PATH] [--encoding gbk|utf8] [--no-splash]\n"
                        "       kestrel --help | --version\n"
                        "See kestrel(1); kestrel-cli runs every job without a window.\n");
            return 0;
        }
    }
    QApplication qapp(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    QApplication::setApplicationName(QStringLiteral("Kestrel"));
    QApplication::setApplicationVersion(programVersion());
    // Qt's own dialogs (file, print, message-box buttons) in Chinese like the rest.
    installQtTranslation();

    QString dbPath;
    bool splash = true;
    const QStringList args = qapp.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--db") && i + 1 < args.size())
            dbPath = args.at(++i);
        else if (args.at(i).startsWith(QLatin1String("--db=")))
            dbPath = args.at(i).mid(5);
        else if (args.at(i) == QLatin1String("--encoding") && i + 1 < args.size()) {
            Encoding e;
            if (parseEncodingName(args.at(++i), &e))
                setOutputEncoding(e);
        } else if (args.at(i) == QLatin1String("--no-splash"))
            splash = false;
    }

    CKestrelApp app(dbPath);
    setTheApp(&app);
    // KESTREL_MESSAGES=stderr sends messages to stderr instead of message boxes (for scripts).
    StderrSink stderrSink;
    if (qgetenv("KESTREL_MESSAGES") == "stderr")
        app.setSink(&stderrSink);

    // The database is connected before the single-instance test, as the program always did.
    app.db().Connect();

    QLockFile lock(instanceLockPath());
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        app.sink().message(QStringLiteral("应用程序已经在运行!"), IMessageSink::Icon::Warning);
        return 1; // the running copy keeps its data: no table is emptied here
    }

    int rc;
    {
        CMainFrame frame(app);
        // Without a window manager (a bare X server) "maximised" means nothing: take the screen.
        if (QScreen* screen = QGuiApplication::primaryScreen())
            frame.setGeometry(screen->availableGeometry());
        frame.showMaximized();
        SplashScreen splashScreen;
        if (splash)
            splashScreen.showFor(1300);
        rc = qapp.exec();
    }
    app.shutDown();
    return rc;
}

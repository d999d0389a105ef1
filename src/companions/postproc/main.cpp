// kestrel-postproc: batch forward computation beside the main program.
#include <QApplication>

#include "base/InstallPaths.h"
#include "base/QtTranslation.h"

#include "companions/postproc/PostprocWindow.h"

// Starts the postproc companion: installs Qt translations, names the application, and opens the
// batch window on the database path that databaseArgument takes from the command line.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kestrel::installQtTranslation();
    QApplication::setApplicationName(QStringLiteral("kestrel-postproc"));
    kestrel::CPostprocWindow w(kestrel::databaseArgument(app.arguments()));
    w.show();
    return app.exec();
}

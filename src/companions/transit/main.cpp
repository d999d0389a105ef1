// kestrel-transit: the coordinate-transformation companion of the 工具 page.
#include <QApplication>

#include "base/InstallPaths.h"
#include "base/QtTranslation.h"

#include "base/Messages.h"
#include "companions/transit/TransitWindow.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kestrel::installQtTranslation();
    // An optional --db PATH names the project database whose coordinate table the
    // batch page reads; else the default database beside the programs.
    kestrel::transit::TransitWindow w(kestrel::databaseArgument(app.arguments()));
    w.resize(900, 640);
    w.show();
    return app.exec();
}

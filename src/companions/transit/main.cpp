// kestrel-transit: the coordinate-transformation companion of the 工具 page.
#include <QApplication>

#include "base/QtTranslation.h"

#include "base/Messages.h"
#include "companions/transit/TransitWindow.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kestrel::installQtTranslation();
    // An optional --db PATH names the project database whose coordinate table the
    // batch page reads; else the default database beside the programs.
    QString db;
    const QStringList args = app.arguments();
    const qsizetype i = args.indexOf(QStringLiteral("--db"));
    if (i > 0 && i + 1 < args.size())
        db = args.at(i + 1);
    kestrel::transit::TransitWindow w(db);
    w.resize(900, 640);
    w.show();
    return app.exec();
}

// kestrel-postproc: batch forward computation beside the main program.
#include <QApplication>

#include "base/QtTranslation.h"

#include "companions/postproc/PostprocWindow.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kestrel::installQtTranslation();
    QApplication::setApplicationName(QStringLiteral("kestrel-postproc"));
    QString dbPath;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--db") && i + 1 < args.size())
            dbPath = args.at(++i);
        else if (args.at(i).startsWith(QLatin1String("--db=")))
            dbPath = args.at(i).mid(5);
    }
    kestrel::CPostprocWindow w(dbPath);
    w.show();
    return app.exec();
}

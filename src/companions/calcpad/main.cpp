// kestrel-calcpad: the coordinate calculator beside the main program.
#include <QApplication>

#include "base/QtTranslation.h"

#include "companions/calcpad/CalcpadWindow.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kestrel::installQtTranslation();
    QApplication::setApplicationName(QStringLiteral("kestrel-calcpad"));
    kestrel::CCalcpadWindow w;
    w.show();
    return app.exec();
}

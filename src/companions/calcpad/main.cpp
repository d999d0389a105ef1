// kestrel-calcpad: the coordinate calculator beside the main program.
#include <QApplication>

#include "companions/calcpad/CalcpadWindow.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestrel-calcpad"));
    kestrel::CCalcpadWindow w;
    w.show();
    return app.exec();
}

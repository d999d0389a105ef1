/*
 * Draws the program's brand picture in code and uses it for a timed splash screen and for a
 * click-to-close about box. It also registers the About command's handler on the frame through a
 * static CommandInstaller. While the splash is shown it filters every event of the application, so
 * the first key or mouse press closes it before its timer does. The about box shows the same
 * picture with a version line, in a fixed-size dialog that is run modally.
 */
#include "app/Splash.h"

#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "app/CommandRegistry.h"
#include "app/MainFrame.h"
#include "uikit/Icons.h"

namespace kestrel {

// Paints its layers in order: a vertical gradient, a faint five-point line with dots, icon 0 at 64
// px, then the title and subtitle. The text starts at x 104, which is 24 + 64 + 16. Text boxes are
// size.width() - 120 wide, so they are 360 px at 480.
QPixmap brandPicture(const QSize& size, bool about)
{
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(0x1a, 0x36, 0x5d));
    g.setColorAt(1, QColor(0x2c, 0x7a, 0x7b));
    p.fillRect(pm.rect(), g);
    // A faint traverse across the picture.
    p.setPen(QPen(QColor(255, 255, 255, 70), 2));
    // The points are fractions of the size, so the line scales with the picture; at 480×280 the
    // first point is (38.4, 238).
    const QPointF pts[] = {{size.width() * 0.08, size.height() * 0.85}, {size.width() * 0.3, size.height() * 0.62},
                           {size.width() * 0.55, size.height() * 0.78}, {size.width() * 0.8, size.height() * 0.55},
                           {size.width() * 0.95, size.height() * 0.7}};
    p.drawPolyline(pts, 5);
    p.setBrush(QColor(255, 255, 255, 120));
    for (const QPointF& pt : pts)
        p.drawEllipse(pt, 4, 4);
    p.drawPixmap(24, 24, commandIcon(0).pixmap(64, 64));
    p.setPen(Qt::white);
    QFont f = QApplication::font();
    f.setPixelSize(34);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(104, 24, size.width() - 120, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("外业数据中心"));
    f.setPixelSize(16);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(104, 68, size.width() - 120, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Kestrel — 全站仪与电子水准仪数据处理"));
    if (about) {
        p.drawText(QRect(24, size.height() - 40, size.width() - 48, 24), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("版本 %1").arg(QApplication::applicationVersion()));
    }
    return pm;
}

SplashScreen::SplashScreen() : QSplashScreen(brandPicture(QSize(480, 280), false))
{
    setObjectName(QStringLiteral("splash"));
}

void SplashScreen::showFor(int ms)
{
    // A filter on qApp sees the events of every object, so a press anywhere in the program reaches
    // eventFilter.
    qApp->installEventFilter(this);
    show();
    // The timer uses this splash as its context, so the close call is dropped if the splash is
    // destroyed first.
    QTimer::singleShot(ms, this, &QWidget::close);
}

bool SplashScreen::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
        // The filter is removed before closing, so later presses no longer pass through this
        // object.
        qApp->removeEventFilter(this);
        close();
        break;
    default:
        break;
    }
    // The press is not consumed: it still goes on to the widget it was meant for.
    return QSplashScreen::eventFilter(watched, event);
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutBox"));
    setWindowTitle(QStringLiteral("关于 外业数据中心"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* picture = new QLabel(this);
    picture->setPixmap(brandPicture(QSize(420, 240), true));
    layout->addWidget(picture);
    // Fixes the dialog to the picture's 420×240 plus zero margins, so it cannot be resized.
    setFixedSize(sizeHint());
}

void CAboutDlg::mousePressEvent(QMouseEvent* event)
{
    // Only a left click accepts; any other button gets QDialog's default handling.
    if (event->button() == Qt::LeftButton)
        accept();
    else
        QDialog::mousePressEvent(event);
}

static CommandInstaller installAbout([](CMainFrame& frame) {
    frame.commands().setHandler(cmd::About, [&frame] {
        // The dialog lives on the stack: exec blocks until it closes, and it is destroyed when the
        // handler returns.
        CAboutDlg dlg(&frame);
        dlg.exec();
    });
});

} // namespace kestrel

#pragma once
#include <QDialog>
#include <QPixmap>
#include <QSplashScreen>

namespace kestrel {

/// The picture of the splash screen and the about box: the program's name and title.
QPixmap brandPicture(const QSize& size, bool about);

/// Borderless start picture, centred; closes after 1300 ms or at the first key or
/// mouse press that reaches the application, whichever comes first.
class SplashScreen : public QSplashScreen {
    Q_OBJECT
public:
    SplashScreen();
    void showFor(int ms = 1300);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

/// The about box: one picture; a left click anywhere closes it.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace kestrel

/*
 * Turns the sink's calls into modal Qt message boxes titled with the program name. Each box is
 * parented to the widget given to setParent(), which is null until that call.
 */
#include "uikit/MessageBoxSink.h"
#include <QMessageBox>

namespace kestrel {

static const QString kTitle = QStringLiteral("Kestrel");

void MessageBoxSink::message(const QString& text, Icon icon)
{
    // An icon value that the switch does not list leaves the box without an icon.
    QMessageBox::Icon i = QMessageBox::NoIcon;
    switch (icon) {
    case Icon::Information: i = QMessageBox::Information; break;
    case Icon::Warning: i = QMessageBox::Warning; break;
    case Icon::Error: i = QMessageBox::Critical; break;
    case Icon::Question: i = QMessageBox::Question; break;
    }
    QMessageBox box(i, kTitle, text, QMessageBox::Ok, m_parent);
    box.exec();
}

bool MessageBoxSink::question(const QString& text)
{
    // No is the default button, so pressing Enter answers false.
    return QMessageBox::question(m_parent, kTitle, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

} // namespace kestrel

#pragma once
#include "base/Messages.h"

class QWidget;

namespace kestrel {

/// Shows the program's messages as message boxes owned by the main window.
class MessageBoxSink : public IMessageSink {
public:
    void setParent(QWidget* parent) { m_parent = parent; }
    void message(const QString& text, Icon icon = Icon::Information) override;
    bool question(const QString& text) override;

private:
    QWidget* m_parent = nullptr;
};

} // namespace kestrel

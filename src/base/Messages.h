#pragma once
#include <QString>
#include <QStringList>

namespace kestrel {

/// The one way core code tells the user something. The GUI shows message boxes,
/// the command line prints to stderr, tests record. Core code never opens a window.
class IMessageSink {
public:
    enum class Icon { Information, Warning, Error, Question };
    virtual ~IMessageSink() = default;
    /// Shows a message; returns when the user has acknowledged it.
    virtual void message(const QString& text, Icon icon = Icon::Information) = 0;
    /// Asks a yes/no question; true means yes.
    virtual bool question(const QString& text) = 0;
};

/// Collects messages; answers questions with a preset answer. Used by tests and by
/// code that runs off the GUI thread and hands its messages over later.
class RecordingSink : public IMessageSink {
public:
    QStringList messages;
    QList<Icon> icons;
    bool answer = true;
    void message(const QString& text, Icon icon = Icon::Information) override {
        messages << text;
        icons << icon;
    }
    bool question(const QString& text) override {
        messages << text;
        icons << Icon::Question;
        return answer;
    }
    bool hasError() const { return icons.contains(Icon::Error) || icons.contains(Icon::Warning); }
    void clear() { messages.clear(); icons.clear(); }
};

/// Writes every message to stderr as UTF-8; questions are answered yes.
class StderrSink : public IMessageSink {
public:
    int failures = 0;
    void message(const QString& text, Icon icon = Icon::Information) override;
    bool question(const QString& text) override;
};

/// Process-wide sink that core code uses when no sink was handed in. The GUI sets
/// its message-box sink at start-up; the default writes to stderr.
IMessageSink& defaultSink();
void setDefaultSink(IMessageSink* sink);

} // namespace kestrel

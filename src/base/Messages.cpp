/*
 * Routes messages to the sink given to setDefaultSink, or to a process-wide StderrSink while none
 * is set or after it is reset to null.
 */
#include "base/Messages.h"
#include <cstdio>

namespace kestrel {

void StderrSink::message(const QString& text, Icon icon)
{
    if (icon == Icon::Error || icon == Icon::Warning)
        ++failures;
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

bool StderrSink::question(const QString& text)
{
    // Prints the question and answers yes, so a command-line run never waits for input.
    message(text, Icon::Question);
    return true;
}

namespace {
StderrSink g_stderrSink;
IMessageSink* g_sink = nullptr;
}

IMessageSink& defaultSink() { return g_sink ? *g_sink : g_stderrSink; }
void setDefaultSink(IMessageSink* sink) { g_sink = sink; }

} // namespace kestrel

// Stand-in for the record parsers until they are part of this build: a parse
// download stores nothing and says so. Weak, so the real definitions replace it;
// this file is to be deleted when the parsers arrive.
#include "comm/DispatchParse.h"

#include "base/Messages.h"

namespace kestrel {

__attribute__((weak)) bool DispatchParse(ProjectDatabase&, int, int, const QByteArray&, IMessageSink& sink)
{
    sink.message(QStringLiteral("No parser is built into this program yet."), IMessageSink::Icon::Error);
    return false;
}

__attribute__((weak)) int listKindAfterDownload(int kind)
{
    return kind;
}

} // namespace kestrel

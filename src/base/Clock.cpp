/*
 * Gives the program's local time, which KESTREL_NOW can fix for repeatable output.
 */
#include "base/Clock.h"

namespace kestrel {

QDateTime programNow()
{
    const QByteArray env = qgetenv("KESTREL_NOW");
    if (!env.isEmpty()) {
        const QDateTime t = QDateTime::fromString(QString::fromLatin1(env), Qt::ISODate);
        // An unparsable value falls back to the real clock.
        if (t.isValid())
            return t;
    }
    return QDateTime::currentDateTime();
}

} // namespace kestrel

#pragma once
#include <QDateTime>

namespace kestrel {

/// The local date and time the program writes (SD-card headers, report dates):
/// KESTREL_NOW ("2008-03-05T09:07:03") when set, else the clock.
QDateTime programNow();

} // namespace kestrel

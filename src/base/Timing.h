#pragma once
#include <atomic>
#include <chrono>
#include <thread>

namespace kestrel {

/// Sleeps for the given milliseconds (nothing for 0 or less).
inline void sleepMs(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

/// Sleeps in short slices so that a stop request ends a long wait promptly.
/// Returns false when stopped.
inline bool sleepUnlessStopped(int ms, const std::atomic<bool>& stop)
{
    while (ms > 0) {
        if (stop.load())
            return false;
        const int step = ms < 20 ? ms : 20;
        sleepMs(step);
        ms -= step;
    }
    return !stop.load();
}

} // namespace kestrel

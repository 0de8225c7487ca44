#include "platform/ProcessTimings.h"

#include <atomic>

namespace ProcessTimings {

namespace {
std::atomic<double> s_scale { 1.0 };
// About 31 years: far beyond any real limit, far below the clock's range.
constexpr double MaxSeconds = 1e9;
} // namespace

std::chrono::steady_clock::duration limit(double seconds)
{
    if (!(seconds > 0))
        return std::chrono::steady_clock::duration::zero();
    if (seconds > MaxSeconds)
        seconds = MaxSeconds;
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds));
}

std::chrono::steady_clock::duration scaled(double seconds)
{
    return limit(seconds * s_scale.load(std::memory_order_relaxed));
}

void setScaleForTesting(double factor)
{
    s_scale.store(factor, std::memory_order_relaxed);
}

} // namespace ProcessTimings

#pragma once

#include <algorithm>
#include <climits>
#include <cmath>

namespace TimerInterval {

// `seconds` as a QTimer interval: rounded up to whole milliseconds, never below 0 and held at
// the largest interval a QTimer takes.
inline int milliseconds(double seconds)
{
    const double ms = std::ceil(std::max(0.0, seconds) * 1000.0);
    return ms >= double(INT_MAX) ? INT_MAX : int(ms);
}

} // namespace TimerInterval

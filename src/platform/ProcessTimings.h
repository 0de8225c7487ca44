#pragma once

#include <chrono>

// The fixed waits of the process runners (the grace after SIGTERM, the waits for exit and for the
// rest of the output) go through here, so tests can shorten them all at once.
namespace ProcessTimings {

// `seconds` as a steady-clock duration, multiplied by the test scale (1 unless set).
std::chrono::steady_clock::duration scaled(double seconds);

// A caller-given time limit in seconds as a duration; 0 for negative or NaN values, and capped so
// that adding it to the current time cannot overflow. Not scaled.
std::chrono::steady_clock::duration limit(double seconds);

// Multiplies every scaled() wait by `factor` (1 restores the real waits).
void setScaleForTesting(double factor);

} // namespace ProcessTimings

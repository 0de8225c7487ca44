#pragma once

namespace DependencyScanner {

// Time limits of a Node project check, in seconds; tests shorten them.
struct NodeCheckTiming
{
    double outdatedTimeout = 150;
    double expoTimeout = 120;
};

} // namespace DependencyScanner

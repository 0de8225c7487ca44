#pragma once

#include <QString>

namespace DependencyScanner {

// One package whose installed version differs from what the project's Expo SDK expects.
struct ExpoCompatibilityIssue
{
    QString package;
    QString installedVersion;
    // A version or a range, trimmed.
    QString expectedVersion;

    friend bool operator==(const ExpoCompatibilityIssue &, const ExpoCompatibilityIssue &) = default;
};

} // namespace DependencyScanner

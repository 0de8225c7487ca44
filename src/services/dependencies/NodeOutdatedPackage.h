#pragma once

#include <QString>

#include <optional>

namespace DependencyScanner {

// One package of an npm or pnpm outdated report, its texts as reported.
struct NodeOutdatedPackage
{
    QString package;
    QString currentVersion;
    std::optional<QString> wantedVersion;
    std::optional<QString> latestVersion;

    friend bool operator==(const NodeOutdatedPackage &, const NodeOutdatedPackage &) = default;
};

} // namespace DependencyScanner

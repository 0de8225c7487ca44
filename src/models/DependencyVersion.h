#pragma once

#include "models/DependencyEnums.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

// The one tolerant reading of package version texts ("^1.2.3", "v2.0", "1.2.3-rc.1",
// "2024.01.05"), its ordering and the major/minor/patch classification of an update.
namespace DependencyVersion {

// True when both texts read as versions and the first is lower than the second.
bool isVersionLowerThan(const QString &version, const QString &other);

// Major, minor or patch by the first component in which `latest` is higher than `current`;
// Unknown when either side has no version, or `latest` is not higher.
DependencyUpdateType infer(const QString &current, const QString &latest);

namespace detail {

using Components = std::array<qint64, 3>;

// Major, minor and patch from the first three runs of decimal digits (any script); missing
// components are 0, and a run that is not a 64-bit number of ASCII digits counts as 0.
// None when the text has no digit at all.
std::optional<Components> parseVersionComponents(const QString &text);

} // namespace detail

} // namespace DependencyVersion

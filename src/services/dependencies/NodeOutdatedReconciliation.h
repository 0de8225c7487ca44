#pragma once

#include "models/DependencyUpdate.h"

#include <QList>
#include <QStringList>

namespace DependencyScanner {

// What an outdated report means for a project: updates to offer, packages whose install lags
// behind what the manifest already allows, and updates the manifest's ranges hold back.
struct NodeOutdatedReconciliation
{
    QList<DependencyUpdate> updates;
    // Sorted, unique package names.
    QStringList syncPackages;
    // Sorted, unique "name@latest limited by current constraints (wanted w)" texts.
    QStringList constrainedReasons;
};

} // namespace DependencyScanner

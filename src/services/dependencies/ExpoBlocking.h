#pragma once

#include "models/DependencyUpdate.h"

#include <QList>
#include <QStringList>

namespace DependencyScanner {

// A project's updates after the Expo SDK check, with why some of them are blocked.
struct ExpoBlocking
{
    QList<DependencyUpdate> updates;
    // Sorted, unique.
    QStringList blockedReasons;
};

} // namespace DependencyScanner

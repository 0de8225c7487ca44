#pragma once

#include "models/DependencyEnums.h"
#include "models/DependencyUpdate.h"

#include <QList>
#include <QString>

#include <optional>

namespace DependencyScanner {

// Reads an outdated list printed as JSON: an array of objects, one per package (pip, uv and the
// package-index script), or an object keyed by package name. Several spellings of the version
// keys are accepted. None when the text is neither form; entries lacking a field, or whose two
// versions are equal, are skipped. In the object form a newer version that is lower than the
// installed one is skipped too; the array form leaves that to the caller.
std::optional<QList<DependencyUpdate>> parseOutdatedJSON(const QString &text, DependencyEcosystem ecosystem);

} // namespace DependencyScanner

#pragma once

#include "models/DependencyEcosystemResult.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace DependencyScanner {

// What the project's requirement files ask for (where their markers hold) that the interpreter's
// environment does not have, names as written; none when the project has no requirement files
// or the environment cannot tell.
std::optional<QStringList> missingPythonRequirements(const QString &projectPath,
                                                     const QString &pythonExecutable);

// "Local virtualenv is missing N required package(s): a, b, +N more. Run install to sync.";
// none for an empty list.
std::optional<QString> pythonMissingRequirementsMessage(const QStringList &missing);

// The check's result with the missing requirements added: an up-to-date result needs a sync, and
// the note leads the message. Failed and unknown results are left as they are.
DependencyEcosystemResult withMissingPythonRequirements(const DependencyEcosystemResult &result,
                                                        const QStringList &missing);

} // namespace DependencyScanner

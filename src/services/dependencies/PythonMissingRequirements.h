#pragma once

#include "models/DependencyEcosystemResult.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace DependencyScanner {

// What the missing-requirements check found: the names, or why it could not tell.
struct PythonMissingRequirements
{
    QStringList missing; // names as written, sorted case-insensitively
    std::optional<QString> failure; // "Could not check for missing requirements: <reason>"
    // Every requirement file the check looked at, those it included too, as absolute paths.
    QStringList filesRead;
    // Every requirement whose markers hold, names as written, in reading order.
    QStringList required;
};

// What the project asks for (where the markers hold) that the interpreter's environment does not
// have: its requirement files with the files they include (constraints name nothing required),
// or, when there is no requirement file, the dependencies that pyproject.toml declares ([project]
// dependencies, else Poetry's table, else dynamic ones as the installed project lists them). None
// when the project has neither.
std::optional<PythonMissingRequirements> missingPythonRequirements(const QString &projectPath,
                                                                   const QString &pythonExecutable);

// "Local virtualenv is missing N required package(s): a, b, +N more. Run install to sync.";
// none for an empty list.
std::optional<QString> pythonMissingRequirementsMessage(const QStringList &missing);

// The check's result with the missing requirements added; their note leads the message. An
// up-to-date result needs a sync, and so does one that could not reach the package index, as
// the missing packages are known without it; an error stays an error. A check that could not
// run makes the result an error with its reason, so it never reads "up to date".
DependencyEcosystemResult withMissingPythonRequirements(const DependencyEcosystemResult &result,
                                                        const PythonMissingRequirements &check);

} // namespace DependencyScanner

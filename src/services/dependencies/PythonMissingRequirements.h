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
    // Installed packages whose version a requirement does not allow, in reading order:
    // "six 1.17.0 installed, requirements.txt wants ==1.16.0".
    QStringList unmet;
    // What "pip install" would stop at, in reading order: "requirements.txt line 3: "x >>= 1" is
    // not a valid requirement", "requirements.txt line 1: base.txt could not be read (No such
    // file or directory)".
    QStringList unreadable;
    std::optional<QString> failure; // "Could not check for missing requirements: <reason>"
    // Every requirement file the check looked at, those it included too, as absolute paths.
    QStringList filesRead;
    // Every requirement whose markers hold, names as written, in reading order.
    QStringList required;
};

// What the project asks for (where the markers hold) that the interpreter's environment does not
// have, or has in a version that the requirement does not allow: its requirement files with the
// files they include (constraints name nothing required), or, when there is no requirement file,
// the dependencies that pyproject.toml declares ([project] dependencies, else Poetry's table,
// else dynamic ones as the installed project lists them) and the [packages] of a Pipfile. None
// when the project has none of these. Runs the interpreter once and asks no index.
std::optional<PythonMissingRequirements> missingPythonRequirements(const QString &projectPath,
                                                                   const QString &pythonExecutable);

// "Local virtualenv is missing N required package(s): a, b, +N more. Run install to sync.";
// none for an empty list.
std::optional<QString> pythonMissingRequirementsMessage(const QStringList &missing);

// "Local virtualenv does not meet N requirement(s): a; b; +N more. Run install to sync."; none
// for an empty list.
std::optional<QString> pythonUnmetRequirementsMessage(const QStringList &unmet);

// "Could not read the requirements: a; b; +N more"; none for an empty list.
std::optional<QString> pythonUnreadableRequirementsMessage(const QStringList &unreadable);

// The check's result with the missing and unmet requirements added; their notes lead the
// message. An up-to-date result needs a sync, and so does one that could not reach the package
// index, as these are known without it; an error stays an error. A check that could not run, or
// requirements that pip could not read, make the result an error with the reason, so it never
// reads "up to date".
DependencyEcosystemResult withMissingPythonRequirements(const DependencyEcosystemResult &result,
                                                        const PythonMissingRequirements &check);

} // namespace DependencyScanner

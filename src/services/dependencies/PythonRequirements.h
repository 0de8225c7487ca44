#pragma once

#include "models/DependencyUpdate.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace DependencyScanner {

// A minimum version that a requirement file states for a package ("==" and ">=" both count).
struct PythonRequirementConstraint
{
    QString package; // as written in the file
    QString minimumVersion; // as written in the file

    friend bool operator==(const PythonRequirementConstraint &, const PythonRequirementConstraint &)
        = default;
};

// The outdated list after the drift step, and how many of its packages lay below their minimum.
struct PythonDriftResult
{
    QList<DependencyUpdate> updates;
    int driftedPackages = 0;
};

// Whether the name is a valid Python distribution name (letters and digits, with ".", "_" and
// "-" inside only), so it can never pass for an option or anything else on a command line.
bool isValidPythonPackageName(const QString &name);

// One requirement line: "name[extras]==version" or ">=version" right after the name; every other
// form (other operators, options, URLs, a space before the operator) gives none.
std::optional<PythonRequirementConstraint> parsePythonRequirement(const QString &line);

// The constraint files ("-c", "--constraint") that the requirement files name, themselves or
// through the files they include ("-r", "--requirement"), read as "pip install -r" reads them:
// an include is relative to the file that names it and each file is read once for each role.
// Absolute paths of the files that exist, and addresses as written, in reading order, each once.
QStringList pythonIncludedConstraintFiles(const QStringList &requirementFiles);

// "sub/base.txt is not a regular file (a FIFO)" for the first file, in the same reading, that
// exists but is no regular file, is larger than 16 MiB or cannot be read; named relative to
// `projectPath`. pip follows the includes too, and would wait on a FIFO or read a device without
// end. None when every file is fine or missing.
std::optional<QString> pythonIncludedFileProblem(const QStringList &requirementFiles,
                                                 const QString &projectPath);

// The minimums of requirements.txt, requirements-housekeeping.txt and requirements-dev.txt in
// the project directory, keyed by normalised package name. Among minimums that read as versions
// the lowest wins; otherwise the last one read.
QHash<QString, PythonRequirementConstraint> pythonRequirements(const QString &projectPath);

// Re-bases updates whose installed version lies below the stated minimum on that minimum (what a
// sync would install), dropping those whose minimum is already the newest version.
PythonDriftResult reconcilePythonUpdates(const QList<DependencyUpdate> &updates, const QString &projectPath);

// "Local virtualenv lags behind requirements for N package(s); showing …", worded by the origins
// of the final updates; none without drift.
std::optional<QString> pythonManifestDriftMessage(int driftedPackages,
                                                  const QList<DependencyUpdate> &updates);

} // namespace DependencyScanner

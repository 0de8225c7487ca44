/*
 * Finds a project's virtualenv interpreter by looking in the .venv and venv folders of the project
 * directory, then of each directory above it up to the repository root. A candidate in the project
 * directory wins outright. When several candidates sit above it, pip list runs in each of them,
 * and each is scored by how many of the project's requirement constraints its installed versions
 * meet, with ties broken by how close its directory's depth is to the project's.
 * findBrokenPythonEnvironment walks the same directories and looks for an environment whose
 * interpreter entry is missing or not executable.
 */
#include "services/dependencies/PythonInterpreterDetection.h"

#include "models/DependencyVersion.h"
#include "services/core/CommandRunner.h"
#include "services/dependencies/ProjectPaths.h"
#include "services/dependencies/PythonRequirements.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>

namespace DependencyScanner {

namespace {

// Seconds for each candidate's pip list; with n candidates, choosing one can block for up to n
// times this.
constexpr double pipListTimeout = 20;

// The virtualenv folders looked for in each directory and their interpreters, preferred first.
constexpr const char *environmentNames[] = { ".venv", "venv" };
// Within one directory, candidates come in this order: .venv/bin/python3, .venv/bin/python,
// venv/bin/python3, venv/bin/python. Every existing executable is listed, so one environment can
// give two candidates.
constexpr const char *interpreterNames[] = { "bin/python3", "bin/python" };

QStringList candidatesIn(const QString &directory)
{
    QStringList candidates;
    const QDir dir(directory);
    for (const char *environment : environmentNames) {
        const QDir environmentDir(dir.filePath(QString::fromLatin1(environment)));
        for (const char *interpreter : interpreterNames) {
            const QString candidate = environmentDir.filePath(QString::fromLatin1(interpreter));
            const QFileInfo info(candidate);
            // QFileInfo follows symbolic links here, so a link to a working interpreter counts and
            // a dangling one does not.
            if (info.isFile() && info.isExecutable())
                candidates.append(candidate);
        }
    }
    return candidates;
}

// The project directory, then each directory above it up to the repository root (nearest first).
QStringList pythonEnvironmentSearchPaths(const QString &projectPath, const QString &repoPath)
{
    // Project "/r/a/b" with root "/r" gives "/r/a/b", "/r/a", "/r". Project "/x/p" outside the
    // root gives only "/x/p".
    QString current = standardizedProjectPath(projectPath);
    const QString root = standardizedProjectPath(repoPath);
    QStringList paths;
    while (true) {
        paths.append(current);
        if (current == root)
            break;
        const QString parent = standardizedProjectPath(QFileInfo(current).path());
        // The parent equals the path only at the file system root, which ends the climb.
        if (parent == current)
            break;
        // A path outside the root stops the climb after itself, so only the project directory is
        // searched.
        if (!current.startsWith(root + QLatin1Char('/')))
            break;
        current = parent;
    }
    return paths;
}

int pythonRequirementMatchScore(const QString &pythonExecutable,
                                const QHash<QString, PythonRequirementConstraint> &constraints,
                                const QString &cwd)
{
    const CommandResult listed = runCommand(pythonExecutable,
                                            { QStringLiteral("-m"), QStringLiteral("pip"),
                                              QStringLiteral("list"), QStringLiteral("--format=json") },
                                            cwd, pipListTimeout);
    // Any failure scores 0, so such a candidate can still win on distance when no other candidate
    // scores higher.
    if (listed.terminationStatus != 0 || listed.timedOut)
        return 0;
    const QJsonDocument document = QJsonDocument::fromJson(listed.standardOutput.toUtf8());
    if (!document.isArray())
        return 0;
    QHash<QString, QString> installed;
    const QJsonArray array = document.array();
    for (const QJsonValue &element : array) {
        // A single element that is not an object discards the whole list.
        if (!element.isObject())
            return 0;
        const QJsonValue name = element.toObject().value(QLatin1String("name"));
        const QJsonValue version = element.toObject().value(QLatin1String("version"));
        // Names are normalized so they match the constraint keys.
        if (name.isString() && version.isString())
            installed.insert(normalizedPythonPackageName(name.toString()), version.toString());
    }
    int score = 0;
    // Counts the constrained packages that are installed at or above their minimum version;
    // packages that are not installed add nothing. With django ≥4.2 and six ≥1.16, where django
    // 5.0 is installed and six is absent, the score is 1.
    for (auto it = constraints.cbegin(); it != constraints.cend(); ++it) {
        const auto version = installed.constFind(it.key());
        if (version == installed.constEnd())
            continue;
        if (!DependencyVersion::isVersionLowerThan(*version, it->minimumVersion))
            ++score;
    }
    return score;
}

int pathDepth(const QString &path)
{
    // "/r/a/b" has depth 3.
    return int(standardizedProjectPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts).size());
}

int pythonExecutableDistanceToProject(const QString &pythonExecutable, const QString &projectPath)
{
    // The interpreter file, "bin" and the environment folder lie between it and its directory.
    const QString environmentParent = QFileInfo(QFileInfo(QFileInfo(pythonExecutable).path()).path()).path();
    return std::abs(pathDepth(environmentParent) - pathDepth(projectPath));
}

} // namespace

std::optional<QString> detectPythonExecutable(const QString &projectPath, const QString &repoPath)
{
    const QString project = standardizedProjectPath(projectPath);
    // An environment in the project directory is returned with no pip call.
    const QStringList local = candidatesIn(project);
    if (!local.isEmpty())
        return local.first();

    QStringList candidates;
    for (const QString &directory : pythonEnvironmentSearchPaths(projectPath, repoPath)) {
        // The project directory was already searched above, so it is skipped here.
        if (standardizedProjectPath(directory) != project)
            candidates += candidatesIn(directory);
    }
    if (candidates.isEmpty())
        return std::nullopt;
    if (candidates.size() == 1)
        return candidates.first();

    const QHash<QString, PythonRequirementConstraint> constraints = pythonRequirements(projectPath);
    // Without constraints there is nothing to score, so the nearest candidate in search order is
    // returned.
    if (constraints.isEmpty())
        return candidates.first();

    // Each candidate's score is computed once; the choice is the same as re-running pip per comparison.
    QString best = candidates.first();
    int bestScore = pythonRequirementMatchScore(best, constraints, projectPath);
    int bestDistance = pythonExecutableDistanceToProject(best, projectPath);
    for (qsizetype i = 1; i < candidates.size(); ++i) {
        const int score = pythonRequirementMatchScore(candidates.at(i), constraints, projectPath);
        const int distance = pythonExecutableDistanceToProject(candidates.at(i), projectPath);
        // A higher score wins, or an equal score with a smaller distance. On a full tie the
        // earlier, nearer candidate stays.
        if (score > bestScore || (score == bestScore && distance < bestDistance)) {
            best = candidates.at(i);
            bestScore = score;
            bestDistance = distance;
        }
    }
    return best;
}

std::optional<BrokenPythonEnvironment> findBrokenPythonEnvironment(const QString &projectPath,
                                                                   const QString &repoPath)
{
    const QString project = standardizedProjectPath(projectPath);
    // Searches the nearest directory first and .venv before venv, and returns the first broken
    // environment found.
    for (const QString &directory : pythonEnvironmentSearchPaths(projectPath, repoPath)) {
        for (const char *name : environmentNames) {
            const QDir environment(QDir(directory).filePath(QString::fromLatin1(name)));
            if (!QFileInfo(environment.path()).isDir())
                continue;
            // A link to an interpreter that is gone exists as a link only.
            QString problem;
            for (const char *interpreter : interpreterNames) {
                const QFileInfo info(environment.filePath(QString::fromLatin1(interpreter)));
                // The first interpreter name with any entry, even a dangling link, decides the
                // problem. An entry that exists is reported as not executable, since this runs
                // after detectPythonExecutable found no executable file in these same folders.
                if (info.exists() || info.isSymLink()) {
                    problem = QString::fromLatin1(interpreter)
                        + (info.exists() ? QStringLiteral(" is not executable")
                                         : QStringLiteral(" is missing"));
                    break;
                }
            }
            // With no interpreter entry at all, only a pyvenv.cfg marks the folder as an
            // environment, and the report names bin/python.
            if (problem.isEmpty()) {
                if (!QFileInfo::exists(environment.filePath(QStringLiteral("pyvenv.cfg"))))
                    continue; // a folder that only shares the name
                problem = QStringLiteral("bin/python is missing");
            }
            // Project "/r/a" with environment "/r/.venv" gives "../.venv/".
            return BrokenPythonEnvironment {
                QDir(project).relativeFilePath(environment.path()) + QLatin1Char('/'), problem
            };
        }
    }
    return std::nullopt;
}

QString BrokenPythonEnvironment::description() const
{
    // Both strings are substituted in one pass, so a "%" inside the environment path cannot be
    // read as a placeholder.
    return QStringLiteral("Virtualenv %1 has no working interpreter (%2).").arg(environment, problem);
}

} // namespace DependencyScanner

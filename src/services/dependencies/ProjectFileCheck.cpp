/*
 * Checks fixed lists of Node and Python files in one or two directories with
 * ProjectFileReader::examine. Each file has its own size cap: lock files and the installers'
 * records in node_modules use lockFileLimit, and every other file uses
 * ProjectFileReader::DefaultLimit. The first file found unusable is reported by its path relative
 * to the project directory, followed by the reader's reason.
 */
#include "services/dependencies/ProjectFileCheck.h"

#include "platform/ProjectFileReader.h"

#include <QDir>

namespace DependencyScanner {

namespace {

struct CheckedFile
{
    const char *name;
    qint64 limit;
};

constexpr qint64 manifestLimit = ProjectFileReader::DefaultLimit;

// The order of this table decides which problem is reported when several files are unusable at
// once.
const CheckedFile nodeFiles[] = {
    { "package.json", manifestLimit },
    { ".npmrc", manifestLimit },
    { "pnpm-workspace.yaml", manifestLimit },
    { "pnpm-lock.yaml", lockFileLimit },
    { "package-lock.json", lockFileLimit },
    { "npm-shrinkwrap.json", lockFileLimit },
    { "yarn.lock", lockFileLimit },
    { "bun.lock", lockFileLimit },
    { "bun.lockb", lockFileLimit },
    { "node_modules/.package-lock.json", lockFileLimit },
    { "node_modules/.modules.yaml", lockFileLimit },
};

const CheckedFile pythonFiles[] = {
    { "requirements.txt", manifestLimit },
    { "requirements-dev.txt", manifestLimit },
    { "requirements-housekeeping.txt", manifestLimit },
    { "pyproject.toml", manifestLimit },
    { "setup.cfg", manifestLimit },
    { "Pipfile", manifestLimit },
    { ".python-version", manifestLimit },
    { ".venv/pyvenv.cfg", manifestLimit },
    { "venv/pyvenv.cfg", manifestLimit },
    { "Pipfile.lock", lockFileLimit },
    { "poetry.lock", lockFileLimit },
    { "uv.lock", lockFileLimit },
};

// Directories form the outer loop, so every file in the first directory is examined before any
// file in the next. Only an Unusable verdict stops the walk; any other status lets it continue.
template<size_t N>
std::optional<QString> firstProblem(const QDir &project, const QStringList &directories,
                                    const CheckedFile (&files)[N])
{
    for (const QString &directory : directories) {
        for (const CheckedFile &file : files) {
            const QString path = QDir(directory).filePath(QLatin1String(file.name));
            const ProjectFileReader::Result verdict = ProjectFileReader::examine(path, file.limit);
            if (verdict.status == ProjectFileReader::Result::Status::Unusable)
                return project.relativeFilePath(path) + QLatin1Char(' ') + verdict.reason;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> nodeProjectFileProblem(const QString &projectPath, const QString &toolDirectory)
{
    // The tool directory is added only when its cleaned form differs, so the same directory is
    // never examined twice; for example, "app/" and "app" both clean to "app".
    QStringList directories { QDir::cleanPath(projectPath) };
    if (QDir::cleanPath(toolDirectory) != directories.first())
        directories.append(QDir::cleanPath(toolDirectory));
    return firstProblem(QDir(projectPath), directories, nodeFiles);
}

std::optional<QString> pythonProjectFileProblem(const QString &projectPath)
{
    // Python tools run in the project directory, so only that one directory is examined.
    return firstProblem(QDir(projectPath), { projectPath }, pythonFiles);
}

} // namespace DependencyScanner

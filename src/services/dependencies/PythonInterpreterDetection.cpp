#include "services/dependencies/PythonInterpreterDetection.h"

#include <QDir>
#include <QFileInfo>

namespace DependencyScanner {

std::optional<QString> detectPythonExecutable(const QString &projectPath, const QString &repoPath)
{
    Q_UNUSED(repoPath);
    // Only the project's own environment for now; the search above the project comes later.
    const QDir dir(projectPath);
    for (const char *name :
         { ".venv/bin/python3", ".venv/bin/python", "venv/bin/python3", "venv/bin/python" }) {
        const QString candidate = dir.filePath(QString::fromLatin1(name));
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return candidate;
    }
    return std::nullopt;
}

} // namespace DependencyScanner

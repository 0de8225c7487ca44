#include "services/dependencies/PythonProjectCheck.h"

#include "services/dependencies/ProjectPaths.h"

namespace DependencyScanner {

DependencyEcosystemResult scanPythonProject(const QString &repoPath, const QString &projectPath)
{
    return DependencyEcosystemResult(DependencyEcosystem::Python, relativeProjectPath(projectPath, repoPath),
                                     QStringLiteral("pip"), DependencyHealth::Unknown, {},
                                     QStringLiteral("Python checks are not available yet"));
}

} // namespace DependencyScanner

#include "services/dependencies/NodeProjectCheck.h"

#include "services/dependencies/NodeManagerDetection.h"
#include "services/dependencies/ProjectPaths.h"

namespace DependencyScanner {

DependencyEcosystemResult scanNodeProject(const QString &repoPath, const QString &projectPath)
{
    return DependencyEcosystemResult(DependencyEcosystem::Node, relativeProjectPath(projectPath, repoPath),
                                     detectNodeManager(projectPath), DependencyHealth::Unknown, {},
                                     QStringLiteral("Node checks are not available yet"));
}

} // namespace DependencyScanner

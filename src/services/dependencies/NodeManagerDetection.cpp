#include "services/dependencies/NodeManagerDetection.h"

namespace DependencyScanner {

QString detectNodeManager(const QString &projectPath)
{
    Q_UNUSED(projectPath);
    return QStringLiteral("npm");
}

} // namespace DependencyScanner

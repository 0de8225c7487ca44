#include "services/dependencies/ProjectPaths.h"

#include <QDir>

namespace DependencyScanner {

QString standardizedProjectPath(const QString &path)
{
    if (path.isEmpty())
        return QDir::cleanPath(QDir::currentPath());
    return QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(path));
}

QString relativeProjectPath(const QString &projectPath, const QString &repoPath)
{
    const QString project = standardizedProjectPath(projectPath);
    const QString root = standardizedProjectPath(repoPath);
    if (project == root)
        return QStringLiteral(".");
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    if (project.startsWith(prefix))
        return project.mid(prefix.size());
    return project;
}

QString normalizedPythonPackageName(const QString &name)
{
    return name.trimmed().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
}

} // namespace DependencyScanner

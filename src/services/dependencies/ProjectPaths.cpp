/*
 * Turns paths into the single form that project results compare, and package names into the single
 * key that package maps use. Apart from reading the current directory, these are pure string
 * operations.
 */
#include "services/dependencies/ProjectPaths.h"

#include <QDir>
#include <QRegularExpression>

namespace DependencyScanner {

QString standardizedProjectPath(const QString &path)
{
    // An empty path stands for the current directory, and a relative path is resolved against it.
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
    // The trailing slash keeps "/repo-old/x" from counting as inside "/repo"; root "/repo" with
    // project "/repo/web" gives "web".
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    if (project.startsWith(prefix))
        return project.mid(prefix.size());
    return project;
}

QString normalizedPythonPackageName(const QString &name)
{
    // As pip matches names, and as the check scripts key their answers.
    static const QRegularExpression separators(QStringLiteral("[-_.]+"));
    // For example, " Foo__Bar.baz " becomes "foo-bar-baz".
    return name.trimmed().toLower().replace(separators, QStringLiteral("-"));
}

} // namespace DependencyScanner

/*
 * Picks a Node package manager for a project directory and builds the outdated-report command for
 * it. detectNodeManager reads package.json through readNodePackageManifest, so a missing,
 * unreadable or non-object manifest falls through to the lock-file checks. nodeOutdatedInvocation
 * runs the workspace test only for pnpm members that are not the root, and then moves the working
 * directory to the repository root.
 */
#include "services/dependencies/NodeManagerDetection.h"

#include "services/dependencies/DependencyInstaller.h"
#include "services/dependencies/NodePackageManifest.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

namespace DependencyScanner {

namespace {

QString packageManagerField(const QString &projectPath)
{
    const std::optional<QJsonObject> manifest = readNodePackageManifest(projectPath);
    return manifest ? manifest->value(QLatin1String("packageManager")).toString() : QString();
}

} // namespace

QString detectNodeManager(const QString &projectPath)
{
    // The version after "@" is not read, but the "@" itself is required.
    const QString field = packageManagerField(projectPath);
    // A field such as "pnpm" with no "@", or an unknown name such as "deno@1", matches nothing
    // here and falls through to the lock files.
    for (const char *manager : { "pnpm", "npm", "yarn", "bun" }) {
        if (field.startsWith(QLatin1String(manager) + QLatin1Char('@')))
            return QLatin1String(manager);
    }

    // Checked in this order, so a directory that holds both pnpm-lock.yaml and package-lock.json
    // is taken as pnpm.
    static const std::pair<const char *, const char *> lockFiles[] = {
        { "pnpm-lock.yaml", "pnpm" }, { "package-lock.json", "npm" }, { "npm-shrinkwrap.json", "npm" },
        { "yarn.lock", "yarn" },      { "bun.lockb", "bun" },         { "bun.lock", "bun" },
    };
    const QDir dir(projectPath);
    for (const auto &[file, manager] : lockFiles) {
        if (QFileInfo::exists(dir.filePath(QLatin1String(file))))
            return QLatin1String(manager);
    }
    return QStringLiteral("npm");
}

NodeOutdatedInvocation nodeOutdatedInvocation(const QString &manager, const QString &repoPath,
                                              const QString &projectPath, const QString &project)
{
    NodeOutdatedInvocation invocation;
    invocation.args = { manager, QStringLiteral("outdated"), QStringLiteral("--json") };
    invocation.cwd = projectPath;
    // The root project "." keeps its own directory even inside a workspace. For project
    // "packages/web" the args become pnpm outdated --json --filter ./packages/web..., run in
    // repoPath.
    if (manager == QLatin1String("pnpm") && project != QLatin1String(".")
        && DependencyInstaller::isInsidePnpmWorkspace(repoPath)) {
        // A member's lock entries live in the workspace root, so it is reported from there.
        invocation.args << QStringLiteral("--filter")
                        << QStringLiteral("./") + project + QStringLiteral("...");
        invocation.cwd = repoPath;
    }
    return invocation;
}

} // namespace DependencyScanner

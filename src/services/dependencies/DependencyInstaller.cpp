/*
 * Answers two file lookups. The pnpm check only tests whether either file exists at the repository
 * root. The uv lookup probes fixed paths and returns the first usable one.
 */
#include "services/dependencies/DependencyInstaller.h"

#include "models/HomePath.h"

#include <QDir>
#include <QFileInfo>

namespace DependencyInstaller {

bool isInsidePnpmWorkspace(const QString &repoPath)
{
    const QDir root(repoPath);
    return QFileInfo::exists(root.filePath(QStringLiteral("pnpm-workspace.yaml")))
        || QFileInfo::exists(root.filePath(QStringLiteral("pnpm-lock.yaml")));
}

std::optional<QString> resolveUVExecutable()
{
    // Order decides the result: the home directory's copy wins over the Homebrew and system ones.
    const QString candidates[] = {
        QDir(HomePath::home()).filePath(QStringLiteral(".local/bin/uv")),
        QStringLiteral("/opt/homebrew/bin/uv"),
        QStringLiteral("/usr/local/bin/uv"),
        QStringLiteral("/usr/bin/uv"),
    };
    for (const QString &candidate : candidates) {
        const QFileInfo info(candidate);
        // A directory or a non-executable file at a candidate path is passed over for the next
        // path.
        if (info.isFile() && info.isExecutable())
            return candidate;
    }
    return std::nullopt;
}

} // namespace DependencyInstaller

#include "services/scanning/GitOperationReader.h"

#include "services/core/GitBookkeepingFile.h"

#include <QDir>
#include <QFileInfo>

namespace GitOperationReader {

namespace {

int numberIn(const QString &path)
{
    bool ok = false;
    const int value = GitBookkeepingFile::firstLine(path).toInt(&ok);
    return ok && value > 0 ? value : 0;
}

// The branch a rebase started from: "refs/heads/topic" gives "topic"; a detached start has none.
QString rebasedBranch(const QString &stateDir)
{
    static const QLatin1String heads("refs/heads/");
    const QString headName = GitBookkeepingFile::firstLine(stateDir + QStringLiteral("/head-name"));
    return headName.startsWith(heads) ? headName.mid(heads.size()) : QString();
}

} // namespace

std::optional<QString> gitDirectory(const QString &worktreePath)
{
    const QString dotGit = worktreePath + QStringLiteral("/.git");
    const QFileInfo info(dotGit);
    if (info.isDir())
        return dotGit;
    if (!info.isFile())
        return std::nullopt;
    static const QLatin1String prefix("gitdir: ");
    const QString line = GitBookkeepingFile::firstLine(dotGit);
    if (!line.startsWith(prefix))
        return std::nullopt;
    const QString target = line.mid(prefix.size());
    return QDir::cleanPath(QDir(worktreePath).absoluteFilePath(target));
}

QList<GitOperation> read(const QString &gitDir)
{
    QList<GitOperation> operations;
    const QDir dir(gitDir);
    const auto has = [&](const QString &name) {
        return QFileInfo::exists(dir.filePath(name));
    };

    // An interactive or merge-based rebase keeps its state in rebase-merge/, an apply-based
    // rebase and `git am` in rebase-apply/; the step numbers are the ones git's prompt shows.
    const QString rebaseMerge = dir.filePath(QStringLiteral("rebase-merge"));
    const QString rebaseApply = dir.filePath(QStringLiteral("rebase-apply"));
    if (QFileInfo(rebaseMerge).isDir()) {
        operations.append(
            GitOperation(GitOperation::Kind::Rebase, numberIn(rebaseMerge + QStringLiteral("/msgnum")),
                         numberIn(rebaseMerge + QStringLiteral("/end")), rebasedBranch(rebaseMerge)));
    } else if (QFileInfo(rebaseApply).isDir()) {
        const int step = numberIn(rebaseApply + QStringLiteral("/next"));
        const int total = numberIn(rebaseApply + QStringLiteral("/last"));
        if (QFileInfo::exists(rebaseApply + QStringLiteral("/applying")))
            operations.append(GitOperation(GitOperation::Kind::ApplyMailbox, step, total));
        else
            operations.append(
                GitOperation(GitOperation::Kind::Rebase, step, total, rebasedBranch(rebaseApply)));
    }

    // As git's status: a merge can stop inside a rebase, while a rebase's own picks are no
    // cherry-pick of the user's.
    const bool rebasing = !operations.isEmpty();
    if (has(QStringLiteral("MERGE_HEAD")))
        operations.append(GitOperation(GitOperation::Kind::Merge));
    else if (!rebasing && has(QStringLiteral("CHERRY_PICK_HEAD")))
        operations.append(GitOperation(GitOperation::Kind::CherryPick));
    if (has(QStringLiteral("REVERT_HEAD")))
        operations.append(GitOperation(GitOperation::Kind::Revert));

    if (has(QStringLiteral("BISECT_LOG")))
        operations.append(GitOperation(GitOperation::Kind::Bisect));
    return operations;
}

QList<GitOperation> readWorktree(const QString &worktreePath)
{
    const std::optional<QString> gitDir = gitDirectory(worktreePath);
    return gitDir ? read(*gitDir) : QList<GitOperation>();
}

} // namespace GitOperationReader

#include "services/scanning/GitDiscardService.h"

#include "platform/NativePath.h"
#include "services/core/GitCommand.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcGitDiscard, "git-discard")

namespace GitDiscardService {

namespace {

constexpr char slash = '/';

// Why `relativePath` must not be handed to git, or nothing when it stays inside `repoPath`.
// The last component is not followed: git acts on a symbolic link itself, never on its target.
std::optional<QString> refusal(const QString &repoPath, const QByteArray &relativePath)
{
    const QString outside = QLatin1String("Refusing to discard a path outside the repository: ")
        + QString::fromUtf8(relativePath);
    if (relativePath.isEmpty() || relativePath.contains('\0'))
        return QStringLiteral("Refusing to discard an empty or invalid path");
    if (relativePath.startsWith(slash))
        return outside;
    QList<QByteArray> components = relativePath.split(slash);
    components.removeAll(QByteArray());
    if (components.isEmpty() || components.contains(QByteArrayLiteral("..")))
        return outside;

    const QByteArray root = NativePath::canonicalPath(QFile::encodeName(repoPath));
    if (root.isEmpty())
        return QLatin1String("Repository folder not found: ") + repoPath;

    QByteArray ancestor = root;
    for (qsizetype i = 0; i + 1 < components.size(); ++i) {
        ancestor += slash + components.at(i);
        if (!NativePath::entryStatus(ancestor).exists)
            break; // nothing further down exists either
        const QByteArray canonical = NativePath::canonicalPath(ancestor);
        if (canonical.isEmpty() || !NativePath::isSameOrInside(canonical, root))
            return outside;
    }
    return std::nullopt;
}

// The path below the repository root without trailing slashes (an untracked directory's entry
// ends in one).
QByteArray absoluteEntryPath(const QString &repoPath, const QByteArray &relativePath)
{
    QByteArray path = QFile::encodeName(repoPath) + slash + relativePath;
    while (path.endsWith(slash))
        path.chop(1);
    return path;
}

// Content beyond this is summed up by size and time only: the digest runs on the main thread.
constexpr qint64 hashedBytesLimit = 1 << 20;
// A directory's entries beyond this are left out of its digest, for the same reason.
constexpr int hashedEntriesLimit = 2000;

void addEntry(QCryptographicHash &hash, const QByteArray &path, const NativePath::Status &status)
{
    const QByteArray line = QByteArray::number(status.isSymLink) + ' '
        + QByteArray::number(status.isDirectory) + ' ' + QByteArray::number(status.size) + ' '
        + QByteArray::number(status.modifiedNanoseconds) + ' '
        + (status.isSymLink ? NativePath::linkTarget(path) : QByteArray()) + '\n';
    hash.addData(line);
}

QString fail(const QString &filePath, const QString &error)
{
    qCWarning(lcGitDiscard, "Discard failed for %s: %s", qUtf8Printable(filePath), qUtf8Printable(error));
    return error;
}

} // namespace

std::optional<QString> discardFileChange(const QString &repoPath, const QString &filePath,
                                         const QString &status)
{
    return discardFileChange(repoPath, filePath.toUtf8(), status);
}

std::optional<QString> discardFileChange(const QString &repoPath, const QByteArray &path,
                                         const QString &status)
{
    // The status listing is read NUL-separated, so the path is already git's own, unquoted.
    const QString filePath = QString::fromUtf8(path);
    if (const auto refused = refusal(repoPath, path))
        return fail(filePath, *refused);

    if (isNestedRepository(repoPath, path))
        return fail(filePath,
                    QLatin1String("Refusing to discard a submodule or nested repository: ") + filePath);

    QList<QByteArray> args { "--literal-pathspecs", "-C", QFile::encodeName(repoPath) };
    if (status == QLatin1String("??")) {
        args << "clean"
             << "-f"
             << "-d";
    } else if (status.startsWith(QLatin1Char('A'))) {
        // A staged new file has nothing in HEAD to go back to, and a repository without commits
        // has no HEAD at all: out of the index and the working tree, as if never added.
        args << "rm"
             << "--force"
             << "--quiet";
    } else {
        args << "restore"
             << "--source=HEAD"
             << "--staged"
             << "--worktree";
    }
    args << "--" << path;

    const GitCommand::Execution execution
        = GitCommand::executeWithRawArguments(args, timeoutSeconds, GitCommand::OptionalLocks::Allow);
    if (execution.startError) {
        const QString error = QLatin1String("Could not run git discard command: ") + *execution.startError;
        qCWarning(lcGitDiscard, "Discard failed to start for %s: %s", qUtf8Printable(filePath),
                  qUtf8Printable(error));
        return error;
    }
    if (execution.timedOut)
        return fail(filePath,
                    QStringLiteral("git discard command timed out after %1 seconds").arg(timeoutSeconds));
    if (execution.succeeded())
        return std::nullopt;
    if (!execution.standardError.isEmpty())
        return fail(filePath, execution.standardError);
    return fail(filePath,
                QLatin1String("git discard command failed with exit code ")
                    + QString::number(execution.exitStatus));
}

bool isNestedRepository(const QString &repoPath, const QString &filePath)
{
    return isNestedRepository(repoPath, filePath.toUtf8());
}

bool isNestedRepository(const QString &repoPath, const QByteArray &path)
{
    if (path.isEmpty() || refusal(repoPath, path))
        return false;
    const QByteArray entry = absoluteEntryPath(repoPath, path);
    const NativePath::Status status = NativePath::entryStatus(entry);
    if (!status.isDirectory || status.isSymLink)
        return false;
    return NativePath::entryStatus(entry + "/.git").exists;
}

bool isStillChanged(const QString &repoPath, const QByteArray &path)
{
    const GitCommand::Execution execution = GitCommand::executeWithRawArguments(
        QList<QByteArray> { "--literal-pathspecs", "-C", QFile::encodeName(repoPath), "status", "--porcelain",
                            "-z", "--untracked-files=all", "--ignore-submodules=none", "--", path },
        timeoutSeconds);
    return execution.succeeded() && !execution.standardOutputBytes.isEmpty();
}

QString stillChangedMessage(const QString &filePath)
{
    return filePath + QLatin1String(" still has uncommitted changes after the discard");
}

QByteArray workingTreeFingerprint(const QString &repoPath, const QByteArray &path)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QByteArray entry = absoluteEntryPath(repoPath, path);
    const NativePath::Status status = NativePath::entryStatus(entry);
    if (!status.exists)
        return QByteArrayLiteral("missing");
    addEntry(hash, entry, status);
    if (status.isSymLink)
        return hash.result();
    if (status.isDirectory) {
        QList<QByteArray> names = NativePath::entriesBelow(entry, hashedEntriesLimit);
        std::sort(names.begin(), names.end());
        for (const QByteArray &name : std::as_const(names)) {
            hash.addData(name);
            addEntry(hash, name, NativePath::entryStatus(name));
        }
        return hash.result();
    }
    if (status.isRegularFile && status.size <= hashedBytesLimit)
        hash.addData(NativePath::readHead(entry, hashedBytesLimit));
    return hash.result();
}

void setExecutableForTesting(const QString &executable)
{
    GitCommand::setExecutableForTesting(executable);
}

} // namespace GitDiscardService

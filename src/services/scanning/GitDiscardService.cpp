#include "services/scanning/GitDiscardService.h"

#include "models/PathContainment.h"
#include "services/core/GitCommand.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcGitDiscard, "git-discard")

namespace GitDiscardService {

namespace {

// Why `relativePath` must not be handed to git, or nothing when it stays inside `repoPath`.
// The last component is not followed: git acts on a symbolic link itself, never on its target.
std::optional<QString> refusal(const QString &repoPath, const QString &relativePath)
{
    const QString outside
        = QLatin1String("Refusing to discard a path outside the repository: ") + relativePath;
    if (relativePath.isEmpty() || relativePath.contains(QChar(0)))
        return QStringLiteral("Refusing to discard an empty or invalid path");
    if (PathContainment::isAbsolute(relativePath))
        return outside;
    const QStringList components = relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (components.isEmpty() || components.contains(QLatin1String("..")))
        return outside;

    const QString root = QFileInfo(repoPath).canonicalFilePath();
    if (root.isEmpty())
        return QLatin1String("Repository folder not found: ") + repoPath;

    QString ancestor = root;
    for (qsizetype i = 0; i + 1 < components.size(); ++i) {
        ancestor += QLatin1Char('/') + components.at(i);
        const QFileInfo info(ancestor);
        if (!info.isSymLink() && !info.exists())
            break; // nothing further down exists either
        const QString canonical = info.canonicalFilePath();
        if (canonical.isEmpty() || !PathContainment::isSameOrInside(canonical, root))
            return outside;
    }
    return std::nullopt;
}

// The path below the repository root without trailing slashes (an untracked directory's entry
// ends in one).
QString absoluteEntryPath(const QString &repoPath, const QString &relativePath)
{
    QString path = repoPath + QLatin1Char('/') + relativePath;
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Content beyond this is summed up by size and time only: the digest runs on the main thread.
constexpr qint64 hashedBytesLimit = 1 << 20;
// A directory's entries beyond this are left out of its digest, for the same reason.
constexpr int hashedEntriesLimit = 2000;

void addEntry(QCryptographicHash &hash, const QFileInfo &info)
{
    const QByteArray line = QByteArray::number(info.isSymLink()) + ' ' + QByteArray::number(info.isDir())
        + ' ' + QByteArray::number(info.size()) + ' '
        + QByteArray::number(info.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch()) + ' '
        + info.symLinkTarget().toUtf8() + '\n';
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
    // The status listing is read NUL-separated, so the path is already git's own, unquoted.
    const QString &path = filePath;
    if (const auto refused = refusal(repoPath, path))
        return fail(filePath, *refused);

    if (isNestedRepository(repoPath, path))
        return fail(filePath, QLatin1String("Refusing to discard a submodule or nested repository: ") + path);

    QStringList args { QStringLiteral("--literal-pathspecs"), QStringLiteral("-C"), repoPath };
    if (status == QLatin1String("??"))
        args << QStringLiteral("clean") << QStringLiteral("-f") << QStringLiteral("-d");
    else
        args << QStringLiteral("restore") << QStringLiteral("--source=HEAD") << QStringLiteral("--staged")
             << QStringLiteral("--worktree");
    args << QStringLiteral("--") << path;

    const GitCommand::Execution execution
        = GitCommand::execute(args, timeoutSeconds, GitCommand::OptionalLocks::Allow);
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
    const QString &path = filePath;
    if (path.isEmpty() || refusal(repoPath, path))
        return false;
    const QString entry = absoluteEntryPath(repoPath, path);
    const QFileInfo info(entry);
    if (!info.isDir() || info.isSymLink())
        return false;
    const QFileInfo dotGit(entry + QLatin1String("/.git"));
    return dotGit.exists() || dotGit.isSymLink();
}

bool isStillChanged(const QString &repoPath, const QString &filePath)
{
    const QString &path = filePath;
    const GitCommand::Execution execution = GitCommand::execute(
        { QStringLiteral("--literal-pathspecs"), QStringLiteral("-C"), repoPath, QStringLiteral("status"),
          QStringLiteral("--porcelain"), QStringLiteral("-z"), QStringLiteral("--untracked-files=all"),
          QStringLiteral("--ignore-submodules=none"), QStringLiteral("--"), path },
        timeoutSeconds);
    return execution.succeeded() && !execution.standardOutput.isEmpty();
}

QString stillChangedMessage(const QString &filePath)
{
    return filePath + QLatin1String(" still has uncommitted changes after the discard");
}

QByteArray workingTreeFingerprint(const QString &repoPath, const QString &filePath)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QString entry = absoluteEntryPath(repoPath, filePath);
    const QFileInfo info(entry);
    if (!info.exists() && !info.isSymLink())
        return QByteArrayLiteral("missing");
    addEntry(hash, info);
    if (info.isSymLink())
        return hash.result();
    if (info.isDir()) {
        QStringList names;
        QDirIterator it(entry, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext() && names.size() < hashedEntriesLimit)
            names.append(it.next());
        names.sort();
        for (const QString &name : std::as_const(names)) {
            hash.addData(name.toUtf8());
            addEntry(hash, QFileInfo(name));
        }
        return hash.result();
    }
    if (info.size() <= hashedBytesLimit) {
        QFile file(entry);
        if (file.open(QIODevice::ReadOnly))
            hash.addData(file.readAll());
    }
    return hash.result();
}

void setExecutableForTesting(const QString &executable)
{
    GitCommand::setExecutableForTesting(executable);
}

} // namespace GitDiscardService

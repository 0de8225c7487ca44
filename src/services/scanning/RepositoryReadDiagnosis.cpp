#include "services/scanning/RepositoryReadDiagnosis.h"

#include "services/core/GitCommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace {

QString firstLine(const QString &text)
{
    for (const QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        const QStringView trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            return trimmed.toString();
    }
    return QString();
}

using Execution = GitCommand::Execution;

// A run that git never finished: it could not start or ran out of time.
RepositoryReadProblem failureOf(const QString &path, const Execution &execution, double timeLimit)
{
    if (!execution.startError)
        return RepositoryReadProblem::timedOut(path, timeLimit);
    return RepositoryReadProblem(path, RepositoryReadProblem::Kind::GitFailed, *execution.startError);
}

// The entry of the repository that git cannot open when this user may not read it: ".git", or
// the HEAD in it. git itself then only says it finds no repository there.
std::optional<QString> unreadableGitEntry(const QFileInfo &dotGit)
{
    if (dotGit.isDir()) {
        if (!dotGit.isReadable() || !dotGit.isExecutable())
            return QStringLiteral(".git");
        const QFileInfo head(dotGit.filePath() + QLatin1String("/HEAD"));
        if (head.exists() && !head.isReadable())
            return QStringLiteral(".git/HEAD");
        return std::nullopt;
    }
    if (dotGit.exists() && !dotGit.isReadable())
        return QStringLiteral(".git");
    return std::nullopt;
}

// HEAD names a branch that has no commit yet: a new repository, which git reads well.
// HEAD names a branch that does not exist yet (no commit made on it). A branch that exists but
// does not resolve is a fault, whose message the diagnosis keeps.
bool hasUnbornHead(const QString &path, double timeLimit)
{
    const Execution symbolic
        = GitCommand::execute({ QStringLiteral("-C"), path, QStringLiteral("symbolic-ref"),
                                QStringLiteral("-q"), QStringLiteral("HEAD") },
                              timeLimit);
    if (!symbolic.succeeded())
        return false;
    const Execution listed
        = GitCommand::execute({ QStringLiteral("-C"), path, QStringLiteral("for-each-ref"),
                                QStringLiteral("--format=x"), symbolic.standardOutput.trimmed() },
                              timeLimit);
    return listed.succeeded() && listed.standardOutput.trimmed().isEmpty();
}

// The folder above `path` that this user may not enter, which hides everything below it; empty
// when every folder on the way can be entered.
QString closedFolderAbove(const QString &path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString above = QStringLiteral("/");
    for (qsizetype slash = clean.indexOf(QLatin1Char('/'), 1);;
         slash = clean.indexOf(QLatin1Char('/'), slash + 1)) {
        const QString prefix = slash < 0 ? clean : clean.left(slash);
        struct stat status;
        if (::stat(QFile::encodeName(prefix).constData(), &status) != 0)
            return errno == EACCES ? above : QString();
        if (slash < 0)
            return QString();
        above = prefix;
    }
}

} // namespace

RepositoryReadProblem RepositoryReadDiagnosis::problemOf(const QString &path, const RepositoryRead &read)
{
    // The scan's own time-out says what happened; asking git again could only hang once more.
    if (read.timeLimit)
        return RepositoryReadProblem::timedOut(path, *read.timeLimit);
    return diagnose(path);
}

RepositoryReadProblem RepositoryReadDiagnosis::diagnose(const QString &path, double timeLimit)
{
    using Kind = RepositoryReadProblem::Kind;
    // A folder that cannot be looked at is not missing: a folder above it is closed to this user.
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        if (errno != EACCES)
            return RepositoryReadProblem(path, Kind::Missing);
        return RepositoryReadProblem(path, Kind::PermissionDenied, closedFolderAbove(path));
    }
    const QFileInfo folder(path);
    if (!folder.isDir())
        return RepositoryReadProblem(path, Kind::NotARepository);
    // Without these, the ".git" inside cannot even be seen.
    if (!folder.isReadable() || !folder.isExecutable())
        return RepositoryReadProblem(path, Kind::PermissionDenied);
    const QFileInfo dotGit(path + QLatin1String("/.git"));
    if (!dotGit.exists() && !dotGit.isSymLink())
        return RepositoryReadProblem(path, Kind::NotARepository);
    if (const std::optional<QString> entry = unreadableGitEntry(dotGit))
        return RepositoryReadProblem(path, Kind::PermissionDenied, *entry);

    const Execution execution
        = GitCommand::execute({ QStringLiteral("-C"), path, QStringLiteral("rev-parse"),
                                QStringLiteral("--abbrev-ref"), QStringLiteral("HEAD") },
                              timeLimit);
    if (execution.startError || execution.timedOut)
        return failureOf(path, execution, timeLimit);
    if (!execution.succeeded() && !hasUnbornHead(path, timeLimit))
        return fromGitError(path, execution.standardError);

    // HEAD resolves without the index; a corrupt index fails only where the scan reads the
    // working tree's status. Reading the index alone names that fault without what made a scan
    // of a hung or huge repository run out of time: no walk of the working tree and no fsmonitor
    // hook. The pathspec matches nothing, so nothing is listed.
    const Execution index = GitCommand::execute(
        { QStringLiteral("-c"), QStringLiteral("core.fsmonitor=false"), QStringLiteral("-C"), path,
          QStringLiteral("ls-files"), QStringLiteral("--cached"), QStringLiteral("--"),
          QStringLiteral(":(exclude)*") },
        timeLimit);
    if (index.startError || index.timedOut)
        return failureOf(path, index, timeLimit);
    // Answering now does not undo the scan's failure; git then has nothing more to say.
    if (index.succeeded())
        return RepositoryReadProblem(path, Kind::GitFailed);
    return fromGitError(path, index.standardError);
}

RepositoryReadProblem RepositoryReadDiagnosis::fromGitError(const QString &path, const QString &standardError)
{
    using Kind = RepositoryReadProblem::Kind;
    if (standardError.contains(QLatin1String("detected dubious ownership")))
        return RepositoryReadProblem(path, Kind::OwnershipRefused);
    if (standardError.contains(QLatin1String("not a git repository")))
        return RepositoryReadProblem(path, Kind::NotARepository);
    const QString message = standardError.trimmed();
    const QString detail = firstLine(message);
    return RepositoryReadProblem(path, Kind::GitFailed, detail, message == detail ? QString() : message);
}

#include "services/scanning/RepositoryReadDiagnosis.h"

#include "services/core/GitCommand.h"

#include <QFileInfo>

namespace {

constexpr double kGitTimeout = 15.0;

QString firstLine(const QString &text)
{
    for (const QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        const QStringView trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            return trimmed.toString();
    }
    return QString();
}

} // namespace

RepositoryReadProblem RepositoryReadDiagnosis::diagnose(const QString &path)
{
    using Kind = RepositoryReadProblem::Kind;
    const QFileInfo folder(path);
    if (!folder.exists())
        return RepositoryReadProblem(path, Kind::Missing);
    if (!folder.isDir())
        return RepositoryReadProblem(path, Kind::NotARepository);
    const QFileInfo dotGit(path + QLatin1String("/.git"));
    if (!dotGit.exists() && !dotGit.isSymLink())
        return RepositoryReadProblem(path, Kind::NotARepository);

    const GitCommand::Execution execution
        = GitCommand::execute({ QStringLiteral("-C"), path, QStringLiteral("rev-parse"),
                                QStringLiteral("--abbrev-ref"), QStringLiteral("HEAD") },
                              kGitTimeout);
    if (execution.startError)
        return RepositoryReadProblem(path, Kind::GitFailed, *execution.startError);
    if (execution.timedOut)
        return RepositoryReadProblem(path, Kind::GitFailed,
                                     QStringLiteral("timed out after %1 seconds").arg(kGitTimeout));
    // Answering now does not undo the scan's failure; git then has nothing more to say.
    if (execution.succeeded())
        return RepositoryReadProblem(path, Kind::GitFailed);
    return fromGitError(path, execution.standardError);
}

RepositoryReadProblem RepositoryReadDiagnosis::fromGitError(const QString &path, const QString &standardError)
{
    using Kind = RepositoryReadProblem::Kind;
    if (standardError.contains(QLatin1String("detected dubious ownership")))
        return RepositoryReadProblem(path, Kind::OwnershipRefused);
    if (standardError.contains(QLatin1String("not a git repository")))
        return RepositoryReadProblem(path, Kind::NotARepository);
    return RepositoryReadProblem(path, Kind::GitFailed, firstLine(standardError));
}

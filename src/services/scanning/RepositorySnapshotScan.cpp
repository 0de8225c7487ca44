#include "services/scanning/RepositorySnapshotScan.h"

#include "models/HomePath.h"
#include "services/core/GitCommand.h"
#include "services/core/ScanLog.h"
#include "services/dependencies/DependencyScanner.h"
#include "services/github/GitHubScanner.h"
#include "services/scanning/GitOperationReader.h"
#include "services/scanning/GitOutputParsers.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <thread>

namespace RepositorySnapshotScan {

namespace {

constexpr std::chrono::milliseconds kRetryDelay { 250 };
constexpr std::chrono::milliseconds kInconsistentRetryDelay { 500 };
const QString kDash = QStringLiteral(" \u2014 ");

QString lastPathComponent(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 || path.size() == 1 ? path : path.mid(slash + 1);
}

bool isBlankOrTab(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The words of one line of `git remote -v`: name, URL and "(fetch)" or "(push)", separated by
// blanks and tabs.
QList<QStringView> remoteLineWords(QStringView line)
{
    QList<QStringView> words;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlankOrTab(line.at(i)))
            ++i;
        const qsizetype start = i;
        while (i < line.size() && !isBlankOrTab(line.at(i)))
            ++i;
        if (i > start)
            words.append(line.mid(start, i - start));
    }
    return words;
}

const QStringList &isBareArgs()
{
    static const QStringList args { QStringLiteral("rev-parse"), QStringLiteral("--is-bare-repository") };
    return args;
}

} // namespace

void sleepFor(std::chrono::milliseconds delay)
{
    std::this_thread::sleep_for(delay);
}

std::optional<GitRepository> scanRepositoryImpl(const QString &configuredPath, int retryCount,
                                                const RetryDelay &retryDelay, double gitTimeout,
                                                GitCommand::Interruption *interruptionOut)
{
    const QString path = HomePath::expandTilde(configuredPath);
    const QString name = lastPathComponent(path);

    const QFileInfo dotGit(path + QStringLiteral("/.git"));
    if (!dotGit.exists())
        return std::nullopt;

    const auto retry
        = [&](const QString &logLine, std::chrono::milliseconds delay) -> std::optional<GitRepository> {
        ScanLog::write(logLine);
        if (retryDelay)
            retryDelay(delay);
        return scanRepositoryImpl(configuredPath, retryCount + 1, retryDelay, gitTimeout, interruptionOut);
    };
    const QString attempt = QStringLiteral(" (attempt %1)").arg(retryCount + 1);
    // A command that hung would hang again: once one timed out, the commands still to come are
    // skipped and the scan gives no snapshot, so a hung repository costs one time limit. A
    // command the application cancelled on quitting ends the scan the same way, with no retry.
    GitCommand::Interruption interruption = GitCommand::Interruption::None;
    const auto interrupted = [&] {
        return interruption != GitCommand::Interruption::None;
    };
    // A retry is never made after an interruption, so the attempt that saw one reports it.
    const auto reportInterruption = qScopeGuard([&] {
        if (interruptionOut && interrupted())
            *interruptionOut = interruption;
    });
    // `bytes`, when given, receives git's output undecoded (paths are bytes, not always UTF-8).
    const auto runPlain
        = [&](const QString &dir, const QStringList &args, bool allowEmpty, QByteArray *bytes = nullptr) {
              return interrupted()
                  ? std::nullopt
                  : GitCommand::runInRepository(dir, args, gitTimeout, allowEmpty, &interruption, bytes);
          };
    const auto runExplicit = [&](const QStringList &args, bool allowEmpty, QByteArray *bytes = nullptr) {
        return interrupted()
            ? std::nullopt
            : GitCommand::runWithExplicitGitDir(path, args, gitTimeout, allowEmpty, &interruption, bytes);
    };

    const auto retryPoint = [&](const QString &reason) -> std::optional<GitRepository> {
        // The runner has already logged the failing command; a second failure is final.
        if (retryCount >= 1 || interrupted())
            return std::nullopt;
        return retry(QStringLiteral("RETRY ") + name + QStringLiteral(": ") + reason + kDash
                         + QStringLiteral("retrying in 250ms") + attempt,
                     kRetryDelay);
    };

    // A working tree whose config says core.bare=true answers "true" here, yet "false" once the
    // work tree is named explicitly; from then on every command names both.
    const std::optional<QString> bareAnswer = runPlain(path, isBareArgs(), false);
    std::optional<QString> explicitBareAnswer;
    if (dotGit.isDir())
        explicitBareAnswer = runExplicit(isBareArgs(), false);
    const bool explicitForm
        = bareAnswer == QStringLiteral("true") && explicitBareAnswer == QStringLiteral("false");
    std::optional<GitConfigurationIssue> configurationIssue;
    if (explicitForm)
        configurationIssue = GitConfigurationIssue::CoreBareWorktreeMismatch;

    const auto git = [&](const QStringList &args, bool allowEmpty, QByteArray *bytes = nullptr) {
        return explicitForm ? runExplicit(args, allowEmpty, bytes) : runPlain(path, args, allowEmpty, bytes);
    };

    std::optional<QString> head
        = git({ QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"), QStringLiteral("HEAD") }, false);
    // A repository without commits has nothing for HEAD to resolve to, yet HEAD still names the
    // branch the first commit will make. Only a failed query pays for the extra question.
    std::optional<QString> unbornBranch;
    if (!head && !interrupted()) {
        unbornBranch = git(
            { QStringLiteral("symbolic-ref"), QStringLiteral("--short"), QStringLiteral("HEAD") }, false);
        head = unbornBranch;
    }
    if (!head)
        return retryPoint(QStringLiteral("HEAD resolution failed"));

    QString currentBranch = *head;
    const bool isDetachedHead = !unbornBranch && *head == QStringLiteral("HEAD");
    if (isDetachedHead) {
        const std::optional<QString> shortHash
            = git({ QStringLiteral("rev-parse"), QStringLiteral("--short"), QStringLiteral("HEAD") }, false);
        if (!shortHash)
            return retryPoint(QStringLiteral("detached HEAD short hash resolution failed"));
        currentBranch = *shortHash;
    }

    // Before its first commit a repository may have no branch to list at all.
    const std::optional<QString> branchOutput = git(
        { QStringLiteral("branch"), QStringLiteral("--format=%(refname:short)\t%(HEAD)\t%(upstream:short)") },
        unbornBranch.has_value());
    if (!branchOutput)
        return retryPoint(QStringLiteral("branch enumeration failed"));
    QList<GitBranch> branches = GitOutputParsers::parseLocalBranches(*branchOutput);
    if (unbornBranch) {
        // A branch git lists has commits, so HEAD failed for another reason worth a retry.
        const bool listed = std::any_of(branches.cbegin(), branches.cend(), [&](const GitBranch &branch) {
            return branch.name() == *unbornBranch;
        });
        if (listed)
            return retryPoint(QStringLiteral("HEAD resolution failed"));
        // The branch exists only in HEAD until the first commit; it is still the one the card shows
        // and the one its changes belong to.
        branches.append(GitBranch(*unbornBranch, true));
    }
    // The card leaves out git's "(HEAD detached at …)" entry, but a listing that holds it is
    // consistent: a detached HEAD with no local branch is a normal state, not a glitch.
    const bool gitListedEntries = std::any_of(branchOutput->cbegin(), branchOutput->cend(), [](QChar c) {
        return c != QLatin1Char('\n') && c != QLatin1Char('\t');
    });

    const std::optional<QString> bareOutput = git(isBareArgs(), false);
    if (!bareOutput)
        return retryPoint(QStringLiteral("bare repository detection failed"));
    const bool isBare = *bareOutput == QStringLiteral("true");

    const std::optional<QString> remoteOutput = git({ QStringLiteral("remote"), QStringLiteral("-v") }, true);
    const QSet<QString> ownerRepos = gitHubOwnerRepos(remoteOutput.value_or(QString()));

    const std::optional<QString> remoteBranchOutput
        = git({ QStringLiteral("branch"), QStringLiteral("-r"), QStringLiteral("--format=%(refname:short)") },
              true);
    const QList<QString> remoteBranches
        = GitOutputParsers::parseRemoteBranches(remoteBranchOutput.value_or(QString()));
    // Without the remote listing every remote upstream would look gone.
    if (remoteBranchOutput)
        GitOutputParsers::markGoneUpstreams(branches, *remoteBranchOutput);

    GitSyncStatus syncStatus = GitSyncStatus::unknown();
    if (!isBare) {
        syncStatus = GitOutputParsers::parseSyncStatus(
            git({ QStringLiteral("status"), QStringLiteral("--porcelain=v2"), QStringLiteral("--branch"),
                  QStringLiteral("-u") },
                true)
                .value_or(QString()));
    }

    QList<GitWorktree> worktrees
        = GitOutputParsers::parseWorktrees(git({ QStringLiteral("worktree"), QStringLiteral("list"),
                                                 QStringLiteral("--porcelain"), QStringLiteral("-z") },
                                               true)
                                               .value_or(QString()));
    // NUL-separated, so that git neither quotes names nor joins a rename's two paths with " -> ".
    const QStringList statusArgs { QStringLiteral("status"), QStringLiteral("--porcelain"),
                                   QStringLiteral("-uall"), QStringLiteral("-z") };
    for (GitWorktree &worktree : worktrees) {
        // A missing worktree has no folder to ask.
        if (worktree.isMainWorktree() || worktree.isBare() || worktree.isMissing())
            continue;
        worktree.setOperationsInProgress(GitOperationReader::readWorktree(worktree.path()));
        // Linked worktrees have their own .git file, so they always use the plain form.
        QByteArray statusBytes;
        runPlain(worktree.path(), statusArgs, true, &statusBytes);
        worktree.setChanges(GitOutputParsers::parseChanges(statusBytes));
    }

    const QStringList tags = git({ QStringLiteral("tag"), QStringLiteral("--sort=-creatordate") }, true)
                                 .value_or(QString())
                                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts);

    QList<FileChange> uncommittedChanges;
    QList<GitStash> stashes;
    QList<GitOperation> operations;
    if (!isBare) {
        operations = GitOperationReader::readWorktree(path);
        QByteArray statusBytes;
        if (!git(statusArgs, true, &statusBytes))
            return retryPoint(QStringLiteral("working tree status failed"));
        uncommittedChanges = GitOutputParsers::parseChanges(statusBytes);
        stashes = GitOutputParsers::parseStashes(
            git({ QStringLiteral("stash"), QStringLiteral("list"), QStringLiteral("--format=%gd%x1f%gs") },
                true)
                .value_or(QString()));
    }

    if (interrupted())
        return std::nullopt;

    if (isDetachedHead && !gitListedEntries && retryCount < 1) {
        return retry(QStringLiteral("INCONSISTENT ") + name + QStringLiteral(": detached HEAD but 0 branches")
                         + kDash + QStringLiteral("retrying in 500ms") + attempt,
                     kInconsistentRetryDelay);
    }
    if (!gitListedEntries && !unbornBranch) {
        ScanLog::write(QStringLiteral("WARNING ") + name + QStringLiteral(": 0 branches, isDetached=")
                       + (isDetachedHead ? QStringLiteral("true") : QStringLiteral("false"))
                       + QStringLiteral(", currentBranch=") + currentBranch);
    }

    DependencySummary dependencySummary = DependencyScanner::initialSummary(path);
    const int stashCount = int(stashes.size());
    GitRepository repository(path, name, currentBranch, isDetachedHead, branches, remoteBranches, ownerRepos,
                             std::move(worktrees), tags, std::move(uncommittedChanges), stashCount,
                             std::move(stashes), syncStatus, configurationIssue, std::move(dependencySummary),
                             {}, {});
    repository.setOperationsInProgress(std::move(operations));
    // Known now, so the issue lists never pass for empty until the issue scan says the same.
    if (remoteOutput && !originOwnerRepo(*remoteOutput))
        repository.setGitHubOriginMissing(true);
    return repository;
}

RepositoryRead read(const QString &path, double gitTimeout)
{
    GitCommand::Interruption interruption = GitCommand::Interruption::None;
    std::optional<GitRepository> snapshot = scanRepositoryImpl(path, 0, sleepFor, gitTimeout, &interruption);
    if (!snapshot && interruption == GitCommand::Interruption::TimedOut)
        return RepositoryRead::timedOut(gitTimeout);
    return RepositoryRead(std::move(snapshot));
}

QSet<QString> gitHubOwnerRepos(const QString &remoteOutput)
{
    QSet<QString> result;
    for (QStringView line : QStringView(remoteOutput).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QList<QStringView> words = remoteLineWords(line);
        if (words.size() < 2)
            continue;
        if (const std::optional<QString> ownerRepo = GitHubScanner::parseOwnerRepo(words.at(1).toString()))
            result.insert(ownerRepo->toLower());
    }
    return result;
}

std::optional<QString> originOwnerRepo(const QString &remoteOutput)
{
    for (QStringView line : QStringView(remoteOutput).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The fetch URL is the one `git remote get-url origin` gives, which the issue scan asks.
        const QList<QStringView> words = remoteLineWords(line);
        if (words.size() >= 3 && words.at(0) == QLatin1String("origin")
            && words.at(2) == QLatin1String("(fetch)"))
            return GitHubScanner::parseOwnerRepo(words.at(1).toString());
    }
    return std::nullopt;
}

} // namespace RepositorySnapshotScan

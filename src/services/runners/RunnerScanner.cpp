/*
 * Builds one runner scan result. Slugs are normalized, the local runner services are listed once,
 * and each valid slug's runners are fetched with gh, filtered by name prefix and matched to a
 * service by label. With the full runner list it then makes one job lookup and one ps read for all
 * local process ids, rebuilds each status with CPU, memory and job, and sorts. Errors from every
 * step go into one list and do not stop the scan; Tools lets tests replace the command runner, the
 * gh candidates and the systemd check.
 */
#include "services/runners/RunnerScanner.h"

#include "services/github/RepositorySlug.h"
#include "services/runners/RunnerApiDocuments.h"
#include "services/runners/RunnerJobLookup.h"
#include "services/runners/RunnerProcessStats.h"
#include "services/runners/RunnerServiceList.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>

#include <algorithm>

using namespace RunnerApiDocuments;

namespace {

// Case-insensitive comparison comes first, and the exact comparison only breaks ties, so "Acme"
// and "acme" still differ: 'A' sorts before 'a'.
int compareFolded(const QString &a, const QString &b)
{
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded : a.compare(b, Qt::CaseSensitive);
}

} // namespace

QStringList RunnerScanner::normalizeRepoSlugs(const QStringList &slugs)
{
    QStringList normalized;
    for (const QString &slug : slugs) {
        const QString trimmed = slug.trimmed();
        // Matching is exact and case-sensitive, so "Acme/web" and "acme/web" are both kept.
        if (!trimmed.isEmpty() && !normalized.contains(trimmed))
            normalized.append(trimmed);
    }
    return normalized;
}

std::optional<QString> RunnerScanner::normalizePrefix(const std::optional<QString> &prefix)
{
    if (!prefix)
        return std::nullopt;
    const QString trimmed = prefix->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QString RunnerScanner::serviceLabel(const QString &slug, const QString &runnerName)
{
    // Example: slug "acme/web" and runner "r1" give "actions.runner.acme-web.r1", the key form
    // that RunnerServiceList returns.
    return QLatin1String("actions.runner.") + QString(slug).replace(u'/', u'-') + u'.' + runnerName;
}

bool RunnerScanner::lessThan(const GitHubRunnerStatus &a, const GitHubRunnerStatus &b)
{
    if (const int slug = compareFolded(a.repoSlug(), b.repoSlug()))
        return slug < 0;
    return compareFolded(a.name(), b.name()) < 0;
}

GitHubRunnerScanResult RunnerScanner::scan(const QStringList &repoSlugs,
                                           const std::optional<QString> &namePrefix)
{
    return scan(repoSlugs, namePrefix, Tools {});
}

GitHubRunnerScanResult RunnerScanner::scan(const QStringList &repoSlugs,
                                           const std::optional<QString> &namePrefix, const Tools &tools)
{
    const QStringList slugs = normalizeRepoSlugs(repoSlugs);
    // With no slugs left after normalizing, no command runs and the result holds only its time.
    if (slugs.isEmpty())
        return GitHubRunnerScanResult(QDateTime::currentDateTimeUtc(), {}, {});
    const std::optional<QString> prefix = normalizePrefix(namePrefix);

    QStringList errors;
    // The services are read once for all repositories; a null systemdRunning in Tools falls back
    // to the real /run/systemd check.
    const RunnerServiceList::LabelToPid services = RunnerServiceList::fetch(
        tools.runner, errors,
        tools.systemdRunning ? tools.systemdRunning : &RunnerServiceList::systemdIsRunning);
    const QString gh = resolveExecutable(tools.ghCandidates, QStringLiteral("gh"));

    QList<GitHubRunnerStatus> runners;
    QStringList failedSlugs;
    for (const QString &slug : slugs) {
        // An invalid slug never goes into the gh api path. Only its first MaxDetailLength
        // characters are quoted in the error, and it is counted among the failed slugs.
        if (!RepositorySlug::isValid(slug)) {
            errors.append(QLatin1String("gh api skipped for ") + slug.left(RunnerCommands::MaxDetailLength)
                          + QLatin1String(": not an owner/repo name"));
            failedSlugs.append(slug);
            continue;
        }
        const CommandResult result = tools.runner(
            gh,
            { QStringLiteral("api"), QLatin1String("repos/") + slug + QLatin1String("/actions/runners") });
        if (!RunnerCommands::succeeded(result)) {
            errors.append(RunnerCommands::failureMessage(QLatin1String("gh api failed for ") + slug, result));
            failedSlugs.append(slug);
            continue;
        }
        QString decodeError;
        const std::optional<QList<ListedRunner>> listed = decodeRunners(result.standardOutput, decodeError);
        if (!listed) {
            errors.append(QLatin1String("gh api decode failed for ") + slug + QLatin1String(": ")
                          + decodeError);
            failedSlugs.append(slug);
            continue;
        }
        for (const ListedRunner &runner : *listed) {
            // The prefix match is case-sensitive; runners outside it are dropped before any
            // process or job lookup.
            if (prefix && !runner.name.startsWith(*prefix))
                continue;
            const QString label = serviceLabel(slug, runner.name);
            const auto pid = services.constFind(label);
            // A runner gets a local process only when a running service has exactly its label.
            // CPU, memory and job stay empty here and are filled in below.
            runners.append(GitHubRunnerStatus(
                slug, runner.id, runner.name, runner.status == QLatin1String("online"), runner.busy,
                runner.labels, label, pid != services.constEnd() ? std::optional<qint64>(*pid) : std::nullopt,
                std::nullopt, std::nullopt, std::nullopt));
        }
    }

    // The job lookup takes the whole runner list at once, so it runs only after every slug has
    // been read.
    const QHash<QString, GitHubRunnerActivity> jobs
        = RunnerJobLookup::fetch(runners, gh, tools.runner, errors);

    // Only runners with a local process id take part in the single ps read.
    QList<qint64> rootPIDs;
    for (const GitHubRunnerStatus &runner : std::as_const(runners)) {
        if (runner.localPID())
            rootPIDs.append(*runner.localPID());
    }
    const QHash<qint64, RunnerProcessStats::Usage> usage
        = RunnerProcessStats::fetch(rootPIDs, tools.runner, errors);

    QList<GitHubRunnerStatus> complete;
    complete.reserve(runners.size());
    for (const GitHubRunnerStatus &runner : std::as_const(runners)) {
        std::optional<double> cpu;
        std::optional<double> ram;
        // A runner gets no CPU or memory when it has no pid or when ps gave no entry for its pid.
        if (runner.localPID()) {
            const auto found = usage.constFind(*runner.localPID());
            if (found != usage.constEnd()) {
                cpu = found->cpuPercent;
                ram = found->ramMB;
            }
        }
        const auto job = jobs.constFind(runner.id());
        complete.append(GitHubRunnerStatus(runner.repoSlug(), runner.runnerID(), runner.name(),
                                           runner.online(), runner.busy(), runner.labels(),
                                           runner.serviceLabel(), runner.localPID(), cpu, ram,
                                           job != jobs.constEnd() ? std::optional(*job) : std::nullopt));
    }
    // stable_sort keeps the gathered order for runners that lessThan treats as equal.
    std::stable_sort(complete.begin(), complete.end(), &RunnerScanner::lessThan);
    return GitHubRunnerScanResult(QDateTime::currentDateTimeUtc(), complete, errors, failedSlugs);
}

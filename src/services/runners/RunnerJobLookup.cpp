/*
 * Maps each busy runner's id to the active job it is running by calling gh api per repository.
 * Busy runners are grouped by repository slug, and the slugs are visited in sorted order. For each
 * slug it lists in-progress runs, then fetches each run's jobs until every busy runner of that
 * slug has a match. All matches go into one hash shared by the whole lookup. A failed command or
 * undecodable output adds one error and moves on to the next run or slug.
 */
#include "services/runners/RunnerJobLookup.h"

#include "services/runners/RunnerApiDocuments.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

using namespace RunnerApiDocuments;

namespace {

bool isActive(const std::optional<QString> &status)
{
    static const QStringList active { QStringLiteral("queued"), QStringLiteral("in_progress"),
                                      QStringLiteral("waiting"), QStringLiteral("pending") };
    // The comparison is case-insensitive through toLower. An absent status is never active, so a
    // job without a status never matches.
    return status && active.contains(status->toLower());
}

bool runsOn(const WorkflowJob &job, const GitHubRunnerStatus &runner)
{
    // Either the id or the name is enough. A job with neither set matches no runner.
    return (job.runnerId && *job.runnerId == runner.runnerID())
        || (job.runnerName && *job.runnerName == runner.name());
}

GitHubRunnerActivity activity(const WorkflowJob &job, const WorkflowRun &run)
{
    // Uses the run's name when it has no display title, and the run's URL when the job has none. A
    // missing job status becomes an empty string.
    return GitHubRunnerActivity(run.displayTitle ? run.displayTitle : run.name, job.name,
                                job.status.value_or(QString()), job.startedAt,
                                job.htmlUrl ? job.htmlUrl : run.htmlUrl);
}

} // namespace

QHash<QString, GitHubRunnerActivity> RunnerJobLookup::fetch(const QList<GitHubRunnerStatus> &runners,
                                                            const QString &ghPath,
                                                            const RunnerCommands::Runner &runner,
                                                            QStringList &errors)
{
    QHash<QString, GitHubRunnerActivity> found;
    QList<GitHubRunnerStatus> busy;
    for (const GitHubRunnerStatus &status : runners) {
        // Idle runners are dropped here. With none busy, no command runs at all.
        if (status.busy())
            busy.append(status);
    }
    if (busy.isEmpty())
        return found;

    QStringList slugs;
    for (const GitHubRunnerStatus &status : std::as_const(busy)) {
        // Duplicates are skipped and the list is sorted for a fixed order, e.g. ["b/x", "a/y",
        // "b/x"] becomes ["a/y", "b/x"].
        if (!slugs.contains(status.repoSlug()))
            slugs.append(status.repoSlug());
    }
    std::sort(slugs.begin(), slugs.end());

    for (const QString &slug : std::as_const(slugs)) {
        QList<GitHubRunnerStatus> slugRunners;
        for (const GitHubRunnerStatus &status : std::as_const(busy)) {
            if (status.repoSlug() == slug)
                slugRunners.append(status);
        }
        // Checked before the runs call and before each jobs call, so no further commands are spent
        // once every runner of the slug has a job.
        const auto allFound = [&] {
            return std::all_of(slugRunners.cbegin(), slugRunners.cend(),
                               [&](const GitHubRunnerStatus &status) { return found.contains(status.id()); });
        };
        if (allFound())
            continue;

        // Only the first 12 in-progress runs are requested. A runner whose job is in a later run
        // gets no entry.
        const CommandResult runsResult
            = runner(ghPath,
                     { QStringLiteral("api"),
                       QLatin1String("repos/") + slug
                           + QLatin1String("/actions/runs?status=in_progress&per_page=12") });
        if (!RunnerCommands::succeeded(runsResult)) {
            errors.append(
                RunnerCommands::failureMessage(QLatin1String("gh api runs failed for ") + slug, runsResult));
            continue;
        }
        // One error string serves both decodes below. Each message reads it right after the decode
        // that failed.
        QString decodeError;
        const std::optional<QList<WorkflowRun>> runs = decodeRuns(runsResult.standardOutput, decodeError);
        if (!runs) {
            errors.append(QLatin1String("gh api runs decode failed for ") + slug + QLatin1String(": ")
                          + decodeError);
            continue;
        }

        for (const WorkflowRun &run : *runs) {
            if (allFound())
                break;
            const QString runText = slug + QLatin1String(" run ") + QString::number(run.id);
            const CommandResult jobsResult
                = runner(ghPath,
                         { QStringLiteral("api"),
                           QLatin1String("repos/") + slug + QLatin1String("/actions/runs/")
                               + QString::number(run.id) + QLatin1String("/jobs?per_page=100") });
            if (!RunnerCommands::succeeded(jobsResult)) {
                errors.append(RunnerCommands::failureMessage(
                    QLatin1String("gh api jobs failed for ") + runText, jobsResult));
                continue;
            }
            const std::optional<QList<WorkflowJob>> jobs = decodeJobs(jobsResult.standardOutput, decodeError);
            if (!jobs) {
                errors.append(QLatin1String("gh api jobs decode failed for ") + runText + QLatin1String(": ")
                              + decodeError);
                continue;
            }
            for (const GitHubRunnerStatus &status : std::as_const(slugRunners)) {
                // A runner matched by an earlier run keeps that job. Within one run's jobs, the
                // first active match wins.
                if (found.contains(status.id()))
                    continue;
                for (const WorkflowJob &job : *jobs) {
                    if (isActive(job.status) && runsOn(job, status)) {
                        found.insert(status.id(), activity(job, run));
                        break;
                    }
                }
            }
        }
    }
    return found;
}

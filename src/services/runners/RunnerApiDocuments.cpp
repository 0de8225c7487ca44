/*
 * Three decoders that share one pattern: a RunnerJsonReader over the text, a loop over the objects
 * of one array under the root, and field reads whose misses fall back to defaults. ok() is checked
 * only after the loop, so a list built from a faulty document is thrown away and none is returned,
 * leaving the reader's description in error.
 */
#include "services/runners/RunnerApiDocuments.h"

#include "services/runners/RunnerJsonReader.h"

#include <QJsonObject>

namespace RunnerApiDocuments {

std::optional<QList<ListedRunner>> decodeRunners(const QString &json, QString &error)
{
    RunnerJsonReader reader(json, error);
    QList<ListedRunner> runners;
    for (const QJsonObject &object : reader.objectList(reader.root(), QLatin1String("runners"))) {
        ListedRunner runner;
        // value_or supplies 0, an empty name or status, or false whenever the reader gives none
        // for a field, so every runner object still yields one entry.
        runner.id = reader.integer(object, QLatin1String("id")).value_or(0);
        runner.name = reader.text(object, QLatin1String("name")).value_or(QString());
        runner.status = reader.text(object, QLatin1String("status")).value_or(QString());
        runner.busy = reader.boolean(object, QLatin1String("busy")).value_or(false);
        // Each label object adds its name, or an empty string when the reader gives none, so
        // labels keeps one entry per label object read.
        for (const QJsonObject &label : reader.objectList(object, QLatin1String("labels")))
            runner.labels.append(reader.text(label, QLatin1String("name")).value_or(QString()));
        runners.append(runner);
    }
    if (!reader.ok())
        return std::nullopt;
    return runners;
}

std::optional<QList<WorkflowRun>> decodeRuns(const QString &json, QString &error)
{
    RunnerJsonReader reader(json, error);
    QList<WorkflowRun> runs;
    for (const QJsonObject &object : reader.objectList(reader.root(), QLatin1String("workflow_runs"))) {
        WorkflowRun run;
        run.id = reader.integer(object, QLatin1String("id")).value_or(0);
        // Runs keep absent text as none rather than as an empty string, because these fields go
        // through optionalText.
        run.name = reader.optionalText(object, QLatin1String("name"));
        run.displayTitle = reader.optionalText(object, QLatin1String("display_title"));
        run.htmlUrl = reader.optionalText(object, QLatin1String("html_url"));
        runs.append(run);
    }
    if (!reader.ok())
        return std::nullopt;
    return runs;
}

std::optional<QList<WorkflowJob>> decodeJobs(const QString &json, QString &error)
{
    RunnerJsonReader reader(json, error);
    QList<WorkflowJob> jobs;
    for (const QJsonObject &object : reader.objectList(reader.root(), QLatin1String("jobs"))) {
        WorkflowJob job;
        job.name = reader.text(object, QLatin1String("name")).value_or(QString());
        job.status = reader.optionalText(object, QLatin1String("status"));
        job.startedAt = reader.optionalText(object, QLatin1String("started_at"));
        job.htmlUrl = reader.optionalText(object, QLatin1String("html_url"));
        // runner_id and runner_name stay optional, so a missing runner is none rather than an id
        // of 0 or an empty name.
        job.runnerId = reader.optionalInteger(object, QLatin1String("runner_id"));
        job.runnerName = reader.optionalText(object, QLatin1String("runner_name"));
        jobs.append(job);
    }
    if (!reader.ok())
        return std::nullopt;
    return jobs;
}

} // namespace RunnerApiDocuments

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The GitHub API documents the runner scan reads: a repository's self-hosted runners, its
// in-progress workflow runs and a run's jobs. Each decoder reads strictly (RunnerJsonReader): any
// problem gives no list and its description in `error`.
namespace RunnerApiDocuments {

struct ListedRunner
{
    qint64 id = 0;
    QString name;
    QString status;
    bool busy = false;
    QStringList labels;
};

struct WorkflowRun
{
    qint64 id = 0;
    std::optional<QString> name;
    std::optional<QString> displayTitle;
    std::optional<QString> htmlUrl;
};

struct WorkflowJob
{
    QString name;
    std::optional<QString> status;
    std::optional<QString> startedAt;
    std::optional<QString> htmlUrl;
    std::optional<qint64> runnerId;
    std::optional<QString> runnerName;
};

// `repos/{slug}/actions/runners`.
std::optional<QList<ListedRunner>> decodeRunners(const QString &json, QString &error);
// `repos/{slug}/actions/runs`.
std::optional<QList<WorkflowRun>> decodeRuns(const QString &json, QString &error);
// `repos/{slug}/actions/runs/{id}/jobs`.
std::optional<QList<WorkflowJob>> decodeJobs(const QString &json, QString &error);

} // namespace RunnerApiDocuments

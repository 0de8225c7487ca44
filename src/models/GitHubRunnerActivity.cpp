/*
 * Converts the job a busy runner is running to and from JSON. Only "jobName" and "status" are
 * always written and required. The workflow name, start time and URL are written only when set and
 * read back as absent when missing or null, so a round trip keeps which of them were set.
 */
#include "models/GitHubRunnerActivity.h"

#include "models/JsonRead.h"

GitHubRunnerActivity::GitHubRunnerActivity(std::optional<QString> workflowName, QString jobName,
                                           QString status, std::optional<QString> startedAt,
                                           std::optional<QString> url)
    : m_workflowName(std::move(workflowName))
    , m_jobName(std::move(jobName))
    , m_status(std::move(status))
    , m_startedAt(std::move(startedAt))
    , m_url(std::move(url))
{ }

QJsonObject GitHubRunnerActivity::toJson() const
{
    QJsonObject object {
        { QLatin1String("jobName"), m_jobName },
        { QLatin1String("status"), m_status },
    };
    // Each optional field is inserted only when set, so none of them is ever stored as null.
    if (m_workflowName)
        object.insert(QLatin1String("workflowName"), *m_workflowName);
    if (m_startedAt)
        object.insert(QLatin1String("startedAt"), *m_startedAt);
    if (m_url)
        object.insert(QLatin1String("url"), *m_url);
    return object;
}

std::optional<GitHubRunnerActivity> GitHubRunnerActivity::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    GitHubRunnerActivity activity;
    using namespace JsonRead;
    // workflowName is read first, but the chain still requires jobName and status; any reader that
    // fails ends parsing with no result.
    if (!JsonRead::optional(object, QLatin1String("workflowName"), activity.m_workflowName)
        || !required(object, QLatin1String("jobName"), activity.m_jobName)
        || !required(object, QLatin1String("status"), activity.m_status)
        || !JsonRead::optional(object, QLatin1String("startedAt"), activity.m_startedAt)
        || !JsonRead::optional(object, QLatin1String("url"), activity.m_url))
        return std::nullopt;
    return activity;
}

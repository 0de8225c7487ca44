#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// The job a busy self-hosted runner is running.
class GitHubRunnerActivity
{
public:
    GitHubRunnerActivity() = default;
    GitHubRunnerActivity(std::optional<QString> workflowName, QString jobName, QString status,
                         std::optional<QString> startedAt, std::optional<QString> url);

    // The workflow run's display title, else its name.
    const std::optional<QString> &workflowName() const { return m_workflowName; }
    const QString &jobName() const { return m_jobName; }
    // The job's status as GitHub sent it ("in_progress", "queued", ...).
    const QString &status() const { return m_status; }
    // ISO 8601 text as GitHub sent it; not parsed.
    const std::optional<QString> &startedAt() const { return m_startedAt; }
    // The job's web page, else the run's.
    const std::optional<QString> &url() const { return m_url; }

    // Absent optional fields are left out.
    QJsonObject toJson() const;
    // "jobName" and "status" are required; the others may be missing or null.
    static std::optional<GitHubRunnerActivity> fromJson(const QJsonValue &value);

    friend bool operator==(const GitHubRunnerActivity &, const GitHubRunnerActivity &) = default;

private:
    std::optional<QString> m_workflowName;
    QString m_jobName;
    QString m_status;
    std::optional<QString> m_startedAt;
    std::optional<QString> m_url;
};

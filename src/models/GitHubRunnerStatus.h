#pragma once

#include "models/GitHubRunnerActivity.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// One self-hosted GitHub Actions runner as seen by one scan.
class GitHubRunnerStatus
{
public:
    GitHubRunnerStatus() = default;
    GitHubRunnerStatus(QString repoSlug, qint64 runnerID, QString name, bool online, bool busy,
                       QStringList labels, QString serviceLabel, std::optional<qint64> localPID,
                       std::optional<double> cpuPercent, std::optional<double> ramMB,
                       std::optional<GitHubRunnerActivity> currentJob);

    // "owner/repo#17": runners of different repositories with the same number stay distinct.
    QString id() const;
    // Where the runner runs, as shown in the runner table: "This Computer", "NAS",
    // "macOS Remote", "Linux Remote" or "Remote".
    QString location() const;

    // "owner/repo" the runner is registered with.
    const QString &repoSlug() const { return m_repoSlug; }
    qint64 runnerID() const { return m_runnerID; }
    const QString &name() const { return m_name; }
    bool online() const { return m_online; }
    bool busy() const { return m_busy; }
    // Label names in GitHub's order, case as sent.
    const QStringList &labels() const { return m_labels; }
    // The service label a runner on this computer has: "actions.runner.<owner>-<repo>.<name>".
    const QString &serviceLabel() const { return m_serviceLabel; }
    // Process id of the local service while it runs; absent for other machines.
    const std::optional<qint64> &localPID() const { return m_localPID; }
    // CPU percent and resident megabytes summed over the local process tree.
    const std::optional<double> &cpuPercent() const { return m_cpuPercent; }
    const std::optional<double> &ramMB() const { return m_ramMB; }
    const std::optional<GitHubRunnerActivity> &currentJob() const { return m_currentJob; }

    // Absent optional fields are left out.
    QJsonObject toJson() const;
    // "repoSlug", "runnerID", "name", "online", "busy", "labels" and "serviceLabel" are
    // required; the others may be missing or null.
    static std::optional<GitHubRunnerStatus> fromJson(const QJsonValue &value);

    friend bool operator==(const GitHubRunnerStatus &, const GitHubRunnerStatus &) = default;

private:
    QString m_repoSlug;
    qint64 m_runnerID = 0;
    QString m_name;
    bool m_online = false;
    bool m_busy = false;
    QStringList m_labels;
    QString m_serviceLabel;
    std::optional<qint64> m_localPID;
    std::optional<double> m_cpuPercent;
    std::optional<double> m_ramMB;
    std::optional<GitHubRunnerActivity> m_currentJob;
};

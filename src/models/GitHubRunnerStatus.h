#pragma once

#include "models/GitHubRunnerActivity.h"

#include <QDateTime>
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

    // Set on a runner kept from an earlier scan because its repository's latest scan failed:
    // when a scan last listed it. Its online and busy flags are then that scan's, not today's.
    const std::optional<QDateTime> &lastSeenAt() const { return m_lastSeenAt; }
    bool isLastKnown() const { return m_lastSeenAt.has_value(); }
    // This runner marked as last known since `seenAt`; one already marked keeps its time.
    GitHubRunnerStatus keptSince(const QDateTime &seenAt) const;
    // What the latest scan says; a last-known runner is neither, whatever it was.
    bool isOnlineNow() const { return m_online && !m_lastSeenAt; }
    bool isBusyNow() const { return m_busy && !m_lastSeenAt; }
    bool isOfflineNow() const { return !m_online && !m_lastSeenAt; }

    // Absent optional fields are left out.
    QJsonObject toJson() const;
    // "repoSlug", "runnerID", "name", "online", "busy", "labels" and "serviceLabel" are
    // required; the others may be missing or null. "lastSeenAt" is seconds since 2001-01-01.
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
    std::optional<QDateTime> m_lastSeenAt;
};

#pragma once

#include "models/GitHubRunnerStatus.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QStringList>

#include <optional>

// The outcome of one runner scan; the runner cache stores its JSON form.
class GitHubRunnerScanResult
{
public:
    GitHubRunnerScanResult() = default;
    GitHubRunnerScanResult(QDateTime generatedAt, QList<GitHubRunnerStatus> runners, QStringList errors,
                           QStringList failedRepoSlugs = {});

    // When the scan finished.
    const QDateTime &generatedAt() const { return m_generatedAt; }
    // Ordered by repoSlug, then name.
    const QList<GitHubRunnerStatus> &runners() const { return m_runners; }
    // One text per failed step of the scan; empty when all went well.
    const QStringList &errors() const { return m_errors; }
    // The repositories whose runner list could not be read; their runners are unknown, not gone.
    // Not part of the JSON form: a stored snapshot holds runners only.
    const QStringList &failedRepoSlugs() const { return m_failedRepoSlugs; }

    // "generatedAt" is seconds since 2001-01-01 00:00:00 UTC.
    QJsonObject toJson() const;
    // All three keys are required; one unreadable runner makes the whole document unreadable.
    static std::optional<GitHubRunnerScanResult> fromJson(const QJsonValue &value);

    friend bool operator==(const GitHubRunnerScanResult &, const GitHubRunnerScanResult &) = default;

private:
    QDateTime m_generatedAt;
    QList<GitHubRunnerStatus> m_runners;
    QStringList m_errors;
    QStringList m_failedRepoSlugs;
};

#pragma once

#include "models/GitHubIssue.h"
#include "models/GitHubPullRequest.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class GitHubCliClient;
struct GitHubCliRun;

// Reads the open issues and pull requests of one GitHub repository through `gh issue list` and
// `gh pr list` (at most 100 of each). No result means the run failed (no gh, launch error, time
// limit, non-zero exit, a malformed owner/repo, output cut at the capture limit, output that is
// not a JSON array of objects, or items without an integer "number", a text "title" or a text
// "url"; output of white space alone is an empty list); each failure writes one "GITHUB" line to
// the scan log and is tried once more after a short pause. Thread-safe; blocking, so call it off
// the main thread.
class GitHubIssueFetcher
{
public:
    // `retryDelaySeconds` is the pause before the second attempt.
    explicit GitHubIssueFetcher(GitHubCliClient &client, double retryDelaySeconds = 0.3);

    // On failure, `reason` (when given) gets why, in words for the user, and `readablePart` (when
    // given) the items that could be read of an answer with unreadable ones (else nothing).
    std::optional<QList<GitHubIssue>> fetchIssues(const QString &ownerRepo, QString *reason = nullptr,
                                                  QList<GitHubIssue> *readablePart = nullptr);
    std::optional<QList<GitHubPullRequest>>
    fetchPullRequests(const QString &ownerRepo, QString *reason = nullptr,
                      QList<GitHubPullRequest> *readablePart = nullptr);

    // A failed run in words for the user: "gh is not logged in — run gh auth login" when gh asks
    // for a login, else the first line of its standard error (secrets hidden) or what went wrong.
    static QString failureReason(const GitHubCliRun &run);

    // gh's JSON to values; never fails: objects without an integer "number", a text "title" or a
    // text "url" are left out, other keys fall back ("state" "OPEN", no labels, author "",
    // createdAt "", no updatedAt, not a draft).
    static QList<GitHubIssue> parseIssuesJson(const QByteArray &json);
    static QList<GitHubPullRequest> parsePullRequestsJson(const QByteArray &json);
    // The "name" texts of an array of label objects; nothing unless every element is an object.
    static QStringList parseLabels(const QJsonValue &labels);
    // The "login" text of an author object, else "".
    static QString parseAuthor(const QJsonValue &author);

    // The longest part of gh's standard error that goes into a log line (cut after its secrets are
    // hidden).
    static constexpr qsizetype MaxErrorLength = 300;
    // The longest part of gh's own words in a failure reason.
    static constexpr qsizetype MaxReasonLength = 200;

private:
    std::optional<QList<QJsonObject>> fetchOnce(const QString &ownerRepo, const QString &resource,
                                                const QString &fields, QString *reason,
                                                QList<QJsonObject> *readable);
    std::optional<QList<QJsonObject>> fetchWithRetry(const QString &ownerRepo, const QString &resource,
                                                     const QString &fields, QString *reason,
                                                     QList<QJsonObject> *readable);
    // The objects of a run's output; none, with a "GITHUB" log line, when the run failed. When
    // only some items could be read, `readable` gets those.
    static std::optional<QList<QJsonObject>> readRun(const GitHubCliRun &run, const QString &ownerRepo,
                                                     const QString &resource, QList<QJsonObject> *readable);

    GitHubCliClient &m_client;
    double m_retryDelaySeconds;
};

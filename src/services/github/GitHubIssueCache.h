#pragma once

#include "models/GitHubIssue.h"
#include "models/GitHubPullRequest.h"
#include "services/github/GitHubRepositoryData.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <algorithm>
#include <optional>

// The last issues and pull requests fetched per repository path, kept in memory and in a JSON
// file (by default ~/.config/quorvane/github-issues-cache.json). Each list keeps the time it was
// fetched: one list can arrive while the other fails, and data that was not fetched is never
// stamped anew. The file's "fetchedAt" is the older of the two; a list fetched at another time
// also has "issuesFetchedAt" or "pullRequestsFetchedAt" (an entry without them, as older versions
// wrote, has both lists of its "fetchedAt"). The file is read on first use;
// a missing, unreadable, oversized or malformed file gives an empty cache, and all but a missing
// one is first renamed aside (".broken-<UTC time>") so that the next store does not destroy it.
// Every store rewrites the whole file atomically, outside the lock that readers take. Thread-safe; the caller
// passes the current time, so freshness never depends on a hidden clock.
class GitHubIssueCache
{
public:
    // An entry is fresh for this long after it was stored.
    static constexpr qint64 FreshSeconds = 900;

    static QString defaultFilePath();

    explicit GitHubIssueCache(QString filePath = defaultFilePath());

    // The entry for `path` while both its lists are fresh at `now`: less than FreshSeconds old and
    // not fetched after `now` (an entry from the future, left by a clock set back, is not trusted).
    std::optional<GitHubRepositoryData> freshData(const QString &path, const QDateTime &now);

    // How much a stored result is known to hold.
    enum class Completeness {
        // Both lists were fetched in full: an empty pair means nothing is open.
        Complete,
        // Pieced together or otherwise uncertain: an empty pair may be a gap, not the truth.
        Partial,
    };

    // Stores `data` for `path` with the time `now` and writes the file. A partial empty result (no
    // issues and no pull requests) does not replace an entry that has any: it writes the line
    // "ISSUES CACHE GUARD: ..." to the scan log instead and returns false. A complete one does.
    bool store(const GitHubRepositoryData &data, const QString &path, const QDateTime &now,
               Completeness completeness = Completeness::Partial);

    // Stores the lists that arrived whole, each as the truth for its kind (empty or not) with the
    // time `now`; a list given as none keeps its cached items and time. Both lists are a complete
    // store(). A single list needs an entry to join: without one nothing is stored and this
    // returns false.
    bool storeArrived(const QString &path, const std::optional<QList<GitHubIssue>> &issues,
                      const std::optional<QList<GitHubPullRequest>> &pullRequests, const QDateTime &now);

    // What the entry for `path` holds, whatever its age; none without an entry.
    std::optional<QList<GitHubIssue>> lastKnownIssues(const QString &path);
    std::optional<QList<GitHubPullRequest>> lastKnownPullRequests(const QString &path);
    // When the older of the entry's two lists was fetched.
    std::optional<QDateTime> lastKnownFetchDate(const QString &path);
    // When each list was fetched.
    std::optional<QDateTime> lastKnownIssuesFetchDate(const QString &path);
    std::optional<QDateTime> lastKnownPullRequestsFetchDate(const QString &path);

private:
    struct Entry
    {
        GitHubRepositoryData data;
        QDateTime issuesFetchedAt;
        QDateTime pullRequestsFetchedAt;

        QDateTime fetchedAt() const { return std::min(issuesFetchedAt, pullRequestsFetchedAt); }
    };

    const Entry *entry(const QString &path);
    void persistLocked(QMutexLocker<QMutex> &locker);

    void loadOnce();
    static std::optional<QHash<QString, Entry>> decoded(const QByteArray &bytes);
    QByteArray encoded() const;
    void persist(const QByteArray &bytes) const;

    QString m_filePath;
    QMutex m_mutex;
    // Guards the file and m_writtenGeneration; taken after m_mutex is released, never inside it.
    QMutex m_writeMutex;
    quint64 m_generation = 0;
    quint64 m_writtenGeneration = 0;
    bool m_loaded = false;
    QHash<QString, Entry> m_entries;
};

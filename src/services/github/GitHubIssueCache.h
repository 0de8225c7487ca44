#pragma once

#include "models/GitHubIssue.h"
#include "models/GitHubPullRequest.h"
#include "services/github/GitHubRepositoryData.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <optional>

// The last issues and pull requests fetched per repository path, kept in memory and in a JSON
// file (by default ~/.config/quorvane/github-issues-cache.json). The file is read on first use;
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

    // The entry for `path` while it is fresh at `now`: less than FreshSeconds old and not stored
    // after `now` (an entry from the future, left by a clock set back, is not trusted).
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

    // What the entry for `path` holds, whatever its age; none without an entry.
    std::optional<QList<GitHubIssue>> lastKnownIssues(const QString &path);
    std::optional<QList<GitHubPullRequest>> lastKnownPullRequests(const QString &path);
    std::optional<QDateTime> lastKnownFetchDate(const QString &path);

private:
    struct Entry
    {
        GitHubRepositoryData data;
        QDateTime fetchedAt;
    };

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

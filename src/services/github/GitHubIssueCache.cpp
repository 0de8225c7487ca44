/*
 * Keeps an issue list and a pull-request list per repository path, each with its own fetch time,
 * loaded from a JSON file on the first access and rewritten whole after every change. m_mutex
 * guards the entries. A change encodes a snapshot under that lock, releases it, and writes the
 * file under a separate write mutex. A generation number stops an older snapshot from overwriting
 * a newer one. freshData answers only when both lists are recent, the lastKnown readers ignore
 * age, and storeArrived merges a fetch in which only one list came back.
 */
#include "services/github/GitHubIssueCache.h"

#include "models/HomePath.h"
#include "models/ReferenceDate.h"
#include "platform/AtomicFileWriter.h"
#include "platform/StateFileReader.h"
#include "services/core/ScanLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

namespace {

// A missing list reads as empty; one unreadable item makes the whole list unreadable.
template<typename Item> bool readList(const QJsonObject &object, QLatin1String key, QList<Item> &out)
{
    const QJsonValue value = object.value(key);
    // A key present with a non-array value, including null, is a failure rather than an empty
    // list.
    if (value.isUndefined())
        return true;
    if (!value.isArray())
        return false;
    for (const QJsonValue &element : value.toArray()) {
        // On a failure, the items read so far stay in `out`, but decoded then drops the whole
        // file, so they are never used.
        std::optional<Item> item = Item::fromJson(element);
        if (!item)
            return false;
        out.append(std::move(*item));
    }
    return true;
}

template<typename Item> QJsonArray writeList(const QList<Item> &items)
{
    QJsonArray array;
    for (const Item &item : items)
        array.append(item.toJson());
    return array;
}

} // namespace

QString GitHubIssueCache::defaultFilePath()
{
    return HomePath::home() + QLatin1String("/.config/quorvane/github-issues-cache.json");
}

GitHubIssueCache::GitHubIssueCache(QString filePath)
    : m_filePath(std::move(filePath))
{ }

std::optional<GitHubRepositoryData> GitHubIssueCache::freshData(const QString &path, const QDateTime &now)
{
    QMutexLocker locker(&m_mutex);
    const Entry *found = entry(path);
    if (!found)
        return std::nullopt;
    // A negative age, meaning a fetch time later than `now`, counts as stale, as does an age of
    // exactly FreshSeconds.
    const auto fresh = [&now](const QDateTime &fetchedAt) {
        const qint64 ageMs = fetchedAt.msecsTo(now);
        return ageMs >= 0 && ageMs < FreshSeconds * 1000;
    };
    // Both lists must be fresh; one stale list makes the whole entry miss.
    if (!fresh(found->issuesFetchedAt) || !fresh(found->pullRequestsFetchedAt))
        return std::nullopt;
    return found->data;
}

bool GitHubIssueCache::store(const GitHubRepositoryData &data, const QString &path, const QDateTime &now,
                             Completeness completeness)
{
    QMutexLocker locker(&m_mutex);
    // A partial fetch that came back with both lists empty does not replace an entry that still
    // has items: it logs, writes nothing and returns false. An empty complete result, or an empty
    // partial result with no entry before it, is stored.
    if (completeness == Completeness::Partial && data.issues.isEmpty() && data.pullRequests.isEmpty()) {
        const Entry *found = entry(path);
        if (found && (!found->data.issues.isEmpty() || !found->data.pullRequests.isEmpty())) {
            ScanLog::write(QLatin1String("ISSUES CACHE GUARD: not caching empty result for ") + path
                           + QLatin1String(" (had ") + QString::number(found->data.issues.size())
                           + QLatin1String(" issues, ") + QString::number(found->data.pullRequests.size())
                           + QLatin1String(" PRs)"));
            return false;
        }
    }
    // A whole store replaces any earlier entry and sets both list times to now.
    m_entries.insert(path, Entry { data, now, now });
    persistLocked(locker);
    return true;
}

bool GitHubIssueCache::storeArrived(const QString &path, const std::optional<QList<GitHubIssue>> &issues,
                                    const std::optional<QList<GitHubPullRequest>> &pullRequests,
                                    const QDateTime &now)
{
    // Both lists present is a complete result, so the empty-partial guard above does not apply.
    if (issues && pullRequests)
        return store({ *issues, *pullRequests }, path, now, Completeness::Complete);
    if (!issues && !pullRequests)
        return false;
    QMutexLocker locker(&m_mutex);
    // A single list with no entry to merge into is not stored, and the call returns false.
    if (!entry(path))
        return false;
    // The list that did not arrive keeps its items and its time: it was not fetched now.
    Entry &found = m_entries[path];
    if (issues) {
        found.data.issues = *issues;
        found.issuesFetchedAt = now;
    } else {
        found.data.pullRequests = *pullRequests;
        found.pullRequestsFetchedAt = now;
    }
    persistLocked(locker);
    return true;
}

void GitHubIssueCache::persistLocked(QMutexLocker<QMutex> &locker)
{
    // The snapshot and its generation are taken under the entries' lock, so generation order
    // follows change order.
    const QByteArray bytes = encoded();
    const quint64 generation = ++m_generation;
    locker.unlock();
    // The file is written outside the entries' lock, so readers never wait for the disk. Writes
    // take turns; a snapshot older than the one already written holds nothing new.
    QMutexLocker writeLocker(&m_writeMutex);
    // Example: thread A gets generation 5 and thread B gets 6. If B writes first,
    // m_writtenGeneration becomes 6, and A then sees 5 is not greater and skips its write, so the
    // file keeps B's newer snapshot.
    if (generation > m_writtenGeneration) {
        persist(bytes);
        m_writtenGeneration = generation;
    }
}

const GitHubIssueCache::Entry *GitHubIssueCache::entry(const QString &path)
{
    // Callers hold m_mutex. Each access loads the file first, so the first reader or writer pays
    // for the disk read.
    loadOnce();
    const auto found = m_entries.constFind(path);
    // The pointer points into m_entries and is only good while the lock is held and nothing is
    // inserted.
    return found == m_entries.constEnd() ? nullptr : &*found;
}

std::optional<QList<GitHubIssue>> GitHubIssueCache::lastKnownIssues(const QString &path)
{
    QMutexLocker locker(&m_mutex);
    const Entry *found = entry(path);
    return found ? std::optional(found->data.issues) : std::nullopt;
}

std::optional<QList<GitHubPullRequest>> GitHubIssueCache::lastKnownPullRequests(const QString &path)
{
    QMutexLocker locker(&m_mutex);
    const Entry *found = entry(path);
    return found ? std::optional(found->data.pullRequests) : std::nullopt;
}

std::optional<QDateTime> GitHubIssueCache::lastKnownFetchDate(const QString &path)
{
    QMutexLocker locker(&m_mutex);
    const Entry *found = entry(path);
    // Like the readers around it, this ignores age. A missing entry gives none, which is different
    // from an entry with empty lists.
    return found ? std::optional(found->fetchedAt()) : std::nullopt;
}

std::optional<QDateTime> GitHubIssueCache::lastKnownIssuesFetchDate(const QString &path)
{
    QMutexLocker locker(&m_mutex);
    const Entry *found = entry(path);
    return found ? std::optional(found->issuesFetchedAt) : std::nullopt;
}

std::optional<QDateTime> GitHubIssueCache::lastKnownPullRequestsFetchDate(const QString &path)
{
    QMutexLocker locker(&m_mutex);
    const Entry *found = entry(path);
    return found ? std::optional(found->pullRequestsFetchedAt) : std::nullopt;
}

void GitHubIssueCache::loadOnce()
{
    if (m_loaded)
        return;
    // The flag is set before reading, so an absent, unreadable or rejected file is tried only
    // once, and the cache then runs empty.
    m_loaded = true;

    const std::optional<QByteArray> bytes = StateFileReader::readOrSetAside(m_filePath);
    // With no bytes from the reader, the cache starts empty and the next store creates the file.
    if (!bytes)
        return;
    if (std::optional<QHash<QString, Entry>> entries = decoded(*bytes)) {
        m_entries = std::move(*entries);
        return;
    }
    // Start empty, but keep what was there: the next store would otherwise replace it.
    StateFileReader::setAside(m_filePath);
}

std::optional<QHash<QString, GitHubIssueCache::Entry>> GitHubIssueCache::decoded(const QByteArray &bytes)
{
    // Invalid JSON and a top level that is not an object are both rejected.
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;

    // Any bad entry rejects the whole file.
    QHash<QString, Entry> entries;
    const QJsonObject root = document.object();
    for (auto it = root.constBegin(); it != root.constEnd(); ++it) {
        if (!it.value().isObject())
            return std::nullopt;
        const QJsonObject object = it.value().toObject();
        Entry entry;
        const std::optional<QDateTime> fetchedAt
            = ReferenceDate::fromJson(object.value(QLatin1String("fetchedAt")));
        if (!fetchedAt || !readList(object, QLatin1String("issues"), entry.data.issues)
            || !readList(object, QLatin1String("pullRequests"), entry.data.pullRequests))
            return std::nullopt;
        // A list without a time of its own was fetched with the entry.
        const auto listTime = [&](QLatin1String key) -> std::optional<QDateTime> {
            const QJsonValue value = object.value(key);
            // Example: an entry with fetchedAt 100 and issuesFetchedAt 50 reads back with issues
            // at 50 and pull requests at 100. A list time that is present but unreadable rejects
            // the file.
            return value.isUndefined() ? fetchedAt : ReferenceDate::fromJson(value);
        };
        const std::optional<QDateTime> issuesFetchedAt = listTime(QLatin1String("issuesFetchedAt"));
        const std::optional<QDateTime> pullRequestsFetchedAt
            = listTime(QLatin1String("pullRequestsFetchedAt"));
        if (!issuesFetchedAt || !pullRequestsFetchedAt)
            return std::nullopt;
        entry.issuesFetchedAt = *issuesFetchedAt;
        entry.pullRequestsFetchedAt = *pullRequestsFetchedAt;
        // The key is the repository path used by every lookup.
        entries.insert(it.key(), std::move(entry));
    }
    return entries;
}

QByteArray GitHubIssueCache::encoded() const
{
    QJsonObject root;
    for (auto it = m_entries.constBegin(); it != m_entries.constEnd(); ++it) {
        const QDateTime fetchedAt = it->fetchedAt();
        // A list's own time is written only when it differs from the entry's fetchedAt(), so an
        // entry stored whole writes "fetchedAt" alone and reads back with both list times equal to
        // it.
        QJsonObject entry { { QLatin1String("issues"), writeList(it->data.issues) },
                            { QLatin1String("pullRequests"), writeList(it->data.pullRequests) },
                            { QLatin1String("fetchedAt"), ReferenceDate::toSeconds(fetchedAt) } };
        // Older versions read "fetchedAt" alone, the older time: they never take a list for
        // fresher than it is.
        if (it->issuesFetchedAt != fetchedAt)
            entry.insert(QLatin1String("issuesFetchedAt"), ReferenceDate::toSeconds(it->issuesFetchedAt));
        if (it->pullRequestsFetchedAt != fetchedAt)
            entry.insert(QLatin1String("pullRequestsFetchedAt"),
                         ReferenceDate::toSeconds(it->pullRequestsFetchedAt));
        root.insert(it.key(), entry);
    }
    // The file is written as compact JSON and rewritten whole each time.
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

void GitHubIssueCache::persist(const QByteArray &bytes) const
{
    // Failures leave the previous file in place; the entries stay in memory.
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    // The mkpath result is not checked; a directory that cannot be made shows up as a write error,
    // which is logged with a warning.
    if (const auto error
        = AtomicFileWriter::write(m_filePath, bytes, AtomicFileWriter::Permissions::OwnerOnly))
        qWarning("Failed to save the GitHub issue cache: %s", qPrintable(*error));
}

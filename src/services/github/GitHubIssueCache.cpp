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
    if (value.isUndefined())
        return true;
    if (!value.isArray())
        return false;
    for (const QJsonValue &element : value.toArray()) {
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
    loadOnce();
    const auto found = m_entries.constFind(path);
    if (found == m_entries.constEnd())
        return std::nullopt;
    const qint64 ageMs = found->fetchedAt.msecsTo(now);
    if (ageMs < 0 || ageMs >= FreshSeconds * 1000)
        return std::nullopt;
    return found->data;
}

bool GitHubIssueCache::store(const GitHubRepositoryData &data, const QString &path, const QDateTime &now,
                             Completeness completeness)
{
    QMutexLocker locker(&m_mutex);
    loadOnce();
    if (completeness == Completeness::Partial && data.issues.isEmpty() && data.pullRequests.isEmpty()) {
        const auto found = m_entries.constFind(path);
        if (found != m_entries.constEnd()
            && (!found->data.issues.isEmpty() || !found->data.pullRequests.isEmpty())) {
            ScanLog::write(QLatin1String("ISSUES CACHE GUARD: not caching empty result for ") + path
                           + QLatin1String(" (had ") + QString::number(found->data.issues.size())
                           + QLatin1String(" issues, ") + QString::number(found->data.pullRequests.size())
                           + QLatin1String(" PRs)"));
            return false;
        }
    }
    m_entries.insert(path, Entry { data, now });
    const QByteArray bytes = encoded();
    const quint64 generation = ++m_generation;
    locker.unlock();
    // The file is written outside the entries' lock, so readers never wait for the disk. Writes
    // take turns; a snapshot older than the one already written holds nothing new.
    QMutexLocker writeLocker(&m_writeMutex);
    if (generation > m_writtenGeneration) {
        persist(bytes);
        m_writtenGeneration = generation;
    }
    return true;
}

std::optional<QList<GitHubIssue>> GitHubIssueCache::lastKnownIssues(const QString &path)
{
    QMutexLocker locker(&m_mutex);
    loadOnce();
    const auto found = m_entries.constFind(path);
    if (found == m_entries.constEnd())
        return std::nullopt;
    return found->data.issues;
}

std::optional<QList<GitHubPullRequest>> GitHubIssueCache::lastKnownPullRequests(const QString &path)
{
    QMutexLocker locker(&m_mutex);
    loadOnce();
    const auto found = m_entries.constFind(path);
    if (found == m_entries.constEnd())
        return std::nullopt;
    return found->data.pullRequests;
}

std::optional<QDateTime> GitHubIssueCache::lastKnownFetchDate(const QString &path)
{
    QMutexLocker locker(&m_mutex);
    loadOnce();
    const auto found = m_entries.constFind(path);
    if (found == m_entries.constEnd())
        return std::nullopt;
    return found->fetchedAt;
}

void GitHubIssueCache::loadOnce()
{
    if (m_loaded)
        return;
    m_loaded = true;

    const std::optional<QByteArray> bytes = StateFileReader::readOrSetAside(m_filePath);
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
        entry.fetchedAt = *fetchedAt;
        entries.insert(it.key(), std::move(entry));
    }
    return entries;
}

QByteArray GitHubIssueCache::encoded() const
{
    QJsonObject root;
    for (auto it = m_entries.constBegin(); it != m_entries.constEnd(); ++it) {
        root.insert(it.key(),
                    QJsonObject { { QLatin1String("issues"), writeList(it->data.issues) },
                                  { QLatin1String("pullRequests"), writeList(it->data.pullRequests) },
                                  { QLatin1String("fetchedAt"), ReferenceDate::toSeconds(it->fetchedAt) } });
    }
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

void GitHubIssueCache::persist(const QByteArray &bytes) const
{
    // Failures leave the previous file in place; the entries stay in memory.
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    if (const auto error
        = AtomicFileWriter::write(m_filePath, bytes, AtomicFileWriter::Permissions::OwnerOnly))
        qWarning("Failed to save the GitHub issue cache: %s", qPrintable(*error));
}

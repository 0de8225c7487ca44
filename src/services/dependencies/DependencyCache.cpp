/*
 * Keeps repository summaries in a hash guarded by m_mutex, loaded from the JSON file in the
 * constructor and written back by a writer thread started on first change. Each store or
 * invalidate marks the hash dirty and pushes the write deadline writeDelay ahead. The writer
 * sleeps until the deadline passes, then copies the hash and writes it with m_mutex released.
 * m_writeMutex keeps that write from overlapping one made by flush or flushAndStop, which write on
 * the caller's thread. Stopping ends the writer loop.
 */
#include "services/dependencies/DependencyCache.h"

#include "models/HomePath.h"
#include "models/JsonRead.h"
#include "models/ReferenceDate.h"
#include "platform/AtomicFileWriter.h"
#include "platform/StateFileReader.h"
#include "services/dependencies/ChangeFingerprint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <vector>

namespace {

bool isCurrentFormat(const QString &fingerprint)
{
    return fingerprint.startsWith(QString::fromUtf16(DependencyScanner::fingerprintVersion));
}

// Any JSON error, or a root that is not an object, gives no entries at all, and load treats that
// as a damaged file.
std::optional<QHash<QString, DependencyCache::Entry>> decodeEntries(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QHash<QString, DependencyCache::Entry> entries;
    const QJsonObject root = document.object();
    for (auto it = root.constBegin(); it != root.constEnd(); ++it) {
        // toObject turns a non-object into an empty one; the isObject test below still rejects it.
        const QJsonObject object = it.value().toObject();
        const QJsonValue fingerprint = object.value(QLatin1String("fingerprint"));
        const std::optional<QDateTime> storedAt
            = ReferenceDate::fromJson(object.value(QLatin1String("checkedAt")));
        std::optional<DependencySummary> summary
            = DependencySummary::fromJson(object.value(QLatin1String("summary")));
        // Written only when set, and absent from files of earlier versions.
        std::optional<QStringList> filesRead;
        std::optional<bool> inconclusive;
        // One bad entry discards the file: a partial reading could hide a damaged one.
        if (!it.value().isObject() || !fingerprint.isString() || !storedAt || !summary
            || !JsonRead::optional(object, QLatin1String("filesRead"), filesRead)
            || !JsonRead::optional(object, QLatin1String("inconclusive"), inconclusive))
            return std::nullopt;
        // Absent optional fields read as an empty list and false, the same values that
        // encodeEntries leaves out.
        entries.insert(it.key(),
                       DependencyCache::Entry { fingerprint.toString(), *storedAt, std::move(*summary),
                                                filesRead.value_or(QStringList()),
                                                inconclusive.value_or(false) });
    }
    return entries;
}

QByteArray encodeEntries(const QHash<QString, DependencyCache::Entry> &entries)
{
    QJsonObject root;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        QJsonObject object;
        object.insert(QLatin1String("fingerprint"), it->fingerprint);
        object.insert(QLatin1String("checkedAt"), ReferenceDate::toSeconds(it->storedAt));
        object.insert(QLatin1String("summary"), it->summary.toJson());
        if (!it->filesRead.isEmpty())
            object.insert(QLatin1String("filesRead"), QJsonArray::fromStringList(it->filesRead));
        if (it->inconclusive)
            object.insert(QLatin1String("inconclusive"), true);
        root.insert(it.key(), object);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

} // namespace

DependencyCache::DependencyCache(QString filePath)
    : DependencyCache(std::move(filePath), Timing())
{ }

DependencyCache::DependencyCache(QString filePath, Timing timing)
    : m_filePath(std::move(filePath))
    , m_timing(std::move(timing))
{
    // Loading happens before any writer thread exists, so m_entries is filled without the lock.
    load();
}

DependencyCache::~DependencyCache()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
    }
    m_wake.notify_all();
    if (m_writer.joinable())
        m_writer.join();
}

QString DependencyCache::defaultFilePath()
{
    return QDir(HomePath::home()).filePath(QStringLiteral(".config/quorvane/dependency-cache.json"));
}

DependencyCache &DependencyCache::shared()
{
    static DependencyCache instance(defaultFilePath());
    return instance;
}

std::optional<DependencySummary> DependencyCache::cachedSummary(const QString &repoPath,
                                                                const QString &fingerprint) const
{
    // The clock is read before locking, so an injected now function never runs while m_mutex is
    // held.
    const QDateTime current = now();
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.constFind(repoPath);
    // A failed or inconclusive check is tried again at the next scan.
    if (it == m_entries.cend() || it->fingerprint != fingerprint || it->summary.hasErrors()
        || it->summary.hasUnknown() || it->inconclusive)
        return std::nullopt;
    // A storage time in the future (a clock set back) still counts as fresh.
    if (it->storedAt.msecsTo(current) >= freshMilliseconds)
        return std::nullopt;
    // This line is reached only when fresh. Stored at 10:00:00 and read at 10:59:59.999 gives 3
    // 599 999 ms, which is fresh; read at 11:00:00 it gives 3 600 000 and was refused above.
    return it->summary;
}

std::optional<DependencySummary> DependencyCache::lastKnownSummary(const QString &repoPath,
                                                                   bool includeErrors) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.constFind(repoPath);
    // Unlike cachedSummary, this does not look at age, the exact fingerprint, unknown results or
    // inconclusive checks.
    if (it == m_entries.cend() || !isCurrentFormat(it->fingerprint)
        || (!includeErrors && it->summary.hasErrors()))
        return std::nullopt;
    return it->summary;
}

void DependencyCache::store(const DependencySummary &summary, const QString &repoPath,
                            const QString &fingerprint)
{
    store(summary, repoPath, fingerprint, CheckFacts());
}

void DependencyCache::store(const DependencySummary &summary, const QString &repoPath,
                            const QString &fingerprint, const CheckFacts &facts)
{
    Entry entry { fingerprint, now(), summary, facts.filesRead, facts.inconclusive };
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.insert(repoPath, std::move(entry));
    // pruneStaleEntries and schedulePersist expect m_mutex to be held, as it is here.
    pruneStaleEntries();
    schedulePersist();
}

void DependencyCache::invalidate(const QString &repoPath)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.remove(repoPath);
    schedulePersist();
}

QStringList DependencyCache::filesRead(const QString &repoPath) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.constFind(repoPath);
    return it == m_entries.cend() ? QStringList() : it->filesRead;
}

std::optional<DependencyCache::Entry> DependencyCache::entry(const QString &repoPath) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.constFind(repoPath);
    if (it == m_entries.cend())
        return std::nullopt;
    return *it;
}

int DependencyCache::size() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_entries.size());
}

void DependencyCache::flush()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Clearing the deadline keeps the writer from waking to write again what this call writes.
        m_writeAt.reset();
    }
    // If the writer is mid-write, this waits on m_writeMutex and then finds nothing dirty, unless
    // a change came in meanwhile.
    writePending();
    m_idle.notify_all();
}

void DependencyCache::flushAndStop()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
        m_writeAt.reset();
    }
    m_wake.notify_all();
    // Joining first means no write by the writer thread can follow the one below.
    if (m_writer.joinable())
        m_writer.join();
    writePending();
    m_idle.notify_all();
}

void DependencyCache::waitUntilWritten()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Wakes when the deadline is cleared and no write is in progress; the writer and both flush
    // calls send the notifications.
    m_idle.wait(lock, [this] { return !m_writeAt && !m_writing; });
}

int DependencyCache::writeCount() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_writeCount;
}

QDateTime DependencyCache::now() const
{
    return m_timing.now ? m_timing.now() : QDateTime::currentDateTimeUtc();
}

void DependencyCache::load()
{
    const std::optional<QByteArray> bytes = StateFileReader::readOrSetAside(m_filePath);
    if (!bytes)
        return;
    if (std::optional<QHash<QString, Entry>> entries = decodeEntries(*bytes)) {
        m_entries = std::move(*entries);
        return;
    }
    // Start empty, but keep what was there: the next write would otherwise replace it.
    StateFileReader::setAside(m_filePath);
}

void DependencyCache::pruneStaleEntries()
{
    // Entries of an older format are dropped first, before the count is checked against capacity.
    m_entries.removeIf(
        [](const QHash<QString, Entry>::iterator &it) { return !isCurrentFormat(it->fingerprint); });
    if (m_entries.size() <= capacity)
        return;
    std::vector<std::pair<QDateTime, QString>> byAge;
    byAge.reserve(m_entries.size());
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        byAge.emplace_back(it->storedAt, it.key());
    // Sorted oldest first. For example, 130 entries leave an excess of 2, so the two earliest
    // storedAt values are removed; ties keep the hash's iteration order.
    std::stable_sort(byAge.begin(), byAge.end(),
                     [](const auto &left, const auto &right) { return left.first < right.first; });
    const qsizetype excess = m_entries.size() - capacity;
    for (qsizetype i = 0; i < excess; ++i)
        m_entries.remove(byAge[size_t(i)].second);
}

void DependencyCache::schedulePersist()
{
    // Dirty is set even after stopping, so a later flush still writes the change, but no writer is
    // started then.
    m_dirty = true;
    if (m_stopped)
        return;
    // Each change moves the deadline: with the 2 s default, changes at 0 s and 1.5 s are written
    // once, at about 3.5 s.
    m_writeAt = std::chrono::steady_clock::now() + m_timing.writeDelay;
    // The thread starts at the first change, so a cache that is only read never starts one.
    if (!m_writer.joinable())
        m_writer = std::thread(&DependencyCache::writerLoop, this);
    m_wake.notify_all();
}

void DependencyCache::writerLoop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopped) {
        if (!m_writeAt) {
            // With no deadline, the writer sleeps until a change or a stop; any wake, spurious or
            // not, returns to the loop test.
            m_wake.wait(lock);
            continue;
        }
        if (std::chrono::steady_clock::now() < *m_writeAt) {
            // After waking, the loop checks again, since another change may have moved the
            // deadline later.
            m_wake.wait_until(lock, *m_writeAt);
            continue;
        }
        // The deadline is cleared before unlocking, so a change made during the write sets a new
        // deadline and is written in the next round.
        m_writeAt.reset();
        // m_writing lets waitUntilWritten tell an idle cache from one whose write is still
        // running.
        m_writing = true;
        lock.unlock();
        writePending();
        lock.lock();
        m_writing = false;
        m_idle.notify_all();
    }
    m_idle.notify_all();
}

void DependencyCache::writePending()
{
    const std::lock_guard<std::mutex> writeLock(m_writeMutex);
    QHash<QString, Entry> snapshot;
    {
        // A copy of the hash is cheap (shared until changed); encoding and writing happen unlocked.
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Nothing has changed since the last snapshot, so no file is written.
        if (!m_dirty)
            return;
        m_dirty = false;
        snapshot = m_entries;
    }
    QDir().mkpath(QFileInfo(m_filePath).path());
    // A failed write is not retried; the next change schedules another.
    const bool written = !AtomicFileWriter::write(m_filePath, encodeEntries(snapshot),
                                                  AtomicFileWriter::Permissions::OwnerOnly)
                              .has_value();
    // A returned value is taken as failure, and only writes that return none are counted.
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (written)
        ++m_writeCount;
}

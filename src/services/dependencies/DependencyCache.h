#pragma once

#include "models/DependencySummary.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// The last dependency summary of every repository with the change fingerprint it was computed
// for, kept in memory and mirrored to a JSON file. The file is read once, when the cache is
// made; every change rewrites it on a writer thread after a quiet period, so a burst of changes
// writes once. Safe to use from any thread; no lock is held while the file is written.
class DependencyCache
{
public:
    struct Timing
    {
        // The quiet period before a change is written.
        std::chrono::milliseconds writeDelay { 2000 };
        // Empty: the system clock.
        std::function<QDateTime()> now;
    };

    struct Entry
    {
        QString fingerprint;
        // When the entry was stored, not when the summary was checked.
        QDateTime storedAt;
        DependencySummary summary;
        // Files beyond the fixed manifests that the checks read; the fingerprint covers them.
        QStringList filesRead;
        // A check could not settle its result; such an entry is never fresh.
        bool inconclusive = false;
    };

    // What the checks behind a stored summary knew of their own run.
    struct CheckFacts
    {
        QStringList filesRead;
        bool inconclusive = false;
    };

    static constexpr qint64 freshMilliseconds = 3600 * 1000;
    static constexpr int capacity = 128;

    // Reads `filePath` now. A file that cannot be read or decoded, or is larger than 16 MiB, is
    // renamed aside (its name gets ".broken-" and the time appended) so the next write does not
    // destroy it.
    explicit DependencyCache(QString filePath);
    DependencyCache(QString filePath, Timing timing);
    // Ends the writer thread; a write still pending is dropped (flushAndStop() saves it).
    ~DependencyCache();

    DependencyCache(const DependencyCache &) = delete;
    DependencyCache &operator=(const DependencyCache &) = delete;

    // ~/.config/quorvane/dependency-cache.json.
    static QString defaultFilePath();
    // The instance the dependency scan uses, at the default path.
    static DependencyCache &shared();

    const QString &filePath() const { return m_filePath; }

    // The summary stored under exactly this fingerprint less than an hour ago, without errors,
    // unknown results or an inconclusive check.
    std::optional<DependencySummary> cachedSummary(const QString &repoPath, const QString &fingerprint) const;
    // The summary stored under any fingerprint of the current format, whatever its age; one with
    // errors only when `includeErrors`.
    std::optional<DependencySummary> lastKnownSummary(const QString &repoPath, bool includeErrors) const;
    // Replaces the repository's entry, drops entries of older formats and the oldest beyond 128.
    void store(const DependencySummary &summary, const QString &repoPath, const QString &fingerprint);
    void store(const DependencySummary &summary, const QString &repoPath, const QString &fingerprint,
               const CheckFacts &facts);
    void invalidate(const QString &repoPath);
    // The files read by the checks behind the repository's entry; empty without one.
    QStringList filesRead(const QString &repoPath) const;

    std::optional<Entry> entry(const QString &repoPath) const;
    int size() const;

    // Writes a pending change now, on the calling thread, and waits until it is on disk.
    void flush();
    // flush(), then no more writes: for quitting, after which late results stay in memory only.
    void flushAndStop();

    // Tests: blocks until no write is waiting or running, letting the delay pass on its own.
    void waitUntilWritten();
    // Tests: how many times the file has been written.
    int writeCount() const;

private:
    QDateTime now() const;
    void load();
    void pruneStaleEntries();
    void schedulePersist();
    void writerLoop();
    void writePending();

    const QString m_filePath;
    const Timing m_timing;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    QHash<QString, Entry> m_entries;
    // Set by a change, cleared when a snapshot is taken for writing.
    bool m_dirty = false;
    std::optional<std::chrono::steady_clock::time_point> m_writeAt;
    bool m_writing = false;
    bool m_stopped = false;
    int m_writeCount = 0;
    std::thread m_writer;

    // Keeps two writes from overlapping, so the last snapshot taken is the last one written.
    std::mutex m_writeMutex;
};

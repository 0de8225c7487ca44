#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class OwnGitRuns;

// Watches directory trees and reports the changed paths in one batch once the changes of one
// root have paused for the debounce interval, or at the latest the maximum delay after its first
// change, so that changes that never pause are still reported; whatever the other roots have
// pending goes along. Each root waits for a pause of its own: one written to all the time
// never holds back another. Changes inside excluded directories (dependency folders, build
// output, caches, git's index lock) are dropped, and so is what git writes inside a root's
// ".git" when it fetches while the application's own fetch or fast-forward runs there (see
// OwnGitRuns). More than 256 distinct paths before a report, or notifications lost by the
// kernel, turn the batch into the empty list: "refresh everything".
//
// The watcher runs one thread of its own, which sleeps while nothing changes; the callback runs
// on that thread, never on the caller's, at most once per quiet period. Receivers move the batch
// to their own thread and must not block on the thread that calls watch() or stop().
class FileSystemWatcher
{
public:
    using Callback = std::function<void(const QStringList &paths)>;
    // Called on the watcher's thread when the system's limit on inotify watches kept directories
    // from being watched, with the number of directories watched; again only after the roots
    // changed and the limit was reached anew.
    using LimitCallback = std::function<void(int watchedDirectories)>;

    FileSystemWatcher(double debounceInterval, QSet<QString> excludes, Callback callback,
                      double maximumDelay = 5.0, LimitCallback limitCallback = {});
    ~FileSystemWatcher();

    FileSystemWatcher(const FileSystemWatcher &) = delete;
    FileSystemWatcher &operator=(const FileSystemWatcher &) = delete;

    // Watches exactly these roots from now on; an empty list just stops. Roots watched already
    // keep their watches and what is pending from them, roots no longer listed drop theirs, and
    // roots lost since they were watched are watched again, as by rearm(). A root missing now,
    // or lost later, is watched and reported as changed as soon as it appears again.
    void watch(const QStringList &paths);
    // Watches again the roots whose directory appeared, or was deleted, moved away or
    // re-created, since they were last watched. Cheap for the others; does nothing while stopped.
    void rearm();
    // Ends watching and drops what is pending. When it returns no new report starts, although
    // one already running may still reach the callback. Safe to call at any time, repeatedly,
    // and from the callback itself.
    void stop();

    // Directories currently under watch, 0 while stopped. Arming happens on the watcher's
    // thread, so the count grows after watch() returns.
    int watchedDirectoryCount() const;

    // Caps the directories under watch below the system's limit, from the next start on.
    void setMaxWatchesForTesting(int maxWatches) { m_maxWatches = maxWatches; }
    // The application's own git runs, whose fetch writes are not reported; from the next start
    // on. The roots are matched to their repository paths once cleaned (QDir::cleanPath).
    void setOwnGitRuns(std::shared_ptr<OwnGitRuns> runs) { m_ownGitRuns = std::move(runs); }

    // The shared exclude list.
    static const QSet<QString> &defaultExcludes();
    // False when a whole component of the path (split at "/", empty parts ignored) is one of
    // the excluded names; case-sensitive.
    static bool isRelevant(QStringView path, const QSet<QString> &excludes);

private:
    class Session;

    const double m_debounceInterval;
    const double m_maximumDelay;
    const QSet<QString> m_excludes;
    const std::shared_ptr<const Callback> m_callback;
    const std::shared_ptr<const LimitCallback> m_limitCallback;
    int m_maxWatches = -1;
    std::shared_ptr<OwnGitRuns> m_ownGitRuns;

    mutable std::mutex m_mutex;
    std::shared_ptr<Session> m_session;
    std::thread m_thread;
};

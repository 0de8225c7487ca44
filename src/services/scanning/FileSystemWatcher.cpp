#include "services/scanning/FileSystemWatcher.h"

#include "platform/FileEventSource.h"
#include "services/core/ScanLog.h"
#include "services/core/WatchExcludes.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// More distinct paths than this before a report become the empty batch.
constexpr qsizetype kMaxPendingPaths = 256;

void logCreationFailure()
{
    std::fputs("FileSystemWatcher: Failed to create FSEvent stream\n", stdout);
    std::fflush(stdout);
}

Clock::duration debounceDuration(double seconds)
{
    // Negative and NaN intervals report at once; absurdly long ones would overflow the clock.
    const double clamped = seconds > 0 ? std::min(seconds, 1e7) : 0.0;
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(clamped));
}

} // namespace

// One armed watch: the event source, the pending state and the thread's loop. Shared between
// the watcher and its thread, so a watcher destroyed from its own callback leaves the thread
// something valid to return to.
class FileSystemWatcher::Session
{
public:
    Session(std::unique_ptr<FileEventSource> source, const QStringList &roots, const QSet<QString> &excludes,
            Clock::duration debounce, Clock::duration maximumDelay, std::shared_ptr<const Callback> callback,
            std::shared_ptr<const LimitCallback> limitCallback)
        : m_source(std::move(source))
        , m_roots(roots)
        , m_excludes(excludes)
        , m_debounce(debounce)
        , m_maximumDelay(std::max(maximumDelay, debounce))
        , m_callback(std::move(callback))
        , m_limitCallback(std::move(limitCallback))
        , m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    {
        setRoots(roots);
    }

    ~Session()
    {
        if (m_wakeFd >= 0)
            ::close(m_wakeFd);
    }

    bool isValid() const { return m_wakeFd >= 0; }
    bool hasFinished() const { return m_finished.load(); }
    int watchCount() const { return m_watchCount.load(std::memory_order_relaxed); }

    void requestStop()
    {
        m_stopRequested.store(true);
        wake();
    }

    // Handed to the session's thread, which owns the event source.
    void requestRoots(const QStringList &roots)
    {
        {
            std::lock_guard lock(m_requestMutex);
            m_requestedRoots = roots;
        }
        wake();
    }

    void requestRearm()
    {
        {
            std::lock_guard lock(m_requestMutex);
            m_rearmRequested = true;
        }
        wake();
    }

    static void run(const std::shared_ptr<Session> &self) { self->loop(); }

private:
    void wake()
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
    }
    bool cancelled() const { return m_stopRequested.load(std::memory_order_relaxed); }
    void loop();
    void applyRequests();
    void setRoots(const QStringList &roots);
    void noteWatchLimit();
    void take(const FileEventSource::Changes &changes);
    void report();
    qsizetype rootLength(const QString &path) const;
    bool isRelevantBelowRoot(const QString &path) const;

    std::unique_ptr<FileEventSource> m_source;
    // Owned by the session's thread once it runs.
    QStringList m_roots;
    QStringList m_trimmedRoots;
    const QSet<QString> m_excludes;
    const Clock::duration m_debounce;
    const Clock::duration m_maximumDelay;
    const std::shared_ptr<const Callback> m_callback;
    const std::shared_ptr<const LimitCallback> m_limitCallback;
    const int m_wakeFd;
    std::atomic<bool> m_stopRequested { false };
    std::atomic<bool> m_finished { false };
    std::atomic<int> m_watchCount { 0 };

    std::mutex m_requestMutex;
    std::optional<QStringList> m_requestedRoots;
    bool m_rearmRequested = false;

    // Owned by the session's thread.
    bool m_hasPendingRelevantEvent = false;
    QSet<QString> m_pendingRelevantPaths;
    bool m_pendingPathsOverflowed = false;
    std::optional<Clock::time_point> m_reportAt;
    // When the first change of the pending batch arrived.
    std::optional<Clock::time_point> m_pendingSince;
};

void FileSystemWatcher::Session::loop()
{
    ::pthread_setname_np(::pthread_self(), "fswatcher");
    m_source->watchTrees(m_roots, [this] { return cancelled(); });
    noteWatchLimit();
    m_watchCount.store(m_source->watchCount(), std::memory_order_relaxed);

    while (!m_stopRequested.load()) {
        // No timeout at all unless a report is due: an idle watcher never wakes up.
        int timeout = -1;
        if (m_reportAt) {
            const auto left
                = std::chrono::ceil<std::chrono::milliseconds>(*m_reportAt - Clock::now()).count();
            timeout = int(std::clamp<decltype(left)>(left, 0, INT_MAX));
        }
        pollfd fds[2] = { { m_source->descriptor(), POLLIN, 0 }, { m_wakeFd, POLLIN, 0 } };
        if (::poll(fds, 2, timeout) < 0 && errno != EINTR) {
            std::perror("FileSystemWatcher: poll");
            break;
        }
        if (m_stopRequested.load() || (fds[0].revents & (POLLERR | POLLNVAL)))
            break;
        if (fds[0].revents & POLLIN)
            take(m_source->readChanges());
        if (fds[1].revents & POLLIN)
            applyRequests();
        if ((fds[0].revents & POLLIN) || (fds[1].revents & POLLIN)) {
            noteWatchLimit();
            m_watchCount.store(m_source->watchCount(), std::memory_order_relaxed);
        }
        if (m_reportAt && Clock::now() >= *m_reportAt)
            report();
    }

    m_pendingRelevantPaths.clear();
    m_reportAt.reset();
    m_pendingSince.reset();
    m_source.reset();
    m_watchCount.store(0, std::memory_order_relaxed);
    m_finished.store(true);
}

void FileSystemWatcher::Session::applyRequests()
{
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(m_wakeFd, &count, sizeof count);
    std::optional<QStringList> roots;
    bool rearm = false;
    {
        std::lock_guard lock(m_requestMutex);
        roots = std::exchange(m_requestedRoots, std::nullopt);
        rearm = std::exchange(m_rearmRequested, false);
    }
    if (roots) {
        // Only the roots that changed are walked or given up; the inotify instance stays.
        m_source->watchTrees(*roots, [this] { return cancelled(); });
        setRoots(*roots);
        // What was pending from roots given up is not reported.
        m_pendingRelevantPaths.removeIf([this](const QString &path) { return rootLength(path) < 0; });
        if (m_pendingRelevantPaths.isEmpty() && !m_pendingPathsOverflowed) {
            m_hasPendingRelevantEvent = false;
            m_reportAt.reset();
            m_pendingSince.reset();
        }
    }
    if (roots || rearm)
        m_source->rearm();
}

void FileSystemWatcher::Session::setRoots(const QStringList &roots)
{
    m_roots = roots;
    m_trimmedRoots.clear();
    // Without trailing slashes, so that "/" becomes "" and every path lies below it.
    for (const QString &root : roots) {
        QString trimmed = root;
        while (trimmed.endsWith(u'/'))
            trimmed.chop(1);
        m_trimmedRoots.append(trimmed);
    }
}

void FileSystemWatcher::Session::noteWatchLimit()
{
    if (m_source->takeWatchLimitReached()) {
        ScanLog::write(QStringLiteral("FSEVENT watch limit reached: %1 directories watched, deeper "
                                      "directories go unwatched (fs.inotify.max_user_watches)")
                           .arg(m_source->watchCount()));
        if (*m_limitCallback)
            (*m_limitCallback)(m_source->watchCount());
    }
}

void FileSystemWatcher::Session::take(const FileEventSource::Changes &changes)
{
    if (changes.overflowed) {
        // Lost notifications may have been relevant ones.
        m_hasPendingRelevantEvent = true;
        m_pendingPathsOverflowed = true;
        m_pendingRelevantPaths.clear();
    }
    for (const QString &path : changes.paths) {
        if (!isRelevantBelowRoot(path))
            continue;
        m_hasPendingRelevantEvent = true;
        if (m_pendingPathsOverflowed)
            break;
        m_pendingRelevantPaths.insert(path);
        if (m_pendingRelevantPaths.size() > kMaxPendingPaths) {
            m_pendingRelevantPaths.clear();
            m_pendingPathsOverflowed = true;
        }
    }
    // Every group moves a due report further out, even a group of excluded paths only, but never
    // past the maximum delay: a file written every second would otherwise hold it back forever.
    if (m_hasPendingRelevantEvent && (changes.overflowed || !changes.paths.isEmpty())) {
        const Clock::time_point now = Clock::now();
        if (!m_pendingSince)
            m_pendingSince = now;
        m_reportAt = std::min(now + m_debounce, *m_pendingSince + m_maximumDelay);
    }
}

void FileSystemWatcher::Session::report()
{
    const QStringList batch = m_pendingPathsOverflowed
        ? QStringList()
        : QStringList(m_pendingRelevantPaths.cbegin(), m_pendingRelevantPaths.cend());
    m_pendingRelevantPaths.clear();
    m_pendingPathsOverflowed = false;
    m_hasPendingRelevantEvent = false;
    m_reportAt.reset();
    m_pendingSince.reset();
    if (!m_stopRequested.load())
        (*m_callback)(batch);
}

qsizetype FileSystemWatcher::Session::rootLength(const QString &path) const
{
    // The longest matching root wins for nested roots; -1 when no root holds the path.
    qsizetype length = -1;
    for (const QString &root : m_trimmedRoots) {
        if (root.size() <= length || !path.startsWith(root))
            continue;
        if (path.size() == root.size() || path.at(root.size()) == u'/')
            length = root.size();
    }
    return length;
}

bool FileSystemWatcher::Session::isRelevantBelowRoot(const QString &path) const
{
    // Only the part below the watched root counts: a repository kept in a folder named "tmp"
    // or "build" is watched like any other.
    return FileSystemWatcher::isRelevant(QStringView(path).mid(std::max<qsizetype>(rootLength(path), 0)),
                                         m_excludes);
}

FileSystemWatcher::FileSystemWatcher(double debounceInterval, QSet<QString> excludes, Callback callback,
                                     double maximumDelay, LimitCallback limitCallback)
    : m_debounceInterval(debounceInterval)
    , m_maximumDelay(maximumDelay)
    , m_excludes(std::move(excludes))
    , m_callback(std::make_shared<const Callback>(std::move(callback)))
    , m_limitCallback(std::make_shared<const LimitCallback>(std::move(limitCallback)))
{ }

FileSystemWatcher::~FileSystemWatcher()
{
    stop();
}

namespace {

template<typename SessionPtr> void endSession(SessionPtr session, std::thread thread)
{
    if (!session)
        return;
    session->requestStop();
    if (!thread.joinable())
        return;
    // Called from the callback, the thread ends by itself once the callback returns.
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}

} // namespace

void FileSystemWatcher::watch(const QStringList &paths)
{
    if (paths.isEmpty()) {
        stop();
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        if (m_session && !m_session->hasFinished()) {
            m_session->requestRoots(paths);
            return;
        }
    }
    // Not watching, or the thread ended on an error.
    stop();

    auto source = FileEventSource::create(m_excludes, m_maxWatches);
    if (!source->isValid()) {
        logCreationFailure();
        return;
    }
    auto session = std::make_shared<Session>(std::move(source), paths, m_excludes,
                                             debounceDuration(m_debounceInterval),
                                             debounceDuration(m_maximumDelay), m_callback, m_limitCallback);
    if (!session->isValid()) {
        logCreationFailure();
        return;
    }
    std::thread thread;
    try {
        thread = std::thread(&Session::run, session);
    } catch (const std::system_error &) {
        logCreationFailure();
        return;
    }

    std::shared_ptr<Session> replaced;
    std::thread replacedThread;
    {
        std::lock_guard lock(m_mutex);
        replaced = std::exchange(m_session, std::move(session));
        replacedThread = std::exchange(m_thread, std::move(thread));
    }
    // Only when another thread armed the watcher at the same time.
    endSession(std::move(replaced), std::move(replacedThread));
}

void FileSystemWatcher::stop()
{
    std::shared_ptr<Session> session;
    std::thread thread;
    {
        std::lock_guard lock(m_mutex);
        session = std::move(m_session);
        thread = std::move(m_thread);
    }
    // Outside the lock: the callback may call stop() while this waits for its thread.
    endSession(std::move(session), std::move(thread));
}

void FileSystemWatcher::rearm()
{
    std::lock_guard lock(m_mutex);
    if (m_session)
        m_session->requestRearm();
}

int FileSystemWatcher::watchedDirectoryCount() const
{
    std::lock_guard lock(m_mutex);
    return m_session ? m_session->watchCount() : 0;
}

const QSet<QString> &FileSystemWatcher::defaultExcludes()
{
    return WatchExcludes::defaultExcludes();
}

bool FileSystemWatcher::isRelevant(QStringView path, const QSet<QString> &excludes)
{
    for (const QStringView component : path.split(u'/', Qt::SkipEmptyParts)) {
        if (excludes.contains(component.toString()))
            return false;
    }
    return true;
}

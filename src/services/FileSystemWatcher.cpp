#include "services/FileSystemWatcher.h"

#include "platform/FileEventSource.h"
#include "services/WatchExcludes.h"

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
            Clock::duration debounce, std::shared_ptr<const Callback> callback)
        : m_source(std::move(source))
        , m_roots(roots)
        , m_excludes(excludes)
        , m_debounce(debounce)
        , m_callback(std::move(callback))
        , m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    {
        // Without trailing slashes, so that "/" becomes "" and every path lies below it.
        for (const QString &root : roots) {
            QString trimmed = root;
            while (trimmed.endsWith(u'/'))
                trimmed.chop(1);
            m_trimmedRoots.append(trimmed);
        }
    }

    ~Session()
    {
        if (m_wakeFd >= 0)
            ::close(m_wakeFd);
    }

    bool isValid() const { return m_wakeFd >= 0; }
    int watchCount() const { return m_watchCount.load(std::memory_order_relaxed); }

    void requestStop()
    {
        m_stopRequested.store(true);
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
    }

    static void run(const std::shared_ptr<Session> &self) { self->loop(); }

private:
    void loop();
    void take(const FileEventSource::Changes &changes);
    void report();
    bool isRelevantBelowRoot(const QString &path) const;

    std::unique_ptr<FileEventSource> m_source;
    const QStringList m_roots;
    QStringList m_trimmedRoots;
    const QSet<QString> m_excludes;
    const Clock::duration m_debounce;
    const std::shared_ptr<const Callback> m_callback;
    const int m_wakeFd;
    std::atomic<bool> m_stopRequested { false };
    std::atomic<int> m_watchCount { 0 };

    // Owned by the session's thread.
    bool m_hasPendingRelevantEvent = false;
    QSet<QString> m_pendingRelevantPaths;
    bool m_pendingPathsOverflowed = false;
    std::optional<Clock::time_point> m_reportAt;
};

void FileSystemWatcher::Session::loop()
{
    ::pthread_setname_np(::pthread_self(), "fswatcher");
    m_source->watchTrees(m_roots, [this] { return m_stopRequested.load(std::memory_order_relaxed); });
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
        if (fds[0].revents & POLLIN) {
            take(m_source->readChanges());
            m_watchCount.store(m_source->watchCount(), std::memory_order_relaxed);
        }
        if (m_reportAt && Clock::now() >= *m_reportAt)
            report();
    }

    m_pendingRelevantPaths.clear();
    m_reportAt.reset();
    m_source.reset();
    m_watchCount.store(0, std::memory_order_relaxed);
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
    // Every group moves a due report further out, even a group of excluded paths only.
    if (m_hasPendingRelevantEvent && (changes.overflowed || !changes.paths.isEmpty()))
        m_reportAt = Clock::now() + m_debounce;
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
    if (!m_stopRequested.load())
        (*m_callback)(batch);
}

bool FileSystemWatcher::Session::isRelevantBelowRoot(const QString &path) const
{
    // Only the part below the watched root counts: a repository kept in a folder named "tmp"
    // or "build" is watched like any other. The longest matching root wins for nested roots.
    qsizetype rootLength = -1;
    for (const QString &root : m_trimmedRoots) {
        if (root.size() <= rootLength || !path.startsWith(root))
            continue;
        if (path.size() == root.size() || path.at(root.size()) == u'/')
            rootLength = root.size();
    }
    return FileSystemWatcher::isRelevant(QStringView(path).mid(std::max<qsizetype>(rootLength, 0)),
                                         m_excludes);
}

FileSystemWatcher::FileSystemWatcher(double debounceInterval, QSet<QString> excludes, Callback callback)
    : m_debounceInterval(debounceInterval)
    , m_excludes(std::move(excludes))
    , m_callback(std::make_shared<const Callback>(std::move(callback)))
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
    stop();
    if (paths.isEmpty())
        return;

    auto source = FileEventSource::create(m_excludes);
    if (!source->isValid()) {
        logCreationFailure();
        return;
    }
    auto session = std::make_shared<Session>(std::move(source), paths, m_excludes,
                                             debounceDuration(m_debounceInterval), m_callback);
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

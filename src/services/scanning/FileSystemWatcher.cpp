#include "services/scanning/FileSystemWatcher.h"

#include "platform/FileEventSource.h"
#include "services/core/ScanLog.h"
#include "services/core/WatchExcludes.h"
#include "services/scanning/OwnGitRuns.h"

#include <QDir>
#include <QHash>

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
            std::shared_ptr<const LimitCallback> limitCallback, std::shared_ptr<OwnGitRuns> ownGitRuns)
        : m_source(std::move(source))
        , m_roots(roots)
        , m_excludes(excludes)
        , m_debounce(debounce)
        , m_maximumDelay(std::max(maximumDelay, debounce))
        , m_callback(std::move(callback))
        , m_limitCallback(std::move(limitCallback))
        , m_ownGitRuns(std::move(ownGitRuns))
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
    bool isOwnGitWrite(qsizetype root, const QString &path) const;
    std::optional<Clock::time_point> nextReport() const;
    void report();
    qsizetype rootIndex(const QString &path) const;

    std::unique_ptr<FileEventSource> m_source;
    // Owned by the session's thread once it runs.
    QStringList m_roots;
    QStringList m_trimmedRoots;
    QStringList m_cleanRoots;
    const QSet<QString> m_excludes;
    const Clock::duration m_debounce;
    const Clock::duration m_maximumDelay;
    const std::shared_ptr<const Callback> m_callback;
    const std::shared_ptr<const LimitCallback> m_limitCallback;
    const std::shared_ptr<OwnGitRuns> m_ownGitRuns;
    const int m_wakeFd;
    std::atomic<bool> m_stopRequested { false };
    std::atomic<bool> m_finished { false };
    std::atomic<int> m_watchCount { 0 };

    std::mutex m_requestMutex;
    std::optional<QStringList> m_requestedRoots;
    bool m_rearmRequested = false;

    // Owned by the session's thread.
    struct Quiet
    {
        // When the first change of the pending batch arrived, and when it is due.
        Clock::time_point since;
        Clock::time_point reportAt;
    };
    QSet<QString> m_pendingRelevantPaths;
    bool m_pendingPathsOverflowed = false;
    // Each root with relevant changes pending waits for a pause of its own, so that a root
    // written to all the time never holds back another.
    QHash<QString, Quiet> m_pendingRoots;
    // Notifications were lost, from any root.
    std::optional<Quiet> m_pendingLoss;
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
        if (const std::optional<Clock::time_point> due = nextReport()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now()).count();
            timeout = int(std::clamp<decltype(left)>(left, 0, INT_MAX));
        }
        pollfd fds[3] = { { m_source->descriptor(), POLLIN, 0 },
                          { m_wakeFd, POLLIN, 0 },
                          { m_ownGitRuns ? m_ownGitRuns->descriptor() : -1, POLLIN, 0 } };
        if (::poll(fds, 3, timeout) < 0 && errno != EINTR) {
            std::perror("FileSystemWatcher: poll");
            break;
        }
        if (m_stopRequested.load() || (fds[0].revents & (POLLERR | POLLNVAL)))
            break;
        if (fds[0].revents & POLLIN)
            take(m_source->readChanges());
        if (fds[1].revents & POLLIN)
            applyRequests();
        // What an ended git run wrote is read while its repository still counts as busy.
        if (fds[2].revents & POLLIN)
            m_ownGitRuns->settleEnded([this] { take(m_source->readChanges()); });
        if ((fds[0].revents & POLLIN) || (fds[1].revents & POLLIN) || (fds[2].revents & POLLIN)) {
            noteWatchLimit();
            m_watchCount.store(m_source->watchCount(), std::memory_order_relaxed);
        }
        if (const std::optional<Clock::time_point> due = nextReport(); due && Clock::now() >= *due)
            report();
    }

    m_pendingRelevantPaths.clear();
    m_pendingRoots.clear();
    m_pendingLoss.reset();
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
        m_pendingRelevantPaths.removeIf([this](const QString &path) { return rootIndex(path) < 0; });
        m_pendingRoots.removeIf(
            [this](QHash<QString, Quiet>::iterator it) { return !m_trimmedRoots.contains(it.key()); });
        if ((m_pendingRelevantPaths.isEmpty() && !m_pendingPathsOverflowed)
            || (m_pendingRoots.isEmpty() && !m_pendingLoss)) {
            m_pendingRelevantPaths.clear();
            m_pendingPathsOverflowed = false;
            m_pendingRoots.clear();
            m_pendingLoss.reset();
        }
    }
    if (roots || rearm)
        m_source->rearm();
}

void FileSystemWatcher::Session::setRoots(const QStringList &roots)
{
    m_roots = roots;
    m_trimmedRoots.clear();
    m_cleanRoots.clear();
    // Without trailing slashes, so that "/" becomes "" and every path lies below it.
    for (const QString &root : roots) {
        QString trimmed = root;
        while (trimmed.endsWith(u'/'))
            trimmed.chop(1);
        m_trimmedRoots.append(trimmed);
        m_cleanRoots.append(QDir::cleanPath(root));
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
    const Clock::time_point now = Clock::now();
    const auto postpone = [&](Quiet &quiet) {
        quiet.reportAt = std::min(now + m_debounce, quiet.since + m_maximumDelay);
    };
    if (changes.overflowed) {
        // Lost notifications may have been relevant ones.
        m_pendingPathsOverflowed = true;
        m_pendingRelevantPaths.clear();
        if (!m_pendingLoss)
            m_pendingLoss = Quiet { now, now };
    }
    // Every group moves the due report of each root it touches further out, even a group of
    // excluded paths only, but never past the maximum delay: a file written every second would
    // otherwise hold it back forever.
    QSet<QString> touched;
    for (const QString &path : changes.paths) {
        const qsizetype root = rootIndex(path);
        if (isOwnGitWrite(root, path))
            continue;
        const QString key = root >= 0 ? m_trimmedRoots.at(root) : path;
        touched.insert(key);
        // Only the part below the watched root counts: a repository kept in a folder named "tmp"
        // or "build" is watched like any other.
        const qsizetype below = root >= 0 ? m_trimmedRoots.at(root).size() : 0;
        if (!FileSystemWatcher::isRelevant(QStringView(path).mid(below), m_excludes))
            continue;
        if (!m_pendingRoots.contains(key))
            m_pendingRoots.insert(key, Quiet { now, now });
        if (m_pendingPathsOverflowed)
            continue;
        m_pendingRelevantPaths.insert(path);
        if (m_pendingRelevantPaths.size() > kMaxPendingPaths) {
            m_pendingRelevantPaths.clear();
            m_pendingPathsOverflowed = true;
        }
    }
    for (const QString &key : std::as_const(touched)) {
        const auto it = m_pendingRoots.find(key);
        if (it != m_pendingRoots.end())
            postpone(*it);
    }
    if (m_pendingLoss && (changes.overflowed || !touched.isEmpty()))
        postpone(*m_pendingLoss);
}

bool FileSystemWatcher::Session::isOwnGitWrite(qsizetype root, const QString &path) const
{
    if (!m_ownGitRuns || root < 0)
        return false;
    const QStringView rest = QStringView(path).mid(m_trimmedRoots.at(root).size());
    static constexpr QStringView gitDir = u"/.git/";
    return rest.startsWith(gitDir) && OwnGitRuns::isFetchWrite(rest.mid(gitDir.size()))
        && m_ownGitRuns->isBusy(m_cleanRoots.at(root));
}

std::optional<Clock::time_point> FileSystemWatcher::Session::nextReport() const
{
    std::optional<Clock::time_point> due;
    if (m_pendingLoss)
        due = m_pendingLoss->reportAt;
    for (const Quiet &quiet : m_pendingRoots) {
        if (!due || quiet.reportAt < *due)
            due = quiet.reportAt;
    }
    return due;
}

void FileSystemWatcher::Session::report()
{
    // Whatever else is pending goes along: it costs nothing to report early, and changes made
    // together in several repositories stay one batch.
    const QStringList batch = m_pendingPathsOverflowed
        ? QStringList()
        : QStringList(m_pendingRelevantPaths.cbegin(), m_pendingRelevantPaths.cend());
    m_pendingRelevantPaths.clear();
    m_pendingPathsOverflowed = false;
    m_pendingRoots.clear();
    m_pendingLoss.reset();
    if (!m_stopRequested.load())
        (*m_callback)(batch);
}

qsizetype FileSystemWatcher::Session::rootIndex(const QString &path) const
{
    // The longest matching root wins for nested roots; -1 when no root holds the path.
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_trimmedRoots.size(); ++i) {
        const QString &root = m_trimmedRoots.at(i);
        if ((index >= 0 && root.size() <= m_trimmedRoots.at(index).size()) || !path.startsWith(root))
            continue;
        if (path.size() == root.size() || path.at(root.size()) == u'/')
            index = i;
    }
    return index;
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
    auto session = std::make_shared<Session>(
        std::move(source), paths, m_excludes, debounceDuration(m_debounceInterval),
        debounceDuration(m_maximumDelay), m_callback, m_limitCallback, m_ownGitRuns);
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

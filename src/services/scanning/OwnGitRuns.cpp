/*
 * Counts, per cleaned repository path, the git commands this process runs, and keeps a path marked
 * busy after a run ends until a watcher settles it. A Run begins a count when built and ends it
 * when destroyed. Each end adds to an ended count and writes to an eventfd to wake the watcher.
 * The watcher calls settleEnded, which runs a drain step and then subtracts the ended counts it
 * saw. isFetchWrite tells whether a path inside a git directory is one that a fetch writes.
 */
#include "services/scanning/OwnGitRuns.h"

#include <QDir>

#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// The key is removed once its count reaches zero or below, so contains() means a positive count. A
// missing key is left alone.
void decrement(QHash<QString, int> &counts, const QString &key, int by = 1)
{
    const auto it = counts.find(key);
    if (it == counts.end())
        return;
    *it -= by;
    if (*it <= 0)
        counts.erase(it);
}

} // namespace

OwnGitRuns::Run::Run(std::shared_ptr<OwnGitRuns> runs, const QString &repoPath)
    : m_runs(std::move(runs))
    , m_repoPath(repoPath)
{
    // A null owner makes the Run do nothing.
    if (m_runs)
        m_runs->begin(m_repoPath);
}

OwnGitRuns::Run::~Run()
{
    if (m_runs)
        m_runs->end(m_repoPath);
}

OwnGitRuns::OwnGitRuns()
    : m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{ }

OwnGitRuns::~OwnGitRuns()
{
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

QString OwnGitRuns::key(const QString &repoPath)
{
    // Paths that clean to the same text share one count, such as "/r/" and "/r".
    return QDir::cleanPath(repoPath);
}

void OwnGitRuns::begin(const QString &repoPath)
{
    std::lock_guard lock(m_mutex);
    ++m_running[key(repoPath)];
}

void OwnGitRuns::end(const QString &repoPath)
{
    const QString k = key(repoPath);
    {
        std::lock_guard lock(m_mutex);
        // An end without a matching begin is ignored.
        if (!m_running.contains(k))
            return;
        decrement(m_running, k);
        // Without a descriptor to wake the watcher nothing would settle it.
        if (m_wakeFd < 0)
            return;
        ++m_ended[k];
    }
    // Writing 1 adds to the eventfd counter and makes the descriptor readable.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
}

bool OwnGitRuns::isBusy(const QString &repoPath) const
{
    const QString k = key(repoPath);
    std::lock_guard lock(m_mutex);
    return m_running.contains(k) || m_ended.contains(k);
}

void OwnGitRuns::settleEnded(const std::function<void()> &drain)
{
    // Cleared first: a run ending from here on wakes the watcher again.
    uint64_t count = 0;
    // The read resets the counter before the snapshot is taken, so an end after this point leaves
    // the descriptor readable for the next round.
    [[maybe_unused]] const ssize_t read = ::read(m_wakeFd, &count, sizeof count);
    QHash<QString, int> ended;
    {
        std::lock_guard lock(m_mutex);
        // drain runs outside the lock, so begin and end are not held up. Only the counts in this
        // snapshot are subtracted afterwards, so runs ending during drain stay busy until the next
        // round.
        ended = m_ended;
    }
    if (ended.isEmpty())
        return;
    drain();
    std::lock_guard lock(m_mutex);
    for (auto it = ended.cbegin(); it != ended.cend(); ++it)
        decrement(m_ended, it.key(), it.value());
}

bool OwnGitRuns::isFetchWrite(QStringView path)
{
    // The git directories of linked worktrees and submodules lie inside the main one.
    const auto skipNamed = [&path](QStringView prefix) {
        if (!path.startsWith(prefix))
            return false;
        // Strips one name segment after the prefix: "worktrees/wt/HEAD" becomes "HEAD", and
        // "modules/a/modules/b/objects/x" becomes "objects/x". With no slash after the name,
        // nothing is stripped.
        const qsizetype slash = path.indexOf(u'/', prefix.size());
        if (slash < 0)
            return false;
        path = path.mid(slash + 1);
        return true;
    };
    skipNamed(u"worktrees/");
    while (skipNamed(u"modules/")) { }

    const auto isOrBelow = [&path](QStringView dir) {
        return path == dir
            || (path.startsWith(dir) && path.size() > dir.size() && path.at(dir.size()) == u'/');
    };
    // When the path holds no slash, first is the whole path.
    const QStringView first = path.left(path.indexOf(u'/') < 0 ? path.size() : path.indexOf(u'/'));
    return first == u"objects" || first == u"FETCH_HEAD" || first == u"packed-refs"
        || first == u"packed-refs.lock" || first == u"shallow" || first == u"shallow.lock"
        || isOrBelow(u"refs/remotes") || isOrBelow(u"refs/tags") || isOrBelow(u"logs/refs/remotes");
}

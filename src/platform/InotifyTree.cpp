#include "platform/InotifyTree.h"

#include "platform/DirectoryListing.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO
    | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

// Reads per call before handing back, so that a never-ending stream of events still returns.
constexpr int kMaxReadsPerCall = 16;

std::string joined(const std::string &dir, const char *name)
{
    std::string path = dir;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

// True when `path` lies strictly inside the directory `dir`.
bool isBelow(const std::string &path, const std::string &dir)
{
    const std::string prefix = joined(dir, "");
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

QString decoded(const std::string &path)
{
    return QFile::decodeName(path.c_str());
}

} // namespace

InotifyTree::InotifyTree(const QSet<QString> &skippedNames, int maxWatches)
    : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    , m_maxWatches(maxWatches)
    , m_ancestors(m_fd, kEvents | IN_ONLYDIR | IN_EXCL_UNLINK)
{
    for (const QString &name : skippedNames)
        m_skippedNames.insert(QFile::encodeName(name).toStdString());
}

InotifyTree::~InotifyTree()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void InotifyTree::watchTrees(const QStringList &roots, std::function<bool()> cancelled)
{
    if (m_fd < 0)
        return;
    m_cancelled = std::move(cancelled);
    std::vector<std::string> wanted;
    for (const QString &root : roots) {
        std::string path = QFile::encodeName(root).toStdString();
        if (!path.empty() && std::find(wanted.cbegin(), wanted.cend(), path) == wanted.cend())
            wanted.push_back(std::move(path));
    }
    std::vector<std::string> added;
    for (const std::string &root : wanted) {
        if (!isRoot(root))
            added.push_back(root);
    }
    std::vector<std::string> removed;
    for (const std::string &root : m_roots) {
        if (std::find(wanted.cbegin(), wanted.cend(), root) == wanted.cend())
            removed.push_back(root);
    }
    m_roots = std::move(wanted);
    if (!added.empty() || !removed.empty())
        m_limitReached = false;
    for (const std::string &root : removed)
        dropRoot(root);
    std::unordered_set<int> visited;
    arm(added, visited);
    watchMissingRoots(nullptr);
}

void InotifyTree::rearm()
{
    if (m_fd < 0)
        return;
    std::vector<std::string> lost;
    for (const std::string &root : m_roots) {
        // Watching a watched directory again only hands back its descriptor.
        const int wd = addWatch(root, true);
        if (wd >= 0 && m_paths.count(wd))
            continue;
        // Whatever is still watched under this path belongs to a directory no longer there.
        if (m_watches.count(root))
            unwatchSubtree(root);
        if (wd >= 0)
            lost.push_back(root);
    }
    std::unordered_set<int> visited;
    arm(lost, visited);
    watchMissingRoots(nullptr);
}

void InotifyTree::watchMissingRoots(Changes *changes)
{
    m_missingRootsChanged = false;
    // A root that is back leaves its ancestor's watch behind until the next round gives it up.
    for (int round = 0; round < 3; ++round) {
        std::vector<std::string> missing;
        for (const std::string &root : m_roots) {
            if (!m_watches.count(root))
                missing.push_back(root);
        }
        const std::vector<std::string> back
            = m_ancestors.await(missing, [this](int wd) { return m_paths.count(wd) > 0; });
        if (back.empty())
            return;
        std::unordered_set<int> visited;
        arm(back, visited);
        for (const std::string &root : back) {
            if (changes && m_watches.count(root))
                changes->paths.append(decoded(root));
        }
    }
}

void InotifyTree::arm(const std::vector<std::string> &roots, std::unordered_set<int> &visited)
{
    // Top levels first: with the watch limit reached in one large tree, every other repository
    // still reports changes of its own top level and of its git state.
    const bool watchGit = !m_skippedNames.count(".git");
    for (const std::string &root : roots) {
        if (m_cancelled && m_cancelled())
            return;
        const int wd = addWatch(root, true);
        if (wd < 0)
            continue;
        if (!m_paths.count(wd))
            remember(wd, root);
        if (!watchGit)
            continue;
        const std::string git = joined(root, ".git");
        const int gitWd = addWatch(git, false);
        if (gitWd >= 0 && !m_paths.count(gitWd))
            remember(gitWd, git);
    }
    for (const std::string &root : roots)
        walk(root, true, visited, nullptr);
}

void InotifyTree::dropRoot(const std::string &root)
{
    unwatchSubtree(root);
    // Overlapping roots keep what they cover: a root inside this one lost its watches with it,
    // and this tree stays watched as part of a root it lies in, unless a skipped name hid it.
    std::unordered_set<int> visited;
    for (const std::string &other : m_roots) {
        if (isBelow(other, root)) {
            walk(other, true, visited, nullptr);
        } else if (isBelow(root, other)) {
            bool hidden = false;
            const std::string rest = root.substr(joined(other, "").size());
            for (size_t start = 0; start <= rest.size() && !hidden;) {
                const size_t end = std::min(rest.find('/', start), rest.size());
                hidden = m_skippedNames.count(rest.substr(start, end - start)) > 0;
                start = end + 1;
            }
            if (!hidden)
                walk(root, false, visited, nullptr);
        }
    }
}

bool InotifyTree::isRoot(const std::string &path) const
{
    return std::find(m_roots.cbegin(), m_roots.cend(), path) != m_roots.cend();
}

FileEventSource::Changes InotifyTree::readChanges()
{
    Changes changes;
    if (m_fd < 0)
        return changes;
    alignas(inotify_event) char buffer[64 * 1024];
    for (int round = 0; round < kMaxReadsPerCall; ++round) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
            handle(*event, changes);
            offset += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    if (changes.overflowed)
        rescan();
    if (changes.overflowed || m_missingRootsChanged)
        watchMissingRoots(&changes);
    return changes;
}

void InotifyTree::handle(const inotify_event &event, Changes &changes)
{
    if (event.mask & IN_Q_OVERFLOW) {
        changes.overflowed = true;
        return;
    }
    if (m_ancestors.take(event))
        m_missingRootsChanged = true;
    const auto it = m_paths.find(event.wd);
    if (it == m_paths.end())
        return; // an awaited root's ancestor, or a watch already given up
    if (event.mask & IN_IGNORED) {
        if (isRoot(it->second))
            m_missingRootsChanged = true;
        forget(event.wd);
        return;
    }
    const std::string dir = it->second;
    if (event.len == 0 || event.name[0] == '\0') {
        // The watched directory itself: deleted, moved, attributes changed.
        changes.paths.append(decoded(dir));
        // A root moved away would go on reporting under its old path; it is awaited at its
        // place like a deleted one. Other directories moved away were dropped with their
        // parent's event already.
        if ((event.mask & IN_MOVE_SELF) && isRoot(dir)) {
            unwatchSubtree(dir);
            m_missingRootsChanged = true;
        }
        return;
    }
    std::string path = joined(dir, event.name);
    changes.paths.append(decoded(path));
    if (!(event.mask & IN_ISDIR))
        return;
    if (event.mask & IN_MOVED_FROM) {
        // Its watches would go on reporting under the old path; if it moved within the tree,
        // the matching IN_MOVED_TO watches it again under the new one.
        unwatchSubtree(path);
    } else if ((event.mask & (IN_CREATE | IN_MOVED_TO)) && !m_skippedNames.count(event.name)) {
        // Whatever was created in a new directory before its watch existed raised no event of
        // its own, so the walk reports it.
        std::unordered_set<int> visited;
        walk(path, false, visited, (event.mask & IN_CREATE) ? &changes.paths : nullptr);
    }
}

void InotifyTree::walk(const std::string &top, bool followTop, std::unordered_set<int> &visited,
                       QStringList *found)
{
    std::vector<std::string> pending { top };
    bool follow = followTop;
    while (!pending.empty() && !(m_cancelled && m_cancelled())) {
        const std::string dir = std::move(pending.back());
        pending.pop_back();
        // The watch comes before the listing, so nothing created in between goes unseen.
        const int wd = addWatch(dir, follow);
        const bool isTop = follow;
        follow = false;
        if (wd < 0 || !visited.insert(wd).second)
            continue; // gone, unreadable, or already reached by another path (bind mounts)
        remember(wd, dir);
        std::vector<DirectoryListing::Entry> entries;
        if (!DirectoryListing::read(dir.c_str(), isTop, entries))
            continue;
        for (DirectoryListing::Entry &entry : entries) {
            std::string path = joined(dir, entry.name.c_str());
            if (found)
                found->append(decoded(path));
            if (entry.isDirectory && !m_skippedNames.count(entry.name))
                pending.push_back(std::move(path));
        }
    }
}

int InotifyTree::addWatch(const std::string &path, bool follow)
{
    int wd = -1;
    if (m_maxWatches >= 0 && int(m_paths.size()) >= m_maxWatches && !m_watches.count(path)) {
        errno = ENOSPC;
    } else {
        const uint32_t mask = kEvents | IN_ONLYDIR | IN_EXCL_UNLINK | (follow ? 0 : IN_DONT_FOLLOW);
        wd = ::inotify_add_watch(m_fd, path.c_str(), mask);
    }
    // One notice however many directories miss out.
    if (wd < 0 && errno == ENOSPC && !m_limitReached) {
        m_limitReached = true;
        m_limitPending = true;
    }
    return wd;
}

void InotifyTree::remember(int wd, const std::string &path)
{
    const auto it = m_paths.find(wd);
    if (it != m_paths.end()) {
        if (it->second == path)
            return;
        const auto old = m_watches.find(it->second);
        if (old != m_watches.end() && old->second == wd)
            m_watches.erase(old);
        it->second = path;
    } else {
        m_paths.emplace(wd, path);
    }
    m_watches[path] = wd;
}

void InotifyTree::forget(int wd)
{
    const auto it = m_paths.find(wd);
    if (it == m_paths.end())
        return;
    const auto watch = m_watches.find(it->second);
    if (watch != m_watches.end() && watch->second == wd)
        m_watches.erase(watch);
    m_paths.erase(it);
}

void InotifyTree::unwatchSubtree(const std::string &path)
{
    std::vector<int> doomed;
    if (const auto exact = m_watches.find(path); exact != m_watches.end())
        doomed.push_back(exact->second);
    // Everything below "path/" sorts before "path0", '0' being the character after '/'.
    const std::string below = joined(path, "");
    std::string end = below;
    end.back() = '0';
    for (auto it = m_watches.lower_bound(below); it != m_watches.end() && it->first < end; ++it)
        doomed.push_back(it->second);
    for (int wd : doomed) {
        ::inotify_rm_watch(m_fd, wd);
        forget(wd);
    }
}

void InotifyTree::rescan()
{
    std::unordered_set<int> visited;
    arm(m_roots, visited);
    // What the walk no longer reaches was deleted or moved away while events were lost.
    std::vector<int> stale;
    for (const auto &[wd, path] : m_paths) {
        if (!visited.count(wd))
            stale.push_back(wd);
    }
    for (int wd : stale) {
        ::inotify_rm_watch(m_fd, wd);
        forget(wd);
    }
}

#include "platform/InotifyTree.h"

#include "platform/DirectoryListing.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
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

QString decoded(const std::string &path)
{
    return QFile::decodeName(path.c_str());
}

} // namespace

InotifyTree::InotifyTree(const QSet<QString> &skippedNames)
    : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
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
    std::unordered_set<int> visited;
    for (const QString &root : roots) {
        std::string path = QFile::encodeName(root).toStdString();
        if (path.empty())
            continue;
        m_roots.push_back(path);
        walk(path, true, visited, nullptr);
    }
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
    return changes;
}

void InotifyTree::handle(const inotify_event &event, Changes &changes)
{
    if (event.mask & IN_Q_OVERFLOW) {
        changes.overflowed = true;
        return;
    }
    const auto it = m_paths.find(event.wd);
    if (it == m_paths.end())
        return; // a watch already given up, such as one of a directory moved away
    if (event.mask & IN_IGNORED) {
        forget(event.wd);
        return;
    }
    const std::string dir = it->second;
    if (event.len == 0 || event.name[0] == '\0') {
        // The watched directory itself: deleted, moved, attributes changed.
        changes.paths.append(decoded(dir));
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
    const uint32_t mask = kEvents | IN_ONLYDIR | IN_EXCL_UNLINK | (follow ? 0 : IN_DONT_FOLLOW);
    const int wd = ::inotify_add_watch(m_fd, path.c_str(), mask);
    if (wd < 0 && errno == ENOSPC && !m_limitLogged) {
        m_limitLogged = true;
        std::fputs("FileSystemWatcher: inotify watch limit reached (fs.inotify.max_user_watches); "
                   "some directories are not watched\n",
                   stdout);
        std::fflush(stdout);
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
    for (const std::string &root : m_roots)
        walk(root, true, visited, nullptr);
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

#include "platform/InotifyAncestorWatches.h"

#include <cerrno>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unordered_set>

namespace {

// The directory holding `path`; "/" for the top level, empty for a path without a slash.
std::string parentOf(const std::string &path)
{
    std::string::size_type end = path.size();
    while (end > 1 && path[end - 1] == '/')
        --end;
    const std::string::size_type slash = path.rfind('/', end - 1);
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The entry of `dir` on the way down to `path`, which lies below it.
std::string childToward(const std::string &dir, const std::string &path)
{
    const std::string::size_type start = dir == "/" ? 1 : dir.size() + 1;
    const std::string::size_type slash = path.find('/', start);
    return slash == std::string::npos ? path : path.substr(0, slash);
}

// Bounds the walk when directories keep appearing between the watch and the look.
constexpr int kMaxAttempts = 16;

} // namespace

InotifyAncestorWatches::InotifyAncestorWatches(int fd, unsigned mask)
    : m_fd(fd)
    , m_mask(mask)
{ }

std::vector<std::string> InotifyAncestorWatches::await(const std::vector<std::string> &missing,
                                                       const std::function<bool(int wd)> &sharedWithTree)
{
    std::vector<std::string> appeared;
    std::unordered_set<int> kept;
    for (const std::string &given : missing) {
        std::string root = given;
        while (root.size() > 1 && root.back() == '/')
            root.pop_back();
        for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
            std::string dir = parentOf(root);
            int wd = -1;
            // A folder on the way that this user may not read is awaited like a missing one:
            // its permissions changing raise an event in the folder above.
            bool closed = false;
            while (!dir.empty()) {
                wd = ::inotify_add_watch(m_fd, dir.c_str(), m_mask);
                if (wd >= 0 || dir == "/")
                    break;
                if (errno == EACCES)
                    closed = true;
                else if (errno != ENOENT && errno != ENOTDIR)
                    break;
                dir = parentOf(dir);
            }
            if (wd < 0)
                break; // unreadable, or out of watches: the caller's rearm() still finds it
            m_directories[wd] = dir;
            kept.insert(wd);
            // The watch comes before the look, so whatever appears from now on raises an event.
            const std::string next = childToward(dir, root);
            struct stat status;
            if (::stat(next.c_str(), &status) != 0)
                break;
            if (next == root) {
                if (S_ISDIR(status.st_mode))
                    appeared.push_back(given);
                break; // a file where the root should be: its replacement raises an event here
            }
            if (closed)
                break; // its permissions changing raises an event here
            // A directory on the way appeared meanwhile: go on from there.
        }
    }
    for (auto it = m_directories.begin(); it != m_directories.end();) {
        if (kept.count(it->first)) {
            ++it;
            continue;
        }
        if (!sharedWithTree || !sharedWithTree(it->first))
            ::inotify_rm_watch(m_fd, it->first);
        it = m_directories.erase(it);
    }
    return appeared;
}

bool InotifyAncestorWatches::take(const inotify_event &event)
{
    const auto it = m_directories.find(event.wd);
    if (it == m_directories.end())
        return false;
    if (event.mask & IN_IGNORED) {
        m_directories.erase(it);
        return true;
    }
    // A folder on the way, or the root itself, whose permissions changed may be readable now.
    if ((event.mask & IN_ATTRIB) && (event.mask & IN_ISDIR))
        return true;
    return (event.mask & (IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF)) != 0;
}

#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

struct inotify_event;

// Watches, on an inotify instance it does not own, the nearest existing ancestor of each root
// that is missing or that this user may not read, so that a root coming back, or made readable,
// raises an event however long it was gone. One watch per ancestor, whatever the number of roots
// waiting below it; nothing below is watched.
class InotifyAncestorWatches
{
public:
    // `mask` must be the mask the tree watches directories with: a directory watched by both
    // shares one watch, and adding it again must not change what the tree receives.
    InotifyAncestorWatches(int fd, unsigned mask);

    // Watches the nearest existing ancestor of every root in `missing` and gives up the watches
    // no longer needed, except those `sharedWithTree` says the tree still uses. Returns the roots
    // of `missing` that are directories by now: the caller watches them itself.
    std::vector<std::string> await(const std::vector<std::string> &missing,
                                   const std::function<bool(int wd)> &sharedWithTree);

    // Takes an event of one of these watches; true when a root may have appeared since the last
    // await() (something was created or moved in, a folder's permissions changed, or a watched
    // ancestor went away).
    bool take(const inotify_event &event);

private:
    const int m_fd;
    const unsigned m_mask;
    std::unordered_map<int, std::string> m_directories;
};

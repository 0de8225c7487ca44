#pragma once

#include "platform/FileEventSource.h"
#include "platform/InotifyAncestorWatches.h"

#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

struct inotify_event;

// Recursive watching on top of inotify, which watches single directories only: one watch per
// directory below each root, never entering skipped names or following symbolic links below a
// root. Directories that appear later are watched as they appear; a directory moved away stops
// being watched. A root that is missing, moved away or deleted is awaited through a watch on its
// nearest existing ancestor and watched again, and reported as changed, as soon as it is back.
// After a kernel queue overflow the trees are walked again, because directories created
// meanwhile went unnoticed.
class InotifyTree final : public FileEventSource
{
public:
    // A non-negative `maxWatches` acts as a lower watch limit than the system's.
    explicit InotifyTree(const QSet<QString> &skippedNames, int maxWatches = -1);
    ~InotifyTree() override;

    InotifyTree(const InotifyTree &) = delete;
    InotifyTree &operator=(const InotifyTree &) = delete;

    bool isValid() const override { return m_fd >= 0; }
    int descriptor() const override { return m_fd; }
    void watchTrees(const QStringList &roots, std::function<bool()> cancelled = {}) override;
    void rearm() override;
    Changes readChanges() override;
    int watchCount() const override { return int(m_paths.size()); }
    bool takeWatchLimitReached() override { return std::exchange(m_limitPending, false); }

private:
    void arm(const std::vector<std::string> &roots, std::unordered_set<int> &visited);
    void dropRoot(const std::string &root);
    bool isRoot(const std::string &path) const;
    void walk(const std::string &top, bool followTop, std::unordered_set<int> &visited, QStringList *found);
    int addWatch(const std::string &path, bool follow);
    void remember(int wd, const std::string &path);
    void forget(int wd);
    void unwatchSubtree(const std::string &path);
    void rescan();
    void handle(const inotify_event &event, Changes &changes);
    // Watches the roots that came back (reporting them to `changes` when given) and awaits the
    // others.
    void watchMissingRoots(Changes *changes);

    int m_fd = -1;
    const int m_maxWatches;
    std::unordered_set<std::string> m_skippedNames;
    std::vector<std::string> m_roots;
    std::function<bool()> m_cancelled;
    // Both directions of the watch bookkeeping; paths are in the file system's encoding.
    std::unordered_map<int, std::string> m_paths;
    std::map<std::string, int> m_watches;
    InotifyAncestorWatches m_ancestors;
    // A root lost its watch, or an awaited one may be back.
    bool m_missingRootsChanged = false;
    // The limit was hit since the roots last changed; and that is not yet taken.
    bool m_limitReached = false;
    bool m_limitPending = false;
};

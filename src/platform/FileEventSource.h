#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// Change notifications for whole directory trees, the one piece of file watching that differs
// between platforms. Not thread-safe: a single thread arms the trees and reads the changes, and
// waits for the descriptor to become readable in between.
class FileEventSource
{
public:
    struct Changes
    {
        // Absolute paths of changed entries, in arrival order; a path may repeat.
        QStringList paths;
        // Notifications were lost: anything may have changed.
        bool overflowed = false;
    };

    virtual ~FileEventSource() = default;

    // False when the notification facility could not be set up; nothing else works then.
    virtual bool isValid() const = 0;
    // Becomes readable when changes are waiting.
    virtual int descriptor() const = 0;
    // Watches every directory below each root (the roots included), except directories whose
    // name is one of the skipped names, and nothing else: roots of an earlier call that are no
    // longer listed are given up, the watches of roots listed again stay as they are. Every root
    // and its ".git" are watched before any tree is entered, so that a watch limit leaves each
    // root at least its top level. Roots that are missing or not directories, or go missing
    // later, are awaited: as soon as one appears it is watched and reported as changed.
    // Walking large trees takes a while: once `cancelled` returns true, this and every later
    // walk give up early.
    virtual void watchTrees(const QStringList &roots, std::function<bool()> cancelled = {}) = 0;
    // Watches again the roots whose directory appeared, or was deleted, moved away or replaced,
    // since they were last watched; the others cost one system call each.
    virtual void rearm() = 0;
    // Everything waiting, without blocking.
    virtual Changes readChanges() = 0;
    // Number of directories under watch.
    virtual int watchCount() const = 0;
    // True once after the system's watch limit kept directories from being watched; not again
    // until the roots change.
    virtual bool takeWatchLimitReached() = 0;

    // The source of this platform. A non-negative `maxWatches` caps the directories under watch
    // below the system's own limit.
    static std::unique_ptr<FileEventSource> create(const QSet<QString> &skippedNames, int maxWatches = -1);
    // The system's limit on directories under watch for this user (fs.inotify.max_user_watches);
    // none when it cannot be read.
    static std::optional<int> systemWatchLimit();
};

#pragma once

#include <QString>

#include <memory>

// A small tmpfs mounted over a directory and filled to the last byte, so that writing below it
// fails the way it does on a full disk. Needs root and permission to mount: the calling process
// first moves into a mount namespace of its own, so the mount is never seen outside it and goes
// away with the process at the latest. Unmounted again by the destructor.
class FullFileSystem
{
public:
    // Mounts over `directory` (which must exist; its entries are hidden while mounted). Returns
    // null with the reason in `why` when this process cannot mount.
    static std::unique_ptr<FullFileSystem> mountOver(const QString &directory, QString *why);
    ~FullFileSystem();

    FullFileSystem(const FullFileSystem &) = delete;
    FullFileSystem &operator=(const FullFileSystem &) = delete;

    // Fills every free block with a filler file; returns false when the file system never
    // reported itself full.
    bool fill();

private:
    explicit FullFileSystem(const QString &directory);

    QString m_directory;
};

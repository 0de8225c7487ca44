#pragma once

#include "InstanceLockError.h"

#include <QUrl>

#include <memory>
#include <optional>

// A held exclusive flock() on the lock file. Destroying the object unlocks and closes the
// descriptor; the file itself stays on disk with the id of its last holder.
class InstanceLock
{
public:
    ~InstanceLock();

    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // Creates the lock folder, opens (without truncating) and locks the file, and records
    // "<pid>\n" in it. On failure returns null and sets `*error` when given.
    static std::unique_ptr<InstanceLock> acquire(const QUrl &lockUrl,
                                                 std::optional<InstanceLockError> *error);

    int fileDescriptor() const { return m_fileDescriptor; }
    QUrl lockUrl() const { return m_lockUrl; }

private:
    InstanceLock(int fileDescriptor, const QUrl &lockUrl);

    static void recordCurrentProcessId(int fileDescriptor);

    int m_fileDescriptor;
    QUrl m_lockUrl;
};

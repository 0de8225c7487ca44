#pragma once

#include <QString>

// Why the single-instance lock could not be taken.
class InstanceLockError
{
public:
    enum class Kind {
        FolderCreationFailed, // the lock folder could not be made
        OpenFailed, // open() of the lock file failed
        LockFailed, // flock() failed for another reason than a holder
        AlreadyRunning, // another process holds the lock
    };

    static InstanceLockError folderCreationFailed(const QString &message);
    static InstanceLockError openFailed(int errorNumber);
    static InstanceLockError lockFailed(int errorNumber);
    static InstanceLockError alreadyRunning();

    Kind kind() const { return m_kind; }
    int errorNumber() const { return m_errorNumber; }

    // "openFailed(<errno>)", "lockFailed(<errno>)", "alreadyRunning", or the folder failure's text.
    QString description() const;

    bool operator==(const InstanceLockError &other) const = default;

private:
    InstanceLockError(Kind kind, int errorNumber, const QString &message);

    Kind m_kind;
    int m_errorNumber = 0;
    QString m_message;
};

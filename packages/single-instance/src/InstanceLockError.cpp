/*
 * Builds lock errors through one factory per kind. Only folder failures carry text, and only open
 * and lock failures carry an errno; description() turns each kind into a short string.
 */
#include "InstanceLockError.h"

InstanceLockError::InstanceLockError(Kind kind, int errorNumber, const QString &message)
    : m_kind(kind)
    , m_errorNumber(errorNumber)
    , m_message(message)
{ }

InstanceLockError InstanceLockError::folderCreationFailed(const QString &message)
{
    return InstanceLockError(Kind::FolderCreationFailed, 0, message);
}

InstanceLockError InstanceLockError::openFailed(int errorNumber)
{
    return InstanceLockError(Kind::OpenFailed, errorNumber, QString());
}

InstanceLockError InstanceLockError::lockFailed(int errorNumber)
{
    return InstanceLockError(Kind::LockFailed, errorNumber, QString());
}

InstanceLockError InstanceLockError::alreadyRunning()
{
    return InstanceLockError(Kind::AlreadyRunning, 0, QString());
}

QString InstanceLockError::description() const
{
    switch (m_kind) {
    case Kind::FolderCreationFailed:
        return m_message;
    case Kind::OpenFailed:
        return QStringLiteral("openFailed(%1)").arg(m_errorNumber);
    case Kind::LockFailed:
        return QStringLiteral("lockFailed(%1)").arg(m_errorNumber);
    case Kind::AlreadyRunning:
        // Falls out of the switch to the shared return below, which also covers any value outside
        // the enumerators.
        break;
    }
    return QStringLiteral("alreadyRunning");
}

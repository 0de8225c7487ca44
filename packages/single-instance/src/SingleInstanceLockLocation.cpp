/*
 * Resolves the lock base directory: a caller-given URL returned as is, or the writable generic
 * data location.
 */
#include "SingleInstanceLockLocation.h"

#include <QDir>
#include <QStandardPaths>

SingleInstanceLockLocation SingleInstanceLockLocation::directory(const QUrl &baseDirectory)
{
    SingleInstanceLockLocation location;
    location.m_kind = Kind::Directory;
    location.m_directory = baseDirectory;
    return location;
}

SingleInstanceLockLocation SingleInstanceLockLocation::applicationSupport()
{
    return SingleInstanceLockLocation();
}

QUrl SingleInstanceLockLocation::baseDirectoryUrl() const
{
    if (m_kind == Kind::Directory)
        return m_directory;
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Falls back to ~/.local/share when Qt reports no writable data location.
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QUrl::fromLocalFile(base);
}

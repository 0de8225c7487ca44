/*
 * Derives the lock file path and activation signal name from a bundle identifier, filling an empty
 * or missing part with a default at construction. The lock file sits in a folder named after the
 * identifier under the base directory, with the duplicate-launch requests beside it.
 */
#include "SingleInstanceConfiguration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>

SingleInstanceConfiguration::SingleInstanceConfiguration(const QString &bundleIdentifier,
                                                         const SingleInstancePolicy &policy,
                                                         const SingleInstanceLockLocation &lockLocation,
                                                         const std::optional<QString> &lockFileName,
                                                         const std::optional<QString> &activationSignalName)
    : m_bundleIdentifier(bundleIdentifier.isEmpty() ? defaultBundleIdentifier() : bundleIdentifier)
    , m_policy(policy)
    , m_lockLocation(lockLocation)
    , m_lockFileName(lockFileName.value_or(m_bundleIdentifier + QStringLiteral(".lock")))
    , m_activationSignalName(
          activationSignalName.value_or(m_bundleIdentifier + QStringLiteral(".single-instance.activate")))
{ }

QUrl SingleInstanceConfiguration::lockUrl() const
{
    const QString base = m_lockLocation.baseDirectoryUrl().toLocalFile();
    return QUrl::fromLocalFile(QDir(base).filePath(m_bundleIdentifier + QLatin1Char('/') + m_lockFileName));
}

QUrl SingleInstanceConfiguration::duplicateLaunchRequestsUrl() const
{
    const QString lockFolder = QFileInfo(lockUrl().toLocalFile()).path();
    return QUrl::fromLocalFile(lockFolder + QStringLiteral("/DuplicateLaunchRequests"));
}

QString SingleInstanceConfiguration::defaultBundleIdentifier()
{
    // Linux has no bundle; the application's name plays its part.
    if (QCoreApplication::instance()) {
        const QString name = QCoreApplication::applicationName();
        if (!name.isEmpty())
            return name;
    }
    // glibc's short program name (argv[0] without its directory), used when there is no
    // application object or no name.
    return QString::fromLocal8Bit(program_invocation_short_name);
}

#pragma once

#include "SingleInstanceLockLocation.h"
#include "SingleInstancePolicy.h"

#include <QString>
#include <QUrl>

#include <optional>

// Where the lock lives, what the wake-up signal is called and whether the lock is taken.
class SingleInstanceConfiguration
{
public:
    // An empty `bundleIdentifier` becomes defaultBundleIdentifier(). A missing lock-file name
    // becomes "<identifier>.lock", a missing signal name "<identifier>.single-instance.activate".
    SingleInstanceConfiguration(const QString &bundleIdentifier, const SingleInstancePolicy &policy,
                                const SingleInstanceLockLocation &lockLocation,
                                const std::optional<QString> &lockFileName = std::nullopt,
                                const std::optional<QString> &activationSignalName = std::nullopt);

    QString bundleIdentifier() const { return m_bundleIdentifier; }
    const SingleInstancePolicy &policy() const { return m_policy; }
    const SingleInstanceLockLocation &lockLocation() const { return m_lockLocation; }
    QString lockFileName() const { return m_lockFileName; }
    QString activationSignalName() const { return m_activationSignalName; }

    // <base directory>/<bundle identifier>/<lock file name>
    QUrl lockUrl() const;
    // The folder of the lock file, then "DuplicateLaunchRequests".
    QUrl duplicateLaunchRequestsUrl() const;

    // The application's name when it has one, else the process name.
    static QString defaultBundleIdentifier();

private:
    QString m_bundleIdentifier;
    SingleInstancePolicy m_policy;
    SingleInstanceLockLocation m_lockLocation;
    QString m_lockFileName;
    QString m_activationSignalName;
};

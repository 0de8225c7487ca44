#pragma once

#include <QUrl>

// The base directory under which the lock folder is made.
class SingleInstanceLockLocation
{
public:
    enum class Kind { Directory, ApplicationSupport };

    // A base directory chosen by the caller.
    static SingleInstanceLockLocation directory(const QUrl &baseDirectory);
    // The user's per-application data directory: the XDG data home ($XDG_DATA_HOME, else
    // ~/.local/share).
    static SingleInstanceLockLocation applicationSupport();

    Kind kind() const { return m_kind; }
    // The base directory as a file URL.
    QUrl baseDirectoryUrl() const;

private:
    SingleInstanceLockLocation() = default;

    Kind m_kind = Kind::ApplicationSupport;
    QUrl m_directory;
};

#pragma once

#include "models/StatusColor.h"

#include <QByteArray>
#include <QString>

// One changed, staged or untracked file from git's short status listing.
class FileChange
{
public:
    FileChange() = default;
    // `status`: the two-letter code trimmed of blanks ("M", "MM", "??", "R"), "?" when it was
    // all blanks. `filePath`: the path as git's NUL-separated listing gives it, neither quoted nor
    // escaped; for a rename or copy the new path, with the path it came from as `originalPath`.
    FileChange(QString status, QString filePath, QString originalPath = QString())
        : m_status(std::move(status))
        , m_filePath(std::move(filePath))
        , m_originalPath(std::move(originalPath))
    { }

    // A change as git's listing gives it, paths as raw bytes: decoded as UTF-8 for showing
    // (invalid bytes as replacement characters), the new path's bytes kept for acting on it.
    static FileChange fromGitPaths(QString status, const QByteArray &filePath,
                                   const QByteArray &originalPath = QByteArray());

    QString id() const { return m_filePath; }
    const QString &status() const { return m_status; }
    const QString &filePath() const { return m_filePath; }
    // The path exactly as git gave it, for git and the file system. A Linux file name need not
    // be UTF-8: such a name differs here from filePath(), which only shows it.
    QByteArray filePathBytes() const
    {
        return m_filePathBytes.isEmpty() ? m_filePath.toUtf8() : m_filePathBytes;
    }
    // The path a renamed or copied file had before; empty for every other change.
    const QString &originalPath() const { return m_originalPath; }

    StatusColor statusColor() const;
    // The directories above the file with a trailing "/", or "" for a top-level file.
    QString directoryPath() const;
    // Only plain modifications, additions, deletions and untracked files can be discarded.
    bool canDiscard() const;

    friend bool operator==(const FileChange &, const FileChange &) = default;

private:
    QString m_status;
    QString m_filePath;
    QString m_originalPath;
    // Set only when the path's bytes are not what m_filePath encodes to.
    QByteArray m_filePathBytes;
};

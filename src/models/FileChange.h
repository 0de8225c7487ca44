#pragma once

#include "models/StatusColor.h"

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

    QString id() const { return m_filePath; }
    const QString &status() const { return m_status; }
    const QString &filePath() const { return m_filePath; }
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
};

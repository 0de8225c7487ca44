#pragma once

#include "models/StatusColor.h"

#include <QString>

// One changed, staged or untracked file from git's short status listing.
class FileChange
{
public:
    FileChange() = default;
    // `status`: the two-letter code trimmed of blanks ("M", "MM", "??", "R"), "?" when it was
    // all blanks. `filePath`: the path exactly as git printed it (renames keep "old -> new",
    // quoted names keep their quotes).
    FileChange(QString status, QString filePath)
        : m_status(std::move(status))
        , m_filePath(std::move(filePath))
    { }

    QString id() const { return m_filePath; }
    const QString &status() const { return m_status; }
    const QString &filePath() const { return m_filePath; }

    StatusColor statusColor() const;
    // The directories above the file with a trailing "/", or "" for a top-level file.
    QString directoryPath() const;
    // Only plain modifications, additions, deletions and untracked files can be discarded.
    bool canDiscard() const;

    friend bool operator==(const FileChange &, const FileChange &) = default;

private:
    QString m_status;
    QString m_filePath;
};

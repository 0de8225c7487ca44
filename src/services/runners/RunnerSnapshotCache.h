#pragma once

#include "models/GitHubRunnerScanResult.h"

#include <QString>

#include <optional>

// The last runner picture worth showing, kept in a JSON file (by default
// ~/.config/quorvane/runner-cache.json) so the next launch shows the runners at once. Reading a
// missing, unreadable, oversized or malformed file gives nothing, and all but a missing one is
// renamed aside (".broken-<UTC time>"); write and remove errors are ignored.
// Holds no state beyond the path, so copies may be used from any thread.
class RunnerSnapshotCache
{
public:
    static QString defaultFilePath();

    explicit RunnerSnapshotCache(QString filePath = defaultFilePath());

    const QString &filePath() const { return m_filePath; }

    std::optional<GitHubRunnerScanResult> load() const;
    // Creates the directory as needed and replaces the file atomically.
    void save(const GitHubRunnerScanResult &snapshot) const;
    void clear() const;

private:
    QString m_filePath;
};

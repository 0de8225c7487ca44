/*
 * Loads, saves and removes the cached runner scan result at one file path.
 */
#include "services/runners/RunnerSnapshotCache.h"

#include "models/HomePath.h"
#include "platform/AtomicFileWriter.h"
#include "platform/StateFileReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

QString RunnerSnapshotCache::defaultFilePath()
{
    return HomePath::home() + QLatin1String("/.config/quorvane/runner-cache.json");
}

RunnerSnapshotCache::RunnerSnapshotCache(QString filePath)
    : m_filePath(std::move(filePath))
{ }

std::optional<GitHubRunnerScanResult> RunnerSnapshotCache::load() const
{
    const std::optional<QByteArray> bytes = StateFileReader::readOrSetAside(m_filePath);
    // readOrSetAside gives nothing for a file that cannot be used.
    if (!bytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    std::optional<GitHubRunnerScanResult> snapshot;
    // A file that parses as JSON but does not give a GitHubRunnerScanResult is set aside, just as
    // malformed JSON is.
    if (error.error == QJsonParseError::NoError && document.isObject())
        snapshot = GitHubRunnerScanResult::fromJson(document.object());
    // Kept under another name: the next save would otherwise replace it.
    if (!snapshot)
        StateFileReader::setAside(m_filePath);
    return snapshot;
}

void RunnerSnapshotCache::save(const GitHubRunnerScanResult &snapshot) const
{
    // If the directory cannot be made, the snapshot is not written and nothing is reported.
    if (!QDir().mkpath(QFileInfo(m_filePath).absolutePath()))
        return;
    // QJsonObject keeps its keys sorted, so the file comes out with sorted keys.
    const QByteArray bytes = QJsonDocument(snapshot.toJson()).toJson(QJsonDocument::Indented);
    AtomicFileWriter::write(m_filePath, bytes, AtomicFileWriter::Permissions::OwnerOnly);
}

void RunnerSnapshotCache::clear() const
{
    // The result is ignored, so clearing a file that is not there is not an error.
    QFile::remove(m_filePath);
}

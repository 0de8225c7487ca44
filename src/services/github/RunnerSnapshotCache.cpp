/*
 * Stores one runner scan result as a JSON file and reads it back. save creates the parent
 * directory and writes through AtomicFileWriter. load turns any open, read or parse failure, or a
 * document that is not an object, into no result. clear deletes the file.
 */
#include "services/github/RunnerSnapshotCache.h"

#include "models/HomePath.h"
#include "platform/AtomicFileWriter.h"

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
    QFile file(m_filePath);
    // A file that is absent, as before the first save or after clear, gives none rather than an
    // empty snapshot.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return GitHubRunnerScanResult::fromJson(document.object());
}

void RunnerSnapshotCache::save(const GitHubRunnerScanResult &snapshot) const
{
    // If the directory cannot be made, nothing is written and any earlier file stays as it was.
    if (!QDir().mkpath(QFileInfo(m_filePath).absolutePath()))
        return;
    // QJsonObject keeps its keys sorted, so the file comes out with sorted keys.
    const QByteArray bytes = QJsonDocument(snapshot.toJson()).toJson(QJsonDocument::Indented);
    AtomicFileWriter::write(m_filePath, bytes);
}

void RunnerSnapshotCache::clear() const
{
    QFile::remove(m_filePath);
}

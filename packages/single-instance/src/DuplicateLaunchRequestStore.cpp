#include "DuplicateLaunchRequestStore.h"

#include "DuplicateLaunchSignal.h"
#include "FolderCreation.h"
#include "platform/AtomicFileWriter.h"
#include "platform/StateFileReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>

namespace DuplicateLaunchRequestStore {

namespace {

std::optional<QString> enqueue(const DuplicateLaunchRequest &request, const QString &folder)
{
    if (const auto folderError = FolderCreation::createFolder(folder))
        return folderError;
    const QString name
        = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json");
    // The data goes to a hidden temporary file (never named "*.json") that is renamed into place
    // once whole, so a reader sees the file whole or not at all.
    return AtomicFileWriter::write(QDir(folder).filePath(name), request.toJson());
}

// The extension as the platform's URL path extension reads it: a leading dot alone does not
// start one, so ".json" has none.
QString pathExtension(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName.mid(dot + 1) : QString();
}

void removeEntry(const QFileInfo &entry)
{
    if (entry.isDir() && !entry.isSymLink())
        QDir(entry.absoluteFilePath()).removeRecursively();
    else
        QFile::remove(entry.absoluteFilePath());
}

} // namespace

std::optional<QString> post(const DuplicateLaunchRequest &request,
                            const SingleInstanceConfiguration &configuration, bool *signalDelivered)
{
    std::optional<QString> error;
    if (!request.isEmpty())
        error = enqueue(request, configuration.duplicateLaunchRequestsUrl().toLocalFile());
    const bool delivered = DuplicateLaunchSignal::post(configuration.activationSignalName());
    if (signalDelivered)
        *signalDelivered = delivered;
    return error;
}

QList<DuplicateLaunchRequest> consumePending(const SingleInstanceConfiguration &configuration)
{
    const QDir folder(configuration.duplicateLaunchRequestsUrl().toLocalFile());
    if (!folder.exists() || !folder.isReadable())
        return {};
    const QFileInfoList entries = folder.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);

    QList<DuplicateLaunchRequest> requests;
    for (const QFileInfo &entry : entries) {
        if (pathExtension(entry.fileName()) != QLatin1String("json"))
            continue;
        // A request is a few lines; anything past the cap is dropped unread.
        const StateFileReader::Result file = StateFileReader::read(entry.absoluteFilePath());
        if (file.status == StateFileReader::Result::Status::Read) {
            if (const auto request = DuplicateLaunchRequest::fromJson(file.bytes))
                requests.append(*request);
        }
        removeEntry(entry);
    }
    std::stable_sort(requests.begin(), requests.end(),
                     [](const auto &a, const auto &b) { return a.createdAt() < b.createdAt(); });
    return requests;
}

} // namespace DuplicateLaunchRequestStore

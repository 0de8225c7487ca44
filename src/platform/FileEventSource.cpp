/*
 * Picks inotify as this platform's tree watcher and reads the per-user watch limit from procfs.
 */
#include "platform/FileEventSource.h"

#include "platform/InotifyTree.h"

#include <QFile>

std::unique_ptr<FileEventSource> FileEventSource::create(const QSet<QString> &skippedNames, int maxWatches)
{
    return std::make_unique<InotifyTree>(skippedNames, maxWatches);
}

std::optional<int> FileEventSource::systemWatchLimit()
{
    QFile file(QStringLiteral("/proc/sys/fs/inotify/max_user_watches"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    const int limit = file.readAll().trimmed().toInt(&ok);
    // A zero, negative or unparsable value gives none; for example "abc" leaves ok false.
    return ok && limit > 0 ? std::optional<int>(limit) : std::nullopt;
}

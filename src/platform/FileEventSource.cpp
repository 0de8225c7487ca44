#include "platform/FileEventSource.h"

#include "platform/InotifyTree.h"

std::unique_ptr<FileEventSource> FileEventSource::create(const QSet<QString> &skippedNames, int maxWatches)
{
    return std::make_unique<InotifyTree>(skippedNames, maxWatches);
}

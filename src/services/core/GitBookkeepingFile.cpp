#include "services/core/GitBookkeepingFile.h"

#include "platform/ProjectFileReader.h"

#include <algorithm>

namespace GitBookkeepingFile {

QString firstLine(const QString &path)
{
    const ProjectFileReader::Result file = ProjectFileReader::read(path, 64 * 1024);
    if (file.status != ProjectFileReader::Result::Status::Usable)
        return {};
    // A last line without a line break runs to the end of the file.
    const qsizetype lineFeed = file.bytes.indexOf('\n');
    const qsizetype end = lineFeed < 0 ? file.bytes.size() : lineFeed;
    return QString::fromUtf8(file.bytes.constData(), std::min<qsizetype>(end, 4096)).trimmed();
}

} // namespace GitBookkeepingFile

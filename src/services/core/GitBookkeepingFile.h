#pragma once

#include <QString>

// Reads the small files git keeps for itself: a ".git" file ("gitdir: …"), "commondir", the
// marker files of a rebase ("msgnum", "end", "head-name"). They sit where anyone with the
// repository may write, so a FIFO or a device in their place is not opened. Safe on any thread.
namespace GitBookkeepingFile {

// The first line of the file at `path`, without its line break and the blanks around it (so a
// "\r\n" ending goes too); a last line without a line break counts in full. Empty when the file
// is missing, unusable or larger than 64 KiB; a line is cut after 4096 bytes.
QString firstLine(const QString &path);

} // namespace GitBookkeepingFile

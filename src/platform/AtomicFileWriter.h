#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Replaces a file as a whole: the bytes go to a new file beside it, every write is checked, the
// new file is synced and only then renamed over the old one. A reader sees either the old or
// the new content, and a failed write (a full disk, say) leaves the old file untouched.
namespace AtomicFileWriter {

// Writes `data` to `path` (a symbolic link is followed to its target). The directory must
// exist. The new file gets the old file's permissions, or the default ones for a new file.
// The temporary file starts with "." and never ends in the target's extension, so a reader
// that lists the directory by extension never sees it. Returns a description of the failure,
// or nothing on success.
std::optional<QString> write(const QString &path, const QByteArray &data);

// Tests only: with a non-empty `devicePath` (such as "/dev/full") the bytes are written to that
// device instead of the temporary file, so its write errors surface as they would on a full
// disk. An empty path restores normal writing.
void setWriteDeviceForTesting(const QString &devicePath);
// The device set above, or empty. Other writers of the app's files honour it too.
QString writeDeviceForTesting();

} // namespace AtomicFileWriter

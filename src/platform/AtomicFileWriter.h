#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// Replaces a file as a whole: the bytes go to a new file beside it, every write is checked, the
// new file is synced and only then renamed over the old one. A reader sees either the old or
// the new content, and a failed write (a full disk, say) leaves the old file untouched.
namespace AtomicFileWriter {

enum class Permissions {
    // The old file's permissions, or the default ones for a new file.
    KeepExisting,
    // Read and write for the owner only (0600), whatever the old file had: for caches, which
    // hold what tools printed and must stay readable by the app that wrote them.
    OwnerOnly,
};

// Writes `data` to `path` (a symbolic link is followed to its target). The directory must
// exist. The temporary file starts with "." and never ends in the target's extension, so a
// reader that lists the directory by extension never sees it. Returns a description of the
// failure, or nothing on success.
std::optional<QString> write(const QString &path, const QByteArray &data,
                             Permissions permissions = Permissions::KeepExisting);

// Removes the temporary files that writes into `directory` left behind when the process died
// mid-write, if they were last modified before `modifiedBefore` (a write of another process may
// still be under way). Returns how many were removed.
int removeLeftoverTemporaryFiles(const QString &directory, const QDateTime &modifiedBefore);

// Tests only: with a non-empty `devicePath` (such as "/dev/full") the bytes are written to that
// device instead of the temporary file, so its write errors surface as they would on a full
// disk. An empty path restores normal writing.
void setWriteDeviceForTesting(const QString &devicePath);
// The device set above, or empty. Other writers of the app's files honour it too.
QString writeDeviceForTesting();

} // namespace AtomicFileWriter

/*
 * Lists a directory through one descriptor, so the lookups for entries lacking a type resolve
 * against that same directory even if its path changes meanwhile.
 */
#include "platform/DirectoryListing.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DirectoryListing {

bool read(const char *path, bool followLink, std::vector<Entry> &entries)
{
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return false;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        // Kept because close() may overwrite errno, which callers read after a false return.
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        bool isDirectory = entry->d_type == DT_DIR;
        // Some file systems leave the type out of the listing.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info;
            // Not following links, so a link to a directory counts as a file.
            isDirectory = ::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        }
        entries.push_back({ name, isDirectory });
    }
    ::closedir(dir);
    return true;
}

} // namespace DirectoryListing

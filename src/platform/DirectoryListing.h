#pragma once

#include <string>
#include <vector>

// One directory's entries, read with a single open and readdir pass.
namespace DirectoryListing {

struct Entry
{
    std::string name;
    bool isDirectory = false; // a real directory; a symbolic link to one is not
};

// The entries of `path` without "." and "..", in listing order. With `followLink` false a
// `path` that is itself a symbolic link is not entered (O_NOFOLLOW), so a directory swapped for
// a link after it was found is never followed. Returns false, errno saying why, when the
// directory cannot be read.
bool read(const char *path, bool followLink, std::vector<Entry> &entries);

} // namespace DirectoryListing

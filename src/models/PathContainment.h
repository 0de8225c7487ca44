#pragma once

#include <QString>

namespace PathContainment {

// Whether `path` is `root` or lies below it, compared as whole path components (/repo2 is not
// inside /repo). Both should be canonical; nothing is resolved here.
bool isSameOrInside(const QString &path, const QString &root);

// Whether `path` is absolute on this file system. Unlike QDir::isAbsolutePath, a leading ":" is
// an ordinary file name here, not a Qt resource path.
bool isAbsolute(const QString &path);

} // namespace PathContainment

/*
 * Checks paths as plain text: "/" contains every path, and the appended slash keeps /repo2 out of
 * /repo.
 */
#include "models/PathContainment.h"

namespace PathContainment {

bool isSameOrInside(const QString &path, const QString &root)
{
    return path == root || root == QLatin1String("/") || path.startsWith(root + QLatin1Char('/'));
}

bool isAbsolute(const QString &path)
{
    return path.startsWith(QLatin1Char('/'));
}

} // namespace PathContainment

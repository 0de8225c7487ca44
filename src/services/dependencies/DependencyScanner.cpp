#include "services/dependencies/DependencyScanner.h"

namespace DependencyScanner {

DependencySummary initialSummary(const QString &path)
{
    Q_UNUSED(path);
    return DependencySummary::notApplicable();
}

DependencySummary scan(const QString &path, bool forceRefresh)
{
    Q_UNUSED(path);
    Q_UNUSED(forceRefresh);
    return DependencySummary::notApplicable();
}

void invalidateCache(const QString &path)
{
    Q_UNUSED(path);
}

} // namespace DependencyScanner

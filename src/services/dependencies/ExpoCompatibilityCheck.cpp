#include "services/dependencies/ExpoCompatibilityCheck.h"

namespace DependencyScanner {

QStringList expoFixArguments(const QString &manager)
{
    return { QStringLiteral("npx"), QStringLiteral("expo"), QStringLiteral("install"),
             QStringLiteral("--fix"),
             manager == QLatin1String("pnpm") ? QStringLiteral("--pnpm") : QStringLiteral("--npm") };
}

} // namespace DependencyScanner

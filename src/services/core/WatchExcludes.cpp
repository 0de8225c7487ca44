/*
 * Hands out one shared, unchanging set of excluded file and folder names.
 */
#include "services/core/WatchExcludes.h"

namespace WatchExcludes {

const QSet<QString> &defaultExcludes()
{
    // As a function-local static, its initialization is thread-safe and the returned reference
    // stays valid for the rest of the program. QSet lookup is by exact, case-sensitive name, with
    // no wildcards or path matching.
    static const QSet<QString> names {
        QStringLiteral("index.lock"),    QStringLiteral("node_modules"), QStringLiteral(".build"),
        QStringLiteral(".swiftpm"),      QStringLiteral("DerivedData"),  QStringLiteral(".DS_Store"),
        QStringLiteral("Pods"),          QStringLiteral(".gradle"),      QStringLiteral("__pycache__"),
        QStringLiteral(".pytest_cache"), QStringLiteral(".mypy_cache"),  QStringLiteral(".tox"),
        QStringLiteral(".venv"),         QStringLiteral("venv"),         QStringLiteral(".env"),
        QStringLiteral("dist"),          QStringLiteral("build"),        QStringLiteral(".next"),
        QStringLiteral(".nuxt"),         QStringLiteral(".output"),      QStringLiteral(".cache"),
        QStringLiteral(".turbo"),        QStringLiteral(".vercel"),      QStringLiteral("coverage"),
        QStringLiteral(".nyc_output"),   QStringLiteral("tmp"),          QStringLiteral("temp"),
        QStringLiteral(".tmp"),
    };
    return names;
}

} // namespace WatchExcludes

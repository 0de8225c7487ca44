#pragma once

#include "services/scanning/RepositoryScanner.h"

#include <QTest>

#include <memory>
#include <optional>

// Adds `path` as Settings does and waits for the answer, which is looked at in the background:
// the configured path that refused it, or none once it is added.
inline std::optional<QString> addRepoAndWait(RepositoryScanner &scanner, const QString &path)
{
    const auto answer = std::make_shared<std::optional<std::optional<QString>>>();
    scanner.addRepo(path, nullptr,
                    [answer](const std::optional<QString> &configuredAs) { *answer = configuredAs; });
    if (!QTest::qWaitFor([answer] { return answer->has_value(); }, 10000))
        return QStringLiteral("(no answer came)");
    return **answer;
}

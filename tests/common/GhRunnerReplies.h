#pragma once

#include "common/GhStub.h"
#include "services/runners/RunnerScanner.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// What a stub gh answers when the runner scan asks for a repository's self-hosted runners.
namespace GhRunnerReplies {

// The GhStub key of the runner list of `slug` ("owner/repo").
inline QString runnersKey(const QString &slug)
{
    return GhStub::apiKey(QLatin1String("repos/") + slug + QLatin1String("/actions/runners"));
}

// A runner list as the API gives it: "id:name" for each online idle runner, with ":offline" for
// an offline one.
inline QByteArray runnerList(const QStringList &runners)
{
    QStringList objects;
    for (const QString &runner : runners) {
        const QStringList parts = runner.split(u':');
        const QString status = parts.value(2) == QLatin1String("offline") ? QStringLiteral("offline")
                                                                          : QStringLiteral("online");
        objects.append(QStringLiteral(R"({"id":%1,"name":"%2","status":"%3","busy":false,"labels":[]})")
                           .arg(parts.at(0), parts.at(1), status));
    }
    return QStringLiteral(R"({"total_count":%1,"runners":[%2]})")
        .arg(runners.size())
        .arg(objects.join(u','))
        .toUtf8();
}

// The runner scan's tools with `gh` for gh and no runner services on this computer.
inline RunnerScanner::Tools tools(const GhStub &gh)
{
    RunnerScanner::Tools tools;
    tools.ghCandidates = { gh.executable() };
    tools.systemdRunning = [] {
        return false;
    };
    return tools;
}

} // namespace GhRunnerReplies

#pragma once

#include "services/core/AppConfiguration.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Which GitHub repositories ("owner/repo") the runner monitor scans. Configured slugs win;
// without them the slugs come from the origins of the monitored repositories, the runners
// installed under ~/actions-runners and the runner inventory of a "brackenfold" operations
// folder. Nothing here fails: unreadable sources add nothing, and a runner file that is there
// but cannot be read is named among the problems. Blocking (it may run git), so call it off the
// main thread; it keeps no state.
class RunnerRepositoryDiscovery
{
public:
    struct Found
    {
        // Not explicit: a source that reads no files gives its slugs alone.
        Found(QStringList slugs = {}, QStringList problems = {})
            : slugs(std::move(slugs))
            , problems(std::move(problems))
        { }

        // Sorted, without repeats.
        QStringList slugs;
        // One line per runner file that could not be read, in the reader's words after the
        // path: "~/actions-runners/a/.runner is not a regular file (a FIFO)".
        QStringList problems;
    };

    struct Sources
    {
        // Slugs of the runners installed on this computer.
        std::function<Found()> localRunnerSlugs = &RunnerRepositoryDiscovery::discoverLocalRunnerRepoSlugs;
        // Slugs listed in the runner inventory files.
        std::function<Found(const AppConfiguration &)> inventorySlugs
            = &RunnerRepositoryDiscovery::discoverRunnerInventoryRepoSlugs;
        // The owner/repo of a local repository's origin, or none.
        std::function<std::optional<QString>(const QString &path)> ownerRepo = defaultOwnerRepo;
    };

    // Slugs empty when there is nothing to scan.
    static Found resolveRepoSlugs(const AppConfiguration &configuration);
    static Found resolveRepoSlugs(const AppConfiguration &configuration, const Sources &sources);

    // From the ".runner" file of each runner directory under ~/actions-runners.
    static Found discoverLocalRunnerRepoSlugs();
    // From services/github-actions-runner/macos/runners.yml in every candidate "brackenfold"
    // folder: a monitored repository with that name, and that name under each scan directory.
    static Found discoverRunnerInventoryRepoSlugs(const AppConfiguration &configuration);
    // The values of the lines "repo: <slug>" (comments after "#" and quotes dropped); no other
    // YAML is understood.
    static QStringList parseRunnerInventoryRepoSlugs(const QString &text);

private:
    static std::optional<QString> defaultOwnerRepo(const QString &path);
};

#pragma once

#include "services/core/AppConfiguration.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Which GitHub repositories ("owner/repo") the runner monitor scans. Configured slugs win;
// without them the slugs come from the origins of the monitored repositories, the runners
// installed under ~/actions-runners and the runner inventory of a "brackenfold" operations
// folder. Nothing here fails: unreadable sources add nothing. Blocking (it may run git), so
// call it off the main thread; it keeps no state.
class RunnerRepositoryDiscovery
{
public:
    struct Sources
    {
        // Slugs of the runners installed on this computer.
        std::function<QStringList()> localRunnerSlugs
            = &RunnerRepositoryDiscovery::discoverLocalRunnerRepoSlugs;
        // Slugs listed in the runner inventory files.
        std::function<QStringList(const AppConfiguration &)> inventorySlugs
            = &RunnerRepositoryDiscovery::discoverRunnerInventoryRepoSlugs;
        // The owner/repo of a local repository's origin, or none.
        std::function<std::optional<QString>(const QString &path)> ownerRepo = defaultOwnerRepo;
    };

    // Sorted, without repeats; empty when there is nothing to scan.
    static QStringList resolveRepoSlugs(const AppConfiguration &configuration);
    static QStringList resolveRepoSlugs(const AppConfiguration &configuration, const Sources &sources);

    // From the ".runner" file of each runner directory under ~/actions-runners.
    static QStringList discoverLocalRunnerRepoSlugs();
    // From services/github-actions-runner/macos/runners.yml in every candidate "brackenfold"
    // folder: a monitored repository with that name, and that name under each scan directory.
    static QStringList discoverRunnerInventoryRepoSlugs(const AppConfiguration &configuration);
    // The values of the lines "repo: <slug>" (comments after "#" and quotes dropped); no other
    // YAML is understood.
    static QStringList parseRunnerInventoryRepoSlugs(const QString &text);

private:
    static std::optional<QString> defaultOwnerRepo(const QString &path);
};

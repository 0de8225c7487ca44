#pragma once

#include "models/GitHubRunnerScanResult.h"
#include "models/GitHubRunnerStatus.h"
#include "services/github/GitHubCliClient.h"
#include "services/runners/RunnerCommands.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// One synchronous picture of the self-hosted runners of some GitHub repositories: each
// repository's runners from `gh api repos/<slug>/actions/runners`, matched to this computer's
// runner services, with the job of each busy runner and the CPU and memory of the local ones.
// Nothing is thrown: every problem is one text in the result's errors, and the scan goes on; a
// repository whose runner list could not be read is also named in the result's failed slugs.
// Touches no shared state; blocking, so call it off the main thread.
class RunnerScanner
{
public:
    struct Tools
    {
        // Runs every command of the scan.
        RunnerCommands::Runner runner = RunnerCommands::defaultRunner();
        // Places tried for gh, in order, at each scan; the bare name "gh" when none exists.
        QStringList ghCandidates = GitHubCliClient::defaultCandidates();
        // Whether the runner services can be read from systemd.
        std::function<bool()> systemdRunning;
    };

    static GitHubRunnerScanResult scan(const QStringList &repoSlugs,
                                       const std::optional<QString> &namePrefix);
    static GitHubRunnerScanResult scan(const QStringList &repoSlugs, const std::optional<QString> &namePrefix,
                                       const Tools &tools);

    // Trimmed, without empty texts and exact repeats, in first-seen order.
    static QStringList normalizeRepoSlugs(const QStringList &slugs);
    // Trimmed; an empty prefix is none.
    static std::optional<QString> normalizePrefix(const std::optional<QString> &prefix);
    // "actions.runner." + slug with "/" as "-" + "." + runner name.
    static QString serviceLabel(const QString &slug, const QString &runnerName);
    // The order of the result: slug without regard to case, then slug exactly, then name without
    // regard to case, then name exactly. A strict weak order, so sorting is well defined.
    static bool lessThan(const GitHubRunnerStatus &a, const GitHubRunnerStatus &b);
};
